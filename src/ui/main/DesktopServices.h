#pragma once
// The few desktop services the main window asks for: a calculator program and the
// soft-keyboard input mode.

#include <QString>
#include <QStringList>

class QWidget;

// Calculators looked for on PATH, in order of preference.
QStringList CalculatorCandidates();
// The first installed calculator, or an empty text.
QString FindCalculator();

// Applies the soft-keyboard choice to a window's input method. The desktop offers no
// input-method layout with a soft-keyboard bit to this program, so there is nothing to
// switch: the choice is kept (gbSoftKeyboard) and this does nothing else.
void ApplyInputMode(QWidget* window, bool softKeyboard);
