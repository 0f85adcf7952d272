/*
 * Judges the result grids against a chosen limit set and an optional reference test. A choice (set
 * and reference) is read from beside the test file, or else from the ini default. load reads both
 * into memory. Rejudge copies the grids as shown, runs JudgeTables, colours the cells through
 * apply and updates the verdict label. Cell edits restart a 40 ms single-shot timer, so a burst of
 * changes gives one judgement. m_applying keeps apply's own item writes from scheduling another.
 * ChooseLimits is the dialog that edits a LimitChoice.
 */
#include "LimitsView.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "OpenTest.h"
#include "UResultGrid.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }
QString u8(const std::string& s) { return QString::fromStdString(s); }

// %.6g keeps six significant digits: 0.0123456789 gives "0.0123457" and 1234567 gives
// "1.23457e+06".
std::string formatBy(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The tooltip of a judged cell: the limit, the verdict, how far outside.
QString tooltip(const CellJudgement& c, const std::string& setName, bool zh)
{
    const ValueVerdict& r = c.result;
    QString t = u8(setName) + "\n" + u8(c.key) + (c.where.empty() ? QString() : " " + u8(c.where)) + ": " +
                (zh ? u8("限值 ") : QString("limit ")) + u8(r.limitText) + "\n";
    switch (r.verdict) {
    case Verdict::Pass: t += zh ? u8("合格") : QString("pass"); break;
    case Verdict::Fail: {
        // A failure counts as below only when a low limit and a value both exist and the value is
        // under the limit; any other failure is reported as above the maximum.
        const bool below = r.low && r.value && *r.value < *r.low;
        if (zh) t += u8("不合格：") + (below ? u8("低于下限 ") : u8("高于上限 ")) + u8(formatBy(r.excess));
        else t += QString("FAIL: ") + (below ? "below the minimum by " : "above the maximum by ") + u8(formatBy(r.excess));
        break;
    }
    default: t += zh ? u8("无法判定（无数值或无参考值）") : QString("not judged (no value or no reference value)");
    }
    // Rounding to 1e-6 removes floating-point noise: 2.5 - 2.4 is 0.10000000000000009 and shows as
    // +0.1. A negative value carries its own minus sign, and zero gets no sign.
    if (r.reference && r.value) {
        const double diff = *r.value - *r.reference;
        t += "\n" + (zh ? u8("与参考试验之差 ") : QString("difference to the reference ")) +
             (diff > 0 ? "+" : "") + u8(formatBy(std::round(diff * 1e6) / 1e6));
    }
    return t;
}

}  // namespace

LimitsView::LimitsView(MeasurementModel& model, TResultGrid* SGData, TResultGrid* sgData1, QLabel* verdict,
                       std::string iniPath, QObject* parent)
    : QObject(parent), m_model(model), m_SGData(SGData), m_sgData1(sgData1), m_verdict(verdict),
      m_iniPath(std::move(iniPath)), m_timer(new QTimer(this))
{
    // One judgement per burst of cell changes (an analysis writes every cell).
    m_timer->setSingleShot(true);
    // Each itemChanged restarts the timer, so writes closer together than 40 ms end in a single
    // Rejudge.
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, &LimitsView::Rejudge);
    for (TResultGrid* g : {m_SGData, m_sgData1})
        connect(g, &QTableWidget::itemChanged, this, [this] {
            // apply's setData and setToolTip also raise itemChanged; skipping them keeps a
            // judgement from scheduling another one.
            if (!m_applying)
                m_timer->start();
        });
    m_verdict->hide();
    // Loads the ini default choice and starts the timer, so the first judgement runs once the
    // event loop does.
    SetTestPath("");
}

LimitsView::~LimitsView() = default;

void LimitsView::SetTestPath(const std::string& path)
{
    m_testPath = path;
    LimitChoice beside;
    const std::string before = m_choice.reference;
    const bool had = m_reference != nullptr;
    // A choice stored beside the test wins. With no path, or no readable stored choice, the ini
    // default is used.
    m_choice = !path.empty() && ReadLimitChoice(path, beside) ? beside : LoadDefaultLimitChoice(m_iniPath);
    load();
    m_timer->start();
    // Emits when a reference was loaded before, is loaded now, or its stored path changed. Going
    // from no reference to no reference emits nothing.
    if (had || m_reference || before != m_choice.reference)
        emit referenceChanged();
}

// Writes the current choice beside the newly saved file without reloading or changing the ini
// default.
void LimitsView::TestSaved(const std::string& path)
{
    m_testPath = path;
    WriteLimitChoice(path, m_choice);
}

