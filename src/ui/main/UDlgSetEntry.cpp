/*
 * Offers the three channel capacities as radio buttons with ids 0 to 2 and preselects the one
 * matching the capacity code passed in (1 to 3). Capacity maps the checked id back to a code as id
 * + 1, but only once the dialog was accepted. In every other case it returns the code the dialog
 * was built with.
 */
#include "UDlgSetEntry.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ULanguage.h"

TFrmSetEntry::TFrmSetEntry(std::uint8_t capacity, bool chinese, QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmSetEntry");
    setWindowTitle(QString::fromUtf8(chinese ? "断口数设置" : "Channels set"));
    RGEntry = new QGroupBox(QString::fromUtf8("断口数(个)"), this);
    RGEntry->setObjectName("RGEntry");
    entryItems = new QButtonGroup(this);
    auto* items = new QHBoxLayout(RGEntry);
    int index = 0;
    for (const char* text : {"3", "6", "12"}) {
        auto* rb = new QRadioButton(text, RGEntry);
        // The ids are 0, 1 and 2 in text order, so id + 1 is the capacity code.
        entryItems->addButton(rb, index++);
        items->addWidget(rb);
    }
    // An out-of-range capacity preselects nothing, as a radio group does.
    if (QAbstractButton* b = entryItems->button(static_cast<int>(capacity) - 1))
        b->setChecked(true);

    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("OKButton");
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QString::fromUtf8("取消"), this);
    BtnCancel->setObjectName("BtnCancel");
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGEntry);
    layout->addLayout(buttons);
    TranslateForm(chinese, this);
    // m_initial is what Capacity returns after Cancel, or when nothing is checked.
    m_initial = capacity;
}

std::uint8_t TFrmSetEntry::Capacity() const
{
    const int chosen = entryItems->checkedId();
    // Choosing "12" and then pressing Cancel leaves result() at Rejected, so the initial code is
    // returned, not 3.
    if (result() != QDialog::Accepted || chosen < 0)
        return m_initial;
    return static_cast<std::uint8_t>(chosen + 1);
}
