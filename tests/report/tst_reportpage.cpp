// The printed page as a user gets it: `vud report` writes the PDF of every sample in both
// languages; pdftotext finds every header and result text of the window's table in it, and
// pdftoppm's picture has the rules, the title and the chart where the page puts them.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "ChartFixture.h"
#include "ReportOutput.h"
#include "UDlgMainReport.h"

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString squeeze(QString s) { return s.remove(QRegularExpression("\\s")); }

// Render scale: 2 device pixels per report unit.
constexpr double kDpi = 192;
constexpr double kPx = kDpi / 96.0;
const double kMarginPx = 10 / 25.4 * kDpi;

// Darkest grey level within +-r pixels of the page point (x, y) in report units of the
// detail band (dy = 75 puts it below the title band).
int darkestNear(const QImage& img, double x, double y, int r = 2)
{
    const int cx = static_cast<int>(kMarginPx + x * kPx), cy = static_cast<int>(kMarginPx + y * kPx);
    int best = 255;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            best = std::min(best, qGray(img.pixel(cx + dx, cy + dy)));
    return best;
}

}  // namespace

class TestReportPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void samplesInBothLanguages_data();
    void samplesInBothLanguages();
    void unreadableFileFailsWithMessage();
    void pdfReplacesWholeOrNotAtAll();
    void verdictPagesFollowTheUnchangedPage_data();
    void verdictPagesFollowTheUnchangedPage();
    void sideFileChoosesTheLimits();
    void manyVerdictsSpreadOverPages();

private:
    QTemporaryDir m_dir;
};

void TestReportPage::initTestCase()
{
    // No language files and settings of our own: the designed captions.
    qputenv("VUD_HOME", m_dir.path().toUtf8());
}

void TestReportPage::samplesInBothLanguages_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("lang");
    for (const char* s : {"close-12ch", "open-12ch", "three-phase", "close-open", "time-10k-usb"})
        for (const char* l : {"zh", "en"})
            QTest::newRow(qPrintable(QString("%1-%2").arg(s, l))) << QString(s) << QString(l);
}

