// kmzaradadizu: the desktop program of the circuit-breaker test instrument.
#include <exception>
#include <new>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include "IniFile.h"
#include "MainRules.h"
#include "OfficeExports.h"
#include "ToolIcons.h"
#include "UDataCenter.h"
#include "ULanguage.h"
#include "UMain.h"
#include "WindowsFonts.h"

namespace {

// An error no command handles ends in the program's own error box instead of ending the
// program (and the test in memory with it).
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            report(pick(theModel(), "系统可用内存不够！", "System memory is not enough!"));
        } catch (const std::exception& e) {
            report(e.what());
        } catch (...) {
            report(pick(theModel(), "未知错误", "Unknown error"));
        }
        return false;
    }

private:
    void report(const char* text)
    {
        QMessageBox::critical(activeWindow(), QString::fromStdString(theModel().strMsgCaption), QString::fromUtf8(text));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QGuiApplication::setDesktopFileName("kmzaradadizu");
    QApplication::setWindowIcon(ProgramIcon());
    RegisterWindowsFontNames();
    // Qt's own words (message-box buttons, file, page and print dialogs) in the program's
    // language; the language only changes with a restart.
    QTranslator qtWords;
    IniFile ini;
    ini.load(settingsPath());
    InstallQtWords(qtWords, ini.readBool("Common", "gbChinese", true));

    TFrmMain window(theModel());
    InstallOfficeExports(window);
    window.show();
    // A test file named on the command line (double-click in the file manager) opens at once.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && !args.at(1).startsWith('-'))
        window.OpenTestFile(QFileInfo(args.at(1)).absoluteFilePath().toStdString(), true);
    return app.exec();
}
