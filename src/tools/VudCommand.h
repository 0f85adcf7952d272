#pragma once
// Subcommands of the `vud` command line register themselves here; main() dispatches.

#include <string>
#include <vector>

struct VudCommand {
    const char* name;
    const char* usage;  // one or more lines shown by `vud --help`
    int (*run)(const std::vector<std::string>& args);  // args after the subcommand name
};

// Registers a subcommand at static-initialisation time; returns true.
bool registerVudCommand(const VudCommand& command);
const std::vector<VudCommand>& vudCommands();
