/*
 * Paints the report: a main page with the title, header, results grid, chart and fixed labels,
 * then any verdict pages; it also translates the fixed captions from the language file. Each page
 * starts in beginPage, which saves the painter, scales it to 96 units per inch and draws the
 * title. The page then works in layout units shifted down by the title band height and restores
 * the painter at its end. PaintAll walks the PageCount pages, asking the device for a new page
 * between them, and PaintPage chooses between the main page and a verdict page.
 */
#include "UDlgMainReport.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include "LangFile.h"
#include "MyChart.h"
#include "TextCodec.h"
#include "UDataCenter.h"
#include "WindowsFonts.h"

namespace {

using report::Rect;

// Report strings are UTF-8, which is how fromStdString reads them.
QString u8(const std::string& s) { return QString::fromStdString(s); }

// Label names of the header panel, in panel order (the language file's keys).
constexpr std::array<const char*, 10> kPanelLabelNames = {
    "lblDuanluType", "lblDuanluAddr", "lblDuanluCoop", "lblDuanluNum", "lblDuanluDate",
    "lblSetSYDD",    "lblUserCoop",   "lblTestUser",   "lblTestDate",  "lblRemark"};

}  // namespace

void TranslateReportLabels(report::ReportTexts& t, bool chinese)
{
    // Each caption falls back to the text already in t, so the ReportTexts defaults are used when
    // the file or the key is missing.
    t.title = ReportCaption(chinese, "QRlblTitle", t.title);
    t.qrlp1 = ReportCaption(chinese, report::kQRLP1.name, t.qrlp1);
    t.qrlp2 = ReportCaption(chinese, report::kQRLP2.name, t.qrlp2);
    t.qrlp3 = ReportCaption(chinese, report::kQRLP3.name, t.qrlp3);
    t.tip = ReportCaption(chinese, report::kQRLTip.name, t.tip);
}

