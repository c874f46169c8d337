#pragma once
// Answers the modal windows that a step opens, in order: each answer gets
// the window and closes it somehow. The texts of the message boxes are
// kept.

#include "MessageDlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;
    explicit ModalAnswers(QList<Answer> answers) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last)
                return;
            m_last = modal;
            if (auto *box = qobject_cast<TMessageDialog *>(modal))
                texts << box->Message()->text();
            if (m_answers.isEmpty()) {
                ADD_FAILURE() << "a window opened unasked: " << modal->metaObject()->className() << " "
                              << texts.join(u'|').toStdString();
                modal->close();
                return;
            }
            m_answers.takeFirst()(modal);
        });
        m_timer.start(10);
    }
    ~ModalAnswers() override { EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " windows did not open"; }

    // A message box's button, by its index.
    static Answer Button(int index)
    {
        return [index](QWidget *w) {
            auto *box = qobject_cast<TMessageDialog *>(w);
            ASSERT_TRUE(box) << "not a message box: " << w->metaObject()->className();
            box->Buttons().at(index)->click();
        };
    }

    QStringList texts;

private:
    QList<Answer> m_answers;
    QTimer m_timer;
    QWidget *m_last = nullptr;
};

