/*
 * Drives modal message dialogs from within their own event loop and checks what they answer. A
 * callback queued before the blocking call finds the active dialog, inspects it and clicks or
 * types, and the call then returns the answer the test compares. Each callback has to end by
 * closing the dialog, or the call would never come back. Layout and copying are tested on dialogs
 * that are created but not run.
 */
#include "MessageDlg.h"

#include "qzExceptions.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the message dialog once it shows modally.
void whenShown(std::function<void(TMessageDialog *)> act)
{
    // The timer only fires once the modal call that follows runs its event loop, so whenShown must
    // come before that call. The ASSERT leaves just this lambda, not the test. The action is moved
    // into the closure because whenShown has returned by then.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *dialog = qobject_cast<TMessageDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// The place in this list counts: button index 0 answers 1, index 2 answers 3.
const QStringList kYesNoCancel = {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")};

} // namespace

TEST(MessageDlg, EachButtonAnswersItsPositionAndClosingAnswersCancel)
{
    // In the arguments 2, 0 the indexes count from zero: 2 is the cancel button, 0 the default
    // one.
    for (int i = 0; i < 3; ++i) {
        whenShown([i](TMessageDialog *dialog) { dialog->Buttons().at(i)->click(); });
        EXPECT_EQ(MessageDialog(QStringLiteral("保存修改吗？"), QStringLiteral("提示"), TMsgDlgType::mtConfirmation, 2, 0, kYesNoCancel), i + 1);
    }
    // Closing the window gives mrCancel, not the position of a button.
    whenShown([](TMessageDialog *dialog) { dialog->close(); });
    EXPECT_EQ(MessageDialog(QStringLiteral("保存修改吗？"), QStringLiteral("提示"), TMsgDlgType::mtConfirmation, kYesNoCancel), mrCancel);

    // Escape chooses the cancel button; without one it leaves the dialog open.
    whenShown([](TMessageDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(MessageDialog(QStringLiteral("保存修改吗？"), QStringLiteral("提示"), TMsgDlgType::mtConfirmation, 2, 0, kYesNoCancel), 3);
    // The click after the check is needed: Escape has not ended the dialog, so the call would go
    // on waiting.
    whenShown([](TMessageDialog *dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->Buttons().at(1)->click();
    });
    EXPECT_EQ(MessageDialog(QStringLiteral("保存修改吗？"), QStringLiteral("提示"), TMsgDlgType::mtConfirmation, kYesNoCancel), 2);

    // The help button does not close the dialog.
    whenShown([](TMessageDialog *dialog) {
        dialog->Buttons().at(2)->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Buttons().at(2)->property("HelpContext").toInt(), 17);
        dialog->Buttons().at(0)->click();
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("保存修改吗？"), QStringLiteral("提示"), TMsgDlgType::mtConfirmation, -1, -1,
                             QString(), 17, 2, -1, 0, kYesNoCancel),
              1);
}

TEST(MessageDlg, TwoArgumentDialogAnswersWhetherYesWasChosen)
{
    whenShown([](TMessageDialog *dialog) {
        EXPECT_EQ(dialog->Buttons().at(0)->text(), QStringLiteral("是(&Y)"));
        EXPECT_EQ(dialog->Buttons().at(1)->text(), QStringLiteral("否(&N)"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("确认"));
        dialog->Buttons().at(1)->click();
    });
    EXPECT_FALSE(MessageDialog(QStringLiteral("确定要删除吗？"), QStringLiteral("确认")));
    whenShown([](TMessageDialog *dialog) { dialog->Buttons().at(0)->click(); });
    EXPECT_TRUE(MessageDialog(QStringLiteral("确定要删除吗？"), QStringLiteral("确认")));
}

TEST(MessageDlg, CtrlCCopiesCaptionMessageAndButtons)
{
    std::unique_ptr<TMessageDialog> dialog(
        CreateMessageDialog(QStringLiteral("库存不足！"), TMsgDlgType::mtWarning, kYesNoCancel, 23, 80, 2, 0));
    dialog->setWindowTitle(QStringLiteral("警告"));
    // Emptied first, so that text left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(dialog.get(), Qt::Key_C, Qt::ControlModifier);
    // In the copied text the buttons lose the mnemonic "&", "是(&Y)" becoming "是(Y)", and each is
    // followed by three blanks.
    const QString line = QStringLiteral("---------------------------\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              line + QStringLiteral("警告\r\n") + line + QStringLiteral("库存不足！\r\n") + line
                  + QStringLiteral("是(Y)   否(N)   取消   \r\n") + line);
}

TEST(MessageDlg, ShowExceptionEndsTheMessageWithAPointAfterALetter)
{
    // A full-width "！" still gets a point after it, unlike the ASCII "!", and an empty message
    // stays empty.
    const struct {
        QString message;
        QString shown;
    } cases[] = {
        {QStringLiteral("Disk full!"), QStringLiteral("Disk full!")},
        {QStringLiteral("Disk full"), QStringLiteral("Disk full.")},
        {QStringLiteral("Done."), QStringLiteral("Done.")},
        {QStringLiteral("保存失败！"), QStringLiteral("保存失败！.")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        whenShown([&c](TMessageDialog *dialog) {
            EXPECT_EQ(dialog->Message()->text(), c.shown);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("业务管理系统"));
            EXPECT_EQ(dialog->Buttons().size(), 1);
            EXPECT_EQ(dialog->Buttons().at(0)->text(), QStringLiteral("确定(&O)"));
            dialog->Buttons().at(0)->click();
        });
        ShowException(EqzError(c.message));
    }
}

TEST(MessageDlg, ButtonsStayCentredUnderALongMessage)
{
    const QString message = QStringLiteral("账套升级以后将不能再用旧版本的程序打开，升级之前请先备份账套。是否现在升级？");
    std::unique_ptr<TMessageDialog> dialog(CreateMessageDialog(message, TMsgDlgType::mtConfirmation, kYesNoCancel, 23, 80, 2, 0));
    const QLabel *label = dialog->Message();
    // The row of buttons takes 3 * 80 + 2 * 3 = 246, so the label must be wider than 198 for the
    // message to set the width, which the checks below rely on.
    ASSERT_GT(label->width() + 48, 3 * 80 + 2 * 3);
    EXPECT_EQ(dialog->width(), label->width() + 48 + 32);
    EXPECT_EQ(label->height(), 32);
    EXPECT_EQ(dialog->height(), 16 + 32 + 23 + 31);

    const QList<QPushButton *> &buttons = dialog->Buttons();
    const int leftMargin = buttons.first()->x();
    const int rightMargin = dialog->width() - (buttons.last()->x() + buttons.last()->width());
    EXPECT_LE(std::abs(leftMargin - rightMargin), 3);
    for (const QPushButton *button : buttons) {
        // The buttons start at 63 and end at 86; of the height of 102 that leaves 16 below them.
        EXPECT_EQ(button->y(), 16 + 32 + 15);
        EXPECT_EQ(button->size(), QSize(80, 23));
    }
    EXPECT_EQ(buttons.at(1)->x() - (buttons.at(0)->x() + 80), 4);
    EXPECT_TRUE(buttons.at(0)->isDefault());

    // A short message: the row of buttons sets the width.
    dialog.reset(CreateMessageDialog(QStringLiteral("好"), TMsgDlgType::mtCustom, kYesNoCancel, 23, 80, 2, 0));
    // 246 for the buttons plus 32 gives 278. The label and buttons read above went with the first
    // dialog and must not be used from here on.
    EXPECT_EQ(dialog->width(), 3 * 83 - 3 + 32);
    EXPECT_TRUE(dialog->Image()->pixmap().isNull());
}
