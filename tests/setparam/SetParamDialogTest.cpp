// The settings dialog's widgets: the creation rules by instrument and transport, the
// filling rules, the interactive rules, the key filters, Cancel after a refused OK, and the
// header commands against the simulated instrument on both transports.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include "DeviceLink.h"
#include "InProcessSim.h"
#include "ModalDriver.h"
#include "Replies.h"
#include "UDataCenter.h"
#include "UDlgSetParam.h"

namespace {

namespace fs = std::filesystem;

// Builds the model every dialog test starts from. Settings are loaded from a path that names no
// file, and the year is 2020 so the title's year row accepts it. The transport is serial
// (gbCommMode false, as connect below sets it), the capacity is three channels and the variant is
// 1. Rebuilding the channel flags last makes iTimeDisplay agree with the channel count, as a
// completed OK would leave it.
MeasurementModel freshModel()
{
    MeasurementModel m;
    LoadSettings(m, "/nonexistent/Vud.ini");
    m.TestTitle.iSetY = 2020;
    m.strMsgCaption = kCaptionZh;
    m.strTestName = kNewTestZh;
    m.gbCommMode = false;
    m.gbSystemEntryNum = 3;
    m.DeviceVariant = 1;
    rebuildChannelFlags(m.TestSettings);
    return m;
}

// Each case changes a fresh model before the dialog is built and filled, then checks which widgets
// are enabled, hidden or labelled. No model or dialog is shared between cases.
TEST(SetParamCreation, ByInstrumentAndTransport)
{
    struct Case {
        const char* name;
        std::function<void(MeasurementModel&)> tweak;
        std::function<void(TFrmSetParam&)> check;
    };
    const Case cases[] = {
        {"usb refuses the low-voltage test", [](MeasurementModel& m) { m.gbCommMode = true; },
         [](TFrmSetParam& d) {
             // gbCommMode true is the USB transport: the low-voltage test button RBTestMode1 is
             // disabled while RBTestMode2 stays available.
             EXPECT_FALSE(d.RBTestMode1->isEnabled());
             EXPECT_TRUE(d.RBTestMode2->isEnabled());
         }},
        {"rs232 offers it", [](MeasurementModel&) {}, [](TFrmSetParam& d) { EXPECT_TRUE(d.RBTestMode1->isEnabled()); }},
        {"capacity 1: three channels only", [](MeasurementModel& m) { m.gbSystemEntryNum = 1; },
         [](TFrmSetParam& d) {
             // gbSystemEntryNum is the channel capacity; with 1 only rbentry1 is offered, matching
             // channelChoices(1) in the rules tests.
             EXPECT_TRUE(d.rbentry1->isEnabled());
             EXPECT_FALSE(d.rbentry2->isEnabled());
             EXPECT_FALSE(d.rbentry3->isEnabled());
         }},
        {"capacity 2: three or six", [](MeasurementModel& m) { m.gbSystemEntryNum = 2; },
         [](TFrmSetParam& d) {
             EXPECT_TRUE(d.rbentry2->isEnabled());
             EXPECT_FALSE(d.rbentry3->isEnabled());
         }},
        {"fixed supply voltage", [](MeasurementModel& m) { m.DevicePowerCode = 1; },
         [](TFrmSetParam& d) {
             // DevicePowerCode 1 disables every voltage edit of the low-voltage test and its
             // trigger criterion group, while the close time stays editable. The object name in
             // the message tells which widget failed.
             for (QWidget* w : std::initializer_list<QWidget*>{d.EdtSetVoltage, d.EdtM1StartVoltage, d.EdtM1StopVoltage,
                                                               d.EdtM1VoltageOffset, d.EdtM1TimeOffset, d.RGLowVolTrig})
                 EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
             EXPECT_TRUE(d.EdtCloseTime->isEnabled());
         }},
        {"variant 0 has no coil type", [](MeasurementModel& m) { m.DeviceVariant = 0; },
         [](TFrmSetParam& d) {
             // DeviceVariant 0 hides both the coil-type caption and its group.
             EXPECT_TRUE(d.lblCir->isHidden());
             EXPECT_TRUE(d.gboxCir->isHidden());
         }},
        {"variant 1 has it", [](MeasurementModel&) {},
         [](TFrmSetParam& d) {
             EXPECT_FALSE(d.lblCir->isHidden());
             EXPECT_FALSE(d.gboxCir->isHidden());
         }},
        {"english lists and pages", [](MeasurementModel& m) { m.gbChinese = false; },
         [](TFrmSetParam& d) {
             // gbChinese false switches tab captions and radio lists to English; tab 5 and item
             // indexes 9 and 1 are spot checks.
             EXPECT_EQ(d.MyPageCtrl->tabText(5).toStdString(), "Min.trip");
             EXPECT_EQ(d.FixedVelocityItems[9]->text().toStdString(), "O  or C(100% travel)");
             EXPECT_EQ(d.LowVolTrigItems[1]->text().toStdString(), "coil current");
         }},
    };
    // SCOPED_TRACE tags every failure with the case name. Each pass builds its own dialog with a
    // null link, so no instrument is involved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementModel m = freshModel();
        c.tweak(m);
        TFrmSetParam d(m, nullptr);
        d.FillFromModel();
        c.check(d);
    }
}

