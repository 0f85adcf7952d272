#pragma once
// TfrmOtherSetting: the modeless "other settings" dialog. Its one check box mirrors the
// "Screen" save flag of the settings file, read when the dialog opens and written when it
// closes.

#include <string>

#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmOtherSetting : public QDialog {
    Q_OBJECT
public:
    TfrmOtherSetting(const std::string& iniPath, bool chinese, QWidget* parent = nullptr);

    QCheckBox* cbSaveStatus = nullptr;
    QPushButton* BtnClose = nullptr;

signals:
    // The flag could not be written to the settings file.
    void saveFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::string m_iniPath;
};
