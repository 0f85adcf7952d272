/*
 * Builds an eight-page settings dialog whose controls mirror a MeasurementModel, and moves values
 * between them through a DialogInput. Execute snapshots the settings, title and TailMargin, opens
 * the requested page and fills every control through fromModel and fill. On OK, ReadControls
 * gathers the controls and storeAll either refuses with a bilingual message or lets the dialog
 * accept; any other close restores the snapshot. Edit boxes on the velocity and sequence pages sit
 * on runs of spaces inside a radio button's or label's caption. m_overlays pairs each host with
 * its edits, widenBlanks makes those runs wide enough once after translation, and the event filter
 * repositions the edits on every resize or show. The header buttons validate the title, then write
 * or read it through DeviceLink.
 */
#include "UDlgSetParam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "DeviceLink.h"
#include "InstrumentCommands.h"
#include "ULanguage.h"

using namespace setparam;

namespace {

// fromStdString reads the bytes as UTF-8, so model strings must be UTF-8 for the captions and
// edits to show correctly.
QString u8(const std::string& s) { return QString::fromStdString(s); }
// The reverse of u8: the edit's text comes back as a UTF-8 std::string.
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

// Narrowest edit box that still shows "9999".
constexpr int kMinBlankPx = 44;

// One run of spaces in a caption: start is the QChar index of its first space and length is the
// number of spaces.
struct Blank {
    int start;
    int length;
};

// Runs of five or more spaces: the places edit boxes sit on.
std::vector<Blank> blanksOf(const QString& caption)
{
    // Walks the caption once. For example, "ab   cd      e" gives a single blank {7, 6}, because
    // the three-space run at index 2 is shorter than five.
    std::vector<Blank> out;
    for (int i = 0; i < caption.size();) {
        if (caption[i] != QLatin1Char(' ')) {
            ++i;
            continue;
        }
        int j = i;
        while (j < caption.size() && caption[j] == QLatin1Char(' ')) ++j;
        // A run of four or fewer spaces is ordinary spacing and gets no edit; a run at the very
        // end of the caption still counts.
        if (j - i >= 5) out.push_back({i, j - i});
        // Resumes after the run, so each space is examined only once.
        i = j;
    }
    return out;
}

// Only radio buttons and labels can host edits. Any other widget gets an empty caption, so it has
// no blanks, and its edits are neither widened nor placed.
QString captionOf(const QWidget* host)
{
    if (auto* radio = qobject_cast<const QRadioButton*>(host)) return radio->text();
    if (auto* label = qobject_cast<const QLabel*>(host)) return label->text();
    return {};
}

}  // namespace

// The build order fixes the tab indices 0 to 7 that PreparePage and applyCreationRules use.
// Translation must run after every named widget exists, and widening must run after translation
// because the translated captions decide where the blanks fall.
TFrmSetParam::TFrmSetParam(MeasurementModel& model, DeviceLink* link, QWidget* parent)
    : QDialog(parent), m_model(model), m_link(link)
{
    setObjectName("FrmSetParam");
    MyPageCtrl = new QTabWidget(this);
    MyPageCtrl->setObjectName("MyPageCtrl");
    buildUserInfo();
    buildTestMode();
    buildVelocity();
    buildPower();
    buildSequence();
    buildMinTrip();
    buildTrigger();
    buildResults();

    // Built with Chinese captions; TranslateForm can replace them by object name.
    BtnOk = new QPushButton(QStringLiteral("确定"), this);
    BtnOk->setObjectName("BtnOk");
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName("BtnCancel");
    // With auto-default off, pressing Enter in an edit box does not click OK or Cancel.
    BtnOk->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmSetParam::BtnOkClick);
    // Cancel closes without storing; Execute then restores the snapshot it took.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(MyPageCtrl);
    layout->addLayout(buttons);

    // Needs every page built, because it sets the tab texts by index and enables or disables
    // widgets on several pages.
    applyCreationRules();
    TranslateForm(m_model.gbChinese, this);
    // The shared BtnOk key is the voltage calibration's "Calibrate"; this one confirms.
    BtnOk->setText(tr2("确定", "OK"));
    // After the translation: the blanks of the translated captions carry the edits.
    widenBlanks();
    // Fixed at the size hint that results from the widened fonts, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

// Chooses one of two UTF-8 literals from gbChinese; no lookup table is involved.
QString TFrmSetParam::tr2(const char* zh, const char* en) const { return QString::fromUtf8(m_model.gbChinese ? zh : en); }

// A modal information box titled with the model's message caption; it blocks until the user
// presses OK.
void TFrmSetParam::inform(const char* zh, const char* en)
{
    QMessageBox box(QMessageBox::Information, u8(m_model.strMsgCaption), tr2(zh, en), QMessageBox::Ok, this);
    box.exec();
}

namespace {

// A width of 0 leaves the width to the layout; any other value fixes it in pixels.
QLineEdit* makeEdit(QWidget* parent, const char* name, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width) e->setFixedWidth(width);
    return e;
}

// The object name is the key the language file matches when it replaces the caption.
QLabel* makeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    return l;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const char* caption)
{
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(name);
    return r;
}

// An item of a radio group: no component name, so the language file leaves the text the
// code gives it in the interface language.
QRadioButton* listItem(QWidget* group, const char* caption) { return new QRadioButton(QString::fromUtf8(caption), group); }

QCheckBox* makeCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const char* caption)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    return g;
}

// A bare page. The tab is added later with empty text and named in applyCreationRules.
QWidget* makePage(QTabWidget* book, const char* name)
{
    auto* page = new QWidget(book);
    page->setObjectName(name);
    return page;
}

// Digits and backspace only (dates); digits, "." and backspace (every other number).
void digitsOnly(QLineEdit* e) { e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e)); }
// The patterns accept an empty string, and numberOnly accepts several dots, so a text that passes
// is not sure to parse as a number.
void numberOnly(QLineEdit* e) { e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), e)); }

}  // namespace

