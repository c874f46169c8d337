// The selection dialogs on a logged-in client (offscreen): the shared
// dialog of the registered kinds and the account tree, over the lookup
// lists and accounts of a copy of the demo profile.
#include "ModalAnswers.h"
#include "SelectorFixture.h"

#include "BaseInfoObjects/qzBaseInfoEdit.h"
#include "Selectors/fuAccountSelect.h"

#include "DADataTable.h"
#include "cxTreeList.h"
#include "dxLayoutControl.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

// Drives the shared selection dialog and the account dialog by keys and direct calls, and checks
// the rows shown, the dialog's result and the chosen id. The shared form belongs to the controller
// and is reused from test to test: Show prepares it for a kind and opens it without blocking, Type
// filters its rows, and TearDown closes it if it is still open. The account tests make their own
// dialog and fill it with TestFuzzyQuery before showing it. The login is shared too, so a test
// that changes the user has to log the administrator in again.
class fuSelect : public SelectorTest::SelectorFixture
{
protected:
    static void SetUpTestSuite() { Start(QStringLiteral("SelectDialogs.WDB")); }
    static void TearDownTestSuite() { Stop(); }
    // A failed ASSERT leaves a test early; the form is closed here so that the next test doesn't
    // begin with it open.
    void TearDown() override
    {
        if (TfmSelect *form = Controller()->SelectForm(); form && form->isVisible())
            form->done(QDialog::Rejected);
    }

    // Shows the dialog for the kind, without waiting, as Select would.
    static TfmSelect &Show(TqzSelectType kind, const QString &text = QString())
    {
        // Called for its effect: getting the selector switches the shared form to this kind, so it
        // comes before the form is used.
        Selector(kind);
        TfmSelect &form = *Controller()->SelectForm();
        form.InitialText = text;
        // The form still holds the result of its last use; an old Accepted would otherwise look
        // like a choice made in this test.
        form.setResult(0);
        form.show();
        QApplication::setActiveWindow(&form);
        form.edInput->setFocus();
        return form;
    }
    // The text as typed: the search runs as the last key is released.
    static void Type(TfmSelect &form, const QString &text)
    {
        form.edInput->setText(text);
        // setText sends no key event. The End key supplies the release that starts the search, and
        // it moves the cursor without changing the text.
        QTest::keyClick(form.edInput, Qt::Key_End);
    }
    static void PressEnter(QWidget *widget) { QTest::keyClick(widget, Qt::Key_Return); }
};

// First a text that matches no row, where Enter must leave the dialog open, then initials that
// leave a single row, which Enter accepts.
TEST_F(fuSelect, EnterChoosesOnlyARowThatPassesTheFilter)
{
    TfmSelect &form = Show(stUser);
    Type(form, QStringLiteral("没有这个人"));
    EXPECT_TRUE(Shown(stUser).isEmpty());
    PressEnter(form.edInput);
    EXPECT_TRUE(form.isVisible()) << "no row, no choice";
    EXPECT_NE(form.result(), int(QDialog::Accepted));

    Type(form, QStringLiteral("zm"));
    EXPECT_EQ(Shown(stUser), QStringList{QStringLiteral("赵敏")});
    PressEnter(form.edInput);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(Selector(stUser)->GetResultId(), 10104);
}

// The keys go to the input box, not to the grid. With two rows the focus runs 0, 1, 1, 0: the
// second Down finds no further row and stays.
TEST_F(fuSelect, TheArrowKeysMoveThroughTheRowsWhileTheTextStays)
{
    TfmSelect &form = Show(stUser, QStringLiteral("z"));
    TcxGridDBTableView *view = Controller()->FindSelectView(stUser);
    ASSERT_EQ(view->RecordCount(), 2);
    view->SetFocusedRowIndex(0);
    QTest::keyClick(form.edInput, Qt::Key_Down);
    EXPECT_EQ(view->FocusedRowIndex(), 1);
    QTest::keyClick(form.edInput, Qt::Key_Down);
    EXPECT_EQ(view->FocusedRowIndex(), 1) << "the last row stays";
    QTest::keyClick(form.edInput, Qt::Key_Up);
    EXPECT_EQ(view->FocusedRowIndex(), 0);
    EXPECT_EQ(form.edInput->text(), QStringLiteral("z"));
}

