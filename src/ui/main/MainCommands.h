#pragma once
// Commands of the main window that live in a layer above it (the printed report, the
// exports). Such a command registers its handler here under its action's name at static
// initialisation; the window connects the action of that name to it when it is created,
// under the busy guard (refresh message, timer stopped and restored).
//
//   // in the report layer, linked into the program as an object library:
//   const bool registered = RegisterMainCommand("ActPrint", [](TFrmMain& w) { ... });

#include <functional>
#include <string>

class TFrmMain;

using MainCommand = std::function<void(TFrmMain&)>;

// Registers (or replaces) the handler of the action named `actionName`; returns true.
bool RegisterMainCommand(const std::string& actionName, MainCommand command);
// The handler of `actionName`, or null.
const MainCommand* FindMainCommand(const std::string& actionName);
