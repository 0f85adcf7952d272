#pragma once
// paneltitle: the test header above the result grids, ten label/field pairs in two
// columns, a dividing line and the units note lblTip. Interface thread only.

#include <array>

#include <QWidget>

#include "GlobVar.h"

class QLabel;
class QLineEdit;

class TTitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TTitlePanel(QWidget* parent = nullptr);

    static constexpr int kFieldCount = 10;

    // Fills the ten fields from the test header (ShowTitle).
    void ShowTitle(const TTestTitle& title);
    void Clear();

    // In table order: EdtDuanluType, EdtDuanluAddr, EdtDuanluCoop, EdtDuanluNum, EdtDuanluDate,
    // EdtSetSYDD, EdtUserCoop, EdtTestUser, EdtTestDate, EdtRemark.
    std::array<QLineEdit*, kFieldCount> fields{};
    std::array<QLabel*, kFieldCount> labels{};
    QLabel* lblTip = nullptr;
};

// The texts ShowTitle writes, in table order (UTF-8).
std::array<std::string, TTitlePanel::kFieldCount> TitleFieldTexts(const TTestTitle& title);