namespace {

// A font whose point size means points of the report, whatever the device's resolution:
// the painter is scaled to 96 units per inch, so the size is given in those units.
QFont reportFont(const QStringList& families, double points, const QPaintDevice& device, bool bold = false)
{
    QFont f;
    f.setFamilies(families);
    // Worked example at 600 dpi: 10 points becomes 1.6, which the device renders as 13.3 pixels.
    // The painter's 6.25 scale brings that to 83.3 pixels, exactly 10 points at 600 dpi.
    f.setPointSizeF(points * 96.0 / device.logicalDpiY());
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

const QStringList& sansFamilies()
{
    // Latin letters and digits from DejaVu: its PDF text maps back to the characters typed.
    static const QStringList f = {QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback"), QStringLiteral("Noto Sans CJK SC"),
                                  QStringLiteral("sans-serif")};
    return f;
}

QRectF rectF(const Rect& r, double dy) { return QRectF(r.left, r.top + dy, r.width, r.height); }

// A label as the report shows it: from its left and top, its natural width, never clipped.
// The baseline comes from the font's first face, so Latin and Chinese texts of one row
// stand on the same line whatever faces their characters come from.
void drawLabel(QPainter& p, double left, double top, const QString& text)
{
    // The baseline sits one ascent below top, so the text's top edge lines up with top.
    p.drawText(QPointF(left, top + QFontMetricsF(p.font(), p.device()).ascent()), text);
}

}  // namespace

std::string ReportCaption(bool chinese, const std::string& name, const std::string& designed)
{
    // The language file is obtained on every call; a missing key returns designed.
    const LangFile lang = LangFile::forLanguage(chinese);
    return lang.text(name + ".Caption").value_or(designed);
}

TQrpMain::TQrpMain(report::ReportTexts texts, std::optional<ReportChart> chart)
    : m_texts(std::move(texts)), m_chart(std::move(chart))
{
}

std::unique_ptr<TQrpMain> TQrpMain::FromAnalysis(const MeasurementModel& m, const AnalysisState& st,
                                                 std::shared_ptr<const ChartCapture> capture, ChartView view,
                                                 bool print)
{
    report::ReportTexts t;
    TranslateReportLabels(t, m.gbChinese);
    std::array<std::string, 10> labels;
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = ReportCaption(m.gbChinese, kPanelLabelNames[i], kTitleFieldLabels[i]);
    report::FillHeader(t, labels, st.tables.title);
    report::FillResults(t, st.tables.visible());
    std::optional<ReportChart> chart;
    if (capture && capture->samples)
        chart = BuildReportChart(*capture, st.results, view, m.gZhuXin, m.gbChinese, print);
    return std::make_unique<TQrpMain>(std::move(t), std::move(chart));
}

int TQrpMain::PageCount() const
{
    // One page for the report plus as many pages as the verdict rows need. With no verdict there
    // is one page.
    return 1 + (m_verdict ? report::VerdictPageCount(static_cast<int>(m_verdict->rows.size())) : 0);
}

bool TQrpMain::PaintAll(QPainter& p, QPagedPaintDevice& device) const
{
    for (int page = 0; page < PageCount(); ++page) {
        // No new page is started before the first. A refused newPage stops painting and returns
        // false, and the pages already drawn remain.
        if (page > 0 && !device.newPage())
            return false;
        PaintPage(p, device, page);
    }
    return true;
}

void TQrpMain::PaintPage(QPainter& p, const QPagedPaintDevice& device, int page) const
{
    // A page number at or beyond PageCount draws nothing.
    if (page == 0)
        Paint(p, device);
    else if (m_verdict && page < PageCount())
        paintVerdictPage(p, device, page - 1);
}

namespace {

// The tints of the results grid, so a verdict reads the same on paper and on screen.
QColor verdictTint(Verdict v)
{
    switch (v) {
    case Verdict::Pass: return QColor(0xC6, 0xE4, 0xF5);
    case Verdict::Fail: return QColor(0xF7, 0xB8, 0x6E);
    case Verdict::Missing: return QColor(0xE2, 0xE2, 0xE2);
    // Any other verdict is white.
    default: return QColor(Qt::white);
    }
}

// A cell's text from its left edge, inset, shrunk to the cell's width when it would run
// over the next rule (long relative limits), never cut.
void drawCellText(QPainter& p, const report::Rect& r, double dy, const QString& text)
{
    constexpr double kInset = 4;
    const QFont base = p.font();
    const double room = r.width - 2 * kInset;
    const double width = QFontMetricsF(base, p.device()).horizontalAdvance(text);
    // The font shrinks by room over width: a room of 92 and a text 115 wide scale the size by 0.8.
    // The width > 0 test keeps an empty text from dividing by zero when room is negative.
    if (width > room && width > 0) {
        QFont smaller = base;
        smaller.setPointSizeF(base.pointSizeF() * room / width);
        p.setFont(smaller);
    }
    const QFontMetricsF fm(p.font(), p.device());
    // The baseline is placed so the text's ascent-to-descent box is centred in the cell. For
    // height 20, ascent 12 and descent 3, the baseline is 14.5 below the top.
    p.drawText(QPointF(r.left + kInset, r.top + dy + (r.height + fm.ascent() - fm.descent()) / 2), text);
    p.setFont(base);
}

// Scales to the page's 96-dpi units and draws the title band's text; the caller restores.
void beginPage(QPainter& p, const QPagedPaintDevice& device, const QString& title)
{
    // The save here is left open; Paint and paintVerdictPage each restore it once at their end.
    RegisterWindowsFontNames();
    p.save();
    // Scaling by dpi/96 lets the layout's rectangles be given in 96-per-inch units whatever the
    // device resolution.
    p.scale(device.logicalDpiX() / 96.0, device.logicalDpiY() / 96.0);
    p.setPen(Qt::black);
    p.setFont(reportFont({QString::fromUtf8(report::kTitleFontFamily)}, report::kTitlePointSize, device, true));
    const Rect r = report::kTitleLabel;
    p.drawText(QRectF(r.left, r.top, r.width, r.height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, title);
}

}  // namespace

void TQrpMain::paintVerdictPage(QPainter& p, const QPagedPaintDevice& device, int verdictPage) const
{
    const report::VerdictTexts& v = *m_verdict;
    const bool first = verdictPage == 0;
    beginPage(p, device, u8(v.heading));

    const double dy = report::kTitleBandHeight;
    const QFont cellFont = reportFont(sansFamilies(), report::kCellPointSize, device);
    QFont bold = cellFont;
    bold.setBold(true);
    // Facts appear only on the first verdict page, and the last fact is the overall verdict,
    // tinted and in bold. Keys take a column 130 units wide and values take the rest.
    if (first) {
        for (std::size_t i = 0; i < v.facts.size(); ++i) {
            const Rect r = report::VerdictFact(static_cast<int>(i));
            const bool overall = i + 1 == v.facts.size();
            if (overall)
                p.fillRect(QRectF(r.left, r.top + dy, r.width, r.height), verdictTint(v.overall));
            p.setFont(bold);
            drawCellText(p, Rect{r.left, r.top, 130, r.height}, dy, u8(v.facts[i].first));
            p.setFont(overall ? bold : cellFont);
            drawCellText(p, Rect{r.left + 130, r.top, r.width - 130, r.height}, dy, u8(v.facts[i].second));
        }
    }

    // lines counts the header plus this page's rows; line L > 0 shows row begin + L - 1.
    const auto [begin, count] = report::VerdictRowsOnPage(verdictPage, static_cast<int>(v.rows.size()));
    const int lines = 1 + count;
    const Rect head = report::VerdictCell(first, 0, 0);
    const double left = report::kVerdictColumnX.front(), right = report::kVerdictColumnX.back();
    // The grey header fill and the tints of rows that did not pass are drawn before the rules and
    // the text, so those sit on top.
    p.fillRect(QRectF(left, head.top + dy, right - left, head.height), QColor(0xF0, 0xF0, 0xF0));
    for (int line = 1; line < lines; ++line) {
        const report::VerdictRow& row = v.rows[static_cast<std::size_t>(begin + line - 1)];
        if (row.verdict != Verdict::Pass) {
            const Rect r = report::VerdictCell(first, line, 0);
            p.fillRect(QRectF(left, r.top + dy, right - left, r.height), verdictTint(row.verdict));
        }
    }
    const double top = head.top + dy, bottom = top + lines * report::kVerdictRowHeight;
    // Rules are filled rectangles one unit thick: lines + 1 horizontal ones and one per column
    // edge, spanning exactly the header and the rows.
    for (int line = 0; line <= lines; ++line)
        p.fillRect(QRectF(left, top + line * report::kVerdictRowHeight, right - left, 1), Qt::black);
    for (int x : report::kVerdictColumnX)
        p.fillRect(QRectF(x, top, 1, bottom - top), Qt::black);
    for (int line = 0; line < lines; ++line) {
        const bool fail = line > 0 && v.rows[static_cast<std::size_t>(begin + line - 1)].verdict == Verdict::Fail;
        // The header and failing rows are drawn in bold.
        p.setFont(line == 0 || fail ? bold : cellFont);
        for (int c = 0; c < report::kVerdictColumns; ++c) {
            const std::string& text = line == 0 ? v.columns[static_cast<std::size_t>(c)]
                                                : v.rows[static_cast<std::size_t>(begin + line - 1)].cells[static_cast<std::size_t>(c)];
            drawCellText(p, report::VerdictCell(first, line, c), dy, u8(text));
        }
    }
    // Matches the save in beginPage.
    p.restore();
}

void TQrpMain::Paint(QPainter& p, const QPagedPaintDevice& device) const
{
    beginPage(p, device, u8(m_texts.title));

    // Detail band.
    const double dy = report::kTitleBandHeight;
    // A white detail band 718 units wide lies below the title band, under the rules and the text.
    p.fillRect(QRectF(0, dy, 718, report::kDetailBandHeight), Qt::white);
    auto fill = [&](const Rect& r) {
        // Zero-size rectangles are skipped, so layout rules that collapse draw nothing.
        if (r.width > 0 && r.height > 0)
            p.fillRect(rectF(r, dy), Qt::black);
    };
    for (int i = 0; i < report::kHorizontalRules; ++i)
        fill(report::HorizontalRule(i));
    for (int j = 0; j < report::kHeaderSeparators; ++j)
        fill(report::HeaderSeparator(j));
    // cols is at least 1 for the rule and cell positions, while the cell loop still runs
    // m_texts.cols times, so zero columns draws the rules but no cells.
    const int cols = std::max(1, m_texts.cols);
    for (int j = 0; j <= report::kResultColsMax; ++j)
        fill(report::ResultRule(j, cols));

    const QFont cellFont = reportFont(sansFamilies(), report::kCellPointSize, device);
    p.setFont(cellFont);
    for (int i = 1; i <= report::kHeaderRows; ++i)
        for (int k = 1; k <= report::kHeaderCols; ++k) {
            const Rect r = report::HeaderCell(i, k);
            drawLabel(p, r.left, r.top + dy, u8(m_texts.header[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)]));
        }
    // Rows beyond kResultRowsMax are not drawn.
    for (int i = 1; i <= m_texts.rows && i <= report::kResultRowsMax; ++i)
        for (int j = 0; j < m_texts.cols; ++j) {
            const Rect r = report::ResultCell(i, j, cols);
            drawLabel(p, r.left, r.top + dy, u8(m_texts.results[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j)]));
        }

