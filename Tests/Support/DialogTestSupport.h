#pragma once
// Driving modal windows in the dialogs' tests. A wait runs an action on the
// next modal window once it shows, inside its event loop. Nothing may hang
// a test: a wait gives up after a time limit, a modal window other than the
// awaited one fails the test and is closed, and the guard that every test
// holds fails and closes any modal window left unanswered for too long.

#include "MessageDlg.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace DialogTest {

// How long a window may take to show, and a modal window may stay open.
inline constexpr int kLimitMs = 10000;

// The message of a message box: the library's box, or any box that shows
// its text in a read-only memo (the client's); empty for other windows.
inline QString MessageOf(QWidget *window)
{
    if (auto *box = qobject_cast<TMessageDialog *>(window))
        return box->Message()->text();
    if (auto *memo = window->findChild<QPlainTextEdit *>(); memo && memo->isReadOnly())
        return memo->toPlainText();
    return QString();
}

// The buttons of a box in the order they stand, left to right: the
// library's box's own list, else the shown push buttons by position.
inline QList<QPushButton *> ButtonsOf(QWidget *window)
{
    if (auto *box = qobject_cast<TMessageDialog *>(window))
        return box->Buttons();
    QList<QPushButton *> shown;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isHidden())
            shown << button;
    }
    std::sort(shown.begin(), shown.end(), [](QPushButton *a, QPushButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return shown;
}

// The class, title and (for a message box) text of a window, for failures.
inline std::string Describe(QWidget *window)
{
    QString text = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"")
                   + window->windowTitle() + u'"';
    if (const QString message = MessageOf(window); !message.isEmpty())
        text += QStringLiteral(": ") + message;
    return text.toStdString();
}

// Closes a modal window the way its close box would.
inline void Dismiss(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->done(QDialog::Rejected);
    else
        window->close();
}

// Chooses a file or folder in a file dialog and accepts it. The dialog's
// name edit keeps its text while it has the focus, which it may or may not
// have yet when this runs: without the focus the choice always reaches it.
inline void Choose(QFileDialog *browser, const QString &path)
{
    if (QWidget *focus = browser->focusWidget())
        focus->clearFocus();
    browser->selectFile(path);
    static_cast<QDialog *>(browser)->accept();
}

enum class Need { Required, Optional };

// A wait for the next modal window other than the one active when it began.
class Waiter : public QObject
{
public:
    Waiter(std::function<void(QWidget *)> act, Need need) : m_act(std::move(act)), m_need(need)
    {
        m_outer = QApplication::activeModalWidget();
        m_clock.start();
        connect(&m_poll, &QTimer::timeout, this, &Waiter::poll);
        m_poll.start(10);
    }

    bool Waiting() const { return m_poll.isActive(); }
    // Stops waiting without a failure.
    void Cancel() { m_poll.stop(); }
    // Stops waiting; a required window that never showed fails the test.
    void Finish()
    {
        if (Waiting() && m_need == Need::Required)
            ADD_FAILURE() << "the expected window never showed";
        Cancel();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != m_outer) {
            m_poll.stop();
            m_act(modal);
        } else if (m_clock.elapsed() > kLimitMs) {
            m_poll.stop();
            if (m_need == Need::Required)
                ADD_FAILURE() << "the expected window did not show within " << kLimitMs << " ms";
        }
    }

    std::function<void(QWidget *)> m_act;
    Need m_need;
    QPointer<QWidget> m_outer;
    QElapsedTimer m_clock;
    QTimer m_poll;
};

// The waits of the running test; the guard ends them.
inline std::vector<std::unique_ptr<Waiter>> &Waits()
{
    static std::vector<std::unique_ptr<Waiter>> waits;
    return waits;
}

// Runs the action on the next modal window, which must be a W; any other
// window fails the test and is closed so that the test goes on.
template <class W>
Waiter *WhenShown(std::function<void(W *)> act, Need need = Need::Required)
{
    Waits().push_back(std::make_unique<Waiter>(
        [act = std::move(act)](QWidget *modal) {
            if (auto *window = qobject_cast<W *>(modal)) {
                act(window);
                return;
            }
            ADD_FAILURE() << "an unexpected window showed: " << Describe(modal);
            Dismiss(modal);
        },
        need));
    return Waits().back().get();
}

// The text and title of the next message box, which is closed with its
// first button.
struct Box
{
    QString Text, Title;
};

inline Waiter *CatchBox(Box &box, Need need = Need::Required)
{
    return WhenShown<TMessageDialog>(
        [&box](TMessageDialog *dialog) {
            box.Text = dialog->Message()->text();
            box.Title = dialog->windowTitle();
            dialog->Buttons().constFirst()->click();
        },
        need);
}

// Held by every dialog test: fails and closes a modal window that stays
// open past the limit, and at the test's end reports the awaited windows
// that never showed.
class ModalGuard
{
public:
    ModalGuard()
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this] { watch(); });
        m_watch.start(100);
    }
    ~ModalGuard()
    {
        for (const std::unique_ptr<Waiter> &wait : Waits())
            wait->Finish();
        Waits().clear();
    }
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;

private:
    void watch()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
        } else if (modal && m_since.elapsed() > kLimitMs) {
            ADD_FAILURE() << "a modal window was left unanswered: " << Describe(modal);
            m_seen = nullptr;
            Dismiss(modal);
        }
    }

    QTimer m_watch;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

} // namespace DialogTest