// Unlike SetTestPath, this judges at once rather than through the timer. It returns the load
// messages, which are empty when both the set and the reference were read.
std::string LimitsView::Choose(const LimitChoice& choice)
{
    m_choice = choice;
    remember();
    load();
    Rejudge();
    emit referenceChanged();
    return m_problem;
}

void LimitsView::remember()
{
    // The ini default is always written, so the next test opened without a stored choice starts
    // from this one.
    SaveDefaultLimitChoice(m_iniPath, m_choice);
    // Only beside the file the test in memory came from: an upload since then is another test.
    if (!m_testPath.empty() && m_model.gbSaved &&
        m_model.strTestName == std::filesystem::path(m_testPath).filename().string())
        WriteLimitChoice(m_testPath, m_choice);
}

std::string LimitsView::SetReference(const std::string& path)
{
    // Reads into locals first, so a reference that fails leaves the current reference, choice and
    // messages as they were.
    MeasurementModel model;
    std::unique_ptr<AnalysisState> state;
    std::shared_ptr<const ReferenceCapture> chart;
    const std::string problem = readReference(path, model, state, chart);
    if (!problem.empty())
        return problem;
    m_choice.reference = path;
    remember();
    m_referenceModel = std::move(model);
    m_reference = std::move(state);
    m_referenceChart = std::move(chart);
    // The set's messages stay; the old reference's go with it.
    m_referenceProblem.clear();
    m_problem = m_setProblem;
    Rejudge();
    emit referenceChanged();
    return {};
}

void LimitsView::ClearReference()
{
    if (m_choice.reference.empty() && !m_reference)
        return;
    m_choice.reference.clear();
    remember();
    m_reference.reset();
    m_referenceChart.reset();
    m_referenceProblem.clear();
    m_problem = m_setProblem;
    Rejudge();
    emit referenceChanged();
}

// Builds a fresh model from the ini settings in the current language, opens the test into it and
// runs the full analysis with the travel view. On failure, state is reset to null and "path:
// reason" is returned.
std::string LimitsView::readReference(const std::string& path, MeasurementModel& model,
                                      std::unique_ptr<AnalysisState>& state,
                                      std::shared_ptr<const ReferenceCapture>& chart) const
{
    model = SettingsModel(m_iniPath, m_model.gbChinese);
    state = std::make_unique<AnalysisState>();
    const ReadResult read = OpenTest(model, *state, path);
    if (read != ReadResult::Ok) {
        state.reset();
        return path + ": " + ReadFailureText(read);
    }
    if (!model.gbHaveData) {
        state.reset();
        return path + ": " + (m_model.gbChinese ? "文件中没有测试数据" : "the file holds no test data");
    }
    RunFullAnalysis(model, *state, ChartView::Travel);
    chart = makeReferenceCapture(TakeSnapshot(model), model.Raw.FilteredCurrent, state->results);
    return {};
}

void LimitsView::load()
{
    // Everything is cleared before reading, so a set or reference that fails leaves null and its
    // message, never the previous one.
    m_set.reset();
    m_reference.reset();
    m_setProblem.clear();
    m_referenceProblem.clear();
    m_setName.clear();
    if (!m_choice.set.empty()) {
        // Only a name of the Limits folder is stored; a path is taken as it stands.
        const std::string path =
            m_choice.set.find('/') == std::string::npos ? limitsDir() + m_choice.set : m_choice.set;
        LimitFileResult r = ReadLimitSet(path);
        if (r.ok()) {
            m_set = std::make_unique<LimitSet>(std::move(r.set));
            // A set with an empty name shows its file name without the extension.
            m_setName = m_set->name.empty() ? std::filesystem::path(path).stem().string() : m_set->name;
        } else {
            for (const std::string& e : r.errors)
                m_setProblem += path + ": " + e + "\n";
        }
    }
    m_referenceChart.reset();
    if (!m_choice.reference.empty()) {
        const std::string problem = readReference(m_choice.reference, m_referenceModel, m_reference, m_referenceChart);
        if (!problem.empty())
            m_referenceProblem = problem + "\n";
    }
    // The set's messages come first, then the reference's; each line ends in a newline.
    m_problem = m_setProblem + m_referenceProblem;
}

