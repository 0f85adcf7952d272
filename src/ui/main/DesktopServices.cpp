/*
 * Looks up a calculator on PATH by trying fixed program names in order and returning the first
 * path found; ApplyInputMode ignores both arguments.
 */
#include "DesktopServices.h"

#include <QStandardPaths>

QStringList CalculatorCandidates()
{
    return {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"};
}

QString FindCalculator()
{
    for (const QString& name : CalculatorCandidates()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void ApplyInputMode(QWidget* window, bool softKeyboard)
{
    Q_UNUSED(window);
    Q_UNUSED(softKeyboard);
}
