// The reference test in the window, offscreen: opened from the File menu's path (and the
// command line's), drawn dimmed beneath the current test aligned at sample 0 in both middle
// band views, read by the cursors, compared in the grids' difference view, cleared; a file
// that cannot be read changes nothing.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

#include "IniFile.h"
#include "LimitChoice.h"
#include "LimitsView.h"
#include "MainRules.h"
#include "ModalHelper.h"
#include "MyChart.h"
#include "Panel3.h"
#include "ReferenceDifference.h"
#include "UMain.h"
#include "UResultGrid.h"
#include "WaveformPanel.h"

namespace fs = std::filesystem;

class TestReferenceView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void overlayAlignedAtSampleZeroAndCleared();
    void cursorsReadBoth();
    void differenceView();
    void unreadableReferenceChangesNothing();
    void commandLine_data();
    void commandLine();
    void screenshot();

private:
    std::unique_ptr<TFrmMain> window(MeasurementModel& m);
    QTemporaryDir m_dir;
    fs::path m_home;
    std::string m_test, m_reference, m_open;
};

void TestReferenceView::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_home = m_dir.path().toStdString();
    qputenv("VUD_HOME", m_dir.path().toUtf8());
    qputenv("SELVANE_CONFIG", (m_dir.path() + "/Selvane.conf").toUtf8());
    qputenv("KM4710_SOCKET", (m_dir.path() + "/no-instrument.sock").toUtf8());
    fs::create_directories(m_home / "Limits");
    fs::copy_file(SAMPLE_LIMITS, m_home / "Limits" / "Sample.ini");
    for (const char* f : {"close-12ch.vud", "open-12ch.vud"})
        fs::copy_file(fs::path(SAMPLES_DIR) / f, m_home / f);
    fs::copy_file(REFERENCE_TEST, m_home / "reference.vud");
    m_test = (m_home / "close-12ch.vud").string();
    m_open = (m_home / "open-12ch.vud").string();
    m_reference = (m_home / "reference.vud").string();
}

std::unique_ptr<TFrmMain> TestReferenceView::window(MeasurementModel& m)
{
    std::unique_ptr<TFrmMain> w;
    ModalHelper closer;  // the start-up's "no instrument" boxes
    w = std::make_unique<TFrmMain>(m);
    w->resize(1200, 800);
    w->show();
    return w;
}

