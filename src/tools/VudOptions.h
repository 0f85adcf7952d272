#pragma once
// Options shared by the subcommands that open a test as the program does.

#include <string>
#include <vector>

#include "AnalysisPipeline.h"

struct CommonOptions {
    std::string settings;  // Vud.ini to open the test with; empty = the program folder's
    bool chinese = true;
    ChartView view = ChartView::Travel;
};

// Takes --settings FILE, --lang zh|en or --view travel|velocity at args[i] (moving i past its
// value) and returns true; returns false for anything else, leaving i alone.
bool takeCommonOption(const std::vector<std::string>& args, std::size_t& i, CommonOptions& o);

// The Vud.ini path the options name, else the program folder's.
std::string settingsFileOf(const CommonOptions& o);
