#pragma once
// The message box of the instrument dialogs: strMsgCaption and the text of the current
// language, over the dialog that asks.

#include <QMessageBox>

#include "GlobVar.h"
#include "LinkTexts.h"

void ShowUtilityMessage(QWidget* parent, const MeasurementModel& m, QMessageBox::Icon icon, const LinkText& text);