void TestReferenceView::overlayAlignedAtSampleZeroAndCleared()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    QVERIFY(w->OpenTestFile(m_test, false));
    MyChart* chart = w->MyChart;
    QVERIFY(!chart->hasReference());
    QVERIFY(!w->ActClearReference->isEnabled());

    QVERIFY(w->OpenReferenceFile(m_reference));
    QVERIFY(w->ActClearReference->isEnabled());
    const auto ref = w->Waveform->reference();
    QVERIFY(ref && ref->capture);
    const SampleSet& refSamples = *ref->capture->samples;

    // Every contact trace the chart shows has its reference twin over the reference's own
    // samples, sample i of the reference at chart sample i.
    for (int k = 1; k <= 12; ++k) {
        const ChartSeries& s = chart->referenceSeries(SeriesA1 + k - 1);
        QCOMPARE(s.kind, ChartSeries::Kind::Contact);
        QCOMPARE(s.contact.source, ref->capture->contacts);
        QCOMPARE(s.xScale, 1.0);
        QCOMPARE(s.contact.yClosed, chart->series(SeriesA1 + k - 1).contact.yClosed);
    }
    int changes = 0;
    for (int i = 0; i < refSamples.sampleCount() - 1; i += 7) {
        const bool closed = chart->referenceSeries(SeriesA1).contact.source->word(static_cast<std::size_t>(i)) & 1u;
        QCOMPARE(closed, refSamples.contactClosed(i, 1));
        changes += closed != refSamples.contactClosed(std::max(0, i - 7), 1);
    }
    QVERIFY(changes > 0);  // the check saw the contact close
    // Travel: the same start, drawn from the reference's counts.
    const ChartSeries& travel = chart->referenceSeries(SeriesDistance);
    const ChartSeries& current = chart->series(SeriesDistance);
    QCOMPARE(travel.kind, ChartSeries::Kind::Analog);
    QCOMPARE(travel.analog.source, ref->capture->travel);
    QVERIFY(qAbs(travel.analog.offset + travel.analog.scale * travel.analog.source->value(0) -
                 (current.analog.offset + current.analog.scale * current.analog.source->value(0))) < 1e-6);
    QCOMPARE(chart->referenceSeries(SeriesI).kind, ChartSeries::Kind::Analog);
    QCOMPARE(chart->referenceSeries(point1).kind, ChartSeries::Kind::Empty);
    QVERIFY(w->Panel3->EdtS1Ref->isVisibleTo(w->Panel3));

    // The dimmed traces show beneath, also zoomed; the report's picture leaves them out.
    w->ActPara->trigger();
    chart->zoomTo(4000, 8000, 0, 24);
    const QImage with = chart->grab().toImage();
    chart->setReferenceShown(false);
    const QImage without = chart->grab().toImage();
    chart->setReferenceShown(true);
    QVERIFY(with != without);

    // The velocity view draws the reference's velocity instead.
    w->Waveform->travelButtonClicked(false);
    QCOMPARE(chart->referenceSeries(SeriesDistance).kind, ChartSeries::Kind::Empty);
    QCOMPARE(chart->referenceSeries(SeriesSpeed).kind, ChartSeries::Kind::Analog);
    QCOMPARE(chart->referenceSeries(SeriesSpeed).analog.source, ref->velocity);
    w->Waveform->travelButtonClicked(true);
    // A solo channel keeps its reference in the same placement; its phase mates go.
    w->Waveform->channelButtonClicked(2, true);
    QCOMPARE(chart->referenceSeries(SeriesA1).kind, ChartSeries::Kind::Empty);
    QCOMPARE(chart->referenceSeries(SeriesA1 + 1).contact.yClosed, chart->series(SeriesA1 + 1).contact.yClosed);
    w->Waveform->channelButtonClicked(2, false);

    // Remembered beside the test, like the limit set.
    LimitChoice side;
    QVERIFY(ReadLimitChoice(m_test, side));
    QCOMPARE(side.reference, m_reference);
    // A full redraw (another open of the same test) keeps the overlay.
    QVERIFY(w->OpenTestFile(m_test, false));
    QVERIFY(chart->hasReference());

    w->ActClearReference->trigger();
    QVERIFY(!chart->hasReference());
    for (int i = 0; i < kSeriesCount; ++i)
        QCOMPARE(chart->referenceSeries(i).kind, ChartSeries::Kind::Empty);
    QVERIFY(!w->Panel3->EdtS1Ref->isVisibleTo(w->Panel3));
    QVERIFY(!w->ActClearReference->isEnabled());
    QVERIFY(!ReadLimitChoice(m_test, side) || side.reference.empty());
}

void TestReferenceView::cursorsReadBoth()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    QVERIFY(w->OpenTestFile(m_test, false));
    QVERIFY(w->OpenReferenceFile(m_reference));
    w->ActPara->trigger();
    TPanel3* p = w->Panel3;
    p->EdtT1->setText("40.00");
    p->EdtT2->setText("70.00");
    const SampleSet& r = *w->Waveform->reference()->capture->samples;
    QCOMPARE(p->EdtS1Ref->text().toStdString(), travelFromStart(r, 4000));
    QCOMPARE(p->EdtS2Ref->text().toStdString(), travelFromStart(r, 7000));
    QVERIFY(p->EdtS2Ref->text() != p->EdtS2->text());  // another stroke: 34 mm against 32
    const double ds = p->EdtS2Ref->text().toDouble() - p->EdtS1Ref->text().toDouble();
    QCOMPARE(p->EdtxSRef->text(), QString::number(std::fabs(ds), 'f', 2));
    QCOMPARE(p->EdtAveVRef->text(), QString::number(std::fabs(ds / 30.0), 'f', 3));
    QVERIFY(p->lblRefCustom->isVisible());
    QCOMPARE(p->lblRefCustom->text(), QString::fromUtf8("参考"));
    // Past the reference's recording (0.3 s): nothing to read.
    p->EdtT2->setText("400.00");
    QVERIFY(p->EdtS2Ref->text().isEmpty());
    QVERIFY(!p->EdtS2->text().isEmpty());
    w->ActClearReference->trigger();
}

