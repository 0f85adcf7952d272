/*
 * Dispatches the first argument to a subcommand that other sources add through registerVudCommand,
 * passing the remaining arguments as strings. Exit code 2 means a usage error.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VudCommand.h"

namespace {
// A function-local static exists whenever it is first called. Registrations made during static
// initialisation of other sources therefore work whatever the initialisation order.
std::vector<VudCommand>& registry()
{
    static std::vector<VudCommand> commands;
    return commands;
}

void printUsage(std::FILE* out)
{
    std::fprintf(out, "usage: vud COMMAND [ARGS]\n\ncommands:\n");
    for (const VudCommand& c : registry()) std::fprintf(out, "  %s\n", c.usage);
}
}  // namespace

bool registerVudCommand(const VudCommand& command)
{
    registry().push_back(command);
    return true;
}

const std::vector<VudCommand>& vudCommands() { return registry(); }

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    for (const VudCommand& c : registry()) {
        // The first registered command with the name wins. Its return value becomes the process
        // exit code.
        if (name == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "vud: unknown command '%s'\n", name.c_str());
    printUsage(stderr);
    return 2;
}
