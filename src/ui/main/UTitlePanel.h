#pragma once
// paneltitle: the test header above the result grids, ten label/field pairs in two
// columns, a dividing line and the units note lblTip. Interface thread only.

#include <array>
#include <string>

#include <QWidget>

class QLabel;
class QLineEdit;

class TTitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TTitlePanel(QWidget* parent = nullptr);

    static constexpr int kFieldCount = 10;

    // The ten field texts (UTF-8) in panel order.
    void SetTexts(const std::array<std::string, kFieldCount>& texts);
    void Clear();

    // In table order: EdtDuanluType, EdtDuanluAddr, EdtDuanluCoop, EdtDuanluNum, EdtDuanluDate,
    // EdtSetSYDD, EdtUserCoop, EdtTestUser, EdtTestDate, EdtRemark.
    std::array<QLineEdit*, kFieldCount> fields{};
    std::array<QLabel*, kFieldCount> labels{};
    QLabel* lblTip = nullptr;
};
