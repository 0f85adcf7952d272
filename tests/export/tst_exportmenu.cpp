// File → 数据导出 → COMTRADE / CSV in the main window, offscreen: the items, their state
// without data, the save dialog, the replace question, the files written and a failure.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <QMenu>
#include <QtTest>

#include "ComtradeExport.h"
#include "CsvExport.h"
#include "ModalHelper.h"
#include "SyntheticTest.h"
#include "UDataCenter.h"
#include "UMain.h"

namespace fs = std::filesystem;

class TestExportMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void itemsInTheExportMenu();
    void exportsWithDialogAndReplaceQuestion_data();
    void exportsWithDialogAndReplaceQuestion();
    void failureShowsAWarning();

private:
    std::unique_ptr<TFrmMain> windowWithTest(MeasurementModel& m);
    fs::path m_home;
    QTemporaryDir m_dir;
};

void TestExportMenu::initTestCase()
{
    // Qt's own dialog is required so the handler below can read the dialog's "fileNameEdit" child
    // for the suggested name; a native dialog offers no such widgets to inspect.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_home = m_dir.path().toStdString();
    // Home, configuration and instrument socket all point into the temporary directory, so exports
    // land under m_home and the socket path names a file that does not exist.
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
}

// The helper lives only across construction and show. Afterwards the model is filled, marked as
// holding a saved test named bay3.vud, analysed, and only then are the file actions enabled. That
// is what turns the export items on and makes "bay3" the suggested name.
std::unique_ptr<TFrmMain> TestExportMenu::windowWithTest(MeasurementModel& m)
{
    std::unique_ptr<TFrmMain> w;
    {
        ModalHelper closer;  // the start-up's "no instrument" boxes
        w = std::make_unique<TFrmMain>(m);
        w->show();
    }
    FillSyntheticTest(m);
    m.gbHaveData = true;
    m.gbSaved = true;
    m.strTestName = "bay3.vud";
    w->FullAnalysis();
    w->EnableFileActions();
    return w;
}

void TestExportMenu::itemsInTheExportMenu()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w;
    {
        ModalHelper closer;
        w = std::make_unique<TFrmMain>(m);
        w->show();
    }
    QStringList names, captions;
    // Names and captions are appended in the same pass, so an index found in one list points at
    // the matching entry of the other.
    for (QAction* a : w->MMExport->actions()) {
        if (a->isSeparator())
            continue;
        names << a->objectName();
        captions << a->text();
    }
    QVERIFY(names.contains("ActExportComtrade"));
    QVERIFY(names.contains("ActExportCsv"));
    QCOMPARE(captions.at(names.indexOf("ActExportComtrade")), QString("COMTRADE格式..."));
    QCOMPARE(captions.at(names.indexOf("ActExportCsv")), QString("CSV格式..."));
    // Nothing to export before a test is in memory.
    QVERIFY(!w->ActExportComtrade->isEnabled());
    QVERIFY(!w->ActExportCsv->isEnabled());
}

void TestExportMenu::exportsWithDialogAndReplaceQuestion_data()
{
    QTest::addColumn<bool>("comtrade");
    QTest::newRow("comtrade") << true;
    QTest::newRow("csv") << false;
}

void TestExportMenu::exportsWithDialogAndReplaceQuestion()
{
    QFETCH(bool, comtrade);
    MeasurementModel m;
    auto w = windowWithTest(m);
    QVERIFY(w->ActExportCsv->isEnabled());
    QAction* action = comtrade ? w->ActExportComtrade : w->ActExportCsv;
    const fs::path report = m_home / "Report";
    // With Report gone, the exists check below proves the export created the file, and the dialog
    // is still expected to open in that folder.
    fs::remove_all(report);
    const fs::path target = report / (comtrade ? "bay3.cfg" : "bay3.csv");

    // Handlers are queued in the order the boxes appear: the save dialog first, then the box
    // answered with Ok. messages collects each box's text for the checks after the trigger.
    ModalHelper modal;
    QString shownDir, suggested, title;
    modal.then([&](QWidget* d) {
        auto* dlg = qobject_cast<QFileDialog*>(d);
        shownDir = dlg->directory().absolutePath();
        title = dlg->windowTitle();
        if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit"))
            suggested = edit->text();
        static_cast<QDialog*>(dlg)->accept();
    });
    modal.thenButton(QMessageBox::Ok);  // done
    action->trigger();
    QCOMPARE(shownDir, QString::fromStdString(report.string()));
    QCOMPARE(title, QString("导出波形数据"));
    QCOMPARE(suggested, QString("bay3"));
    QVERIFY(fs::exists(target));
    QVERIFY(modal.messages.last().startsWith(QString("数据导出完成")));
    QVERIFY(modal.messages.last().contains(QString::fromStdString(target.string())));

    // The file matches what `vud export` writes from the same test.
    const std::string written = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    // For COMTRADE the .cfg text is compared with ComtradeConfig directly. The CSV is compared
    // byte for byte with a file ExportCsv writes from the same model.
    if (comtrade) {
        QCOMPARE(QString::fromStdString(written), QString::fromStdString(ComtradeConfig(m)));
    } else {
        const fs::path lib = m_home / "lib.csv";
        QVERIFY(ExportCsv(m, lib.string(), true).ok);
        std::ifstream in(lib, std::ios::binary);
        QVERIFY(written == std::string((std::istreambuf_iterator<char>(in)), {}));
    }

    // Again: the replace question; No keeps the file as it was.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "older";
    modal.then([](QWidget* d) { static_cast<QDialog*>(qobject_cast<QFileDialog*>(d))->accept(); });
    modal.thenButton(QMessageBox::No);
    const int before = modal.messages.size();
    action->trigger();
    // Exactly one more message, the replace question, and no completion or failure box after it.
    QCOMPARE(modal.messages.size(), before + 1);
    QVERIFY(modal.messages.last().contains(comtrade ? "bay3.cfg" : "bay3.csv"));
    std::ifstream in(target, std::ios::binary);
    QCOMPARE(QString::fromStdString(std::string((std::istreambuf_iterator<char>(in)), {})), QString("older"));
    // Zero pending means every queued step was consumed by a box that really appeared.
    QCOMPARE(modal.pending(), 0);
}

void TestExportMenu::failureShowsAWarning()
{
    MeasurementModel m;
    auto w = windowWithTest(m);
    // Something that is not a file under the chosen name: never replaced.
    fs::remove_all(m_home / "Report");
    fs::create_directories(m_home / "Report");
    const fs::path pipe = m_home / "Report" / "pipe.csv";
    fs::remove(pipe);
    // The pipe stands under the chosen name. Checking mkfifo's 0 makes sure a later failure comes
    // from the export, not from the setup.
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    ModalHelper modal;
    // The path is supplied instead of a suggested name. Yes agrees to replace the pipe, and Ok
    // dismisses the warning that must follow.
    modal.thenFile(QString::fromStdString(pipe.string()));
    modal.thenButton(QMessageBox::Yes);  // replace?
    modal.thenButton(QMessageBox::Ok);   // the warning
    w->ActExportCsv->trigger();
    QCOMPARE(modal.pending(), 0);
    // On failure all collected messages are printed, showing which box appeared instead.
    QVERIFY2(modal.messages.last().startsWith(QString("CSV文件导出失败！")), qPrintable(modal.messages.join(" | ")));
    QVERIFY(fs::is_fifo(pipe));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_home / "Report")) ++files;
    QCOMPARE(files, std::size_t(1));  // no temporary left behind
}

QTEST_MAIN(TestExportMenu)
#include "tst_exportmenu.moc"
