// The printed report of the largest recording (9.9 s at 100 ksps, 12 channels) opened in
// the main window: the preview window built and painted (goal: within 0.5 s), and the PDF
// written. Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_report
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "SyntheticTest.h"
#include "ReportOutput.h"
#include "UDataCenter.h"
#include "UDlgMainReport.h"
#include "UDlgPreview.h"
#include "UMain.h"

namespace {

TFrmMain* g_window = nullptr;
QString g_dir;

void BM_PreviewOpens(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(*g_window, false);
        TFrmPreview preview(&CurrentPrinter(), [&report](QPrinter* p) { PrintReport(*report, *p); }, g_window);
        preview.show();
        QApplication::processEvents();
        preview.grab();  // the page drawn at 100 %
    }
}
BENCHMARK(BM_PreviewOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PdfWritten(benchmark::State& state)
{
    const std::string path = (g_dir + "/big.pdf").toStdString();
    for (auto _ : state) {
        const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(*g_window, true);
        std::string error;
        benchmark::DoNotOptimize(WriteReportPdf(*report, path, error));
    }
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_PdfWritten)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = dir.path();
    qputenv("VUD_HOME", dir.path().toUtf8());
    qputenv("KM4710_SOCKET", (dir.path() + "/none.sock").toUtf8());
    MeasurementModel m;
    LoadSettings(m, (dir.path() + "/none.ini").toStdString());
    FillSyntheticTest(m, SyntheticShape{3, 0, 0, 99, 3, true});
    const std::string file = (dir.path() + "/big.vud").toStdString();
    if (!WriteTestFile(m, file))
        return 1;
    // Start-up boxes of a machine without an instrument are closed as they appear.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            if (QString(w->metaObject()->className()) == "QMessageBox")
                w->close();
    });
    closer.start(20);
    MeasurementModel shown;
    TFrmMain window(shown);
    window.show();
    if (!window.OpenTestFile(file, false))
        return 1;
    g_window = &window;
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    // --snapshot=FILE.png: a picture of the preview window for review, instead of timing.
    for (int i = 1; i < argc; ++i)
        if (QString(argv[i]).startsWith("--snapshot=")) {
            const std::unique_ptr<TQrpMain> report = TQrpMain::FromWindow(window, false);
            TFrmPreview preview(&CurrentPrinter(), [&report](QPrinter* p) { PrintReport(*report, *p); }, &window);
            preview.resize(900, 1000);
            preview.show();
            QApplication::processEvents();
            preview.tbZToWidthClick();
            QApplication::processEvents();
            preview.grab().save(QString(argv[i]).mid(11));
            shown.gbHaveData = false;
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    shown.gbHaveData = false;  // nothing to ask about on close
    return 0;
}
