#pragma once
// TFrmProcess: the progress dialog shown during every instrument command and every long
// computation, and Delay(), the wait that keeps the interface alive. Interface thread only.
//
// Typical use:
//   auto* dlg = new TFrmProcess(this);          // owner: the dialog centres on it
//   dlg->SetTip(pick(m, "正在发送参数，请稍候...", "Sending params..."));
//   dlg->SetCountRange(1, 2);
//   dlg->SetProcessRange(1, 12000);
//   dlg->show();
//   for (...) { dlg->SetPosition(1, i); Delay(10); if (dlg->Cancelled()) break; }
//   dlg->close();                                // the dialog deletes itself
//
// While shown it blocks input to the other windows of the program (the interface thread
// keeps processing events inside Delay, so a click on the main window must not start a
// second command).

#include <QDialog>

#include <functional>

#include "LinkProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TFrmProcess : public QDialog, public LinkProgress {
    Q_OBJECT
public:
    explicit TFrmProcess(QWidget* owner = nullptr, bool chinese = true);

    static constexpr int kWidth = 298;
    static constexpr int kHeight = 165;
    static constexpr int kHeightWithoutCancel = 150;

    void SetTip(const QString& text) override;
    // Each sets maximum, minimum and then the position to the minimum.
    void SetCountRange(int minimum, int maximum) override;    // outer bar PBCount
    void SetProcessRange(int minimum, int maximum) override;  // inner bar PBProcess
    void SetPosition(int count, int process) override;
    // Shows and repaints at once, for callers that do not return to the event loop.
    void Refresh() override;
    bool Cancelled() const override { return m_cancelled; }
    // Hides the cancel button and shrinks the dialog.
    void HideCancel() override;
    // close(): the dialog deletes itself.
    void Close() override { close(); }

    QLabel* lblTip = nullptr;
    QLabel* imgIcon = nullptr;
    QProgressBar* PBCount = nullptr;
    QProgressBar* PBProcess = nullptr;
    QPushButton* BtnCancel = nullptr;

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc counts as cancel and never closes the dialog by itself

private:
    void onIconTick();
    void centreOnOwner();

    QTimer* m_iconTimer = nullptr;
    int m_iconFrame = 1;  // 1..4
    bool m_cancelled = false;
};

// The progress displays of the link's commands: a shown dialog centred on `owner`, in the
// language `*chinese` holds when each opens (Chinese when null).
std::function<LinkProgress*()> progressDialogsOf(QWidget* owner, const bool* chinese = nullptr);
