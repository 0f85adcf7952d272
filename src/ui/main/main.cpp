// kmzaradadizu: the desktop program of the circuit-breaker test instrument.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>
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
    // A test file named on the command line (double-click in the file manager) opens at once,
    // then --reference FILE, so it wins over the reference remembered beside the test.
    std::vector<std::string> args;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        args.push_back(a.toStdString());
    const MainArguments parsed = ParseMainArguments(args);
    if (!parsed.problem.empty())
        std::fprintf(stderr, "kmzaradadizu: %s", parsed.problem.c_str());
    auto absolute = [](const std::string& p) {
        return QFileInfo(QString::fromStdString(p)).absoluteFilePath().toStdString();
    };
    if (!parsed.testFile.empty())
        window.OpenTestFile(absolute(parsed.testFile), true);
    if (!parsed.referenceFile.empty())
        window.OpenReferenceFile(absolute(parsed.referenceFile));
    return app.exec();
}