// Page 0: manufacturer fields and tester fields in two grids, each label right-aligned in column 0
// and its field in column 1, with the header write and read buttons at the bottom.
void TFrmSetParam::buildUserInfo()
{
    TSUserInfo = makePage(MyPageCtrl, "TSUserInfo");
    auto* breaker = makeGroup(TSUserInfo, "GBBreaker", "断路器");
    auto* tester = makeGroup(TSUserInfo, "GBTester", "实验者");
    // Places one label and its field on row r of a two-column grid.
    auto row = [](QGridLayout* grid, int r, QLabel* label, QWidget* field) {
        grid->addWidget(label, r, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, r, 1);
    };
    auto* g1 = new QGridLayout(breaker);
    EdtSetXHGG = makeEdit(breaker, "EdtSetXHGG");
    EdtSetZZDW = makeEdit(breaker, "EdtSetZZDW");
    EdtSetCCBH = makeEdit(breaker, "EdtSetCCBH");
    row(g1, 0, makeLabel(breaker, "lblHeadXHGG", "型号规格"), EdtSetXHGG);
    row(g1, 1, makeLabel(breaker, "lblHeadZZDW", "制造单位"), EdtSetZZDW);
    row(g1, 2, makeLabel(breaker, "lblHeadCCBH", "出厂编号"), EdtSetCCBH);
    auto* date = new QHBoxLayout;
    date->setSpacing(4);
    EdtSetY = makeEdit(breaker, "EdtSetY", 48);
    EdtSetM = makeEdit(breaker, "EdtSetM", 32);
    EdtSetD = makeEdit(breaker, "EdtSetD", 32);
    date->addWidget(EdtSetY);
    date->addWidget(makeLabel(breaker, "lblHeadY", "年"));
    date->addWidget(EdtSetM);
    date->addWidget(makeLabel(breaker, "lblHeadM", "月"));
    date->addWidget(EdtSetD);
    date->addWidget(makeLabel(breaker, "lblHeadD", "日"));
    date->addStretch();
    g1->addWidget(makeLabel(breaker, "lblHeadDate", "出厂日期"), 3, 0, Qt::AlignRight | Qt::AlignVCenter);
    g1->addLayout(date, 3, 1);
    // Year, month and day each accept up to four digits; the fixed widths (48, 32, 32 px) only
    // decide how much of the text is visible.
    for (QLineEdit* e : {EdtSetY, EdtSetM, EdtSetD}) {
        digitsOnly(e);
        e->setMaxLength(4);
    }

    auto* g2 = new QGridLayout(tester);
    EdtSetSYDD = makeEdit(tester, "EdtSetSYDD");
    EdtSetSYDW = makeEdit(tester, "EdtSetSYDW");
    EdtSetSYRY = makeEdit(tester, "EdtSetSYRY");
    EdtSetSYYQ = makeEdit(tester, "EdtSetSYYQ");
    MemoRemark = new QPlainTextEdit(tester);
    MemoRemark->setObjectName("MemoRemark");
    // Tab moves the focus on instead of typing a tab character into the remark.
    MemoRemark->setTabChangesFocus(true);
    MemoRemark->setFixedHeight(52);
    row(g2, 0, makeLabel(tester, "lblHeadSYDD", "实验地点"), EdtSetSYDD);
    row(g2, 1, makeLabel(tester, "lblHeadSYDW", "实验单位"), EdtSetSYDW);
    row(g2, 2, makeLabel(tester, "lblHeadSYRY", "实验人员"), EdtSetSYRY);
    row(g2, 3, makeLabel(tester, "lblHeadSYYQ", "实验仪器"), EdtSetSYYQ);
    g2->addWidget(makeLabel(tester, "lblHeadBZ", "备    注"), 4, 0, Qt::AlignRight | Qt::AlignTop);
    g2->addWidget(MemoRemark, 4, 1);
    // Each single-line header field holds at most 128 characters.
    for (QLineEdit* e : {EdtSetXHGG, EdtSetZZDW, EdtSetCCBH, EdtSetSYDD, EdtSetSYDW, EdtSetSYRY, EdtSetSYYQ})
        e->setMaxLength(128);

    BtnSet = new QPushButton(QStringLiteral("表头设置"), TSUserInfo);
    BtnSet->setObjectName("BtnSet");
    BtnRead = new QPushButton(QStringLiteral("表头读取"), TSUserInfo);
    BtnRead->setObjectName("BtnRead");
    BtnSet->setAutoDefault(false);
    BtnRead->setAutoDefault(false);
    connect(BtnSet, &QPushButton::clicked, this, &TFrmSetParam::BtnSetClick);
    connect(BtnRead, &QPushButton::clicked, this, &TFrmSetParam::BtnReadClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSet);
    buttons->addWidget(BtnRead);
    auto* layout = new QVBoxLayout(TSUserInfo);
    layout->addWidget(breaker);
    layout->addWidget(tester);
    layout->addLayout(buttons);
    // Added first, so this page is index 0.
    MyPageCtrl->addTab(TSUserInfo, QString());
}