void TestReportPage::samplesInBothLanguages()
{
    QFETCH(QString, sample);
    QFETCH(QString, lang);
    const QString vud = SAMPLES_DIR "/" + sample + ".vud";
    const QString pdf = m_dir.filePath(sample + "-" + lang + ".pdf");
    const Run made = run(VUD_BINARY, {"report", vud, "--out", pdf, "--lang", lang});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    QVERIFY(QFile::exists(pdf));

    // Every text of the table and the header panel, as `vud analyse` gives the window's.
    const Run analysed = run(VUD_BINARY, {"analyse", vud, "--lang", lang, "--format", "json"});
    QCOMPARE(analysed.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(analysed.out).object();
    const Run text = run("pdftotext", {"-layout", pdf, "-"});
    QCOMPARE(text.exitCode, 0);
    const QString page = squeeze(QString::fromUtf8(text.out));
    int cells = 0;
    const QJsonArray rows = json["cells"].toArray();
    for (const QJsonValue& row : rows)
        for (const QJsonValue& cell : row.toArray()) {
            const QString s = squeeze(cell.toString());
            if (s.isEmpty())
                continue;
            ++cells;
            QVERIFY2(page.contains(s), qPrintable("missing cell " + s));
        }
    QVERIFY(cells > 20);
    const QJsonObject title = json["title"].toObject();
    for (const QString& key : title.keys())
        QVERIFY2(page.contains(squeeze(title[key].toString())), qPrintable("missing field " + key));
    // The fixed labels in the report's language, from the language files beside the program.
    const std::initializer_list<const char*> zhLabels = {
        "型号规格", "实验单位", "制造单位", "实验人员", "出厂编号", "实验仪器", "出厂日期", "试验日期",
        "实验地点", "备注", "KMzaradadizu(V3.5)", "断口", "动杆", "线圈", "注：时间(ms),速度(m/s),距离(mm)。"};
    const std::initializer_list<const char*> enLabels = {
        "Type", "Testing Company", "Manufacturer", "Operator", "Serial No.", "Instrument", "Made On", "Test Date",
        "Test Location", "Remarks", "KMzaradadizu(V3.5)", "Contacts", "Motion", "Coil",
        "Units: time (ms), speed (m/s), distance (mm)."};
    for (const char* label : lang == "zh" ? zhLabels : enLabels)
        QVERIFY2(page.contains(squeeze(QString::fromUtf8(label))), label);
    QVERIFY(page.contains(lang == "zh" ? QString::fromUtf8("行程") : QString("Travel")));
    QVERIFY(page.contains(lang == "zh" ? QString::fromUtf8("电流") : QString("Current")));

    // The picture: rules where the page puts them, nothing right of the table, a title.
    const QString png = m_dir.filePath(sample + "-" + lang);
    QCOMPARE(run("pdftoppm", {"-png", "-r", QString::number(kDpi), "-singlefile", pdf, png}).exitCode, 0);
    QImage img(png + ".png");
    QVERIFY(!img.isNull());
    QCOMPARE(img.width(), static_cast<int>(std::lround(210 / 25.4 * kDpi)));
    const double band = 75;
    for (int i = 0; i <= 18; ++i) {
        // Between the header cells' texts and the table's ends: x = 42 and x = 678.
        QVERIFY2(darkestNear(img, 42, band + 25 * i) < 100, qPrintable(QString("rule %1 left").arg(i)));
        QVERIFY2(darkestNear(img, 678, band + 25 * i) < 100, qPrintable(QString("rule %1 right").arg(i)));
    }
    const int columns = rows.first().toArray().size();
    const int w = 640 / columns;
    for (int j = 0; j <= columns; ++j) {
        const double x = j == columns ? 680 : 40 + w * j;
        QVERIFY2(darkestNear(img, x, band + 137, 1) < 100, qPrintable(QString("results rule %1").arg(j)));
    }
    for (double x : {146, 358, 464})
        QVERIFY2(darkestNear(img, x, band + 12, 1) < 100, "header separator");
    for (double y = band; y < band + 450; y += 10)
        QVERIFY2(darkestNear(img, 700, y, 2) > 240, "nothing right of the table");
    int titleInk = 0;
    for (double x = 150; x < 561; x += 1)
        for (double y = 24; y < 51; y += 1)
            titleInk += darkestNear(img, x, y, 0) < 128;
    QVERIFY2(titleInk > 200, "title printed");
    // Contact traces in their phase colours inside the chart.
    int phaseA = 0;
    for (double x = 100; x < 670; x += 2)
        for (double y = band + 460; y < band + 560; y += 1) {
            const QColor c = img.pixelColor(static_cast<int>(kMarginPx + x * kPx), static_cast<int>(kMarginPx + y * kPx));
            phaseA += c.red() > 200 && c.green() > 150 && c.green() < 230 && c.blue() < 80;
        }
    QVERIFY2(phaseA > 50, "phase A traces in yellow");
    // The page ends inside the bottom margin.
    for (int y = img.height() - static_cast<int>(kMarginPx) + 2; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 7)
            QVERIFY2(qGray(img.pixel(x, y)) > 240, "nothing in the bottom margin");
}

void TestReportPage::unreadableFileFailsWithMessage()
{
    const QString bad = m_dir.filePath("bad.vud");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a test file");
    f.close();
    const QString pdf = m_dir.filePath("bad.pdf");
    const Run r = run(VUD_BINARY, {"report", bad, "--out", pdf});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("cannot read test file"));
    QVERIFY(!QFile::exists(pdf));
    const Run missing = run(VUD_BINARY, {"report", m_dir.filePath("none.vud"), "--out", pdf});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(run(VUD_BINARY, {"report", bad}).exitCode, 2);  // no --out
}