// Fills the same dialog twice to show that filling both sets and clears choices. In the first
// pass, SampleRate 1 leaves only the second rate button and iOutSddyS 304 decodes to editable
// velocity item 4. Operation 3 under test mode 1 shows as operation 0, and the 16 bit of
// iSourceMode checks rbCir2.
TEST(SetParamFilling, ControlsFollowTheModel)
{
    MeasurementModel m = freshModel();
    TDataTableType& s = m.TestSettings;
    s.SampleRate = 1;
    s.iCaptureRate = 1;
    s.iOutSddyS = 304;
    s.iTestMode = 1;
    s.iOperateMode = 3;
    s.iSourceMode = 2 + 16;
    TFrmSetParam d(m, nullptr);
    d.FillFromModel();
    EXPECT_FALSE(d.SampleRate0->isEnabled());
    EXPECT_TRUE(d.SampleRate1->isEnabled());
    EXPECT_TRUE(d.SampleRate1->isChecked());
    EXPECT_TRUE(d.EditableVelocityItems[4]->isChecked());
    for (QRadioButton* r : d.FixedVelocityItems) EXPECT_FALSE(r->isChecked());
    // A low-voltage test shows close for a combined sequence.
    EXPECT_TRUE(d.RBOperateMode[0]->isChecked());
    EXPECT_TRUE(d.RBSourceMode1->isChecked());
    EXPECT_TRUE(d.rbCir2->isChecked());

    // In the second pass, SampleRate 2 disables both rate buttons, and test mode 2 shows operation
    // 3 unchanged and hides Gbrest. Code 224 names no velocity item, so item 4, checked by the
    // first pass, is cleared.
    s.SampleRate = 2;
    s.iTestMode = 2;
    s.iOutSddyS = 224;
    d.FillFromModel();
    EXPECT_FALSE(d.SampleRate0->isEnabled());
    EXPECT_FALSE(d.SampleRate1->isEnabled());
    EXPECT_TRUE(d.RBOperateMode[3]->isChecked());
    EXPECT_TRUE(d.Gbrest->isHidden());
    for (QRadioButton* r : d.EditableVelocityItems) EXPECT_FALSE(r->isChecked());
}