void LimitsView::Rejudge()
{
    // Stopping the timer drops a pending judgement, since this call already covers it.
    m_timer->stop();
    // The grids as shown, edits included.
    ResultsTables shown;
    // Three-phase counts as shown only when sgData1 is visible and SGData is hidden.
    shown.threePhaseVisible = !m_sgData1->isHidden() && m_SGData->isHidden();
    for (auto [grid, table] : {std::pair{m_SGData, &shown.SGData}, std::pair{m_sgData1, &shown.sgData1}}) {
        table->setColumnCount(grid->columnCount());
        // Rows stop at the table model's rowCount, so grid rows beyond it are not judged; columns
        // follow the grid.
        for (int r = 0; r < grid->rowCount() && r < table->rowCount; ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                table->set(r, c, grid->Cell(r, c).toStdString());
    }
    m_judgement = TableJudgement{};
    // With no set or no data, the judgement stays empty and apply clears every verdict colour.
    if (m_set && m_model.gbHaveData) {
        const ReferenceTables ref = m_reference ? ReferenceTables{&m_reference->tables,
                                                                  m_referenceModel.TestSettings.iOperateMode}
                                                : ReferenceTables{};
        m_judgement = JudgeTables(*m_set, shown, m_model.TestSettings.iOperateMode, ref);
    }
    // Only the visible grid receives verdicts; the hidden grid is passed false, which clears its
    // old colours and tooltips.
    apply(m_SGData, !shown.threePhaseVisible);
    apply(m_sgData1, shown.threePhaseVisible);

    const bool zh = m_model.gbChinese;
    if (!m_set || !m_model.gbHaveData) {
        // In this state the label shows only when there are messages to read in its tooltip.
        m_verdict->setVisible(!m_problem.empty());
        m_verdict->setText(zh ? u8("限值文件有误") : QString("Limit set not usable"));
        m_verdict->setToolTip(u8(m_problem));
        m_verdict->setStyleSheet(QString("QLabel { background: %1; padding: 4px; font-weight: bold; }")
                                     .arg(TResultGrid::VerdictColour(TResultGrid::kVerdictMissing).name()));
        return;
    }
    QString text = u8(m_setName) + "\n";
    int kind = TResultGrid::kVerdictMissing;
    if (m_judgement.overall == Verdict::Fail) {
        kind = TResultGrid::kVerdictFailHigh;
        text += zh ? u8("不合格：%1 项").arg(m_judgement.failed) : QString("FAIL: %1 values").arg(m_judgement.failed);
    } else if (m_judgement.overall == Verdict::Pass) {
        kind = TResultGrid::kVerdictPass;
        text += zh ? u8("合格") : QString("PASS");
    } else {
        text += zh ? u8("无可判定的数值") : QString("nothing to judge");
    }
    m_verdict->setText(text);
    QString tip;
    // The tooltip lists each failed cell, described with its shown text, followed by the load
    // messages. trimmed drops the final newline.
    for (const CellJudgement& c : m_judgement.cells)
        if (c.result.verdict == Verdict::Fail)
            tip += u8(DescribeJudgement(c, shown.visible().cell(c.row, c.col))) + "\n";
    m_verdict->setToolTip((tip + u8(m_problem)).trimmed());
    m_verdict->setStyleSheet(QString("QLabel { background: %1; color: black; padding: 4px 10px; font-weight: bold; "
                                     "font-size: 16px; border: 1px solid gray; }")
                                 .arg(TResultGrid::VerdictColour(kind).name()));
    m_verdict->show();
}

QString LimitsView::referenceTip(TResultGrid* grid, int row, int col, bool zh) const
{
    // Every value of the same table of a reference test of the same operation shows its
    // difference, limit or not.
    if (!m_reference || m_referenceModel.TestSettings.iOperateMode != m_model.TestSettings.iOperateMode ||
        m_reference->tables.threePhaseVisible != (grid == m_sgData1))
        return {};
    const ResultGrid& ref = m_reference->tables.visible();
    const auto value = CellNumber(grid->Cell(row, col).toStdString());
    const auto refValue = CellNumber(ref.cell(row, col));
    // Both cells must parse as numbers, and fixed label cells are skipped.
    if (!value || !refValue || grid->IsFixedCell(row, col))
        return {};
    // For example, a value of 12.3 against a reference of 12.1 shows "reference 12.1, difference
    // +0.2" once the rounding removes the noise.
    const double diff = std::round((*value - *refValue) * 1e6) / 1e6;
    return (zh ? u8("参考试验 ") : QString("reference ")) + u8(ref.cell(row, col)) +
           (zh ? u8("，差 ") : QString(", difference ")) + (diff > 0 ? "+" : "") + u8(formatBy(diff));
}

void LimitsView::apply(TResultGrid* grid, bool visible)
{
    m_applying = true;
    const bool zh = m_model.gbChinese;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem* it = grid->item(r, c);
            if (!it)
                continue;
            // In a hidden grid every cell gets kVerdictNone, so its colouring is removed.
            const CellJudgement* j = visible ? m_judgement.at(r, c) : nullptr;
            int kind = TResultGrid::kVerdictNone;
            if (j) {
                const ValueVerdict& v = j->result;
                // Uses the same below/above rule as tooltip, so the colour and the tooltip text
                // agree.
                kind = v.verdict == Verdict::Pass      ? TResultGrid::kVerdictPass
                       : v.verdict == Verdict::Missing ? TResultGrid::kVerdictMissing
                       : (v.low && v.value && *v.value < *v.low) ? TResultGrid::kVerdictFailLow
                                                                 : TResultGrid::kVerdictFailHigh;
            }
            // Only changed roles and tooltips are written, so a rejudge that changes nothing sets
            // no item data.
            if (it->data(TResultGrid::kVerdictRole).toInt() != kind)
                it->setData(TResultGrid::kVerdictRole, kind);
            QString tip = j ? tooltip(*j, m_setName, zh) : QString();
            // In the visible grid, a cell with no limit outside the first row and column shows its
            // reference difference instead.
            if (!j && visible && r > 0 && c > 0)
                tip = referenceTip(grid, r, c, zh);
            if (it->toolTip() != tip)
                it->setToolTip(tip);
        }
    m_applying = false;
    // A single viewport update repaints the grid once after all the items are set.
    grid->viewport()->update();
}

