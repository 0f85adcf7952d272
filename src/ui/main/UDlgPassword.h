#pragma once
// TPasswordForm: sets or changes the password of the access lock. Mode 1 (a password is
// held) asks for the old one first; mode 2 (none held) only for the new one and its
// confirmation. On OK it stores the new password in m.strPassword.

#include <QDialog>

#include "GlobVar.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kRowTop = 18;
    static constexpr int kRowStep = 34;
    static constexpr int kButtonsTopMode2 = 96;
    static constexpr int kHeightMode2 = 199;

    explicit TPasswordForm(MeasurementModel& m, QWidget* parent = nullptr);

    int Mode() const { return m_mode; }

    QLabel *lblOldPassword = nullptr, *lblNewPassword = nullptr, *lblConfirm = nullptr;
    QLineEdit *EdtOldPassword = nullptr, *EdtNewPassword = nullptr, *EdtConfirm = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OKBtnClick();
    void warn(const char* zh, const char* en);

    MeasurementModel& m_model;
    int m_mode = 1;
    bool m_firstShow = true;
};
