/*
 * Builds the record dialog and checks its field before acting. The field takes any typed number.
 * The arrow buttons and the Up and Down keys go through Step, which keeps the value within
 * 1..count, while Read and Delete check the typed text against 0..100 with ParseRecordNumber. Read
 * stores the number and accepts; either delete sends a command through the link and rejects, so
 * the caller uploads nothing.
 */
#include "UDlgGetRecord.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "ULanguage.h"
#include "UtilityMessage.h"

namespace {

constexpr int kHighestRecord = 100;

// Accepts any base-10 integer after trimming, negatives included; range checks are left to the
// callers.
std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> ParseRecordNumber(const QString& text)
{
    const auto value = parseInteger(text);
    // Example: "0" and "100" pass, while "101", "-1" and "abc" give nothing.
    if (!value || *value < 0 || *value > kHighestRecord) return std::nullopt;
    return value;
}

TFrmGetRecordData::TFrmGetRecordData(DeviceLink& link, int recordCount, QWidget* parent)
    : QDialog(parent), m_link(link), m_count(std::max(recordCount, 1))
{
    const MeasurementModel& m = link.model();
    setObjectName("FrmGetRecordData");
    setWindowTitle(QString::fromUtf8(recordtext::kCaption.pick(m)));

    Label1 = new QLabel(QString::fromUtf8("下位机记录号："), this);
    Label1->setObjectName("lblRecord");
    EdtRecord = new QLineEdit(QStringLiteral("1"), this);
    EdtRecord->setObjectName("EdtRecord");
    EdtRecord->setMinimumWidth(70);
    // The filter turns the arrow keys in the field into steps; see eventFilter.
    EdtRecord->installEventFilter(this);
    Label1->setBuddy(EdtRecord);

    // An up-down control beside the field, as the instrument's operators know it: its
    // arrows and the arrow keys step within 1..count, while typing stays free so 0 (the
    // latest test) can be read.
    auto arrow = [this](const char* name, Qt::ArrowType type) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setArrowType(type);
        b->setAutoRepeat(true);
        // Takes no focus, so clicking an arrow leaves the cursor and selection in the field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(18, 12);
        return b;
    };
    UpDownUp = arrow("UpDownUp", Qt::UpArrow);
    UpDownDown = arrow("UpDownDown", Qt::DownArrow);
    connect(UpDownUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(UpDownDown, &QToolButton::clicked, this, [this] { Step(-1); });

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        // Auto-default is off so Enter goes to the read button, which is made the default below.
        b->setAutoDefault(false);
        return b;
    };
    BtnHistoryRead = button("BtnHistoryRead", "读取");
    BtnDelete = button("BtnDelete", "删除");
    BtnDeleteAll = button("BtnDeleteAll", "全部删除");
    BtnCancel = button("BtnCancel", "取消");
    BtnHistoryRead->setDefault(true);
    connect(BtnHistoryRead, &QPushButton::clicked, this, &TFrmGetRecordData::BtnHistoryReadClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmGetRecordData::BtnDeleteClick);
    connect(BtnDeleteAll, &QPushButton::clicked, this, &TFrmGetRecordData::BtnDeleteAllClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(UpDownUp);
    arrows->addWidget(UpDownDown);
    auto* field = new QHBoxLayout;
    field->setSpacing(1);
    field->addWidget(Label1);
    field->addSpacing(5);  // the arrows hug the field, the caption does not
    field->addWidget(EdtRecord, 1);
    field->addLayout(arrows);

    auto* buttons = new QGridLayout;
    buttons->addWidget(BtnHistoryRead, 0, 0);
    buttons->addWidget(BtnDelete, 0, 1);
    buttons->addWidget(BtnDeleteAll, 1, 0);
    buttons->addWidget(BtnCancel, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);
    layout->addLayout(field);
    layout->addLayout(buttons);
    TranslateForm(m.gbChinese, this);
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
    EdtRecord->selectAll();
}

void TFrmGetRecordData::Step(int delta)
{
    // Starts from the typed value when it parses, otherwise from the last stepped one. Example
    // with 10 records: "0" with -1 gives 1, "50" with +1 gives 10, and "abc" with +1 from position
    // 3 gives 4.
    if (const auto typed = parseInteger(EdtRecord->text())) m_position = *typed;
    m_position = std::clamp(m_position + delta, 1, m_count);
    EdtRecord->setText(QString::number(m_position));
    EdtRecord->selectAll();
}

bool TFrmGetRecordData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdtRecord && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumed so the line edit does not also handle the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGetRecordData::RefuseRange()
{
    ShowUtilityMessage(this, m_link.model(), QMessageBox::Information, recordtext::kRange);
    EdtRecord->setFocus();
    EdtRecord->selectAll();
}

void TFrmGetRecordData::BtnHistoryReadClick()
{
    const auto record = ParseRecordNumber(EdtRecord->text());
    if (!record) {
        RefuseRange();
        return;
    }
    // Only a number in 0..100 reaches here; the caller reads it through Record after accept.
    m_record = *record;
    accept();
}

void TFrmGetRecordData::BtnDeleteClick()
{
    const auto value = parseInteger(EdtRecord->text());
    // Empty, non-numeric or zero text does nothing, so deleting everything needs the separate
    // button.
    if (!value || *value == 0) return;
    // The instrument takes the low byte: 256 would reach it as 0 and erase every record.
    if (!ParseRecordNumber(EdtRecord->text())) {
        RefuseRange();
        return;
    }
    instrument::deleteRecord(m_link, *value);
    // Closed with reject so the caller does not treat it as a read.
    reject();
}

void TFrmGetRecordData::BtnDeleteAllClick()
{
    // Record number 0 is sent as the delete-all request.
    instrument::deleteRecord(m_link, 0);
    reject();
}
