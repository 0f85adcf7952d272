/*
 * Declares the about box. Its labels and button are public, and its constructor fixes the dialog
 * width from the two constants.
 */
#pragma once
// TFrmAbout: the modal about box.

#include <QDialog>

class QLabel;
class QPushButton;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(bool chinese, QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton* BtnOK = nullptr;

    static constexpr int kBaseWidth = 340;
    static constexpr int kEnglishExtraWidth = 50;
};
