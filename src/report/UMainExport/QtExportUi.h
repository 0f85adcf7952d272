#pragma once
// ExportUi on the progress dialog TFrmProcess and warning boxes owned by a window.
// Interface thread only.

#include <string>

#include <QPointer>

#include "ExportFlow.h"

class QWidget;
class TFrmProcess;

class QtExportUi : public ExportUi {
public:
    QtExportUi(QWidget* owner, std::string caption);
    ~QtExportUi() override;

    void OpenProgress(const std::string& tip, int countMax, int processMax) override;
    void SetTip(const std::string& tip) override;
    bool Step(int count, int process) override;
    void CloseProgress() override;
    void Warn(const std::string& text) override;

private:
    QWidget* m_owner;
    std::string m_caption;
    QPointer<TFrmProcess> m_dialog;
};