void TestReferenceView::differenceView()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    QVERIFY(w->OpenTestFile(m_test, false));
    w->ActDataTable->trigger();
    QVERIFY(!w->ActRefDiff->isEnabled());  // nothing to compare with
    QVERIFY(w->OpenReferenceFile(m_reference));
    QVERIFY(w->ActRefDiff->isEnabled());
    TResultGrid* g = w->SGData;
    TResultGrid* d = w->SGDiff;
    QStringList before;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            before << g->Cell(r, c);

    w->btnRefDiff->click();
    QVERIFY(d->isVisible());
    QVERIFY(!g->isVisible());
    struct Row {
        int row, col;
        const char* current;
        const char* reference;
        const char* difference;
    };
    // close-12ch against the reference recording (vud analyse of each).
    const Row rows[] = {
        {1, 1, "57.76", "57.46", "+0.30"},  // close time A1
        {1, 2, "0.94", "0.40", "+0.54"},    // bounce time A1
        {2, 3, "0", "0", "0"},              // bounce count A2
        {6, 5, "32.02", "34.00", "-1.98"},  // stroke
        {12, 5, "1.10", "1.18", "-0.08"},   // maximum velocity
    };
    for (const Row& r : rows) {
        QCOMPARE(g->Cell(r.row, r.col), QString(r.current));
        QCOMPARE(d->Cell(r.row, r.col), QString(r.difference));
        QVERIFY(d->item(r.row, r.col)->toolTip().contains(r.reference));
    }
    QCOMPARE(d->Cell(0, 1), g->Cell(0, 1));  // labels as in the normal view
    QCOMPARE(d->Cell(6, 4), g->Cell(6, 4));
    QVERIFY(!(d->item(1, 1)->flags() & Qt::ItemIsEditable));
    // A value typed over (or emptied in) the normal grid follows; an empty one is missing.
    g->item(1, 1)->setText("58.00");
    g->item(2, 1)->setText("");
    QTRY_COMPARE(d->Cell(1, 1), QString("+0.54"));
    QTRY_COMPARE(d->Cell(2, 1), QString());
    g->item(1, 1)->setText("57.76");
    g->item(2, 1)->setText(before.at(2 * g->columnCount() + 1));

    // The context menu carries the same switch; the normal view is as it was.
    QVERIFY(g->actions().contains(w->ActRefDiff) && d->actions().contains(w->ActRefDiff));
    w->ActRefDiff->trigger();
    QVERIFY(g->isVisible());
    QVERIFY(!d->isVisible());
    QStringList after;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            after << g->Cell(r, c);
    QCOMPARE(after, before);

    // A reference of another operation compares nothing.
    QVERIFY(w->OpenReferenceFile(m_open));
    w->ActRefDiff->trigger();
    QCOMPARE(d->Cell(1, 1), QString());
    QVERIFY(d->item(1, 1)->toolTip().contains(QString::fromUtf8("操作不同")));
    // Clearing the reference returns to the normal view.
    w->ActClearReference->trigger();
    QVERIFY(!w->ActRefDiff->isChecked());
    QVERIFY(g->isVisible());
}