// Clicks controls on a shown dialog and checks the rules that act at once, before any OK;
// iDuanKouShu 3 makes filling check rbentry3.
TEST(SetParamInteraction, RulesWhileEditing)
{
    MeasurementModel m = freshModel();
    m.TestSettings.iDuanKouShu = 3;
    int resolutionClicks = 0;
    TFrmSetParam d(m, nullptr);
    // The hook is set before filling, so the count of 1 checked below also shows that filling and
    // the earlier clicks never fire it.
    d.setTimeResolutionHook([&] { ++resolutionClicks; });
    d.FillFromModel();
    d.show();

    // Three travel channels: the channel count goes to three.
    EXPECT_TRUE(d.rbentry3->isChecked());
    // Choosing test mode 4 moves the channel choice to rbentry1.
    d.RBTestMode4->click();
    EXPECT_TRUE(d.rbentry1->isChecked());

    // The low-voltage test closes or opens only.
    d.RBOperateMode[4]->click();
    // Under test mode 4, operation 4 keeps Gbrest hidden. Test mode 1 then moves the operation
    // back to 0 and disables operations 2 to 5 and the second close-open-close delay, and test
    // mode 2 enables them again.
    EXPECT_TRUE(d.Gbrest->isHidden());
    d.RBTestMode1->click();
    EXPECT_TRUE(d.RBOperateMode[0]->isChecked());
    EXPECT_FALSE(d.Gbrest->isHidden());
    for (int k = 2; k < 6; ++k) EXPECT_FALSE(d.RBOperateMode[k]->isEnabled());
    EXPECT_FALSE(d.EdtCloseOpenCloseDelay2->isEnabled());
    EXPECT_TRUE(d.EdtCloseTime->isEnabled());
    d.RBTestMode2->click();
    for (int k = 2; k < 6; ++k) EXPECT_TRUE(d.RBOperateMode[k]->isEnabled());
    EXPECT_TRUE(d.EdtOpenCloseDelay->isEnabled());

    // One velocity definition across both lists.
    d.FixedVelocityItems[3]->click();
    // Clicking an item in either velocity list unchecks the item of the other, so at most one of
    // fixed and editable is set, as in every encodeVelocity case.
    d.EditableVelocityItems[2]->click();
    EXPECT_FALSE(d.FixedVelocityItems[3]->isChecked());
    d.FixedVelocityItems[5]->click();
    EXPECT_FALSE(d.EditableVelocityItems[2]->isChecked());

    // The time resolution resets the analysis extremes when the operator picks one.
    d.TimeIntervalItems[1]->click();
    EXPECT_EQ(resolutionClicks, 1);

    // The last trigger condition stays.
    ModalDriver driver;
    // The driver collects each shown message text in texts. Clearing the other three trigger boxes
    // shows nothing; the close/open box, then the only condition, refuses to be cleared, shows one
    // message and stays checked.
    for (QCheckBox* b : {d.cbTrigModeVoltage, d.cbTrigModeCurrent, d.cbTrigModeSensor}) b->click();
    EXPECT_TRUE(driver.texts.empty());
    ASSERT_TRUE(d.cbTrigModeCloseOpen->isChecked());
    d.cbTrigModeCloseOpen->click();
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], "至少有一个触发条件！");
    EXPECT_TRUE(d.cbTrigModeCloseOpen->isChecked());
}

// Types each string key by key so the edit's input filter runs, then compares what is shown. The
// year keeps digits only (2a0.2-4 gives 2024) and the test time drops letters and spaces (1x.5 s
// gives 1.5). The definition time drops the minus sign, and the type field takes any text.
TEST(SetParamInteraction, KeyFilters)
{
    MeasurementModel m = freshModel();
    TFrmSetParam d(m, nullptr);
    d.show();
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {d.EdtSetY, "2a0.2-4", "2024"},
        {d.EdtM3TestTime, "1x.5 s", "1.5"},
        {d.EdtTT1_1, "-12.5", "12.5"},
        {d.EdtSetXHGG, "LW-36 #1", "LW-36 #1"},
    };
    for (const Case& c : cases) {
        // Cleared first so the shown text is only what was typed.
        c.edit->clear();
        QTest::keyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown) << c.edit->objectName().toStdString();
        // One Backspace removes exactly one character, so the filters still let editing keys
        // through.
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        EXPECT_EQ(c.edit->text().size(), static_cast<int>(std::string(c.shown).size()) - 1);
    }
}

// Presses OK with a refused value, then Cancel: the model is as before the dialog.
TEST(SetParamExecute, CancelAfterARefusedOkRestoresTheModel)
{
    // The copy lets the fields changed before the refused OK be compared after Cancel.
    MeasurementModel m = freshModel();
    const MeasurementModel before = m;
    ModalDriver driver;
    int step = 0;
    // Runs for each window the driver meets; only the settings dialog is handled. The first call
    // edits and presses OK, which is refused at sensor length 0.04, below 0.1, after 7.5 s was
    // already stored as 75 tenths. Any later call presses Cancel, which must undo that partial
    // store.
    driver.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<TFrmSetParam*>(w);
        if (!d) return;
        if (step++ == 0) {
            // Execute(1) opens the dialog on page 1.
            EXPECT_EQ(d->MyPageCtrl->currentIndex(), 1);
            EXPECT_EQ(d->windowTitle().toStdString(), "测试设置 - 新建试验");
            d->EdtSetXHGG->setText("changed");
            d->EdtM3TestTime->setText("7.5");
            d->RBTestMode3->click();
            d->EdtTestResLength->setText("0.04");
            d->BtnOk->click();  // refused at the sensor length
            EXPECT_EQ(m.TestSettings.iM3TestTime, 75);
        } else {
            d->BtnCancel->click();
        }
    };
    TFrmSetParam dlg(m, nullptr);
    // Execute returns false when the dialog ends by Cancel, and exactly one message, the row 13
    // refusal, was shown.
    EXPECT_FALSE(dlg.Execute(1));
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], "“标称长度”范围在0.1~999.9mm之间！\r\r请重新输入！");
    EXPECT_EQ(m.TestSettings.iM3TestTime, before.TestSettings.iM3TestTime);
    EXPECT_EQ(m.TestSettings.iTestMode, before.TestSettings.iTestMode);
    EXPECT_EQ(m.TestTitle.strSetXHGG, before.TestTitle.strSetXHGG);
}

