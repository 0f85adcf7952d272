#pragma once
// TFrmGetRecordData: the records stored in the instrument. Read closes with OK and the
// chosen number (the caller uploads it); delete one or all sends the command and closes
// with cancel. Interface thread only.

#include <optional>

#include <QDialog>

#include "LinkTexts.h"

class DeviceLink;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace recordtext {
inline constexpr LinkText kCaption{"历史记录", "History Record"};
inline constexpr LinkText kNoRecords{"当前无历史数据！", "There are no historical data!"};
inline constexpr LinkText kRange{"“下位机编号”范围在0~100之间！\r\r请重新输入！", "“Serial”between 0~100!\r\rPlease re-enter!"};
}  // namespace recordtext

// The record field as the read button takes it: the trimmed text as an integer 0..100
// (0 = the latest test), otherwise nothing.
std::optional<int> ParseRecordNumber(const QString& text);

class TFrmGetRecordData : public QDialog {
    Q_OBJECT
public:
    // recordCount: the number of stored records (the up-down control's upper limit).
    TFrmGetRecordData(DeviceLink& link, int recordCount, QWidget* parent = nullptr);

    // The record to upload after OK.
    int Record() const { return m_record; }

    QLabel* Label1 = nullptr;
    QLineEdit* EdtRecord = nullptr;
    QToolButton* UpDownUp = nullptr;
    QToolButton* UpDownDown = nullptr;
    QPushButton* BtnHistoryRead = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnDeleteAll = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtnHistoryReadClick();
    void BtnDeleteClick();
    void BtnDeleteAllClick();
    // The up-down control: steps from the field's value, limited to 1..count.
    void Step(int delta);
    // The range message; the dialog stays with the field selected.
    void RefuseRange();

    DeviceLink& m_link;
    int m_count = 0;
    int m_position = 1;
    int m_record = 0;
};