void TestReferenceView::unreadableReferenceChangesNothing()
{
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    QVERIFY(w->OpenTestFile(m_test, false));
    QVERIFY(w->OpenReferenceFile(m_reference));
    const auto loaded = w->Waveform->reference();
    const fs::path garbage = m_home / "garbage.vud";
    std::ofstream(garbage) << "not a test file";
    for (const std::string& bad : {garbage.string(), (m_home / "missing.vud").string()}) {
        ModalHelper helper;
        helper.thenButton(QMessageBox::Ok);
        QVERIFY(!w->OpenReferenceFile(bad));
        QCOMPARE(helper.messages.size(), 1);
        QVERIFY(helper.messages.front().contains(QString::fromUtf8("无法打开参考试验")));
        QCOMPARE(w->Waveform->reference(), loaded);
        QCOMPARE(w->Limits()->Choice().reference, m_reference);
        QVERIFY(w->MyChart->hasReference());
        LimitChoice side;
        QVERIFY(ReadLimitChoice(m_test, side));
        QCOMPARE(side.reference, m_reference);
    }
    w->ActClearReference->trigger();
}

void TestReferenceView::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("problem");
    QTest::newRow("test only") << QStringList{"a.vud"} << "a.vud" << "" << false;
    QTest::newRow("reference after") << QStringList{"a.vud", "--reference", "r.vud"} << "a.vud" << "r.vud" << false;
    QTest::newRow("reference before") << QStringList{"--reference", "r.vud", "a.vud"} << "a.vud" << "r.vud" << false;
    QTest::newRow("equals form") << QStringList{"--reference=r 1.vud", "a.vud"} << "a.vud" << "r 1.vud" << false;
    QTest::newRow("reference alone") << QStringList{"--reference", "r.vud"} << "" << "r.vud" << false;
    QTest::newRow("missing file") << QStringList{"a.vud", "--reference"} << "a.vud" << "" << true;
    QTest::newRow("empty equals") << QStringList{"--reference="} << "" << "" << true;
    QTest::newRow("unknown option") << QStringList{"--nope", "a.vud"} << "a.vud" << "" << true;
    QTest::newRow("two tests") << QStringList{"a.vud", "b.vud"} << "a.vud" << "" << true;
}

void TestReferenceView::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, test);
    QFETCH(QString, reference);
    QFETCH(bool, problem);
    std::vector<std::string> a;
    for (const QString& s : args)
        a.push_back(s.toStdString());
    const MainArguments parsed = ParseMainArguments(a);
    QCOMPARE(QString::fromStdString(parsed.testFile), test);
    QCOMPARE(QString::fromStdString(parsed.referenceFile), reference);
    QCOMPARE(!parsed.problem.empty(), problem);
}

// REFERENCE_SCREENSHOT=out.png: a failing test with its reference, the chart page above
// the results page, for the README's picture.
void TestReferenceView::screenshot()
{
    const QString shot = qEnvironmentVariable("REFERENCE_SCREENSHOT");
    if (shot.isEmpty())
        QSKIP("REFERENCE_SCREENSHOT not set");
    MeasurementModel m;
    std::unique_ptr<TFrmMain> w = window(m);
    w->resize(1280, 820);
    QVERIFY(w->OpenTestFile(m_test, false));
    w->Limits()->Choose({"Sample.ini", ""});
    QVERIFY(w->OpenReferenceFile(m_reference));
    w->ActPara->trigger();
    w->MyChart->zoomTo(4000, 9000, 0, 24);
    w->Panel3->EdtT1->setText("45.00");
    w->Panel3->EdtT2->setText("75.00");
    QTest::qWait(100);
    const QImage chart = w->grab().toImage();
    w->ActDataTable->trigger();
    QTest::qWait(100);
    const QImage table = w->grab().toImage();
    QImage both(chart.width(), chart.height() + table.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, chart);
    p.drawImage(0, chart.height(), table);
    p.end();
    QVERIFY(both.save(shot));
    w->ActClearReference->trigger();
    w->Limits()->Choose({});
}

QTEST_MAIN(TestReferenceView)
#include "tst_referenceview.moc"
