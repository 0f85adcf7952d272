// 系统 → 限值...: the operator picks the limit set and the reference test; the choice is
// remembered in Vud.ini and beside the current test file. 文件 → 打开参考试验... picks only
// the reference test, which the chart draws beneath the current one.
#include <QFileDialog>

#include "LimitsView.h"
#include "MainRules.h"
#include "ReferenceDiffView.h"
#include "UDataCenter.h"
#include "UMain.h"
#include "WaveformPanel.h"

void TFrmMain::ActLimitsExecute()
{
    // The dialog starts from the current choice. A cancel returns with nothing changed, and Choose
    // returns an empty string when the new choice is usable.
    LimitChoice choice = m_limits->Choice();
    if (!ChooseLimits(this, m_model.gbChinese, limitsDir(), choice))
        return;
    const std::string problem = m_limits->Choose(choice);
    if (!problem.empty()) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_model.strMsgCaption),
                        QString::fromUtf8(pick(m_model, "限值文件或参考试验无法使用：", "The limit set or the reference test cannot be used:")),
                        QMessageBox::Ok, this);
        box.setDetailedText(QString::fromStdString(problem));
        // The informative text shows only the first 600 characters of the problem; the detailed
        // text keeps all of it.
        box.setInformativeText(QString::fromStdString(problem).left(600));
        box.exec();
    }
}

void TFrmMain::ActOpenReferenceExecute()
{
    QFileDialog dlg(this, QString::fromUtf8(pick(m_model, "打开参考试验", "Open reference test")), testRecordDir(false),
                    QString::fromStdString(TestFileFilter(m_model.gbChinese)));
    dlg.setObjectName("OpenReferenceDialog");
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix("vud");
    // The dialog preselects the reference test already chosen, if there is one.
    if (!m_limits->Choice().reference.empty())
        dlg.selectFile(QString::fromStdString(m_limits->Choice().reference));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    OpenReferenceFile(dlg.selectedFiles().constFirst().toStdString());
}

bool TFrmMain::OpenReferenceFile(const std::string& path)
{
    // SetReference returns an empty string on success; any other text is the problem, shown under
    // the box's message. The function then returns false.
    const std::string problem = m_limits->SetReference(path);
    if (problem.empty())
        return true;
    QMessageBox box(QMessageBox::Information, QString::fromStdString(m_model.strMsgCaption),
                    QString::fromUtf8(pick(m_model, "无法打开参考试验，参考试验未改变。",
                                           "The reference test cannot be opened; the reference stays as it was.")),
                    QMessageBox::Ok, this);
    box.setObjectName("ReferenceFailedBox");
    box.setInformativeText(QString::fromStdString(problem));
    box.exec();
    return false;
}

void TFrmMain::ActClearReferenceExecute() { m_limits->ClearReference(); }

void TFrmMain::ReferenceChanged()
{
    Waveform->setReference(m_limits->ReferenceChart());
    m_refDiff->ReferenceChanged();
    // Clearing stays enabled while a reference is named in the choice even if none is loaded, so a
    // reference that failed to load can still be cleared.
    ActClearReference->setEnabled(m_limits->HasReference() || !m_limits->Choice().reference.empty());
}
