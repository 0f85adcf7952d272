#pragma once
// TFrmSetEntry: the instrument's channel capacity (3, 6 or 12 breaks), opened by
// ActSystemEntry once the unlock dialog has let the operator through.

#include <cstdint>

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

class TFrmSetEntry : public QDialog {
    Q_OBJECT
public:
    // `capacity` is gbSystemEntryNum (1 = 3, 2 = 6, 3 = 12 channels).
    TFrmSetEntry(std::uint8_t capacity, bool chinese, QWidget* parent = nullptr);

    // The chosen capacity (item index + 1); the initial one until OK.
    std::uint8_t Capacity() const;

    QGroupBox* RGEntry = nullptr;
    QButtonGroup* entryItems = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    std::uint8_t m_initial = 0;
};
