/*
 * Shows and sets the instrument's clock in a fixed-size dialog with six read-only fields.
 * ClockFieldsOf splits a QDateTime into the instrument's clock fields. The constructor fills the
 * fields from the PC's time, ShowClock writes any clock fields into the edits, and the two button
 * handlers run an instrument command through m_link inside a progress window. A read that fails
 * shows a critical message and leaves the fields as they were. A set sends the PC's time at the
 * moment of the press and does not refresh the fields.
 */
#include "UDlgSystem.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "ULanguage.h"
#include "UtilityMessage.h"

protocol::ClockFields ClockFieldsOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return {d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()};
}

TFrmSystem::TFrmSystem(DeviceLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName("FrmSystem");
    setWindowTitle(QString::fromUtf8(systemtext::kCaption.pick(link.model())));

    // One row per edit: where the created edit is stored, its object name, its label text and the
    // label's object name.
    struct Field {
        QLineEdit** edit;
        const char* name;
        const char* label;
        const char* labelName;
    };
    const Field fields[] = {
        {&EdtYear, "EdtYear", "年：", "lblYear"},       {&EdtMonth, "EdtMonth", "月：", "lblMonth"},
        {&EdtDay, "EdtDay", "日：", "lblDay"},          {&EdtHour, "EdtHour", "时：", "lblHour"},
        {&EdtMinute, "EdtMinute", "分：", "lblMinute"}, {&EdtSecond, "EdtSecond", "秒：", "lblSecond"},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromUtf8(fields[i].label), this);
        label->setObjectName(fields[i].labelName);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(fields[i].name);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        // The year field is wider because it holds four digits; the others hold two.
        edit->setFixedWidth(i == 0 ? 64 : 44);
        *fields[i].edit = edit;
        // Date on the first row, time on the second.
        grid->addWidget(label, i / 3, (i % 3) * 2, Qt::AlignRight);
        grid->addWidget(edit, i / 3, (i % 3) * 2 + 1);
    }

    // Turning auto-default off keeps any of these buttons from becoming the dialog's default
    // button for the Enter key.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    BtnTimeRead = button("BtnTimeRead", "读取");
    BtnTimeSet = button("BtnTimeSet", "设置");
    BtnCancel = button("BtnCancel", "退出");
    connect(BtnTimeRead, &QPushButton::clicked, this, &TFrmSystem::BtnTimeReadClick);
    connect(BtnTimeSet, &QPushButton::clicked, this, &TFrmSystem::BtnTimeSetClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnTimeRead);
    buttons->addWidget(BtnTimeSet);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Translation runs after every widget exists, so it can reach them all. The Cancel text is set
    // after it so the translation cannot overwrite it.
    TranslateForm(link.model().gbChinese, this);
    // The shared BtnCancel key says "Cancel"; this one leaves the dialog.
    BtnCancel->setText(QString::fromUtf8(link.model().gbChinese ? "退出" : "Exit"));
    // The size is fixed only after the texts are final, so it fits the translated captions.
    setFixedSize(sizeHint());

    ShowClock(ClockFieldsOf(QDateTime::currentDateTime()));
}

void TFrmSystem::ShowClock(const protocol::ClockFields& c)
{
    // Every field except the year is padded to two digits, so 7 shows as "07". The year is shown
    // as it stands.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    EdtYear->setText(QString::number(c.year));
    EdtMonth->setText(two(c.month));
    EdtDay->setText(two(c.day));
    EdtHour->setText(two(c.hour));
    EdtMinute->setText(two(c.minute));
    EdtSecond->setText(two(c.second));
}

void TFrmSystem::BtnTimeReadClick()
{
    std::optional<protocol::ClockFields> clock;
    LinkProgress* dlg = m_link.openProgress(linktext::kReadClockTip);
    const LinkResult r = instrument::readClock(m_link, dlg, clock);
    // The progress window is closed before any message box appears.
    DeviceLink::closeProgress(dlg);
    if (!r) {
        ShowUtilityMessage(this, m_link.model(), QMessageBox::Critical, r.message);
        return;
    }
    // A reply of another length arrived in time: the fields stay, without a message.
    if (clock) ShowClock(*clock);
}

void TFrmSystem::BtnTimeSetClick()
{
    // The time is taken when the button is pressed, not when the dialog opened. On success nothing
    // is shown.
    LinkProgress* dlg = m_link.openProgress(linktext::kSetClockTip);
    const LinkResult r = instrument::setClock(m_link, dlg, ClockFieldsOf(QDateTime::currentDateTime()));
    DeviceLink::closeProgress(dlg);
    if (!r) ShowUtilityMessage(this, m_link.model(), QMessageBox::Critical, r.message);
}
