// Pictures of the main window for review: a test opened from a file (a synthetic one unless
// --file names one), both pages, in Chinese or English, line or bar style, optionally with
// two cursors placed and zoomed in.
// Usage: ui_snapshots <out-dir> [en] [bar] [--file test.vud] [--cursors] [--zoom]
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "SyntheticTest.h"
#include "TextCodec.h"
#include "UDataCenter.h"
#include "MyChart.h"
#include "UMain.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    // Returns 2 when no output directory is given; 3 means the synthetic test could not be written
    // and 4 that the window could not open the file.
    if (argc < 2)
        return 2;
    const fs::path out = argv[1];
    bool english = false, bars = false, cursors = false, zoom = false;
    std::string given;
    // Options are matched exactly, in any order, and unknown words are ignored. A "--file" with
    // nothing after it is also ignored, so the synthetic test is used.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        english |= a == "en";
        bars |= a == "bar";
        cursors |= a == "--cursors";
        zoom |= a == "--zoom";
        if (a == "--file" && i + 1 < argc)
            given = fs::absolute(argv[++i]).string();
    }
    const fs::path home = fs::temp_directory_path() / "vud-snapshots";
    // The home directory is emptied first so that settings left by an earlier run cannot change
    // the pictures. The environment then points the program's home, configuration and instrument
    // socket into it.
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("VUD_HOME", home.c_str(), 1);
    setenv("SELVANE_CONFIG", (home / "Selvane.conf").c_str(), 1);
    setenv("KM4710_SOCKET", (home / "no-instrument.sock").c_str(), 1);
    {
        // The settings file is written before the model is loaded so that LoadSettings below reads
        // the chosen language and style. It uses CRLF line ends; gZhuXin is 1 only for "bar".
        FILE* ini = std::fopen((home / "Vud.ini").c_str(), "wb");
        std::fprintf(ini, "[Common]\r\ngbChinese=%d\r\ngZhuXin=%d\r\ngbCommMode=1\r\n", english ? 0 : 1, bars ? 1 : 0);
        std::fclose(ini);
    }
    QApplication app(argc, argv);

    // This model only supplies the synthetic test file. Its title fields are filled so that the
    // title panel shows text, and it is written only when no file was given.
    MeasurementModel source;
    LoadSettings(source, (home / "Vud.ini").string());
    FillSyntheticTest(source);
    source.TestTitle.strSetXHGG.assign(utf8ToGbk("LW36-126 真空断路器"));
    source.TestTitle.strSetZZDW.assign(utf8ToGbk("西开电气"));
    source.TestTitle.strSetCCBH.assign("SN-2026-0412");
    source.TestTitle.strSetSYDD.assign(utf8ToGbk("220kV 东郊变电站"));
    source.TestTitle.strSetSYDW.assign(utf8ToGbk("电力试验研究院"));
    source.TestTitle.strSetSYRY.assign(utf8ToGbk("王工"));
    source.TestTitle.strSetSYYQ.assign("KMzaradadizu");
    source.TestTitle.strSetBZ.assign(utf8ToGbk("例行试验"));
    source.TestTitle.iSetY = 2019;
    source.TestTitle.iSetM = 6;
    source.TestTitle.iSetD = 3;
    source.TestTitle.iTestY = 2026;
    source.TestTitle.iTestM = 12;
    source.TestTitle.iTestD = 12;
    source.TestTitle.iTestH = 9;
    source.TestTitle.iTestN = 5;
    source.TestTitle.iTestS = 7;
    const std::string file = given.empty() ? (home / "close-test.vud").string() : given;
    if (given.empty() && !WriteTestFile(source, file))
        return 3;

    // Any message box that shows up is answered, so the run never hangs.
    QTimer closer;
    // Only a modal QMessageBox is closed; any other modal dialog is left open.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            if (QString(w->metaObject()->className()) == "QMessageBox")
                w->close();
    });
    closer.start(200);

    MeasurementModel model;
    TFrmMain window(model);
    window.resize(1600, 900);
    window.show();
    if (!window.OpenTestFile(file, true))
        return 4;
    // Pending events are handled before plotRect is read, so the clicks below use the geometry of
    // the shown window.
    QApplication::processEvents();
    MyChart* chart = window.MyChart;
    const QRect plot = chart->plotRect();
    // sendEvent delivers the press and release straight to the chart and returns once each is
    // handled, so each click has been applied before the next line.
    auto click = [chart](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(chart, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(chart, &release);
    };
    // Horizontally the zoom spans 10% to 22% of bottomMax; for a bottomMax of 1000 that is 100 to
    // 220. Vertically it spans 0 to 24.
    if (zoom)
        chart->zoomTo(chart->bottomMax() * 0.10, chart->bottomMax() * 0.22, 0, 24);
    if (cursors) {
        // Clicks land at 35% and 62% of the plot width at mid-height. For a plot with left 40 and
        // width 1000 that is x = 390 and x = 660. A button-less move to the middle follows.
        click(QPoint(plot.left() + plot.width() * 35 / 100, plot.center().y()));
        click(QPoint(plot.left() + plot.width() * 62 / 100, plot.center().y()));
        QMouseEvent move(QEvent::MouseMove, QPointF(plot.left() + plot.width() / 2, plot.center().y()),
                         chart->mapToGlobal(plot.center()), Qt::NoButton, {}, {});
        QApplication::sendEvent(chart, &move);
    }
    QApplication::processEvents();
    // For example, "en bar --cursors" gives the suffix "en-bar-cursors", which produces
    // chart-en-bar-cursors.png and table-en-bar-cursors.png.
    const QString suffix = QString(english ? "en" : "zh") + (bars ? "-bar" : "") + (zoom ? "-zoom" : "") +
                           (cursors ? "-cursors" : "");
    fs::create_directories(out);
    window.grab().save(QString::fromStdString((out / ("chart-" + suffix.toStdString() + ".png")).string()));
    // Triggering the action switches to the table page; events are processed before the grab so
    // the page is shown.
    window.ActDataTable->trigger();
    QApplication::processEvents();
    window.grab().save(QString::fromStdString((out / ("table-" + suffix.toStdString() + ".png")).string()));
    model.gbHaveData = false;  // no save question on the way out
    window.close();
    return 0;
}