// Page 1: measuring time, test mode, time resolution, sample rate and sensor setup.
void TFrmSetParam::buildTestMode()
{
    TSTestMode = makePage(MyPageCtrl, "TSTestMode");
    auto* timeRow = new QHBoxLayout;
    EdtM3TestTime = makeEdit(TSTestMode, "EdtM3TestTime", 64);
    numberOnly(EdtM3TestTime);
    timeRow->addWidget(makeLabel(TSTestMode, "lblM3TestTime", "测量时间(S):"));
    timeRow->addWidget(EdtM3TestTime);
    timeRow->addStretch();

    auto* modes = makeGroup(TSTestMode, "GBTestMode", "测试模式：");
    RBTestMode1 = makeRadio(modes, "RBTestMode1", "低电压动作");
    RBTestMode2 = makeRadio(modes, "RBTestMode2", "时间");
    RBTestMode3 = makeRadio(modes, "RBTestMode3", "时间-速度");
    RBTestMode4 = makeRadio(modes, "RBTestMode4", "时间-速度(3)");
    m_testModes = new QButtonGroup(this);
    auto* ml = new QVBoxLayout(modes);
    int id = 1;
    // IDs run from 1 to 4, and they are the mode numbers that fill, ReadControls and
    // TestModeChosen use (1 disables sequences, 4 picks the first channel count); -1 means nothing
    // is checked.
    for (QRadioButton* r : {RBTestMode1, RBTestMode2, RBTestMode3, RBTestMode4}) {
        m_testModes->addButton(r, id++);
        ml->addWidget(r);
    }
    // idToggled fires once for the button that turns off and once for the one that turns on, so
    // only the "on" call runs TestModeChosen.
    connect(m_testModes, &QButtonGroup::idToggled, this, [this](int mode, bool on) {
        if (on) TestModeChosen(mode);
    });

    RGTimeInterval = makeGroup(TSTestMode, "RGTimeInterval", "时间分辨率：");
    m_timeInterval = new QButtonGroup(this);
    auto* tl = new QVBoxLayout(RGTimeInterval);
    const char* intervals[] = {"0.01 ms", "0.1 ms"};
    // IDs 0 and 1 are the values of timeIntervalIndex.
    for (int i = 0; i < 2; ++i) {
        TimeIntervalItems[i] = listItem(RGTimeInterval, intervals[i]);
        m_timeInterval->addButton(TimeIntervalItems[i], i);
        tl->addWidget(TimeIntervalItems[i]);
    }
    tl->addStretch();
    // idClicked fires on user clicks but not on setChecked, so fill does not trigger the hook. The
    // hook is optional and is skipped when it is empty.
    connect(m_timeInterval, &QButtonGroup::idClicked, this, [this] {
        if (m_timeResolutionHook) m_timeResolutionHook();
    });

    auto* rates = makeGroup(TSTestMode, "GBSampleRate", "采样速率");
    // These two radios are in no button group; they exclude each other because they share the
    // parent `rates`.
    SampleRate0 = makeRadio(rates, "SampleRate0", "100Ksps");
    SampleRate1 = makeRadio(rates, "SampleRate1", "10Ksps");
    auto* rl = new QVBoxLayout(rates);
    rl->addWidget(SampleRate0);
    rl->addWidget(SampleRate1);
    rl->addStretch();

    auto* sensor = makeGroup(TSTestMode, "GBResSetup", "传感器");
    // The two sensor radios exclude each other through their shared parent. Their trailing spaces
    // are shorter than five, so they never become blanks.
    RBResSetup0 = makeRadio(sensor, "RBResSetup0", "定标：标称长度 ");
    RBResSetup1 = makeRadio(sensor, "RBResSetup1", "不定：校准行程   ");
    EdtTestResLength = makeEdit(sensor, "EdtTestResLength", 64);
    EdtTestResDistance = makeEdit(sensor, "EdtTestResDistance", 64);
    numberOnly(EdtTestResLength);
    numberOnly(EdtTestResDistance);
    auto* sl = new QGridLayout(sensor);
    sl->addWidget(RBResSetup0, 0, 0);
    sl->addWidget(EdtTestResLength, 0, 1);
    sl->addWidget(makeLabel(sensor, "lblResLengthUnit", "mm"), 0, 2);
    sl->addWidget(RBResSetup1, 1, 0);
    sl->addWidget(EdtTestResDistance, 1, 1);
    sl->addWidget(makeLabel(sensor, "lblResDistanceUnit", "mm"), 1, 2);
    sl->setColumnStretch(3, 1);

    auto* grid = new QGridLayout(TSTestMode);
    grid->addLayout(timeRow, 0, 0, 1, 2);
    grid->addWidget(modes, 1, 0, 2, 1);
    grid->addWidget(RGTimeInterval, 1, 1);
    grid->addWidget(rates, 2, 1);
    grid->addWidget(sensor, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    MyPageCtrl->addTab(TSTestMode, QString());
}

void TFrmSetParam::buildVelocity()
{
    // Page 2: channel count and velocity definition. The editable velocity rows carry their edits
    // inside their captions.
    TSVoltageMode = makePage(MyPageCtrl, "TSVoltageMode");
    RGDuanKouShu = makeGroup(TSVoltageMode, "RGDuanKouShu", "断口数(个)");
    rbentry1 = makeRadio(RGDuanKouShu, "rbentry1", "3");
    rbentry2 = makeRadio(RGDuanKouShu, "rbentry2", "6");
    rbentry3 = makeRadio(RGDuanKouShu, "rbentry3", "12");
    m_channels = new QButtonGroup(this);
    auto* cl = new QHBoxLayout(RGDuanKouShu);
    int id = 1;
    // IDs 1, 2 and 3 are the duanKouShu values for the captions 3, 6 and 12.
    for (QRadioButton* r : {rbentry1, rbentry2, rbentry3}) {
        m_channels->addButton(r, id++);
        cl->addWidget(r);
    }
    cl->addStretch();

    // One exclusive group over both lists: choosing in one clears the other.
    m_velocity = new QButtonGroup(this);
    RGOutSddyS1 = makeGroup(TSVoltageMode, "RGOutSddyS1", "速度定义(不可编辑部分)");
    RGOutSddyS2 = makeGroup(TSVoltageMode, "RGOutSddyS2", "速度定义(可编辑部分)");
    auto* fl = new QVBoxLayout(RGOutSddyS1);
    fl->setSpacing(2);
    // Fixed items get IDs from 0 and editable items get 100 + k; fill and ReadControls tell them
    // apart at 100, so kFixedVelocityCount must stay below 100.
    for (int k = 0; k < kFixedVelocityCount; ++k) {
        // The caption comes from fixedVelocityText in the language current at construction, and it
        // has no object name, so the language file leaves it as it is.
        FixedVelocityItems[k] = listItem(RGOutSddyS1, fixedVelocityText(k, m_model.gbChinese));
        m_velocity->addButton(FixedVelocityItems[k], k);
        fl->addWidget(FixedVelocityItems[k]);
    }
    fl->addStretch();

    // For one editable row: where to store each edit pointer and the object name to give it.
    struct Item {
        std::vector<QLineEdit**> edits;
        std::vector<const char*> names;
    };
    // One entry per editable item. The order of the edits in an entry must match the order of the
    // blanks in that item's caption, because the i-th edit is placed on the i-th blank.
    const Item items[kEditableVelocityCount] = {
        {{&EdtTT1_1, &EdtTT1_2}, {"EdtTT1_1", "EdtTT1_2"}}, {{&EdtTT2}, {"EdtTT2"}},
        {{&EdtSS1_1, &EdtSS1_2}, {"EdtSS1_1", "EdtSS1_2"}}, {{&EdtSS2}, {"EdtSS2"}},
        {{&EdtPP1_1, &EdtPP1_2}, {"EdtPP1_1", "EdtPP1_2"}}, {{&EdtPP2_1, &EdtPP2_2}, {"EdtPP2_1", "EdtPP2_2"}},
    };
    auto* el = new QVBoxLayout(RGOutSddyS2);
    el->setSpacing(6);
    for (int k = 0; k < kEditableVelocityCount; ++k) {
        QRadioButton* r = listItem(RGOutSddyS2, editableVelocityText(k, m_model.gbChinese));
        // At least 26 px tall, so the edit, which is capped at 22 px, fits with room above and
        // below.
        r->setMinimumHeight(26);
        EditableVelocityItems[k] = r;
        m_velocity->addButton(r, 100 + k);
        std::vector<QLineEdit*> edits;
        for (std::size_t e = 0; e < items[k].edits.size(); ++e) {
            // The edit is the radio button's child so it moves with its caption.
            QLineEdit* edit = makeEdit(r, items[k].names[e]);
            numberOnly(edit);
            edit->setAlignment(Qt::AlignCenter);
            *items[k].edits[e] = edit;
            edits.push_back(edit);
        }
        // Registers the host and its edits for widenBlanks and placeOverBlanks.
        m_overlays.emplace_back(r, edits);
        // The dialog watches the host's resize and show events so the edits follow the caption.
        r->installEventFilter(this);
        el->addWidget(r);
    }
    el->addStretch();

    auto* grid = new QGridLayout(TSVoltageMode);
    grid->addWidget(RGDuanKouShu, 0, 0, 1, 2);
    grid->addWidget(RGOutSddyS1, 1, 0);
    grid->addWidget(RGOutSddyS2, 1, 1);
    MyPageCtrl->addTab(TSVoltageMode, QString());
}

void TFrmSetParam::buildPower()
{
    // Page 3: power source with its voltage, and the coil type that applyCreationRules hides for
    // DeviceVariant 0.
    TSOpenCtrl = makePage(MyPageCtrl, "TSOpenCtrl");
    auto* supply = makeGroup(TSOpenCtrl, "GBSourceMode", "电源操控");
    // The three source radios exclude each other through the shared parent `supply`.
    RBSourceMode0 = makeRadio(supply, "RBSourceMode0", "内电源(内控)");
    RBSourceMode1 = makeRadio(supply, "RBSourceMode1", "外电源(内控)");
    RBSourceMode2 = makeRadio(supply, "RBSourceMode2", "外同步(外控)");
    EdtSetVoltage = makeEdit(supply, "EdtSetVoltage", 64);
    numberOnly(EdtSetVoltage);
    auto* sl = new QGridLayout(supply);
    sl->addWidget(RBSourceMode0, 0, 0);
    sl->addWidget(makeLabel(supply, "lblSourceVoltage", "电压(V)："), 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    sl->addWidget(EdtSetVoltage, 0, 2);
    sl->addWidget(RBSourceMode1, 1, 0);
    sl->addWidget(RBSourceMode2, 2, 0);
    sl->setColumnStretch(3, 1);

    auto* coil = new QHBoxLayout;
    lblCir = makeLabel(TSOpenCtrl, "lblCir", "线圈类型：");
    // A group box with an empty title that only keeps the two coil radios exclusive and apart from
    // the source radios.
    gboxCir = makeGroup(TSOpenCtrl, "gboxCir", "");
    rbCir1 = makeRadio(gboxCir, "rbCir1", "自闭锁");
    rbCir2 = makeRadio(gboxCir, "rbCir2", "电保持");
    auto* gl = new QHBoxLayout(gboxCir);
    gl->addWidget(rbCir1);
    gl->addWidget(rbCir2);
    coil->addWidget(lblCir);
    coil->addWidget(gboxCir);
    coil->addStretch();

    auto* layout = new QVBoxLayout(TSOpenCtrl);
    layout->addWidget(supply);
    layout->addLayout(coil);
    layout->addStretch();
    MyPageCtrl->addTab(TSOpenCtrl, QString());
}

void TFrmSetParam::buildSequence()
{
    // Page 4: operation sequence. The duration and delay edits sit inside their labels' captions.
    TSCloseOpenCtrl = makePage(MyPageCtrl, "TSCloseOpenCtrl");
    auto* group = makeGroup(TSCloseOpenCtrl, "GBOperateMode", "合分操作");
    const char* names[] = {"合闸", "分闸", "合分", "分合", "分合分", "合分合"};
    m_operations = new QButtonGroup(this);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(8);
    // Keeps the two delays of a three-step sequence apart.
    grid->setHorizontalSpacing(16);
    // IDs 0 to 5 are the operateMode values; button k sits on grid row k.
    for (int k = 0; k < kOperationCount; ++k) {
        // Object names RBOperateMode0 to RBOperateMode5.
        const QByteArray name = "RBOperateMode" + QByteArray::number(k);
        RBOperateMode[k] = makeRadio(group, name.constData(), names[k]);
        m_operations->addButton(RBOperateMode[k], k);
        grid->addWidget(RBOperateMode[k], k, 0);
    }
    connect(m_operations, &QButtonGroup::idToggled, this, [this](int op, bool on) {
        if (on) OperationChosen(op);
    });

    // Each long run of spaces becomes the blank for one edit, so the edit reads as part of the
    // sentence around it.
    constexpr const char* kDuration = "持续时间        ms";
    constexpr const char* kCloseStart = "合始延时        ms分始";
    constexpr const char* kOpenStart = "分始延时        ms合始";
    struct Field {
        QLineEdit** edit;
        const char* name;
        const char* labelName;
        const char* caption;
        int row, column;
    };
    // Rows 4 and 5 are three-step sequences with two delays each, so they carry a second label in
    // column 2; rows 0 to 3 have one field in column 1.
    const Field fields[] = {
        {&EdtCloseTime, "EdtCloseTime", "lblCloseTime", kDuration, 0, 1},
        {&EdtOpenTime, "EdtOpenTime", "lblOpenTime", kDuration, 1, 1},
        {&EdtCloseOpenDelay, "EdtCloseOpenDelay", "lblCloseOpenDelay", kCloseStart, 2, 1},
        {&EdtOpenCloseDelay, "EdtOpenCloseDelay", "lblOpenCloseDelay", kOpenStart, 3, 1},
        {&EdtOpenCloseOpenDelay1, "EdtOpenCloseOpenDelay1", "lblOpenCloseOpenDelay1", kOpenStart, 4, 1},
        {&EdtOpenCloseOpenDelay2, "EdtOpenCloseOpenDelay2", "lblOpenCloseOpenDelay2", kCloseStart, 4, 2},
        {&EdtCloseOpenCloseDelay1, "EdtCloseOpenCloseDelay1", "lblCloseOpenCloseDelay1", kCloseStart, 5, 1},
        {&EdtCloseOpenCloseDelay2, "EdtCloseOpenCloseDelay2", "lblCloseOpenCloseDelay2", kOpenStart, 5, 2},
    };
    for (const Field& f : fields) {
        QLabel* label = makeLabel(group, f.labelName, f.caption);
        label->setMinimumHeight(24);
        // The edit is the label's child, so it is placed in label coordinates.
        QLineEdit* edit = makeEdit(label, f.name);
        numberOnly(edit);
        edit->setAlignment(Qt::AlignCenter);
        *f.edit = edit;
        m_overlays.emplace_back(label, std::vector<QLineEdit*>{edit});
        label->installEventFilter(this);
        grid->addWidget(label, f.row, f.column);
    }
    // Column 3 takes the spare width, which keeps columns 1 and 2 at their natural size.
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(0, 80);

    auto* layout = new QVBoxLayout(TSCloseOpenCtrl);
    layout->addWidget(group);
    layout->addStretch();
    MyPageCtrl->addTab(TSCloseOpenCtrl, QString());
}

void TFrmSetParam::buildMinTrip()
{
    // Page 5: low-voltage action stepping values and the action-judgement choice.
    TSActVoltage = makePage(MyPageCtrl, "TSActVoltage");
    auto* group = makeGroup(TSActVoltage, "GBLowVoltage", "低电压动作：");
    struct Field {
        QLineEdit** edit;
        const char* name;
        const char* labelName;
        const char* caption;
    };
    const Field fields[] = {
        {&EdtM1StartVoltage, "EdtM1StartVoltage", "lblM1StartVoltage", "起始电压(V)"},
        {&EdtM1StopVoltage, "EdtM1StopVoltage", "lblM1StopVoltage", "终止电压(V)"},
        {&EdtM1VoltageOffset, "EdtM1VoltageOffset", "lblM1VoltageOffset", "升压幅度(V)"},
        {&EdtM1TimeOffset, "EdtM1TimeOffset", "lblM1TimeOffset", "间隔时间(S)"},
    };
    auto* grid = new QGridLayout(group);
    int r = 0;
    for (const Field& f : fields) {
        *f.edit = makeEdit(group, f.name, 64);
        numberOnly(*f.edit);
        grid->addWidget(makeLabel(group, f.labelName, f.caption), r, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(*f.edit, r++, 1);
    }
    grid->setColumnStretch(2, 1);

    RGLowVolTrig = makeGroup(TSActVoltage, "RGLowVolTrig", "动作判断");
    m_lowVolTrig = new QButtonGroup(this);
    auto* tl = new QVBoxLayout(RGLowVolTrig);
    // IDs 0 and 1 are the lowVolTrigIndex values.
    for (int k = 0; k < 2; ++k) {
        LowVolTrigItems[k] = listItem(RGLowVolTrig, lowVolTrigText(k, m_model.gbChinese));
        m_lowVolTrig->addButton(LowVolTrigItems[k], k);
        tl->addWidget(LowVolTrigItems[k]);
    }

    // Both groups get equal stretch and stick to the top, so the shorter one does not grow taller.
    auto* layout = new QHBoxLayout(TSActVoltage);
    layout->addWidget(group, 1, Qt::AlignTop);
    layout->addWidget(RGLowVolTrig, 1, Qt::AlignTop);
    MyPageCtrl->addTab(TSActVoltage, QString());
}

void TFrmSetParam::buildTrigger()
{
    // Page 6: four synchronous trigger sources plus the current threshold.
    TSTrigMode = makePage(MyPageCtrl, "TSTrigMode");
    auto* group = makeGroup(TSTrigMode, "GBTrigMode", "同步触发");
    cbTrigModeVoltage = makeCheck(group, "cbTrigModeVoltage", "同步触发电压");
    cbTrigModeCurrent = makeCheck(group, "cbTrigModeCurrent", "同步触发电流(A)");
    cbTrigModeSensor = makeCheck(group, "cbTrigModeSensor", "同步触发传感器");
    cbTrigModeCloseOpen = makeCheck(group, "cbTrigModeCloseOpen", "同步触发断口跳变");
    EdtTrigCurrent = makeEdit(group, "EdtTrigCurrent", 64);
    numberOnly(EdtTrigCurrent);
    auto* grid = new QGridLayout(group);
    grid->addWidget(cbTrigModeVoltage, 0, 0);
    grid->addWidget(cbTrigModeCurrent, 1, 0);
    grid->addWidget(EdtTrigCurrent, 1, 1);
    grid->addWidget(cbTrigModeSensor, 2, 0);
    grid->addWidget(cbTrigModeCloseOpen, 3, 0);
    grid->setColumnStretch(2, 1);
    // clicked is sent only on user clicks, not on setChecked, so fill can load all four boxes
    // unchecked without a warning.
    for (QCheckBox* box : {cbTrigModeVoltage, cbTrigModeCurrent, cbTrigModeSensor, cbTrigModeCloseOpen})
        connect(box, &QCheckBox::clicked, this, [this, box] { TriggerBoxClicked(box); });

    auto* layout = new QVBoxLayout(TSTrigMode);
    layout->addWidget(group);
    layout->addStretch();
    MyPageCtrl->addTab(TSTrigMode, QString());
}

void TFrmSetParam::buildResults()
{
    // Page 7: the eight result quantities to display. OperationChosen can hide the whole group.
    TSParamDisplay = makePage(MyPageCtrl, "TSParamDisplay");
    Gbrest = makeGroup(TSParamDisplay, "Gbrest", "其它");
    struct Box {
        QCheckBox** box;
        const char* name;
        const char* caption;
    };
    const Box boxes[] = {
        {&cbSwitchTimeDisplay, "cbSwitchTimeDisplay", "辅开切时"},
        {&cbAllDistanceDisplay, "cbAllDistanceDisplay", "总行程"},
        {&cbOpenDistanceDisplay, "cbOpenDistanceDisplay", "开距"},
        {&cbOverDistanceDisplay, "cbOverDistanceDisplay", "超行程"},
        {&cbExcessDistanceDisplay, "cbExcessDistanceDisplay", "过冲行程"},
        {&cbReboundDistanceDisplay, "cbReboundDistanceDisplay", "反弹行程"},
        {&cbSpeedDisplay, "cbSpeedDisplay", "速度"},
        {&cbMaxSpeedDisplay, "cbMaxSpeedDisplay", "最大速度"},
    };
    auto* grid = new QGridLayout(Gbrest);
    // m_results keeps the table order, which is the index into DialogInput::results. The boxes
    // fill a 4×2 grid: for example, i = 5 goes to row 2, column 1.
    for (int i = 0; i < 8; ++i) {
        *boxes[i].box = makeCheck(Gbrest, boxes[i].name, boxes[i].caption);
        m_results[i] = *boxes[i].box;
        grid->addWidget(m_results[i], i / 2, i % 2);
    }
    auto* layout = new QVBoxLayout(TSParamDisplay);
    layout->addWidget(Gbrest);
    layout->addStretch();
    MyPageCtrl->addTab(TSParamDisplay, QString());
}

// Runs once from the constructor, so later changes to channel choices, comm mode, DevicePowerCode
// or DeviceVariant are not reflected until a new dialog is built.
void TFrmSetParam::applyCreationRules()
{
    const MeasurementModel& m = m_model;
    // Three flags that enable the 3, 6 and 12 channel radios in order.
    const auto channels = channelChoices(m.gbSystemEntryNum);
    rbentry1->setEnabled(channels[0]);
    rbentry2->setEnabled(channels[1]);
    rbentry3->setEnabled(channels[2]);
    // The low-voltage action test runs over RS232 only.
    RBTestMode1->setEnabled(!m.gbCommMode);
    // When DevicePowerCode is 1, the source voltage and every low-voltage action input are
    // disabled.
    if (m.DevicePowerCode == 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{EdtSetVoltage, EdtM1StartVoltage, EdtM1StopVoltage,
                                                          EdtM1VoltageOffset, EdtM1TimeOffset, RGLowVolTrig})
            w->setEnabled(false);
    }
    // Rows must follow the addTab order in the constructor, because the tab text is set by index.
    const char* pages[PageCount][2] = {
        {"用户信息", "Title"},  {"测量模式", "Test Mode"}, {"测速选型", "Velocity"}, {"电源操控", "Power"},
        {"合分操作", "Sequence"}, {"动作电压", "Min.trip"}, {"同步触发", "Trigger"},  {"参数显示", "Results"},
    };
    for (int p = 0; p < PageCount; ++p) MyPageCtrl->setTabText(p, tr2(pages[p][0], pages[p][1]));
    // Every page's tab shows at once.
    MyPageCtrl->setMinimumWidth(MyPageCtrl->tabBar()->sizeHint().width() + 12);
    // DeviceVariant 0 has no coil choice; fill then leaves the coil radios untouched.
    if (m.DeviceVariant == 0) {
        lblCir->hide();
        gboxCir->hide();
    }
}

// Returns true only when BtnOkClick accepted; the three model members are copied first so they can
// be put back.
bool TFrmSetParam::Execute(int page)
{
    const TDataTableType settings = m_model.TestSettings;
    const TTestTitle title = m_model.TestTitle;
    const int tailMargin = m_model.TailMargin;

    // Fills the controls from the current model each time, so values left over from an earlier run
    // are replaced.
    PreparePage(page);
    if (exec() == QDialog::Accepted) return true;
    // A refused OK or the header command has stored some fields: give them back.
    m_model.TestSettings = settings;
    m_model.TestTitle = title;
    m_model.TailMargin = tailMargin;
    return false;
}

// An out-of-range page, for example -1 or 8, falls back to page 0.
void TFrmSetParam::PreparePage(int page)
{
    MyPageCtrl->setCurrentIndex(page >= 0 && page < PageCount ? page : 0);
    setWindowTitle(tr2("测试设置 - ", "Test set - ") + u8(m_model.strTestName));
    FillFromModel();
}

// The model is converted to a DialogInput and then shown; ReadControls performs the reverse.
void TFrmSetParam::FillFromModel() { fill(fromModel(m_model)); }

// Loads only the header edits, so BtnReadClick can refresh them without touching the other pages.
void TFrmSetParam::fillHeader(const DialogInput& in)
{
    EdtSetXHGG->setText(u8(in.strSetXHGG));
    EdtSetZZDW->setText(u8(in.strSetZZDW));
    EdtSetCCBH->setText(u8(in.strSetCCBH));
    EdtSetY->setText(u8(in.setY));
    EdtSetM->setText(u8(in.setM));
    EdtSetD->setText(u8(in.setD));
    EdtSetSYDD->setText(u8(in.strSetSYDD));
    EdtSetSYDW->setText(u8(in.strSetSYDW));
    EdtSetSYRY->setText(u8(in.strSetSYRY));
    EdtSetSYYQ->setText(u8(in.strSetSYYQ));
    MemoRemark->setPlainText(u8(in.strSetBZ));
}

namespace {

// Checks the button with the given ID; in an exclusive group this clears the previous choice. An
// ID with no button, such as -1, leaves the group with nothing checked.
void checkIn(QButtonGroup* group, int id)
{
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // Nothing matches: no button checked.
    group->setExclusive(false);
    // An exclusive group will not let its checked button be unchecked, so exclusivity is turned
    // off around this loop and restored afterwards.
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

// The order matters: checking a test mode runs TestModeChosen, which can check the first channel
// radio and operation 0. The channel and operation from the input are applied after it, so they
// win.
void TFrmSetParam::fill(const DialogInput& in)
{
    const MeasurementModel& m = m_model;
    fillHeader(in);

    EdtM3TestTime->setText(u8(in.m3TestTime));
    // Two flags that enable the 100Ksps and 10Ksps radios; the chosen rate is checked even when
    // its radio is disabled.
    const auto rates = sampleRateChoices(m.TestSettings.SampleRate);
    SampleRate0->setEnabled(rates[0]);
    SampleRate1->setEnabled(rates[1]);
    (in.sampleRate1 ? SampleRate1 : SampleRate0)->setChecked(true);
    checkIn(m_timeInterval, in.timeIntervalIndex);
    // Sends idToggled, and so calls TestModeChosen, only if the checked mode actually changes.
    checkIn(m_testModes, in.testMode);
    checkIn(m_channels, in.duanKouShu);
    (in.resSetUp ? RBResSetup1 : RBResSetup0)->setChecked(true);
    EdtTestResLength->setText(u8(in.testResLength));
    EdtTestResDistance->setText(u8(in.testResDistance));

    // An editable index of 0 or more wins and maps to ID 100 + k (editable 2 gives 102); otherwise
    // the fixed index is used, and -1 checks nothing.
    checkIn(m_velocity, in.editableVelocity >= 0 ? 100 + in.editableVelocity : in.fixedVelocity);
    EdtTT1_1->setText(u8(in.tt11));
    EdtTT1_2->setText(u8(in.tt12));
    EdtTT2->setText(u8(in.tt2));
    EdtSS1_1->setText(u8(in.ss11));
    EdtSS1_2->setText(u8(in.ss12));
    EdtSS2->setText(u8(in.ss2));
    EdtPP1_1->setText(u8(in.pp11));
    EdtPP1_2->setText(u8(in.pp12));
    EdtPP2_1->setText(u8(in.pp21));
    EdtPP2_2->setText(u8(in.pp22));

    (in.sourceKind == 1 ? RBSourceMode0 : in.sourceKind == 2 ? RBSourceMode1 : RBSourceMode2)->setChecked(true);
    EdtSetVoltage->setText(u8(in.setVoltage));
    // For DeviceVariant 0 the hidden coil radios are not set.
    if (m.DeviceVariant >= 1) (in.coilHold ? rbCir2 : rbCir1)->setChecked(true);

    // operateMode is used directly as an index, so it must be between 0 and 5.
    RBOperateMode[static_cast<std::size_t>(in.operateMode)]->setChecked(true);
    // Called directly because setChecked sends nothing when the button is already checked, yet the
    // result group's visibility must match this operation.
    OperationChosen(in.operateMode);
    EdtCloseTime->setText(u8(in.closeTime));
    EdtOpenTime->setText(u8(in.openTime));
    EdtCloseOpenDelay->setText(u8(in.closeOpenDelay));
    EdtOpenCloseDelay->setText(u8(in.openCloseDelay));
    EdtOpenCloseOpenDelay1->setText(u8(in.openCloseOpenDelay1));
    EdtOpenCloseOpenDelay2->setText(u8(in.openCloseOpenDelay2));
    EdtCloseOpenCloseDelay1->setText(u8(in.closeOpenCloseDelay1));
    EdtCloseOpenCloseDelay2->setText(u8(in.closeOpenCloseDelay2));

    EdtM1StartVoltage->setText(u8(in.m1StartVoltage));
    EdtM1StopVoltage->setText(u8(in.m1StopVoltage));
    EdtM1VoltageOffset->setText(u8(in.m1VoltageOffset));
    EdtM1TimeOffset->setText(u8(in.m1TimeOffset));
    checkIn(m_lowVolTrig, in.lowVolTrigIndex);

    // setChecked does not send clicked, so the rule of at least one trigger is not applied to
    // loaded values.
    cbTrigModeVoltage->setChecked(in.trigVoltage);
    cbTrigModeCurrent->setChecked(in.trigCurrent);
    cbTrigModeSensor->setChecked(in.trigSensor);
    cbTrigModeCloseOpen->setChecked(in.trigCloseOpen);
    EdtTrigCurrent->setText(u8(in.trigCurrentAmps));

    // One flag for each result box, in the same order as in buildResults.
    for (std::size_t i = 0; i < m_results.size(); ++i) m_results[i]->setChecked(in.results[i]);
}

// Reads every control whether it is enabled, disabled or hidden, and numeric fields stay raw text;
// checking and converting them is left to the caller.
DialogInput TFrmSetParam::ReadControls() const
{
    DialogInput in;
    in.strSetXHGG = text(EdtSetXHGG);
    in.strSetZZDW = text(EdtSetZZDW);
    in.strSetCCBH = text(EdtSetCCBH);
    in.setY = text(EdtSetY);
    in.setM = text(EdtSetM);
    in.setD = text(EdtSetD);
    in.strSetSYDD = text(EdtSetSYDD);
    in.strSetSYDW = text(EdtSetSYDW);
    in.strSetSYRY = text(EdtSetSYRY);
    in.strSetSYYQ = text(EdtSetSYYQ);
    in.strSetBZ = MemoRemark->toPlainText().toStdString();

    in.m3TestTime = text(EdtM3TestTime);
    // checkedId is -1 when nothing is checked; test mode, channel count and operation clamp that
    // to 0, while time interval and low-voltage judgement keep -1.
    in.testMode = std::max(0, m_testModes->checkedId());
    in.timeIntervalIndex = m_timeInterval->checkedId();
    in.sampleRate1 = SampleRate1->isChecked();
    // Gives 2 when neither sensor radio is checked.
    in.resSetUp = RBResSetup0->isChecked() ? 0 : RBResSetup1->isChecked() ? 1 : 2;
    in.testResLength = text(EdtTestResLength);
    in.testResDistance = text(EdtTestResDistance);

    in.duanKouShu = std::max(0, m_channels->checkedId());
    const int velocity = m_velocity->checkedId();
    // Splits the shared velocity ID: 3 gives fixed 3 and editable -1; 104 gives fixed -1 and
    // editable 4; no choice gives -1 for both.
    in.fixedVelocity = velocity >= 0 && velocity < 100 ? velocity : -1;
    in.editableVelocity = velocity >= 100 ? velocity - 100 : -1;
    in.tt11 = text(EdtTT1_1);
    in.tt12 = text(EdtTT1_2);
    in.tt2 = text(EdtTT2);
    in.ss11 = text(EdtSS1_1);
    in.ss12 = text(EdtSS1_2);
    in.ss2 = text(EdtSS2);
    in.pp11 = text(EdtPP1_1);
    in.pp12 = text(EdtPP1_2);
    in.pp21 = text(EdtPP2_1);
    in.pp22 = text(EdtPP2_2);

    // Gives 3 whenever neither of the first two source radios is checked.
    in.sourceKind = RBSourceMode0->isChecked() ? 1 : RBSourceMode1->isChecked() ? 2 : 3;
    // Read even when the coil controls are hidden.
    in.coilHold = rbCir2->isChecked();
    in.setVoltage = text(EdtSetVoltage);

    in.operateMode = std::max(0, m_operations->checkedId());
    in.closeTime = text(EdtCloseTime);
    in.openTime = text(EdtOpenTime);
    in.closeOpenDelay = text(EdtCloseOpenDelay);
    in.openCloseDelay = text(EdtOpenCloseDelay);
    in.openCloseOpenDelay1 = text(EdtOpenCloseOpenDelay1);
    in.openCloseOpenDelay2 = text(EdtOpenCloseOpenDelay2);
    in.closeOpenCloseDelay1 = text(EdtCloseOpenCloseDelay1);
    in.closeOpenCloseDelay2 = text(EdtCloseOpenCloseDelay2);

    in.m1StartVoltage = text(EdtM1StartVoltage);
    in.m1StopVoltage = text(EdtM1StopVoltage);
    in.m1VoltageOffset = text(EdtM1VoltageOffset);
    in.m1TimeOffset = text(EdtM1TimeOffset);
    in.lowVolTrigIndex = m_lowVolTrig->checkedId();

    in.trigVoltage = cbTrigModeVoltage->isChecked();
    in.trigCurrent = cbTrigModeCurrent->isChecked();
    in.trigSensor = cbTrigModeSensor->isChecked();
    in.trigCloseOpen = cbTrigModeCloseOpen->isChecked();
    in.trigCurrentAmps = text(EdtTrigCurrent);

    for (std::size_t i = 0; i < m_results.size(); ++i) in.results[i] = m_results[i]->isChecked();
    return in;
}

// Mode 1 forces operation 0 and disables operations 2 to 5 and all six delay edits; any other mode
// enables them again. Operations 0 and 1 are never disabled here.
void TFrmSetParam::TestModeChosen(int mode)
{
    const bool lowVoltage = mode == 1;
    // Checking operation 0 sends idToggled, so OperationChosen(0) updates the result group too.
    if (lowVoltage) RBOperateMode[0]->setChecked(true);
    if (mode == 4) rbentry1->setChecked(true);
    // Starts at 2: the first two operations stay available in every mode.
    for (int k = 2; k < kOperationCount; ++k) RBOperateMode[static_cast<std::size_t>(k)]->setEnabled(!lowVoltage);
    for (QLineEdit* e : {EdtCloseOpenDelay, EdtOpenCloseDelay, EdtOpenCloseOpenDelay1, EdtOpenCloseOpenDelay2,
                         EdtCloseOpenCloseDelay1, EdtCloseOpenCloseDelay2})
        e->setEnabled(!lowVoltage);
}

// resultRowsShown decides from the operation alone whether the result group is visible.
void TFrmSetParam::OperationChosen(int operation) { Gbrest->setVisible(resultRowsShown(operation)); }

// clicked arrives after the box has toggled. For example, if only voltage is checked and the user
// clicks it, all four are now off, so the message appears and the box is checked again.
void TFrmSetParam::TriggerBoxClicked(QCheckBox* box)
{
    if (cbTrigModeVoltage->isChecked() || cbTrigModeCurrent->isChecked() || cbTrigModeSensor->isChecked() ||
        cbTrigModeCloseOpen->isChecked())
        return;
    inform("至少有一个触发条件！", "at least one trigger condition!");
    box->setChecked(true);
}

// storeAll writes into the model and returns a refusal when a value is rejected. The dialog stays
// open on a refusal and accepts only when none comes back.
void TFrmSetParam::BtnOkClick()
{
    if (const auto refusal = storeAll(ReadControls(), m_model)) {
        inform(refusal->zh, refusal->en);
        return;
    }
    accept();
}

// The header is validated and stored into TestTitle before anything is sent. A missing link keeps
// the preset failure, so the user still sees a message. Success shows nothing.
void TFrmSetParam::BtnSetClick()
{
    if (const auto refusal = storeHeader(ReadControls(), m_model.TestTitle)) {
        inform(refusal->zh, refusal->en);
        return;
    }
    LinkResult r = LinkResult::failure(linktext::kWriteTitleFailed);
    if (m_link) {
        // The progress window is opened and closed around the single write call.
        LinkProgress* dlg = m_link->openProgress(linktext::kWriteTitleTip);
        r = instrument::writeTitle(*m_link, dlg);
        DeviceLink::closeProgress(dlg);
    }
    if (!r) {
        QMessageBox box(QMessageBox::Critical, u8(m_model.strMsgCaption), tr2(r.message.zh, r.message.en),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

// With no link the preset read failure is shown; on success the header edits are refreshed from
// the model.
void TFrmSetParam::BtnReadClick()
{
    LinkResult r = LinkResult::failure(linktext::kReadTitleFailed);
    if (m_link) {
        LinkProgress* dlg = m_link->openProgress(linktext::kReadTitleTip);
        r = instrument::readTitle(*m_link, dlg);
        DeviceLink::closeProgress(dlg);
    }
    if (!r) {
        QMessageBox box(QMessageBox::Critical, u8(m_model.strMsgCaption), tr2(r.message.zh, r.message.en),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // Only the header edits are reloaded, so unsaved changes on the other pages survive a read.
    fillHeader(fromModel(m_model));
}

// Only overlay hosts install this filter. Resize and show both reposition the edits, and the event
// is then passed on unchanged.
bool TFrmSetParam::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (auto* host = qobject_cast<QWidget*>(watched)) placeOverBlanks(host);
    }
    return QDialog::eventFilter(watched, event);
}

// Widens the blanks of each caption until an edit box fits on them: spreads the letters
// (word spacing does not reach the spaces of Chinese text).
void TFrmSetParam::widenBlanks()
{
    // For each host, finds the extra letter spacing its narrowest blank needs. For example, an
    // 8-space blank measuring 28 px needs ceil((44 − 28) / 8) = 2 px per letter. The largest need
    // among the blanks wins, and the spacing applies to the whole caption.
    for (auto& [host, edits] : m_overlays) {
        const QString caption = captionOf(host);
        int extra = 0;
        const QFontMetricsF plain(host->font());
        for (const Blank& b : blanksOf(caption)) {
            const double width = plain.horizontalAdvance(caption.mid(b.start, b.length));
            // Spacing is added after every character, so a blank of n spaces gains n × extra
            // pixels, which covers the shortfall.
            if (width < kMinBlankPx) extra = std::max(extra, static_cast<int>(std::ceil((kMinBlankPx - width) / b.length)));
        }
        // A caption whose blanks are already 44 px wide keeps its font.
        if (extra == 0) continue;
        QFont font = host->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, extra);
        host->setFont(font);
        // The edits are the host's children: they keep plain spacing.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        // Setting the font on each edit stops it from inheriting the host's letter spacing.
        for (QLineEdit* e : edits) e->setFont(font);
    }
}

// Puts each edit box of `host` on its blank in the caption.
void TFrmSetParam::placeOverBlanks(QWidget* host)
{
    // A linear search over m_overlays for this host's edits.
    for (auto& [widget, edits] : m_overlays) {
        if (widget != host) continue;
        const QString caption = captionOf(host);
        int textLeft = 0;
        // A radio button's text starts after its indicator, so the style supplies the left edge of
        // the contents.
        if (auto* radio = qobject_cast<QRadioButton*>(host)) {
            QStyleOptionButton opt;
            opt.initFrom(radio);
            opt.text = caption;
            textLeft = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio).left();
        } else if (auto* label = qobject_cast<QLabel*>(host)) {
            // A label's text starts at its contents rectangle plus any positive margin.
            textLeft = label->contentsRect().left() + std::max(0, label->margin());
        }
        const auto blanks = blanksOf(caption);
        // Measured with the host's current font, which includes any spacing from widenBlanks, so
        // the positions match the drawn caption.
        const QFontMetricsF fm(host->font());
        // The i-th edit goes on the i-th blank; edits or blanks beyond the shorter list are left
        // alone.
        for (std::size_t i = 0; i < edits.size() && i < blanks.size(); ++i) {
            const Blank& b = blanks[i];
            // For example, a text left of 20 and a 56 px prefix before the blank put the edit at x
            // = 78 after the 2 px inset.
            const int x = textLeft + static_cast<int>(fm.horizontalAdvance(caption.left(b.start)));
            const int w = static_cast<int>(fm.horizontalAdvance(caption.mid(b.start, b.length)));
            // Height is capped at 22 and centred vertically: in a 26 px host, h = 22 and y = 2.
            const int h = std::min(host->height(), 22);
            // A 2 px inset on each side keeps the edit inside the blank, and the width never falls
            // below 8 px.
            edits[i]->setGeometry(x + 2, (host->height() - h) / 2, std::max(8, w - 4), h);
        }
        // Each host is registered once, so the search stops at the first match.
        return;
    }
}