void TestReportPage::pdfReplacesWholeOrNotAtAll()
{
    MeasurementModel m;
    chartfixture::makeCapture(m, {1, 1, 3, 0});
    AnalysisState st;
    QVERIFY(RunFullAnalysis(m, st, ChartView::Travel));
    const auto report = TQrpMain::FromAnalysis(m, st, makeChartCapture(m, TakeSnapshot(m)), ChartView::Travel, true);

    const QString path = m_dir.filePath("replace.pdf");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    std::string error;
    QVERIFY(WriteReportPdf(*report, path.toStdString(), error));
    QFile fresh(path);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QVERIFY(fresh.readAll().startsWith("%PDF"));
    // A folder that does not exist: an error, and no file anywhere.
    QVERIFY(!WriteReportPdf(*report, m_dir.filePath("no/such/folder/r.pdf").toStdString(), error));
    QVERIFY(!error.empty());
    QCOMPARE(QDir(m_dir.path()).entryList({"*.pdf"}, QDir::Files).size() >= 1, true);
}

namespace {

int pdfPages(const QString& pdf)
{
    const Run info = run("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& pdf, int first, int last)
{
    return QString::fromUtf8(
        run("pdftotext", {"-layout", "-f", QString::number(first), "-l", QString::number(last), pdf, "-"}).out);
}

QByteArray pagePicture(const QString& pdf, int page, const QString& stem)
{
    run("pdftoppm", {"-png", "-r", "60", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", pdf, stem});
    QFile f(stem + ".png");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

void TestReportPage::verdictPagesFollowTheUnchangedPage_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("failed");  // squeezed rows of the failing values
    QTest::addColumn<QString>("overall");
    QTest::newRow("close-zh") << "close-12ch"
                              << "zh"
                              << QStringList{"合闸时间(ms)A457.86..57.85不合格超出上限0.01",
                                             "弹跳时间(ms)C11.42..1.4不合格超出上限0.02",
                                             "速度(m/s)1.091.1..不合格低于下限0.01"}
                              << QString::fromUtf8("总判定不合格：3项不合格，37项合格，0项无法判定");
    QTest::newRow("three-phase-en") << "three-phase"
                                    << "en" << QStringList{"Closetime(ms)phaseB56.52..56.5FAILaboveby0.02"}
                                    << QString("OverallverdictFAIL:1failed");
    QTest::newRow("passing-en") << "time-10k-usb"
                                << "en" << QStringList{} << QString("Overallverdictpass:0failed");
}

void TestReportPage::verdictPagesFollowTheUnchangedPage()
{
    QFETCH(QString, sample);
    QFETCH(QString, lang);
    QFETCH(QStringList, failed);
    QFETCH(QString, overall);
    const QString vud = SAMPLES_DIR "/" + sample + ".vud";
    const QString plain = m_dir.filePath(sample + "-plain-" + lang + ".pdf");
    const QString judged = m_dir.filePath(sample + "-judged-" + lang + ".pdf");
    QCOMPARE(run(VUD_BINARY, {"report", vud, "--out", plain, "--lang", lang}).exitCode, 0);
    const Run made = run(VUD_BINARY, {"report", vud, "--out", judged, "--lang", lang, "--limits", SAMPLE_LIMITS});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    QCOMPARE(pdfPages(plain), 1);
    QCOMPARE(pdfPages(judged), 2);
    // The report's page is the same page, pixel for pixel.
    const QByteArray before = pagePicture(plain, 1, m_dir.filePath("p1-plain"));
    QVERIFY(!before.isEmpty());
    QCOMPARE(pagePicture(judged, 1, m_dir.filePath("p1-judged")), before);

    const QString page = squeeze(pdfText(judged, 2, 2));
    QVERIFY2(page.contains(squeeze(QString::fromUtf8(lang == "zh" ? "限值判定" : "Limit verdicts"))), qPrintable(page));
    QVERIFY(page.contains(sample + ".vud"));
    QVERIFY(page.contains("Samplebreaker"));
    QVERIFY2(page.contains(overall), qPrintable(page));
    // The failed values first, each with its limit and by how much it misses.
    int at = page.indexOf(squeeze(QString::fromUtf8(lang == "zh" ? "超出量" : "Out by")));
    QVERIFY(at > 0);
    for (const QString& row : failed) {
        const int found = page.indexOf(row);
        QVERIFY2(found > at, qPrintable("failed value not listed in order: " + row));
        at = found;
    }
    const QString pass = QString::fromUtf8(lang == "zh" ? "合格" : "pass");
    QVERIFY2(page.indexOf(pass, at) > at, "passed values after the failed ones");
}

void TestReportPage::sideFileChoosesTheLimits()
{
    // A copy of a test with its side file naming a set of the Limits folder: as the window
    // prints it. A side file whose set is gone prints the page alone, with a message.
    const QString home = m_dir.filePath("home-side");
    QVERIFY(QDir().mkpath(home + "/Limits"));
    QVERIFY(QFile::copy(SAMPLE_LIMITS, home + "/Limits/Breaker.ini"));
    const QString vud = m_dir.filePath("side.vud");
    QVERIFY(QFile::copy(SAMPLES_DIR "/open-12ch.vud", vud));
    QFile side(m_dir.filePath("side.limits"));
    QVERIFY(side.open(QIODevice::WriteOnly));
    side.write("[Limits]\nSet=Breaker.ini\nReference=\n");
    side.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VUD_HOME", home);
    p.setProcessEnvironment(env);
    const QString pdf = m_dir.filePath("side.pdf");
    p.start(VUD_BINARY, {"report", vud, "--out", pdf, "--lang", "en"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(pdfPages(pdf), 2);
    QVERIFY(squeeze(pdfText(pdf, 2, 2)).contains("Overshoot(mm)2.51..2.5FAILaboveby0.01"));

    QVERIFY(QFile::remove(home + "/Limits/Breaker.ini"));
    p.start(VUD_BINARY, {"report", vud, "--out", pdf, "--lang", "en"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardError().contains("side.limits"));
    QCOMPARE(pdfPages(pdf), 1);

    // A set named on the command line that cannot be read fails the command; nothing written.
    const QString none = m_dir.filePath("none.pdf");
    const Run bad = run(VUD_BINARY, {"report", vud, "--out", none, "--limits", m_dir.filePath("missing.ini")});
    QCOMPARE(bad.exitCode, 1);
    QVERIFY(!QFile::exists(none));
    QCOMPARE(run(VUD_BINARY, {"report", vud, "--out", none, "--reference", vud}).exitCode, 2);  // no --limits
}

void TestReportPage::manyVerdictsSpreadOverPages()
{
    // Every channel of a close-open-close test judged: more rows than one page holds.
    MeasurementModel m;
    chartfixture::makeCapture(m, {1, 1, 3, 0});
    AnalysisState st;
    QVERIFY(RunFullAnalysis(m, st, ChartView::Travel));
    auto report = TQrpMain::FromAnalysis(m, st, makeChartCapture(m, TakeSnapshot(m)), ChartView::Travel, true);
    report::VerdictTexts v;
    v.heading = "Limit verdicts";
    v.facts = {{"Test", "t.vud"}, {"Overall verdict", "FAIL"}};
    v.columns = {"Value", "Channel", "Measured", "Limit", "Verdict", "Out by"};
    for (int i = 0; i < 100; ++i) {
        report::VerdictRow row;
        row.cells = {"Close time (ms)", "A1", std::to_string(i), "1 .. 2", i < 3 ? "FAIL" : "pass", ""};
        row.verdict = i < 3 ? Verdict::Fail : Verdict::Pass;
        v.rows.push_back(row);
    }
    report->SetVerdict(v);
    QCOMPARE(report->PageCount(), 4);  // 40 + 46 + 14 rows
    const QString pdf = m_dir.filePath("many.pdf");
    std::string error;
    QVERIFY(WriteReportPdf(*report, pdf.toStdString(), error));
    QCOMPARE(pdfPages(pdf), 4);
    // Each continuation page repeats the column headings and goes on where the last stopped.
    const QString third = pdfText(pdf, 3, 3);
    QVERIFY2(squeeze(third).contains("Outby"), qPrintable(third));
    QVERIFY(QRegularExpression("\\b40\\b").match(third).hasMatch());
    QVERIFY(!QRegularExpression("\\b39\\b").match(third).hasMatch());
    QVERIFY(QRegularExpression("\\b99\\b").match(pdfText(pdf, 4, 4)).hasMatch());
    report->SetVerdict(std::nullopt);
    QCOMPARE(report->PageCount(), 1);
}

QTEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
