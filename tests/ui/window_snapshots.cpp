// Pictures of every window in Chinese and English for review (not a test).
// Usage: window_snapshots <out-dir>
#include <filesystem>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTimer>

#include "WindowCatalogue.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const fs::path out = fs::absolute(argv[1]);
    const fs::path home = fs::temp_directory_path() / "vud-window-snapshots";
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(out);
    qputenv("VUD_HOME", QByteArray::fromStdString(home.string()));
    qputenv("SELVANE_CONFIG", QByteArray::fromStdString((home / "Selvane.conf").string()));
    qputenv("KM4710_SOCKET", QByteArray::fromStdString((home / "none.sock").string()));
    QApplication app(argc, argv);
    const std::string ini = (home / "Vud.ini").string();
    for (bool chinese : {true, false}) {
        const QString lang = chinese ? "zh" : "en";
        for (const WindowMaker& maker : AllWindows(ini)) {
            MeasurementModel m;
            LoadSettings(m, (home / "none.ini").string());
            m.gbChinese = chinese;
            m.strMsgCaption = chinese ? kCaptionZh : kCaptionEn;
            m.strPassword = "7351";
            std::unique_ptr<DeviceLink> link;
            std::unique_ptr<QWidget> w = maker.make(m, link);
            const QString base = QString::fromStdString(out.string()) + "/" + QString(maker.name).replace(' ', '-') +
                                 "-" + lang;
            w->show();
            QApplication::processEvents();
            if (auto* main = qobject_cast<TFrmMain*>(w.get())) {
                main->resize(1100, 720);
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
                    menu->popup(QPoint(0, 0));
                    QApplication::processEvents();
                    menu->grab().save(base + "-menu-" + menu->objectName() + ".png");
                    menu->hide();
                }
                continue;
            }
            w->grab().save(base + ".png");
        }
    }
    return 0;
}
