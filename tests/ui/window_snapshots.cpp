// Pictures of every window in Chinese and English for review (not a test).
// Usage: window_snapshots <out-dir> [test.vud]
// With a test file the main window shows it, and its report preview is pictured too.
#include <filesystem>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QEventLoop>
#include <QTimer>
#include <QTranslator>

#include "ULanguage.h"
#include "WindowCatalogue.h"

namespace fs = std::filesystem;

namespace {

// Runs a local event loop for the given milliseconds, so timers and queued calls keep running
// while the caller waits.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Pictures the modal dialog `action` opens, then closes it.
void grabModal(QAction* action, const QString& file)
{
    // The callback is queued before trigger. trigger then blocks inside the dialog until the
    // callback rejects it or closes it.
    ModalHelper helper;
    helper.then([file](QWidget* w) {
        // Events are served before the grab so the modal is laid out and painted.
        QApplication::processEvents();
        w->grab().save(file);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    action->trigger();
}

}  // namespace

int main(int argc, char** argv)
{
    // Without an output folder the program exits with code 2.
    if (argc < 2)
        return 2;
    const fs::path out = fs::absolute(argv[1]);
    const fs::path home = fs::temp_directory_path() / "vud-window-snapshots";
    // The home folder is emptied and made again on every run, so files left from an earlier run
    // cannot change the pictures.
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(out);
    // The environment points the program's home, configuration and socket into that folder, and it
    // is set before QApplication is created.
    qputenv("VUD_HOME", QByteArray::fromStdString(home.string()));
    qputenv("SELVANE_CONFIG", QByteArray::fromStdString((home / "Selvane.conf").string()));
    qputenv("KM4710_SOCKET", QByteArray::fromStdString((home / "none.sock").string()));
    QApplication app(argc, argv);
    const std::string ini = (home / "Vud.ini").string();
    const std::string testFile = argc > 2 ? fs::absolute(argv[2]).string() : std::string();
    // Every window is pictured in Chinese first, then in English.
    for (bool chinese : {true, false}) {
        const QString lang = chinese ? "zh" : "en";
        QTranslator qtWords;  // as the program has it
        InstallQtWords(qtWords, chinese);
        for (const WindowMaker& maker : AllWindows(ini)) {
            // Each window gets a fresh model, loaded from a settings path inside the emptied home.
            MeasurementModel m;
            LoadSettings(m, (home / "none.ini").string());
            m.gbChinese = chinese;
            m.strMsgCaption = chinese ? kCaptionZh : kCaptionEn;
            m.strPassword = "7351";
            std::unique_ptr<DeviceLink> link;
            std::unique_ptr<QWidget> w = maker.make(m, link);
            // The file name is the window's name with spaces turned into hyphens, followed by the
            // language.
            const QString base = QString::fromStdString(out.string()) + "/" + QString(maker.name).replace(' ', '-') +
                                 "-" + lang;
            w->show();
            QApplication::processEvents();
            // The main window is handled apart: it is sized, loaded with the optional test file,
            // pictured as chart and table, then each menu and its modals. The continue skips the
            // single picture other windows get.
            if (auto* main = qobject_cast<TFrmMain*>(w.get())) {
                main->resize(1100, 720);
                if (!testFile.empty()) {
                    ModalHelper closer;
                    main->OpenTestFile(testFile, false);
                    // The analysis is polled every 20 ms for at most 200 rounds, about 4 seconds.
                    for (int i = 0; i < 200 && main->AnalysisRunning(); ++i)
                        waitMs(20);
                }
                QApplication::processEvents();
                main->grab().save(base + "-chart.png");
                main->ActDataTable->trigger();
                QApplication::processEvents();
                main->grab().save(base + "-table.png");
                // Each menu, opened.
                for (QAction* top : main->menuBar()->actions()) {
                    QMenu* menu = top->menu();
                    if (!menu)
                        continue;
                    // Each menu is popped up at the origin, pictured under its object name, and
                    // hidden before the next one.
                    menu->popup(QPoint(0, 0));
                    QApplication::processEvents();
                    menu->grab().save(base + "-menu-" + menu->objectName() + ".png");
                    menu->hide();
                }
                grabModal(main->ActLimits, base + "-limits.png");
                // The report preview is only pictured when a test file was loaded.
                if (!testFile.empty())
                    grabModal(main->ActPrintView, base + "-preview.png");
                continue;
            }
            w->grab().save(base + ".png");
        }
    }
    return 0;
}
