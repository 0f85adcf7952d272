#pragma once
// TLoginDlg: the unlock dialog of the access lock, shown before the channel-capacity
// dialog. Unlocked when it closes with Accepted; two wrong entries are forgiven, the third
// closes it locked.

#include <string>

#include <QDialog>

#include "GlobVar.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAllowedFailures = 2;
    static constexpr int kBlinkMs = 1000;

    // Expects m.strPassword, or kDefaultPassword when none is set.
    explicit TLoginDlg(const MeasurementModel& m, QWidget* parent = nullptr);

    int Failures() const { return m_failures; }
    const std::string& Expected() const { return m_expected; }

    QLabel *Image1 = nullptr, *Image2 = nullptr;  // the lock, two pictures that take turns
    QLabel *lblLocked = nullptr, *lblPassword = nullptr;
    QLineEdit* EdtPassword = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OKBtnClick();
    void Timer1Timer();
    void warn(const char* zh, const char* en);

    const MeasurementModel& m_model;
    std::string m_expected;
    int m_failures = 0;
};

// The lock pictures of the unlock dialog; `lit` is the alarm phase. Drawn here, no files.
QPixmap LockPicture(bool lit);
