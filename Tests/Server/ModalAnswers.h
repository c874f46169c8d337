#pragma once
// Answers the modal windows that a step opens, in order: each answer gets
// the window and closes it somehow. The texts of the message boxes are
// kept.
//
// Nothing may hang a test: an answer runs outside the poll that found the
// window (so a window that the answer opens in turn is seen too), a window
// beyond the answers fails the test and is closed, and so is a window still
// open a while after its answer. While no answers are awaited, the guard
// that the test program holds (ModalGuard) fails and closes every modal
// window.

#include "MessageDlg.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

class ModalAnswers;

namespace ModalTest {

// How long a window may stay open after its answer.
inline constexpr int kLimitMs = 10000;

inline std::string Describe(QWidget *window)
{
    QString text = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"") +
                   window->windowTitle() + u'"';
    if (auto *box = qobject_cast<TMessageDialog *>(window))
        text += QStringLiteral(": ") + box->Message()->text();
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

// The answers being awaited, if any.
inline ModalAnswers *&Current()
{
    static ModalAnswers *current = nullptr;
    return current;
}

} // namespace ModalTest

class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;
    explicit ModalAnswers(QList<Answer> answers) : m_answers(std::move(answers)), m_outer(ModalTest::Current())
    {
        ModalTest::Current() = this;
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(10);
    }
    ~ModalAnswers() override
    {
        ModalTest::Current() = m_outer;
        EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " windows did not open";
    }

    // A message box's button, by its index.
    static Answer Button(int index)
    {
        return [index](QWidget *w) {
            auto *box = qobject_cast<TMessageDialog *>(w);
            if (!box || index >= box->Buttons().size()) {
                ADD_FAILURE() << "not a message box with button " << index << ": " << ModalTest::Describe(w);
                ModalTest::Dismiss(w);
                return;
            }
            box->Buttons().at(index)->click();
        };
    }

    QStringList texts;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal == m_answered) {
            if (m_since.elapsed() > ModalTest::kLimitMs) {
                ADD_FAILURE() << "a window stayed open after its answer: " << ModalTest::Describe(modal);
                m_answered = nullptr;
                ModalTest::Dismiss(modal);
            }
            return;
        }
        m_answered = modal;
        m_since.start();
        if (auto *box = qobject_cast<TMessageDialog *>(modal))
            texts << box->Message()->text();
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "a window opened unasked: " << ModalTest::Describe(modal);
            ModalTest::Dismiss(modal);
            return;
        }
        // Outside this poll: a window that the answer opens must be seen.
        QTimer::singleShot(0, modal, [answer = m_answers.takeFirst(), window = QPointer<QWidget>(modal)] {
            if (window)
                answer(window);
        });
    }

    QList<Answer> m_answers;
    ModalAnswers *m_outer;
    QTimer m_timer;
    // The window answered last; a window made later at the same address is
    // another one.
    QPointer<QWidget> m_answered;
    QElapsedTimer m_since;
};

// Held by the test program: while no answers are awaited, a modal window
// fails the test and is closed.
class ModalGuard : public QObject
{
public:
    ModalGuard()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (ModalTest::Current())
                return;
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window opened unasked: " << ModalTest::Describe(modal);
                ModalTest::Dismiss(modal);
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};