// Shows a modal dialog seeded from choice. The choice is written only on OK; otherwise it is left
// as given and false is returned.
bool ChooseLimits(QWidget* parent, bool zh, const std::string& folder, LimitChoice& choice)
{
    QDialog dlg(parent);
    dlg.setObjectName("DlgLimits");
    dlg.setWindowTitle(zh ? u8("限值") : QString("Limits"));
    auto* form = new QFormLayout(&dlg);
    auto* sets = new QComboBox(&dlg);
    sets->setObjectName("CbLimitSet");
    // The "none" entry carries empty data, so choosing it clears choice.set.
    sets->addItem(zh ? u8("无") : QString("none"), QString());
    for (const std::string& name : ListLimitSets(folder))
        sets->addItem(u8(name), u8(name));
    const int at = sets->findData(u8(choice.set));
    if (at >= 0)
        sets->setCurrentIndex(at);
    else if (!choice.set.empty()) {
        sets->addItem(u8(choice.set), u8(choice.set));  // chosen once, since removed: keep it visible
        sets->setCurrentIndex(sets->count() - 1);
    }
    form->addRow(zh ? u8("限值文件") : QString("Limit set"), sets);

    auto* refRow = new QHBoxLayout;
    auto* reference = new QLineEdit(u8(choice.reference), &dlg);
    reference->setObjectName("EdtReference");
    // Read-only, so the reference can change only through Browse or be emptied by Clear.
    reference->setReadOnly(true);
    reference->setMinimumWidth(280);
    auto* browse = new QPushButton(zh ? u8("浏览...") : QString("Browse..."), &dlg);
    auto* clear = new QPushButton(zh ? u8("清除") : QString("Clear"), &dlg);
    refRow->addWidget(reference, 1);
    refRow->addWidget(browse);
    refRow->addWidget(clear);
    form->addRow(zh ? u8("参考试验") : QString("Reference test"), refRow);
    auto* note = new QLabel(zh ? u8("限值文件放在程序目录的 Limits 文件夹中。")
                               : QString("Limit sets live in the Limits folder of the program folder."),
                            &dlg);
    note->setToolTip(u8(folder));
    form->addRow(note);
    // Capturing by reference holds because the dialog runs and closes inside this function.
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        const QString f = QFileDialog::getOpenFileName(&dlg, zh ? u8("参考试验") : QString("Reference test"),
                                                       reference->text(), "*.vud");
        if (!f.isEmpty())
            reference->setText(f);
    });
    QObject::connect(clear, &QPushButton::clicked, reference, &QLineEdit::clear);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The set is taken from the item's data, not its text, so the translated "none" label becomes
    // an empty name.
    choice.set = sets->currentData().toString().toStdString();
    choice.reference = reference->text().toStdString();
    return true;
}