// A single OK stores every page. rbentry2 sets two channels, editable item 4 codes as 304 on page
// 1, 20 becomes 200 tenths, and 0.5 s gives a tail margin of 5. iTimeDisplay is zeroed first, so
// the two-channel flags checked last can only come from the OK.
TEST(SetParamExecute, OkStoresEverything)
{
    MeasurementModel m = freshModel();
    m.TestSettings.iTimeDisplay.fill(0);
    ModalDriver driver;
    driver.onDialog = [](QWidget* w) {
        auto* d = qobject_cast<TFrmSetParam*>(w);
        if (!d) return;
        d->rbentry2->click();
        d->EditableVelocityItems[4]->click();
        d->EdtPP1_1->setText("20");
        d->RBOperateMode[1]->click();
        d->EdtM3TestTime->setText("0.5");
        d->BtnOk->click();
    };
    TFrmSetParam dlg(m, nullptr);
    // Execute(2) must succeed without any message.
    ASSERT_TRUE(dlg.Execute(2));
    EXPECT_TRUE(driver.texts.empty());
    EXPECT_EQ(m.TestSettings.iDuanKouShu, 2);
    EXPECT_EQ(m.TestSettings.iOutSddyS, 304);
    EXPECT_EQ(m.TestSettings.iSpeedPage, 1);
    EXPECT_EQ(m.TestSettings.iPP11, 200);
    EXPECT_EQ(m.TestSettings.iOperateMode, 1);
    EXPECT_EQ(m.TailMargin, 5);
    EXPECT_EQ(m.TestSettings.iTimeDisplay, (std::array<std::uint8_t, 12>{1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}));
}

// For both languages and all eight pages, checks each line edit placed inside a radio button or
// label caption. Each must be visible, at least 36 pixels wide and inside its host. Setting
// SETPARAM_SHOTS to a directory also saves a picture of each page there.
TEST(SetParamLayout, EditBoxesSitOnTheBlanksOfTheirCaptions)
{
    for (bool chinese : {true, false}) {
        MeasurementModel m = freshModel();
        m.gbChinese = chinese;
        TFrmSetParam d(m, nullptr);
        d.FillFromModel();
        d.show();
        for (int page = 0; page < 8; ++page) {
            d.MyPageCtrl->setCurrentIndex(page);
            // Lets the newly selected page lay out before any geometry is read.
            QApplication::processEvents();
            if (qEnvironmentVariableIsSet("SETPARAM_SHOTS"))
                d.grab().save(QString("%1/setparam-%2-%3.png")
                                  .arg(qEnvironmentVariable("SETPARAM_SHOTS"), chinese ? "zh" : "en")
                                  .arg(page));
            for (QLineEdit* e : d.MyPageCtrl->currentWidget()->findChildren<QLineEdit*>()) {
                QWidget* host = e->parentWidget();
                // Edits placed in ordinary layouts are skipped; only those embedded in a caption
                // are checked.
                if (!qobject_cast<QRadioButton*>(host) && !qobject_cast<QLabel*>(host)) continue;
                SCOPED_TRACE(e->objectName().toStdString());
                EXPECT_TRUE(e->isVisible());
                EXPECT_GE(e->width(), 36);
                EXPECT_TRUE(host->rect().contains(e->geometry())) << "outside its caption";
                // Nothing else of the host's caption is under the box: the box is no wider
                // than the blank it covers.
                const QFontMetricsF fm(host->font());
                const QString caption = host->property("text").toString();
                // The blank reserved for the box is the caption's first run of five spaces; the
                // box must start no further left than the width of the text before it, and a
                // caption without such a run fails.
                const int before = static_cast<int>(caption.indexOf(QStringLiteral("     ")));
                ASSERT_GE(before, 0);
                EXPECT_GE(e->geometry().left(), static_cast<int>(fm.horizontalAdvance(caption.left(before))));
            }
        }
    }
}

// The header commands on both transports; failures show their messages.
enum class Transport { Serial, Usb };

