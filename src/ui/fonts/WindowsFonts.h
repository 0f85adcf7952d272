#pragma once
// The report and the exports name Windows font families ("楷体_GB2312", "隶书" ...). Qt
// resolves a family through its substitution table before fontconfig, so registering the
// Debian faces here makes every QFont with a Windows name find one. Programs outside Qt
// (LibreOffice for the office exports) read the same mapping from the fontconfig alias
// file data/fonts/kmzaradadizu-fonts.conf; keep the two lists in step.

#include <string>
#include <vector>

struct WindowsFontName {
    const char* windowsFamily;
    std::vector<const char*> debianFamilies;  // first installed one wins
};

// The mapping, Windows family -> Debian families in order of preference.
const std::vector<WindowsFontName>& WindowsFontNames();

// Registers every mapping with QFont::insertSubstitutions. Call once after the
// QGuiApplication exists, before any page is drawn; later calls do nothing.
void RegisterWindowsFontNames();
