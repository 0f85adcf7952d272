#pragma once
// The limit verdicts on the results page: which limit set and reference test go with the
// current test (the side file beside it, else the choice in Vud.ini), the colour and tooltip
// of each judged cell, and the overall verdict beside the title panel. The grids are judged
// as shown, so a value typed into a cell is judged as typed. Interface thread only.

#include <memory>
#include <string>

#include <QObject>

#include "AnalysisPipeline.h"
#include "ChartBuild.h"
#include "LimitChoice.h"
#include "LimitJudge.h"

class QLabel;
class QTimer;
class TResultGrid;

class LimitsView : public QObject {
    Q_OBJECT
public:
    LimitsView(MeasurementModel& model, TResultGrid* SGData, TResultGrid* sgData1, QLabel* verdict,
               std::string iniPath, QObject* parent = nullptr);
    ~LimitsView() override;

    // A test was opened from `path` ("" for a new or uploaded test): its side file's choice,
    // else the one for new tests.
    void SetTestPath(const std::string& path);
    // The test was saved as `path`: the choice goes beside it.
    void TestSaved(const std::string& path);
    // The operator's choice: remembered in Vud.ini and beside the current test file.
    // Returns the reader's messages when the set or reference cannot be used (empty if fine).
    std::string Choose(const LimitChoice& choice);

    // File → 打开参考试验 / 清除参考试验 and the command line's --reference: only the
    // reference changes, remembered like a choice in the 限值 dialog. A file that cannot be
    // read changes nothing; its message comes back ("" when it was read).
    std::string SetReference(const std::string& path);
    void ClearReference();

    // The reference test as read and analysed (null: none or unreadable).
    const AnalysisState* Reference() const { return m_reference.get(); }
    int ReferenceOperateMode() const { return m_referenceModel.TestSettings.iOperateMode; }
    // Its traces for the chart's overlay (null without a reference).
    std::shared_ptr<const ReferenceCapture> ReferenceChart() const { return m_referenceChart; }

    const LimitChoice& Choice() const { return m_choice; }
    const TableJudgement& Judgement() const { return m_judgement; }
    // A usable limit set is loaded (its Name, else its file name); the reference test was read.
    bool HasSet() const { return m_set != nullptr; }
    const std::string& SetName() const { return m_setName; }
    bool HasReference() const { return m_reference != nullptr; }
    // Messages of the last load ("" when the set and the reference were read).
    const std::string& LoadProblem() const { return m_problem; }
    // Judges the grids now (otherwise ~40 ms after their last change).
    void Rejudge();

signals:
    // Another reference test (or none) was loaded.
    void referenceChanged();

private:
    void load();
    void remember();
    // Reads and analyses `path` into the three; the reader's message on failure.
    std::string readReference(const std::string& path, MeasurementModel& model, std::unique_ptr<AnalysisState>& state,
                              std::shared_ptr<const ReferenceCapture>& chart) const;
    void apply(TResultGrid* grid, bool visible);
    QString referenceTip(TResultGrid* grid, int row, int col, bool zh) const;

    MeasurementModel& m_model;
    TResultGrid* m_SGData;
    TResultGrid* m_sgData1;
    QLabel* m_verdict;
    std::string m_iniPath, m_testPath;
    LimitChoice m_choice;
    std::unique_ptr<LimitSet> m_set;  // null: none chosen or unreadable
    std::string m_setName, m_problem, m_setProblem, m_referenceProblem;
    MeasurementModel m_referenceModel;
    std::unique_ptr<AnalysisState> m_reference;
    std::shared_ptr<const ReferenceCapture> m_referenceChart;
    TableJudgement m_judgement;
    QTimer* m_timer;
    bool m_applying = false;
};

// The choice dialog: a limit set of the "Limits" folder (or none) and a reference test.
// Returns true and sets `choice` on OK.
bool ChooseLimits(QWidget* parent, bool chinese, const std::string& folder, LimitChoice& choice);
