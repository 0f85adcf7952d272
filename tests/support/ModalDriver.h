#pragma once
// Answers the modal windows that pop up while a test drives the console: message boxes are
// recorded and answered, a progress dialog can be cancelled, and a callback may act on
// any other modal dialog (the console run by the test command).

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "UDlgProcess.h"

class ModalDriver {
public:
    ModalDriver()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    std::vector<std::string> texts;              // every message box, in order
    QMessageBox::StandardButton answer = QMessageBox::Yes;  // for questions
    bool cancelProgress = false;                 // press "取消" on a progress dialog
    std::function<void(QWidget*)> onDialog;      // any other modal dialog

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            texts.push_back(box->text().toStdString());
            // Clicked, so the box reports which button ended it.
            QAbstractButton* b = box->button(answer);
            if (!b) b = box->button(QMessageBox::Ok);
            if (b) b->click(); else box->done(QMessageBox::Ok);
        } else if (auto* dlg = qobject_cast<TFrmProcess*>(w)) {
            if (cancelProgress && dlg->BtnCancel->isVisible()) dlg->BtnCancel->click();
        } else if (w && onDialog && !m_acting) {
            // Acted on from a fresh event, so the driver keeps answering boxes while a
            // button's command waits.
            m_acting = true;
            QTimer::singleShot(0, w, [this, w] {
                m_acting = false;
                onDialog(w);
            });
        }
    }
    QTimer m_timer;
    bool m_acting = false;
};

// Processes events until `done` holds or `ms` have passed; returns done().
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) Delay(10);
    return done();
}
