#pragma once
// Panel3: the readings beside the chart. Group "当前参数" (EdtT, EdtS, EdtV, EdtI), group
// "自定义分析" (EdtT1, EdtS1, EdtT2, EdtS2, Edtxt, EdtxS, EdtAveV; only EdtT1 and EdtT2 are
// editable), the power-source group grpSource with EdtSourceCtrl, and room below for other
// groups (the contact-state indicators). Shows a CursorMeasure's texts; typing in EdtT1 or
// EdtT2 goes to its edit rule. Interface thread only.

#include <QWidget>

#include "CursorMeasure.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class TPanel3 : public QWidget {
    Q_OBJECT
public:
    explicit TPanel3(CursorMeasure& measure, QWidget* parent = nullptr);

    // Writes the measure's texts into the fields (typing in progress is not disturbed).
    void showFields();
    // Adds a widget below the groups (e.g. GBSwitch).
    void addBottomWidget(QWidget* w);
    // The reference test's column of "自定义分析" (caption lblRefCustom "参考"), shown only
    // while a reference test is loaded.
    void setReferenceVisible(bool shown);

    QGroupBox* GBCurrent = nullptr;
    QGroupBox* GBCustom = nullptr;
    QGroupBox* grpSource = nullptr;
    QLineEdit *EdtT = nullptr, *EdtS = nullptr, *EdtV = nullptr, *EdtI = nullptr;
    QLineEdit *EdtT1 = nullptr, *EdtS1 = nullptr, *EdtT2 = nullptr, *EdtS2 = nullptr;
    QLineEdit *Edtxt = nullptr, *EdtxS = nullptr, *EdtAveV = nullptr;
    QLineEdit* EdtSourceCtrl = nullptr;
    QLabel* lblRefCustom = nullptr;
    QLineEdit *EdtS1Ref = nullptr, *EdtS2Ref = nullptr, *EdtxSRef = nullptr, *EdtAveVRef = nullptr;

signals:
    // EdtT1 or EdtT2 was typed into; the measure has run its edit rule.
    void cursorEdited();
    // EdtT1 or EdtT2 was clicked (the soft-keyboard input mode applies).
    void cursorFieldClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CursorMeasure& m_measure;
    QVBoxLayout* m_layout = nullptr;
    bool m_showing = false;
};
