#include "UTitlePanel.h"

#include <cstdio>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "TextCodec.h"

namespace {

struct FieldSpec {
    const char* field;
    const char* label;
    const char* labelName;
};

// Label component names follow the fields so the language file can reach them.
constexpr FieldSpec kFields[TTitlePanel::kFieldCount] = {
    {"EdtDuanluType", "型号规格", "lblDuanluType"}, {"EdtDuanluAddr", "制造单位", "lblDuanluAddr"},
    {"EdtDuanluCoop", "出厂编号", "lblDuanluCoop"}, {"EdtDuanluNum", "出厂日期", "lblDuanluNum"},
    {"EdtDuanluDate", "实验地点", "lblDuanluDate"}, {"EdtSetSYDD", "实验单位", "lblSetSYDD"},
    {"EdtUserCoop", "实验人员", "lblUserCoop"},     {"EdtTestUser", "实验仪器", "lblTestUser"},
    {"EdtTestDate", "试验日期", "lblTestDate"},     {"EdtRemark", "备    注", "lblRemark"},
};

std::string text(const String128& s) { return gbkToUtf8(s.bytes()); }

}  // namespace

std::array<std::string, TTitlePanel::kFieldCount> TitleFieldTexts(const TTestTitle& t)
{
    char factory[64];
    std::snprintf(factory, sizeof factory, "%.4d-%.2d-%.2d", t.iSetY, t.iSetM, t.iSetD);
    char tested[96];
    std::snprintf(tested, sizeof tested, "%d-%d-%d %.2d:%.2d:%.2d", t.iTestY, t.iTestM, t.iTestD, t.iTestH,
                  t.iTestN, t.iTestS);
    return {text(t.strSetXHGG), text(t.strSetZZDW), text(t.strSetCCBH), factory,        text(t.strSetSYDD),
            text(t.strSetSYDW), text(t.strSetSYRY), text(t.strSetSYYQ), tested, text(t.strSetBZ)};
}

TTitlePanel::TTitlePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("paneltitle");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < kFieldCount; ++i) {
        labels[i] = new QLabel(QString::fromUtf8(kFields[i].label), this);
        labels[i]->setObjectName(kFields[i].labelName);
        fields[i] = new QLineEdit(this);
        fields[i]->setObjectName(kFields[i].field);
        const int row = i % 5;
        const int col = (i / 5) * 2;
        grid->addWidget(labels[i], row, col);
        grid->addWidget(fields[i], row, col + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);

    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    lblTip = new QLabel(QString::fromUtf8("注：时间(ms),速度(m/s),行程(mm)。"), this);
    lblTip->setObjectName("lblTip");
    outer->addWidget(lblTip);
}

void TTitlePanel::ShowTitle(const TTestTitle& title)
{
    const auto texts = TitleFieldTexts(title);
    for (int i = 0; i < kFieldCount; ++i) {
        fields[i]->setText(QString::fromStdString(texts[i]));
        fields[i]->setCursorPosition(0);
    }
}

void TTitlePanel::Clear()
{
    for (QLineEdit* f : fields)
        f->clear();
}
