/*
 * Sets or changes the lock password held in the model. The constructor picks the mode from whether
 * a password is held, builds three label and field rows, and places every widget at fixed
 * coordinates; in mode 2 the old-password row is hidden and the dialog is one row step shorter.
 * OKBtnClick checks the input and writes m_model.strPassword only when every check passes, then
 * accepts. eventFilter switches the input mode when a field is clicked, and showEvent focuses the
 * first visible field on the first show only.
 */
#include "UDlgPassword.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "DesktopServices.h"
#include "ULanguage.h"

namespace {
constexpr int kLabelLeft = 16;
constexpr int kLabelWidth = 126;
// 16 + 126 + 6 = 148, so each field starts 6 px right of its label.
constexpr int kFieldLeft = kLabelLeft + kLabelWidth + 6;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 28;
}  // namespace

TPasswordForm::TPasswordForm(MeasurementModel& m, QWidget* parent) : QDialog(parent), m_model(m)
{
    setObjectName("PasswordForm");
    setWindowTitle(QString::fromUtf8(pick(m, "设置密码", "Password set")));
    // An empty held password gives mode 2, which skips the old-password check.
    m_mode = m.strPassword.empty() ? 2 : 1;

    // The label gets the field as its buddy, so the & mnemonic in the caption moves focus to the
    // field. The installed filter lets eventFilter see clicks on that field.
    auto row = [this](QLabel*& label, const char* labelName, const char* caption, QLineEdit*& edit,
                      const char* editName) {
        label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(labelName);
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        edit->setEchoMode(QLineEdit::Password);
        edit->installEventFilter(this);
        label->setBuddy(edit);
    };
    row(lblOldPassword, "lblOldPassword", "原密码(&O)：", EdtOldPassword, "EdtOldPassword");
    row(lblNewPassword, "lblNewPassword", "新密码(&N)：", EdtNewPassword, "EdtNewPassword");
    row(lblConfirm, "lblConfirm", "密码确定(&C)：", EdtConfirm, "EdtConfirm");

    OKBtn = new QPushButton(QString::fromUtf8("确认"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromUtf8("取消"), this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(m.gbChinese, this);

    // Mode 2 hides the old-password row and moves everything below it up one row.
    const int shift = m_mode == 2 ? 1 : 0;
    auto place = [](QLabel* label, QLineEdit* edit, int rowIndex) {
        // Row 1 lies at 18 + 1 * 34 = 52.
        const int y = kRowTop + rowIndex * kRowStep;
        label->setGeometry(kLabelLeft, y, kLabelWidth, kRowHeight);
        // The field width is 340 - 148 - 16 = 176, which leaves a 16 px right margin matching the
        // left one.
        edit->setGeometry(kFieldLeft, y, kWidth - kFieldLeft - kLabelLeft, kRowHeight);
    };
    place(lblOldPassword, EdtOldPassword, 0);
    place(lblNewPassword, EdtNewPassword, 1 - shift);
    place(lblConfirm, EdtConfirm, 2 - shift);
    // The hidden row is also disabled, so it takes no input. OKBtnClick reads the old password
    // only in mode 1.
    if (m_mode == 2) {
        for (QWidget* w : {static_cast<QWidget*>(lblOldPassword), static_cast<QWidget*>(EdtOldPassword)}) {
            w->hide();
            w->setEnabled(false);
        }
    }
    // Mode 1 gives 96 + 34 = 130, and mode 2 gives 96. The height below follows the same rule: 233
    // or 199.
    const int buttonsTop = kButtonsTopMode2 + (1 - shift) * kRowStep;
    // OK sits at x = 340 - 168 - 24 = 148 and ends at 232. Cancel sits at 340 - 84 - 16 = 240,
    // which leaves an 8 px gap.
    OKBtn->setGeometry(kWidth - 2 * kButtonWidth - 24, buttonsTop, kButtonWidth, kButtonHeight);
    CancelBtn->setGeometry(kWidth - kButtonWidth - 16, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(kWidth, kHeightMode2 + (1 - shift) * kRowStep);
}

void TPasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows leave the focus where the user put it.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    (m_mode == 1 ? EdtOldPassword : EdtNewPassword)->setFocus();
}

bool TPasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only clicks on the three fields switch the input mode. The event is passed on and never
    // consumed.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == EdtOldPassword || watched == EdtNewPassword || watched == EdtConfirm))
        ApplyInputMode(this, m_model.gbSoftKeyboard);
    return QDialog::eventFilter(watched, event);
}

void TPasswordForm::warn(const char* zh, const char* en)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_model.strMsgCaption),
                    QString::fromUtf8(pick(m_model, zh, en)), QMessageBox::Ok, this);
    box.exec();
}

void TPasswordForm::OKBtnClick()
{
    // The check compares the exact text of the field.
    if (m_mode == 1 && EdtOldPassword->text().toStdString() != m_model.strPassword) {
        warn("输入有误！\r\r更改系统密码失败！", "Incorrect enter!\r\rFailed to change password!");
        EdtOldPassword->setFocus();
        return;
    }
    // Two empty fields match, so an empty password is stored, and the next dialog then opens in
    // mode 2.
    if (EdtNewPassword->text() != EdtConfirm->text()) {
        warn("“新密码”与“密码确定”输入不一致！", "Different between “New password”and“Confirm password”!");
        EdtNewPassword->setFocus();
        return;
    }
    // The model is changed only after both checks pass; a warning leaves it untouched.
    m_model.strPassword = EdtNewPassword->text().toStdString();
    accept();
}