    if (m_chart) {
        MyChart chart;
        chart.setZoomEnabled(false);
        chart.setGridVisible(false);
        chart.setLeftLabelsVisible(false);
        chart.setBackgroundColor(Qt::white);
        // The same conversion as reportFont, giving 8 points whatever the device resolution.
        chart.setTextPointSize(8.0 * 96.0 / device.logicalDpiY());
        // Plot margins that put the channel levels beside their labels.
        chart.setPlotMargins(QMargins(6, 17, 8, 30));
        chart.setBottomAxis(m_chart->bottomMax, u8(m_chart->bottomTitle));
        // Every series slot is set, empty ones included, with the colours that BuildReportChart
        // chose.
        for (int i = 0; i < kSeriesCount; ++i) {
            const Rgb& c = m_chart->colours[static_cast<std::size_t>(i)];
            chart.setSeriesColor(i, QColor(c[0], c[1], c[2]));
            chart.setSeries(i, m_chart->series[static_cast<std::size_t>(i)]);
        }
        const Rect r = report::kChart;
        p.setFont(cellFont);
        // The chart gets an integer rectangle, so dy is truncated here.
        chart.paint(p, QRect(r.left, r.top + static_cast<int>(dy), r.width, r.height));

        p.setPen(Qt::black);
        p.setFont(reportFont(sansFamilies(), report::kChannelLabelPointSize, device));
        // Hidden channels have empty labels and draw nothing.
        for (std::size_t k = 0; k < 12; ++k)
            drawLabel(p, report::kChannelLabelLeft, report::kChannelLabelTops[k] + dy, u8(m_chart->channelLabels[k]));
        p.setFont(cellFont);
        // The travel and current labels stay blue and purple even when the traces were built black
        // for print.
        p.setPen(QColor(kReportBlue[0], kReportBlue[1], kReportBlue[2]));
        drawLabel(p, report::kTravelLabel.left, report::kTravelLabel.top + dy, u8(m_chart->travelLabel));
        p.setPen(QColor(kReportPurple[0], kReportPurple[1], kReportPurple[2]));
        drawLabel(p, report::kCurrentLabel.left, report::kCurrentLabel.top + dy, u8(m_chart->currentLabel));
    }

    p.setPen(Qt::black);
    p.setFont(cellFont);
    drawLabel(p, report::kQRLP1.left, report::kQRLP1.top + dy, u8(m_texts.qrlp1));
    drawLabel(p, report::kQRLP2.left, report::kQRLP2.top + dy, u8(m_texts.qrlp2));
    drawLabel(p, report::kQRLP3.left, report::kQRLP3.top + dy, u8(m_texts.qrlp3));
    drawLabel(p, report::kQRLTip.left, report::kQRLTip.top + dy, u8(m_texts.tip));
    // Matches the save in beginPage.
    p.restore();
}
