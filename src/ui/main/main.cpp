// kmzaradadizu: the desktop program of the circuit-breaker test instrument.
#include <QApplication>
#include <QFileInfo>

#include "MainRules.h"
#include "ToolIcons.h"
#include "UMain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QGuiApplication::setDesktopFileName("kmzaradadizu");
    QApplication::setWindowIcon(ProgramIcon());

    TFrmMain window(theModel());
    window.show();
    // A test file named on the command line (double-click in the file manager) opens at once.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && !args.at(1).startsWith('-'))
        window.OpenTestFile(QFileInfo(args.at(1)).absoluteFilePath().toStdString(), true);
    return app.exec();
}
