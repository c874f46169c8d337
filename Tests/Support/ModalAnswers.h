#pragma once
// Answers the modal windows that a step opens, in order: each answer gets
// the window and closes it somehow. The texts of the message boxes are
// kept.
//
// Nothing may hang a test: an answer runs outside the poll that found the
// window (so a window that the answer opens in turn is seen too), a window
// beyond the answers fails the test and is closed, and so is a window still
// open a while after its answer. While no answers are awaited, the guard
// that the test program holds (UnaskedModalGuard) fails and closes every modal
// window.

#include "DialogTestSupport.h"
#include "MessageDlg.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class ModalAnswers;

namespace ModalTest {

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
    // Every window that opens, however many or none, gets the same answer
    // (a walk through functions whose windows the test does not know
    // beforehand).
    static std::unique_ptr<ModalAnswers> Every(Answer answer)
    {
        auto answers = std::make_unique<ModalAnswers>(QList<Answer>{});
        answers->m_every = std::move(answer);
        return answers;
    }
    ~ModalAnswers() override
    {
        ModalTest::Current() = m_outer;
        EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " windows did not open";
    }

    // A message box's button, by its index from the left.
    static Answer Button(int index)
    {
        return [index](QWidget *w) {
            const QList<QPushButton *> buttons = DialogTest::ButtonsOf(w);
            if (index >= buttons.size()) {
                ADD_FAILURE() << "not a message box with button " << index << ": " << DialogTest::Describe(w);
                DialogTest::Dismiss(w);
                return;
            }
            buttons.at(index)->click();
        };
    }
    // Closes the window as its close box would.
    static Answer Close()
    {
        return [](QWidget *w) { DialogTest::Dismiss(w); };
    }

    QStringList texts;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A window is judged once it is still the active one at the next
        // poll: a window whose answer opened another one is active again for
        // a moment while it closes after that one, and is no new window.
        if (modal != m_seen) {
            m_seen = modal;
            return;
        }
        if (!modal)
            return;
        if (modal == m_answered) {
            if (m_since.elapsed() > DialogTest::kLimitMs) {
                ADD_FAILURE() << "a window stayed open after its answer: " << DialogTest::Describe(modal);
                m_answered = nullptr;
                DialogTest::Dismiss(modal);
            }
            return;
        }
        // A window answered before, active again once the windows its answer
        // opened have closed (a slow step in between lets a poll see it), is
        // no new window: it is held to the time limit again from now.
        m_earlier.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
        if (m_earlier.contains(modal)) {
            m_earlier.removeAll(modal);
            if (m_answered)
                m_earlier << m_answered;
            m_answered = modal;
            m_since.start();
            return;
        }
        if (m_answered)
            m_earlier << m_answered;
        m_answered = modal;
        m_since.start();
        if (const QString message = DialogTest::MessageOf(modal); !message.isEmpty())
            texts << message;
        if (m_answers.isEmpty() && m_every) {
            QTimer::singleShot(0, modal, [answer = m_every, window = QPointer<QWidget>(modal)] {
                if (window)
                    answer(window);
            });
            return;
        }
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "a window opened unasked: " << DialogTest::Describe(modal);
            DialogTest::Dismiss(modal);
            return;
        }
        // Outside this poll: a window that the answer opens must be seen.
        QTimer::singleShot(0, modal, [answer = m_answers.takeFirst(), window = QPointer<QWidget>(modal)] {
            if (window)
                answer(window);
        });
    }

    QList<Answer> m_answers;
    Answer m_every;
    ModalAnswers *m_outer;
    QTimer m_timer;
    // The window answered last; a window made later at the same address is
    // another one.
    QPointer<QWidget> m_answered;
    // Windows answered before it that are still open.
    QList<QPointer<QWidget>> m_earlier;
    QElapsedTimer m_since;
    // The active modal window at the last poll.
    QPointer<QWidget> m_seen;
};

// Held by the test program: while no answers are awaited, a modal window
// fails the test and is closed.
class UnaskedModalGuard : public QObject
{
public:
    UnaskedModalGuard()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (ModalTest::Current())
                return;
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a window opened unasked: " << DialogTest::Describe(modal);
                DialogTest::Dismiss(modal);
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

// Makes the test program hold an UnaskedModalGuard while its tests run (a
// global test environment); a program's environment file calls it once, at
// static initialisation.
inline bool UseUnaskedModalGuard()
{
    class Guard : public ::testing::Environment
    {
    public:
        void SetUp() override { m_guard = std::make_unique<UnaskedModalGuard>(); }
        void TearDown() override { m_guard.reset(); }

    private:
        std::unique_ptr<UnaskedModalGuard> m_guard;
    };
    ::testing::AddGlobalTestEnvironment(new Guard);
    return true;
}