TEST_F(fuSelect, AClassClickClearsTheTextAndShowsThatClass)
{
    TfmSelect &form = Show(stPartner, QStringLiteral("华南"));
    EXPECT_EQ(Shown(stPartner).size(), 1);
    ASSERT_TRUE(form.tlSelect->isVisible()) << "partners have classes";
    EXPECT_NE(form.tlSelect->NodeByKey(10213), nullptr) << "a sub-class of 客户";
    EXPECT_EQ(form.tlSelect->topLevelItemCount(), 2);

    ASSERT_TRUE(form.tlSelect->SetFocusedKey(10211));
    // The click handler is called directly after the class is focused. Were the search text kept,
    // the list would stay narrowed to its one match; with it cleared, both partners of class 10211
    // show.
    form.tlSelectClick();
    EXPECT_TRUE(form.edInput->text().isEmpty());
    EXPECT_EQ(Shown(stPartner, QStringLiteral("id_")), (QStringList{QStringLiteral("10801"), QStringLiteral("10802")}));

    // Shops have no classes.
    Selector(stShop);
    EXPECT_FALSE(form.tlSelect->isVisible());
}

// The button is judged anew only when SetEditButtonStatus is called, so each login is followed by
// a call.
TEST_F(fuSelect, TheEditButtonFollowsThePermitOfTheKindsFunction)
{
    TfmSelect &form = Show(stPartner);
    {
        // Lives for this block, so the function is unregistered again before the second kind is
        // checked.
        SelectorTest::RegisteredFunction partners(9641, QStringLiteral("往来单位"));
        form.SetEditButtonStatus();
        EXPECT_FALSE(form.lcMainItem3->isHidden()) << "the administrator may run it";
        LogInAs(kClerk, kClerkPassword);
        form.SetEditButtonStatus();
        EXPECT_TRUE(form.lcMainItem3->isHidden()) << "张三 has no permit for it";
        // The session is shared by the suite, so later tests need the administrator back.
        LogInAs(kAdministrator, kAdministratorPassword);
    }
    // Even for the administrator this kind offers no editing: both the button and its action are
    // hidden.
    Selector(stBillType);
    form.SetEditButtonStatus();
    EXPECT_TRUE(form.lcMainItem3->isHidden());
    EXPECT_FALSE(form.actEditBaseInfo->isVisible());
}

// An editor that notes what it was opened for instead of showing a window.
class NotedEditor : public TqzBaseInfoEditor
{
public:
    NotedEditor(const QString &logicalName, TqzBaseInfoType kind) : TqzBaseInfoEditor(logicalName, kind) {}
    bool Execute(qint64 id) override
    {
        opened << QStringLiteral("%1 %2 %3").arg(LogicalName).arg(int(BaseInfoType)).arg(id);
        return true;
    }
    // Static, because the factory hands each editor out as a unique_ptr and the notes have to
    // outlast it. Nothing empties the list, so another test using it would have to clear it first.
    static inline QStringList opened;
};

TEST_F(fuSelect, TheEditButtonOpensTheKindsEditorOnTheFocusedRow)
{
    // The same object is given to register and unregister; being static, it also outlives the
    // registration.
    static const TqzBaseInfoEditorClass noted{
        nullptr, [](const QString &logicalName, TqzBaseInfoType kind) -> std::unique_ptr<TqzBaseInfoEditor> {
            return std::make_unique<NotedEditor>(logicalName, kind);
        }};
    BaseInfoEditorFactory()->RegisterEditor(bitPartner, noted);
    TfmSelect &form = Show(stPartner, QStringLiteral("东方"));
    form.actEditBaseInfo->trigger();
    // Taken out right after the click, so that later tests don't get the noting editor for
    // partners.
    BaseInfoEditorFactory()->UnregisterEditor(bitPartner, noted);
    EXPECT_EQ(NotedEditor::opened, QStringList{QStringLiteral("PARTNER %1 10803").arg(int(bitPartner))});
}

// GetSelector is called directly because the fixture's Selector helper asks for single selection.
// The column pointer is used again after the switch back: the column is hidden, not removed.
TEST_F(fuSelect, TheMultiSelectColumnComesWithMultiSelect)
{
    Controller()->GetSelector(stShop, true);
    TfmSelect &form = *Controller()->SelectForm();
    TcxGridDBColumn *selected = form.GetSelectedColumn();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Caption(), QStringLiteral("选中"));
    EXPECT_EQ(selected->Index(), 0);
    EXPECT_TRUE(selected->Visible());
    Controller()->GetSelector(stShop, false);
    EXPECT_FALSE(selected->Visible());
}

// --- The account dialog ------------------------------------------------------------------

class fuAccountSelect : public fuSelect
{
protected:
    // Returns the tree's current item after the focus was set, which may be null, so callers check
    // it before use.
    static QTreeWidgetItem *Focus(TfmAccountSelect &dialog, qint64 id)
    {
        dialog.tlAccount->SetFocusedKey(id);
        return dialog.tlAccount->currentItem();
    }
};

