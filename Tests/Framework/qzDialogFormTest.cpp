/*
 * Runs the message box modally and checks its button row, default and cancel buttons, width,
 * caption and result. Most tests go through show(), which queues a callback before the box opens;
 * the callback runs while the box is up, copies its state into a Layout and then presses a button,
 * closes the window or sends a key. The expectations are checked on that copy once the call has
 * returned. Expected button places are design positions plus the amount by which the box outgrew
 * its design width.
 */
#include "qzClientSysUtils.h"
#include "qzDialogForm.h"

#include "ModalAnswers.h"

#include <QtGui/QScreen>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

constexpr int w = 75; // the width of the OK button

// Filled while the box is up and read after it has closed. The button pointers serve only to tell
// which button is which; the tests compare them and never look through them afterwards.
struct Layout
{
    QList<QPushButton *> buttons;
    QList<int> positions;
    QPushButton *defaultButton = nullptr;
    QList<QPushButton *> cancelButtons;
    QPushButton *focused = nullptr;
    int clientWidth = 0;
    int shift = 0; // how far the anchored buttons moved with the width
    QList<int> lefts;
    bool modaling = false;
};

// Shows the box, notes its layout, then answers it.
TqzDialogResult show(const TqzButtonTypeArray &buttons, Layout &layout, ModalAnswers::Answer then,
                     const QString &message = QStringLiteral("保存成功！"), int focus = 0)
{
    // Must exist before ShowDialog, which does not return until the box has been answered. The
    // answer is copied into the callback, while the layout is held by reference and filled in
    // place.
    ModalAnswers answers({[&layout, then](QWidget *window) {
        auto *box = qobject_cast<TfmMessageDialog *>(window);
        ASSERT_NE(box, nullptr);
        layout.buttons = box->ShownButtons();
        layout.positions = box->ButtonPositions();
        for (QPushButton *button : layout.buttons) {
            if (button->isDefault())
                layout.defaultButton = button;
            if (box->IsCancelButton(button))
                layout.cancelButtons << button;
            if (button->hasFocus())
                layout.focused = button;
            layout.lefts << button->x();
        }
        layout.clientWidth = box->width();
        // The buttons keep their distance from the right edge, so a box 40 wider than its design
        // width has each of them 40 further right than ButtonPositions() says.
        layout.shift = box->width() - TfmMessageDialog::DesignWidth;
        // Read before the answer is given, since the flag drops again when the box closes.
        layout.modaling = TqzClientSysUtils::IsModaling();
        then(window);
    }});
    return TfmMessageDialog::ShowDialog(message, QStringLiteral("提示"), pdtHint, buttons, focus);
}

TEST(qzDialogForm, OneButtonIsDefaultAndCancelAndAnswersOk)
{
    Layout layout;
    EXPECT_EQ(show({pbtOk}, layout, ModalAnswers::Button(0)), pdrOk);
    EXPECT_EQ(layout.positions, QList<int>{146});
    EXPECT_EQ(layout.defaultButton, layout.buttons.value(0));
    // Both lists hold the same single button, so a lone OK is at once the default button and the
    // one that Escape presses.
    EXPECT_EQ(layout.cancelButtons, layout.buttons);
    EXPECT_EQ(layout.lefts, QList<int>{146 + layout.shift});
}

TEST(qzDialogForm, ButtonRowsForTwoAndThreeButtons)
{
    // Neighbours stand 75 + 8 = 83 apart: two buttons at 146 and 154 + 75 = 229, three at 138 - 75
    // = 63, 146 and 229. Yes-No-Cancel has two cancel buttons, OK-Exit has neither a default nor a
    // cancel button.
    const struct
    {
        TqzButtonTypeArray types;
        QList<int> positions;
        int defaultIndex;
        QList<int> cancelIndexes;
    } cases[] = {
        {{pbtOk, pbtCancel}, {146, 154 + w}, 0, {1}},
        {{pbtYes, pbtNo}, {146, 154 + w}, 0, {1}},
        {{pbtOk, pbtExit}, {146, 154 + w}, -1, {}},
        {{pbtYes, pbtNo, pbtCancel}, {138 - w, 146, 154 + w}, 0, {1, 2}},
    };
    for (const auto &c : cases) {
        // A fresh layout for each case, because the callback appends to cancelButtons and lefts
        // and would otherwise add to those of the case before.
        Layout layout;
        show(c.types, layout, ModalAnswers::Close());
        EXPECT_EQ(layout.positions, c.positions);
        // Index -1 makes value() answer a null pointer, which matches defaultButton when no button
        // was the default.
        EXPECT_EQ(layout.defaultButton, layout.buttons.value(c.defaultIndex)) << c.types.size();
        QList<QPushButton *> cancel;
        for (int i : c.cancelIndexes)
            cancel << layout.buttons.value(i);
        EXPECT_EQ(layout.cancelButtons, cancel);
        for (int i = 0; i < layout.buttons.size(); ++i)
            EXPECT_EQ(layout.lefts.value(i), c.positions.value(i) + layout.shift);
    }
}

