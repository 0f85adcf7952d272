// The window's office exports with the recording office: the save dialogs (title, filter,
// the 28 PMS file types), the name rules, t.bmp at the chart's size, the sheet and table
// from the window's grids, the folder or document opened afterwards, the start failures.
#include <filesystem>

#include <QAction>
#include <QImage>
#include <QStackedWidget>
#include <QtTest>

#include "LimitsView.h"
#include "ModalHelper.h"
#include "MyChart.h"
#include "OfficeExports.h"
#include "PanBtnBar.h"
#include "PmsReport.h"
#include "RecordingOffice.h"
#include "UDataCenter.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "WaveformPanel.h"

namespace fs = std::filesystem;

// A new window and a fresh recording engine are made before each test, and the window is destroyed
// after it.
class TestOfficeWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void excelExport();
    void wordExport();
    void pmsExportItemFromTheFileType();
    void startFailures();
    void verdictsOfTheWindowsLimits();

private:
    // Exports are expected under the Report folder inside the temporary home.
    QString report(const QString& name) const { return m_dir.path() + "/Report/" + name; }

    QTemporaryDir m_dir;
    MeasurementModel m_model;
    std::unique_ptr<TFrmMain> m_window;
    RecordingEngine m_engine;
    QStringList m_opened;
};

void TestOfficeWindow::initTestCase()
{
    // Non-native dialogs are real widgets, which ModalHelper can fill in and accept.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The home, the config file and the instrument socket all point into the temporary folder; the
    // socket path names a file that does not exist.
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
    // Paths the window would open on the desktop are only collected, so tests can check which
    // folder or document follows an export.
    DesktopOpener() = [this](const QString& path) { m_opened << path; };
}

void TestOfficeWindow::init()
{
    {
        ModalHelper closer;
        m_window = std::make_unique<TFrmMain>(m_model);
        m_window->resize(1200, 800);
        m_window->show();
    }
    // A fresh engine resets the record and availability, and it is installed into each new window.
    m_engine = RecordingEngine();
    InstallOfficeExports(*m_window, &m_engine);
    m_opened.clear();
    // Every test starts with the same sample file loaded.
    QVERIFY(m_window->OpenTestFile(SAMPLES_DIR "/close-12ch.vud", false));
}

void TestOfficeWindow::cleanup()
{
    ModalHelper closer;
    m_window.reset();
}

void TestOfficeWindow::excelExport()
{
    ModalHelper helper;
    QString title, filter;
    helper.then([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        title = d->windowTitle();
        filter = d->nameFilters().join("|");
        // The name typed as "a.b.xls" is expected to be saved as "a.xls".
        ModalHelper::typeFileName(d, "a.b.xls");
    });
    m_window->ActExportExcel->trigger();
    QCOMPARE(title, QString("导出测试数据"));
    QCOMPARE(filter, QString("试验报告文件(*.xls)"));
    const std::string target = report("a.xls").toStdString();
    QVERIFY(m_engine.record.files.count(target));
    const FakeSheet& s = m_engine.record.files.at(target).sheets.at(0);
    const TResultGrid* grid = m_window->VisibleGrid();
    // Grid row r, column c lands in sheet row 8 + r, column 1 + c.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            QCOMPARE(QString::fromStdString(s.cell(8 + r, 1 + c)), grid->Cell(r, c));
    QCOMPARE(QString::fromStdString(s.cell(1, 1)), QString("断路器动特性试验报告"));
    QCOMPARE(helper.progressTips, QStringList{"正在进行Excel报表转换，请稍候..."});
    QCOMPARE(m_opened, QStringList{m_dir.path() + "/Report"});
    // t.bmp: the button column and the chart as shown, at their size.
    const QImage picture(m_dir.path() + "/t.bmp");
    QVERIFY(!picture.isNull());
    const QSize shown =
        m_window->Waveform->buttons()->geometry().united(m_window->Waveform->chart()->geometry()).size();
    QCOMPARE(picture.size(), shown);
    // After the capture the parameters page is expected to be shown again.
    QCOMPARE(m_window->NanBook->currentWidget(), m_window->pPara);
    QCOMPARE(s.pictures.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(s.pictures[0].path), m_dir.path() + "/t.bmp");

    // Cancel in the dialog: nothing happens.
    m_engine.record.calls.clear();
    // Rejecting the save dialog must not reach the engine at all.
    helper.thenReject();
    m_window->ActExportExcel->trigger();
    QVERIFY(m_engine.record.calls.empty());
}

void TestOfficeWindow::wordExport()
{
    ModalHelper helper;
    helper.thenFile("w.x.doc");
    m_window->ActExportWord->trigger();
    const QString target = report("w.doc");
    QCOMPARE(QString::fromStdString(m_engine.record.document.path), target);
    // The template shipped beside the executable was copied into the program folder first.
    QVERIFY(QFileInfo::exists(m_dir.path() + "/Model/Model.pat"));
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(m_opened, QStringList{target});
    const TResultGrid* grid = m_window->VisibleGrid();
    // Grid row 1 lands in table row 6 + 1, cell 1, which is the same layout the Word report test
    // checks.
    QCOMPARE(QString::fromStdString(m_engine.record.document.cells.at({1, 6 + 1, 1})), grid->Cell(1, 0));
    QCOMPARE(m_engine.record.document.pictures.size(), std::size_t(1));
}

