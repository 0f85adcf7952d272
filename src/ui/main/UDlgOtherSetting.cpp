/*
 * Builds a small dialog with one check box and a Close button, and ties the box to the save flag
 * kept in the settings file at m_iniPath. showEvent reads the flag into the box each time the
 * dialog is shown. done writes the box back however the dialog closes, and emits saveFailed when
 * that write fails. Because of WA_DeleteOnClose the dialog deletes itself after closing, so a
 * caller must not use its pointer afterwards.
 */
#include "UDlgOtherSetting.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "UDataCenter.h"
#include "ULanguage.h"

TfrmOtherSetting::TfrmOtherSetting(const std::string& iniPath, bool chinese, QWidget* parent)
    : QDialog(parent), m_iniPath(iniPath)
{
    setObjectName("frmOtherSetting");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(chinese ? "其它设置" : "Other Settings"));
    // Both languages in code as well: the texts stand even without the language files.
    cbSaveStatus = new QCheckBox(
        QString::fromUtf8(chinese ? "保存退出前主窗口的状态" : "Save Main Windows Status before exit"), this);
    cbSaveStatus->setObjectName("cbSaveStatus");
    BtnClose = new QPushButton(QString::fromUtf8(chinese ? "关闭" : "Close"), this);
    BtnClose->setObjectName("BtnClose");
    BtnClose->setDefault(true);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    TranslateForm(chinese, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addWidget(cbSaveStatus);
    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

void TfrmOtherSetting::showEvent(QShowEvent* event)
{
    // Only a stored value of exactly 1 checks the box; any other value leaves it unchecked.
    cbSaveStatus->setChecked(ReadSaveFlag(m_iniPath) == 1);
    QDialog::showEvent(event);
}

void TfrmOtherSetting::done(int result)
{
    // Written at once, whatever way the dialog closes.
    if (!WriteSaveFlag(m_iniPath, cbSaveStatus->isChecked() ? 1 : 0))
        emit saveFailed();
    // The flag is written before the base class finishes closing, so it is already stored when the
    // dialog is gone.
    QDialog::done(result);
}
