/*
 * Builds the about box in code: the program icon beside a column of title, version and date
 * labels, with a centred OK button below. TranslateForm runs before the title and version texts
 * are set, so they always follow the language chosen here. The width is fixed and wider for
 * English, and the height follows the layout.
 */
#include "UDlgAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ToolIcons.h"
#include "ULanguage.h"

TFrmAbout::TFrmAbout(bool chinese, QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmAbout");
    setWindowTitle(QString::fromUtf8(chinese ? "关于" : "About"));

    auto* icon = new QLabel(this);
    icon->setObjectName("ProgramIcon");
    // Renders the program icon at 48 by 48, picking from the sizes ProgramIcon provides.
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName("ProductName");
    QFont titleFont = lblTitle->font();
    // Chinese gets a bold title two points above the label's default size. English uses a fixed 8
    // points instead.
    if (chinese) {
        titleFont.setBold(true);
        titleFont.setPointSize(titleFont.pointSize() + 2);
    } else {
        titleFont.setPointSize(8);
    }
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName("Version");
    lblDate = new QLabel("2018-12-03", this);
    lblDate->setObjectName("Copyright");
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("OKButton");
    BtnOK->setDefault(true);
    // OK accepts, which ends the dialog when it runs modally.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Translated first; the title and version then follow the language in code.
    TranslateForm(chinese, this);
    lblTitle->setText(QString::fromUtf8(chinese ? "zedididuze(V3.9)" : "Zeze zivovuv Irir Oraduvez Eziriv(V3.9)"));
    lblVersion->setText(QString::fromUtf8(chinese ? "版本3.9" : "Version 3.9"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblDate);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(top);
    layout->addSpacing(14);
    layout->addLayout(buttons);

    // Only the width is fixed. For English it is 340 + 50 = 390 pixels, and for Chinese 340.
    setFixedWidth(kBaseWidth + (chinese ? 0 : kEnglishExtraWidth));
}