void TestOfficeWindow::pmsExportItemFromTheFileType()
{
    ModalHelper helper;
    QStringList filters;
    helper.then([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        filters = d->nameFilters();
        d->selectNameFilter(filters.at(15));  // 493 (覆盖)
        // A name typed with its own extension still gets the chosen item.
        ModalHelper::typeFileName(d, "abc.xls");
    });
    m_window->ActPMS->trigger();
    QCOMPARE(filters.size(), 28);
    QCOMPARE(filters.at(15), QString("493多油断路器时间参数(覆盖)(*.xls)"));
    const std::string target = report("abc.xls").toStdString();
    QVERIFY(m_engine.record.files.count(target));
    const FakeWorkbook& b = m_engine.record.files.at(target);
    QCOMPARE(b.sheets.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(b.sheets[1].name), QString("493,断路器的时间参数（多油断路器）"));
    QCOMPARE(QString::fromStdString(b.sheets[0].cell(26, 1)), QString("断路器的时间参数（多油断路器）,493"));
    QCOMPARE(QString::fromStdString(b.sheets[1].cell(4, 2)), QString("A1"));
    QCOMPARE(m_opened, QStringList{m_dir.path() + "/Report"});
}

void TestOfficeWindow::startFailures()
{
    // With no office available, each export queues a file name and then an OK for the
    // start-failure message; the three messages are compared in trigger order.
    m_engine.available = false;
    ModalHelper helper;
    helper.thenFile("x.xls");
    helper.thenButton(QMessageBox::Ok);
    m_window->ActExportExcel->trigger();
    helper.thenFile("y.doc");
    helper.thenButton(QMessageBox::Ok);
    m_window->ActExportWord->trigger();
    // The PMS name "z" is typed without an extension.
    helper.then([](QWidget* w) { ModalHelper::typeFileName(qobject_cast<QFileDialog*>(w), "z"); });
    helper.thenButton(QMessageBox::Ok);
    m_window->ActPMS->trigger();
    QCOMPARE(helper.messages, (QStringList{"启动Excel失败！", "启动Word失败！\n\n请先安装Word！", "启动Excel失败！"}));
    QVERIFY(m_engine.record.files.empty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!QFileInfo::exists(report("x.xls")));
}

void TestOfficeWindow::verdictsOfTheWindowsLimits()
{
    // A copy of a sample, so the choice's side file lands beside the copy.
    const QString test = m_dir.filePath("judged.vud");
    QFile::remove(test);
    QVERIFY(QFile::copy(SAMPLES_DIR "/close-12ch.vud", test));
    QVERIFY(m_window->OpenTestFile(test.toStdString(), false));
    m_window->Limits()->Choose({SAMPLE_LIMITS, ""});

    ModalHelper helper;
    helper.thenFile("v.xls");
    m_window->ActExportExcel->trigger();
    // A chosen limit set adds a second sheet of verdicts after the report sheet.
    const FakeWorkbook& book = m_engine.record.files.at(report("v.xls").toStdString());
    QCOMPARE(book.sheets.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(book.sheets[0].cell(1, 1)), QString("断路器动特性试验报告"));
    const FakeSheet& v = book.sheets[1];
    QCOMPARE(QString::fromStdString(v.name), QString("判定"));
    QCOMPARE(QString::fromStdString(v.cell(2, 2)), QString("judged.vud"));
    QCOMPARE(QString::fromStdString(v.cell(3, 2)), QString("Sample breaker"));
    QCOMPARE(QString::fromStdString(v.cell(4, 2)), QString("不合格：3 项不合格，37 项合格，0 项无法判定"));
    // Column headings in row 6, then the failed values: A4's close time, C1's bounce, the velocity.
    QCOMPARE(QString::fromStdString(v.cell(6, 6)), QString("超出量"));
    // Rows 7, 8 and 9 hold the failed values, and row 10 already holds a passed one.
    QCOMPARE(QString::fromStdString(v.cell(7, 2) + " " + v.cell(8, 2) + " " + v.cell(9, 1)),
             QString("A4 C1 速度 (m/s)"));
    QCOMPARE(QString::fromStdString(v.cell(10, 5)), QString("合格"));

    helper.thenFile("v.doc");
    m_window->ActExportWord->trigger();
    const FakeDocument& d = m_engine.record.document;
    QCOMPARE(d.appendedTables.size(), std::size_t(1));
    QCOMPARE(d.appendedTables[0].size(), std::size_t(41));  // headings and 40 judged values
    QCOMPARE(QString::fromStdString(d.appendedTables[0][1][1]), QString("A4"));
    QVERIFY(d.appendedParagraphs.at(0).newPage);

    // The PMS workbook keeps its two sheets.
    helper.thenFile("p-473-1");
    m_window->ActPMS->trigger();
    const std::string pms = report("p-473-1.xls").toStdString();
    QVERIFY(m_engine.record.files.count(pms));
    QCOMPARE(m_engine.record.files.at(pms).sheets.size(), std::size_t(2));

    // Without a set the workbook has its one sheet again.
    m_window->Limits()->Choose({});
    helper.thenFile("n.xls");
    m_window->ActExportExcel->trigger();
    QCOMPARE(m_engine.record.files.at(report("n.xls").toStdString()).sheets.size(), std::size_t(1));
}

QTEST_MAIN(TestOfficeWindow)
#include "tst_officewindow.moc"
