#pragma once
// Answers the modal dialogs a command opens, in order, from a timer, and records what
// each message box said. Widget tests only.

#include <deque>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class ModalHelper : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalHelper(int pollMs = 15)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalHelper::poll);
        m_timer.start(pollMs);
    }

    // Queues an answer for the next modal dialog that appears.
    void then(Answer a) { m_answers.push_back(std::move(a)); }
    void thenButton(QMessageBox::StandardButton b)
    {
        then([b](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->button(b)->click();
        });
    }
    // Types `name` into a file dialog's name field (selectFile does not take a file that
    // does not exist yet) and accepts.
    static void typeFileName(QFileDialog* d, const QString& name)
    {
        if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(name);
        static_cast<QDialog*>(d)->accept();
    }
    void thenFile(const QString& name)
    {
        then([name](QWidget* w) {
            if (auto* d = qobject_cast<QFileDialog*>(w))
                typeFileName(d, name);
        });
    }
    void thenReject()
    {
        then([](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
    }

    QStringList messages;    // texts of every message box seen
    QStringList dialogKinds; // class names of every modal seen
    QStringList progressTips; // tip texts of the progress dialogs seen
    int pending() const { return static_cast<int>(m_answers.size()); }

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == m_last)
            return;
        m_last = w;
        dialogKinds << w->metaObject()->className();
        if (qEnvironmentVariableIsSet("MODAL_TRACE"))
            qDebug() << "modal" << w->metaObject()->className() << w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            messages << box->text();
        if (auto* tip = w->findChild<QLabel*>("lblTip"); tip && w->inherits("TFrmProcess")) {
            progressTips << tip->text();
            return;  // progress dialogs close themselves
        }
        if (m_answers.empty()) {
            // Unplanned: close it so the test fails on its checks instead of hanging.
            QTimer::singleShot(0, this, [target = QPointer<QWidget>(w)] {
                if (auto* d = qobject_cast<QDialog*>(target.data()))
                    d->reject();
            });
            return;
        }
        Answer a = std::move(m_answers.front());
        m_answers.pop_front();
        // Answered outside this timer slot: an answer may open the next modal dialog, and
        // the timer does not fire again while its own slot runs.
        QTimer::singleShot(0, this, [a = std::move(a), target = QPointer<QWidget>(w)] {
            if (target)
                a(target);
        });
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_last;
};
