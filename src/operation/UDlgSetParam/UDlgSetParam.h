#pragma once
// TFrmSetParam: the test settings dialog. Eight pages edit the test header and every test
// setting of the model; OK validates and stores them (SetParamRules), Cancel returns the
// model to what it held when the dialog opened. The first page also writes the header to
// the instrument and reads it back. Writing Vud.ini is the caller's business.
// Interface thread only.

#include <QDialog>

#include <array>
#include <functional>

#include "GlobVar.h"
#include "SetParamRules.h"

class DeviceLink;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TFrmSetParam : public QDialog {
    Q_OBJECT
public:
    // Runs the creation rules (channel capacity, transport, supply and variant of the
    // instrument, language). link may be null: the header commands then fail with their
    // messages.
    TFrmSetParam(MeasurementModel& model, DeviceLink* link, QWidget* parent = nullptr);

    // Called when the operator picks a time resolution: the analysis extremes no longer
    // match the views.
    void setTimeResolutionHook(std::function<void()> hook) { m_timeResolutionHook = std::move(hook); }

    // Opens on `page` (setparam::Page): caption, fill from the model, run modally. True when
    // OK stored everything; otherwise the model is as it was before the call.
    bool Execute(int page);

    // What opening does before running modally: selects `page`, sets the caption and fills
    // every control from the model.
    void PreparePage(int page);
    // Fills every control from the model, as opening does.
    void FillFromModel();
    // The controls as the validation reads them.
    setparam::DialogInput ReadControls() const;

    void BtnOkClick();
    void BtnSetClick();
    void BtnReadClick();

    // Components.
    QTabWidget* MyPageCtrl = nullptr;
    QWidget *TSUserInfo = nullptr, *TSTestMode = nullptr, *TSVoltageMode = nullptr, *TSOpenCtrl = nullptr,
            *TSCloseOpenCtrl = nullptr, *TSActVoltage = nullptr, *TSTrigMode = nullptr, *TSParamDisplay = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnSet = nullptr, *BtnRead = nullptr;
    // Page 0.
    QLineEdit *EdtSetXHGG = nullptr, *EdtSetZZDW = nullptr, *EdtSetCCBH = nullptr, *EdtSetY = nullptr,
              *EdtSetM = nullptr, *EdtSetD = nullptr, *EdtSetSYDD = nullptr, *EdtSetSYDW = nullptr,
              *EdtSetSYRY = nullptr, *EdtSetSYYQ = nullptr;
    QPlainTextEdit* MemoRemark = nullptr;
    // Page 1.
    QLineEdit* EdtM3TestTime = nullptr;
    QRadioButton *RBTestMode1 = nullptr, *RBTestMode2 = nullptr, *RBTestMode3 = nullptr, *RBTestMode4 = nullptr;
    QGroupBox* RGTimeInterval = nullptr;
    std::array<QRadioButton*, 2> TimeIntervalItems{};
    QRadioButton *SampleRate0 = nullptr, *SampleRate1 = nullptr;
    QRadioButton *RBResSetup0 = nullptr, *RBResSetup1 = nullptr;
    QLineEdit *EdtTestResLength = nullptr, *EdtTestResDistance = nullptr;
    // Page 2.
    QGroupBox* RGDuanKouShu = nullptr;
    QRadioButton *rbentry1 = nullptr, *rbentry2 = nullptr, *rbentry3 = nullptr;
    QGroupBox *RGOutSddyS1 = nullptr, *RGOutSddyS2 = nullptr;
    std::array<QRadioButton*, setparam::kFixedVelocityCount> FixedVelocityItems{};
    std::array<QRadioButton*, setparam::kEditableVelocityCount> EditableVelocityItems{};
    QLineEdit *EdtTT1_1 = nullptr, *EdtTT1_2 = nullptr, *EdtTT2 = nullptr, *EdtSS1_1 = nullptr, *EdtSS1_2 = nullptr,
              *EdtSS2 = nullptr, *EdtPP1_1 = nullptr, *EdtPP1_2 = nullptr, *EdtPP2_1 = nullptr, *EdtPP2_2 = nullptr;
    // Page 3.
    QRadioButton *RBSourceMode0 = nullptr, *RBSourceMode1 = nullptr, *RBSourceMode2 = nullptr;
    QLineEdit* EdtSetVoltage = nullptr;
    QLabel* lblCir = nullptr;
    QGroupBox* gboxCir = nullptr;
    QRadioButton *rbCir1 = nullptr, *rbCir2 = nullptr;
    // Page 4.
    std::array<QRadioButton*, setparam::kOperationCount> RBOperateMode{};
    QLineEdit *EdtCloseTime = nullptr, *EdtOpenTime = nullptr, *EdtCloseOpenDelay = nullptr,
              *EdtOpenCloseDelay = nullptr, *EdtOpenCloseOpenDelay1 = nullptr, *EdtOpenCloseOpenDelay2 = nullptr,
              *EdtCloseOpenCloseDelay1 = nullptr, *EdtCloseOpenCloseDelay2 = nullptr;
    // Page 5.
    QLineEdit *EdtM1StartVoltage = nullptr, *EdtM1StopVoltage = nullptr, *EdtM1VoltageOffset = nullptr,
              *EdtM1TimeOffset = nullptr;
    QGroupBox* RGLowVolTrig = nullptr;
    std::array<QRadioButton*, 2> LowVolTrigItems{};
    // Page 6.
    QCheckBox *cbTrigModeVoltage = nullptr, *cbTrigModeCurrent = nullptr, *cbTrigModeSensor = nullptr,
              *cbTrigModeCloseOpen = nullptr;
    QLineEdit* EdtTrigCurrent = nullptr;
    // Page 7.
    QGroupBox* Gbrest = nullptr;
    QCheckBox *cbSwitchTimeDisplay = nullptr, *cbAllDistanceDisplay = nullptr, *cbOpenDistanceDisplay = nullptr,
              *cbOverDistanceDisplay = nullptr, *cbExcessDistanceDisplay = nullptr,
              *cbReboundDistanceDisplay = nullptr, *cbSpeedDisplay = nullptr, *cbMaxSpeedDisplay = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUserInfo();
    void buildTestMode();
    void buildVelocity();
    void buildPower();
    void buildSequence();
    void buildMinTrip();
    void buildTrigger();
    void buildResults();
    void applyCreationRules();
    void fillHeader(const setparam::DialogInput& in);
    void fill(const setparam::DialogInput& in);
    void TestModeChosen(int mode);
    void OperationChosen(int operation);
    void TriggerBoxClicked(QCheckBox* box);
    void widenBlanks();
    void placeOverBlanks(QWidget* host);
    void inform(const char* zh, const char* en);
    QString tr2(const char* zh, const char* en) const;

    MeasurementModel& m_model;
    DeviceLink* m_link;
    std::function<void()> m_timeResolutionHook;
    QButtonGroup* m_velocity = nullptr;  // both velocity lists: at most one item selected
    QButtonGroup* m_testModes = nullptr;
    QButtonGroup* m_operations = nullptr;
    QButtonGroup* m_timeInterval = nullptr;
    QButtonGroup* m_lowVolTrig = nullptr;
    QButtonGroup* m_channels = nullptr;
    std::array<QCheckBox*, 8> m_results{};
    // Hosts whose caption has blanks for edit boxes, with the edits in caption order.
    std::vector<std::pair<QWidget*, std::vector<QLineEdit*>>> m_overlays;
};
