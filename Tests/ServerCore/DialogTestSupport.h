#pragma once
// Driving modal windows in the dialogs' tests: an action runs on the next
// modal window once it shows, inside its event loop.

#include "MessageDlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace DialogTest {

// Runs the action on the next modal window, which must be a W; any other
// window is closed so that the test goes on.
template <class W>
void WhenShown(std::function<void(W *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *window = qobject_cast<W *>(modal);
        if (!window) {
            ADD_FAILURE() << "the expected window did not show";
            if (modal)
                modal->close();
            return;
        }
        act(window);
    });
}

// The text and title of the next message box, which is closed with its
// first button.
struct Box
{
    QString Text, Title;
};

inline void CatchBox(Box &box)
{
    WhenShown<TMessageDialog>([&box](TMessageDialog *dialog) {
        box.Text = dialog->Message()->text();
        box.Title = dialog->windowTitle();
        dialog->Buttons().constFirst()->click();
    });
}

} // namespace DialogTest
