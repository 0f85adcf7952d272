/*
 * Keeps the table from action name to handler as a function-local static, so handlers registered
 * during other files' static initialisation find it built, whatever the link order.
 */
#include "MainCommands.h"

#include <map>

namespace {
std::map<std::string, MainCommand>& registry()
{
    static std::map<std::string, MainCommand> commands;
    return commands;
}
}  // namespace

bool RegisterMainCommand(const std::string& actionName, MainCommand command)
{
    registry()[actionName] = std::move(command);
    return true;
}

const MainCommand* FindMainCommand(const std::string& actionName)
{
    const auto it = registry().find(actionName);
    return it == registry().end() ? nullptr : &it->second;
}