TEST(qzDialogForm, FourOrFiveButtonsStandInOneRightAlignedRow)
{
    Layout layout;
    show({pbtOk, pbtCancel, pbtYes, pbtNo, pbtExit}, layout, ModalAnswers::Close());
    ASSERT_EQ(layout.lefts.size(), 5);
    // The last button is at 229 plus the shift and the first four steps of 83 to its left, at -103
    // plus the shift. The box therefore has to grow by at least 103 for the first one to stay
    // inside.
    EXPECT_GE(layout.lefts.first(), 0);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(layout.lefts.at(i) - layout.lefts.at(i - 1), w + 8);
    EXPECT_EQ(layout.lefts.last(), 154 + w + layout.shift);
    EXPECT_LE(layout.lefts.last() + w, layout.clientWidth);
}

TEST(qzDialogForm, EachButtonAnswersItsResultAndClosingAnswersNone)
{
    const struct
    {
        TqzButtonTypeArray types;
        int press; // -1: the window's close box
        TqzDialogResult result;
    } cases[] = {
        {{pbtYes, pbtNo, pbtCancel}, 0, pdrYes}, {{pbtYes, pbtNo, pbtCancel}, 1, pdrNo},
        {{pbtYes, pbtNo, pbtCancel}, 2, pdrCancel}, {{pbtOk, pbtExit}, 1, pdrExit},
        {{pbtOk, pbtCancel}, -1, pdrNone},       {{pbtOk}, -1, pdrNone},
    };
    // The close box answers pdrNone even where a Cancel button exists, so callers can tell closing
    // the window from pressing Cancel, and must handle both.
    for (const auto &c : cases) {
        Layout layout;
        EXPECT_EQ(show(c.types, layout, c.press < 0 ? ModalAnswers::Close() : ModalAnswers::Button(c.press)), c.result)
            << c.press;
    }
}

TEST(qzDialogForm, EscapePressesTheCancelButton)
{
    Layout layout;
    const auto escape = [](QWidget *window) {
        // Sent straight to the box, so the test does not depend on which window has the keyboard.
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    };
    // No and Cancel are both cancel buttons here; Escape takes the first in the row, so the answer
    // is pdrNo.
    EXPECT_EQ(show({pbtYes, pbtNo, pbtCancel}, layout, escape), pdrNo);
    EXPECT_EQ(show({pbtOk, pbtCancel}, layout, escape), pdrCancel);
}

TEST(qzDialogForm, TheFocusIndexPicksTheFocusedButton)
{
    Layout layout;
    // The index counts from 0 in the order the types were given. Index 2 is Cancel, while Yes at 0
    // is the default, so focus and default are seen to be separate.
    show({pbtYes, pbtNo, pbtCancel}, layout, ModalAnswers::Close(), QStringLiteral("是否保存？"), 2);
    EXPECT_EQ(layout.focused, layout.buttons.value(2));
}

TEST(qzDialogForm, TheWidthFollowsTheText)
{
    Layout shortText;
    show({pbtOk}, shortText, ModalAnswers::Close(), QStringLiteral("好"));
    // A single character needs far less room, so this is the smallest width of the box.
    EXPECT_EQ(shortText.clientWidth, 365);

    const QString line = QStringLiteral("库存不足，");
    Layout medium;
    int measured = 0;
    {
        // Answers the box itself instead of using show(), because the width of the text field can
        // be read only while the box is up. The inner block ends these answers before the next
        // show() sets up its own.
        ModalAnswers answers({[&](QWidget *window) {
            auto *box = static_cast<TfmMessageDialog *>(window);
            measured = box->Memo()->width();
            medium.clientWidth = box->width();
            DialogTest::Dismiss(window);
        }});
        TfmMessageDialog::ShowDialog(line.repeated(6), QString(), pdtWarn, {pbtOk}, 0);
    }
    // Makes sure the text is long enough to matter: were it to fit the minimum width, the next
    // check would not be testing growth. The box is 200 wider than its text field.
    EXPECT_GT(measured + 200, 365);
    EXPECT_EQ(medium.clientWidth, measured + 200);

    // A long text wraps at half the screen.
    Layout longText;
    show({pbtOk}, longText, ModalAnswers::Close(), line.repeated(200));
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    // The 1000 characters would need far more than half the screen on one line. On a screen 1920
    // wide the box may be at most 960 + 200 + 4 = 1164 wide, and must be over 960.
    EXPECT_LE(longText.clientWidth, half + 200 + 4);
    EXPECT_GT(longText.clientWidth, half);
}

TEST(qzDialogForm, TheModalFlagIsSetOnlyWhileShown)
{
    EXPECT_FALSE(TqzClientSysUtils::IsModaling());
    Layout layout;
    show({pbtOk}, layout, ModalAnswers::Button(0));
    // The value seen during the box comes from show(); the checks before and after it prove that
    // the flag is neither left over nor left behind.
    EXPECT_TRUE(layout.modaling);
    EXPECT_FALSE(TqzClientSysUtils::IsModaling());
}

TEST(qzDialogForm, AnEmptyCaptionShowsTheApplicationsName)
{
    QString title;
    ModalAnswers answers({[&](QWidget *window) {
        title = window->windowTitle();
        DialogTest::Dismiss(window);
    }});
    TfmMessageDialog::ShowDialog(QStringLiteral("x"), QString(), pdtError, {pbtOk}, 0);
    EXPECT_EQ(title, QStringLiteral("业务管理系统"));
}

} // namespace
