#pragma once
// Tool-bar pictures, drawn at run time so the program ships no image files.

#include <QIcon>
#include <QString>

// `kind`: "new", "open", "save", "preview", "print", "user", "test", "chart", "table",
// "grid", "calculator", "keyboard". An unknown kind gives an empty icon.
QIcon ToolIcon(const QString& kind);

// The program's own picture (window, about box): a breaker contact on blue.
QIcon ProgramIcon();