// Runs each header test once per transport, Serial and Usb.
class HeaderCommands : public ::testing::TestWithParam<Transport> {
protected:
    // Opens the link on the transport under test and sets gbCommMode to match, true meaning USB. A
    // failing ASSERT here returns only from this helper, and the calling test goes on.
    void connect(InProcessSim& sim, DeviceLink& link, MeasurementModel& m)
    {
        ASSERT_TRUE(sim.ok()) << sim.error();
        if (GetParam() == Transport::Serial) {
            ASSERT_TRUE(link.OpenSerial(sim.serialPath(), 115200));
        } else {
            ASSERT_TRUE(link.LoadUsb()) << link.usb().LoadError();
            // A connection left from an earlier simulator fails once and reconnects.
            std::vector<std::uint8_t> block(4096, 0), reply(4096, 0);
            block[0] = 0xE0;
            link.UsbTransact(block.data(), 4096, reply.data(), nullptr, 0, 4096);
        }
        m.gbCommMode = GetParam() == Transport::Usb;
    }
    // The process id in the name keeps concurrent test processes apart; each test removes the
    // directory at its end.
    fs::path logDir = fs::temp_directory_path() / ("vud-setparam-" + std::to_string(::getpid()));
};

// Writes the header to the simulator, checks a refused field, then reads the header back.
TEST_P(HeaderCommands, WriteAndReadTheTitle)
{
    SimSetup setup;
    setup.instrument.workDelays = false;
    InProcessSim sim(setup);
    MeasurementModel m = freshModel();
    DeviceLink link(m, logDir.string() + "/");
    connect(sim, link, m);
    TFrmSetParam d(m, &link);
    link.setProgressFactory(progressDialogsOf(&d));
    d.FillFromModel();
    d.show();
    ModalDriver driver;

    d.EdtSetXHGG->setText("ZN63-12");
    d.EdtSetSYRY->setText("Wang");
    d.EdtM3TestTime->setText("99");  // page 1 is not part of the header
    d.BtnSet->click();
    // The streamed front() runs only when the check fails, that is when texts is not empty.
    EXPECT_TRUE(driver.texts.empty()) << driver.texts.front();
    EXPECT_EQ(m.TestTitle.strSetXHGG.bytes(), "ZN63-12");
    // The simulator holds exactly the record encoded from the stored title, so Set sent what the
    // model now holds.
    EXPECT_EQ(sim.instrument().titleRecord(), protocol::encodeTitleRecord(m.TestTitle));

    // A refused header field stops before the instrument is asked.
    d.EdtSetM->setText("13");
    // Month 13 is refused with the row 5 message; the next step sets a valid 06 before reading.
    d.BtnSet->click();
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], "请正确输入“出厂日期”\r\r请重新输入！");

    // Reading fills page 0 from the model again.
    d.EdtSetXHGG->setText("typed, not stored");
    d.EdtSetM->setText("06");
    d.BtnRead->click();
    // Reading adds no message and replaces the typed, unstored text with the model's value.
    EXPECT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(d.EdtSetXHGG->text().toStdString(), "ZN63-12");
    fs::remove_all(logDir);
}

// Makes every exchange fail: the USB simulator refuses, and the serial one answers with the codes
// in nakCodes. Set and Read then each show their own failure message, and the failed read leaves
// the edit text as typed.
TEST_P(HeaderCommands, FailuresShowTheirMessages)
{
    SimSetup setup;
    setup.instrument.workDelays = false;
    if (GetParam() == Transport::Usb) {
        setup.faults.usbRefuse = true;
    } else {
        setup.instrument.nakCodes = {0xF2, 0xF3};
    }
    InProcessSim sim(setup);
    MeasurementModel m = freshModel();
    DeviceLink link(m, logDir.string() + "/");
    connect(sim, link, m);
    TFrmSetParam d(m, &link);
    link.setProgressFactory(progressDialogsOf(&d));
    d.FillFromModel();
    d.show();
    ModalDriver driver;
    d.EdtSetXHGG->setText("kept");
    d.BtnSet->click();
    d.BtnRead->click();
    ASSERT_EQ(driver.texts.size(), 2u);
    EXPECT_EQ(driver.texts[0], "设置表头内容失败！");
    EXPECT_EQ(driver.texts[1], "读取表头内容失败！");
    EXPECT_EQ(d.EdtSetXHGG->text().toStdString(), "kept");
    fs::remove_all(logDir);
}

// The name generator gives the two instantiations the readable suffixes Serial and Usb.
INSTANTIATE_TEST_SUITE_P(BothTransports, HeaderCommands, ::testing::Values(Transport::Serial, Transport::Usb),
                         [](const auto& info) { return info.param == Transport::Usb ? "Usb" : "Serial"; });

}  // namespace