// One account can be named by its name, its initials or its code, and all three give 12003 without
// a dialog. A text that fits a parent account, or none at all, opens the dialog, and closing that
// gives -1.
TEST_F(fuAccountSelect, OneChoosableAccountIsAnsweredWithoutTheDialog)
{
    struct Case
    {
        const char *text;
        qint64 id; // -1: the dialog shows
    };
    const Case cases[] = {
        {"广告费", 12003}, {"ggf", 12003}, {"550102", 12003},
        {"营业费用", -1},  // has sub-accounts
        {"现金", -1},      // takes only sub-accounts
        {"", -1},          {"没有的科目", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // With an id expected, no answer is prepared, as no dialog should come up; otherwise a
        // single one closes it.
        ModalAnswers answers(c.id < 0 ? QList<ModalAnswers::Answer>{ModalAnswers::Close()} : QList<ModalAnswers::Answer>{});
        EXPECT_EQ(GetSelectedId(QString(), false, QString::fromUtf8(c.text)), c.id);
    }
}

// Account 2002 is refused and the dialog stays open with its tip shown; the same dialog then
// accepts 12001, so a refusal doesn't spoil the next choice.
TEST_F(fuAccountSelect, AnAccountThatTakesOnlySubAccountsIsRefusedWithTheTip)
{
    TfmAccountSelect dialog;
    dialog.TestFuzzyQuery(QString());
    dialog.show();
    ASSERT_NE(Focus(dialog, 2002), nullptr);
    {
        ModalAnswers tip({ModalAnswers::Button(0)});
        dialog.actOkExecute();
        EXPECT_EQ(tip.texts,
                  QStringList{QStringLiteral("对不起，只能选择此科目下的子科目，如没有请在基本信息的会计科目里添加！")});
    }
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_NE(Focus(dialog, 12001), nullptr);
    dialog.actOkExecute();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.GetResultId(), 12001);
}

TEST_F(fuAccountSelect, WithOnlyLeafEnterOnAParentExpandsIt)
{
    TfmAccountSelect dialog;
    dialog.OnlyLeaf = true;
    dialog.TestFuzzyQuery(QString());
    dialog.show();
    QTreeWidgetItem *bank = Focus(dialog, 2002);
    ASSERT_NE(bank, nullptr);
    // Collapsed first, so that the expansion seen below can only come from the Enter key.
    bank->setExpanded(false);
    EXPECT_TRUE(dialog.tlAccountKeyDown(Qt::Key_Return));
    EXPECT_TRUE(bank->isExpanded());
    EXPECT_TRUE(dialog.isVisible());
    {
        ModalAnswers tip({ModalAnswers::Button(0)});
        dialog.actOkExecute();
        // The same account 2002 gives a different tip here than without OnlyLeaf.
        EXPECT_EQ(tip.texts, QStringList{QStringLiteral("所选科目包含有子科目，不能选择!")});
    }
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(fuAccountSelect, BalancesShowAsStarsWithoutTheChartOfAccountsFunction)
{
    // The opening and current balance of 现金 as the tree shows them.
    const auto cashBalances = [] {
        // A new dialog for every call, so the tree is filled under the user logged in at that
        // moment.
        TfmAccountSelect dialog;
        dialog.TestFuzzyQuery(QString());
        QTreeWidgetItem *cash = Focus(dialog, 2001);
        // An empty list stands for an account that wasn't found; the size check further down then
        // stops the test before at(1) is reached.
        return cash ? QStringList{cash->text(3), cash->text(4)} : QStringList();
    };
    // Registered for the whole test, because the permit by this name has to count for both logins.
    SelectorTest::RegisteredFunction accounts(9642, QStringLiteral("会计科目"));
    LogInAs(kClerk, kClerkPassword);
    EXPECT_EQ(cashBalances(), (QStringList{QStringLiteral("***"), QStringLiteral("***")}));
    LogInAs(kAdministrator, kAdministratorPassword);
    const QStringList shown = cashBalances();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown.at(1), QStringLiteral("***"));
}

// Photographs the two dialogs into QZ_SHOT_DIR when it is set (run under
// an X server to look at them).
TEST_F(fuAccountSelect, ShotsOfTheDialogs)
{
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    TfmSelect &form = Show(stPartner, QString());
    // Runs the event loop for a while so that the dialog is laid out and painted before it is
    // grabbed.
    QTest::qWait(200);
    form.grab().save(QDir(folder).filePath(QStringLiteral("fmSelect.png")));
    form.done(QDialog::Rejected);

    TfmAccountSelect dialog;
    dialog.TestFuzzyQuery(QStringLiteral("银行"));
    dialog.show();
    QTest::qWait(200);
    dialog.grab().save(QDir(folder).filePath(QStringLiteral("fmAccountSelect.png")));
}

} // namespace
