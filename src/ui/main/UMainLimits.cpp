// 系统 → 限值...: the operator picks the limit set and the reference test; the choice is
// remembered in Vud.ini and beside the current test file.
#include "LimitsView.h"
#include "UMain.h"

void TFrmMain::ActLimitsExecute()
{
    LimitChoice choice = m_limits->Choice();
    if (!ChooseLimits(this, m_model.gbChinese, limitsDir(), choice))
        return;
    const std::string problem = m_limits->Choose(choice);
    if (!problem.empty()) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_model.strMsgCaption),
                        QString::fromUtf8(pick(m_model, "限值文件或参考试验无法使用：", "The limit set or the reference test cannot be used:")),
                        QMessageBox::Ok, this);
        box.setDetailedText(QString::fromStdString(problem));
        box.setInformativeText(QString::fromStdString(problem).left(600));
        box.exec();
    }
}
