/*
 * Implements ExportUi with a TFrmProcess progress dialog and modal warning boxes owned by the
 * given widget. Only one progress dialog exists at a time: opening a new one closes the old, and
 * the destructor closes any that is still open. Step reports whether the operator has cancelled.
 */
#include "QtExportUi.h"

#include <QMessageBox>

#include "UDlgProcess.h"

QtExportUi::QtExportUi(QWidget* owner, std::string caption) : m_owner(owner), m_caption(std::move(caption)) {}

QtExportUi::~QtExportUi() { CloseProgress(); }

void QtExportUi::OpenProgress(const std::string& tip, int countMax, int processMax)
{
    // Closes any earlier progress dialog first, so only one is ever open.
    CloseProgress();
    m_dialog = new TFrmProcess(m_owner);
    m_dialog->SetTip(QString::fromStdString(tip));
    m_dialog->SetCountRange(1, countMax);
    m_dialog->SetProcessRange(1, processMax);
    m_dialog->show();
    m_dialog->Refresh();
}

void QtExportUi::SetTip(const std::string& tip)
{
    if (m_dialog)
        m_dialog->SetTip(QString::fromStdString(tip));
}

bool QtExportUi::Step(int count, int process)
{
    // With no dialog open, Step always means continue.
    if (!m_dialog)
        return true;
    m_dialog->SetPosition(count, process);
    m_dialog->Refresh();
    // The delay lets events run, so a cancel click is seen. m_dialog is tested again because
    // events run during the delay.
    Delay(10);
    return !(m_dialog && m_dialog->Cancelled());
}

void QtExportUi::CloseProgress()
{
    if (m_dialog)
        m_dialog->close();
    // The pointer is cleared even when already null, so repeated calls, including the one in the
    // destructor, do nothing more.
    m_dialog = nullptr;
}

void QtExportUi::Warn(const std::string& text)
{
    // The messages keep their CR line breaks; a message box wants LF.
    QString message = QString::fromStdString(text);
    // Every CR becomes LF, so a CRLF pair turns into two LFs: "a\r\nb" becomes "a\n\nb".
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_caption), message, QMessageBox::Ok, m_owner);
    box.exec();
}
