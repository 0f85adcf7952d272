/*
 * Shows a modal message box with the model's caption and the text `LinkText` picks for the model,
 * and waits until OK is pressed.
 */
#include "UtilityMessage.h"

void ShowUtilityMessage(QWidget* parent, const MeasurementModel& m, QMessageBox::Icon icon, const LinkText& text)
{
    QMessageBox box(icon, QString::fromStdString(m.strMsgCaption), QString::fromUtf8(text.pick(m)), QMessageBox::Ok,
                    parent);
    box.exec();
}
