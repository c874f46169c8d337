/*
 * Drives a dialog built on TqzDialogActionForm with real key presses and clicks, and checks where
 * the focus, the values and the dialog result end up. The Form class lays out a few editors and
 * counts the calls of its two init hooks, and each test opens it before touching an editor, since
 * focus needs an active window. The lookup test also installs a selector in place of the real
 * search window; that selector is reached through a global pointer, which the test clears again at
 * its end.
 */
#include "PlainSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "fuDialogActionForm.h"
#include "qzClientUtils.h"
#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QDate>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

// A dialog with a name, a date, a grid and a note, shown and active.
class Form : public TqzDialogActionForm
{
public:
    // The items are added in the order in which Enter is expected to walk them: name leads to
    // date. The grid view shows the rows of the member table, so the table has to live as long as
    // the form.
    Form()
    {
        name = new QLineEdit();
        date = new TcxDateEdit();
        grid = new TcxGrid();
        note = new QLineEdit();
        lcMainBodyGroup->AddItem(QStringLiteral("liName"), QStringLiteral("名称"), name);
        lcMainBodyGroup->AddItem(QStringLiteral("liDate"), QStringLiteral("日期"), date);
        lcMainBodyGroup->AddItem(QStringLiteral("liGrid"), QString(), grid);
        lcMainBodyGroup->AddItem(QStringLiteral("liNote"), QStringLiteral("备注"), note);
        lines.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float));
        lines.AddLoadedRow({1.0});
        lines.AddLoadedRow({2.0});
        lines.First();
        view = grid->CreateView();
        view->SetDataTable(&lines);
        view->CreateColumn(QStringLiteral("QTY"));
    }
    // Counts its calls, so a test can tell one run from two, and registers only the date edit; the
    // tests of the restored date and the client's look rely on that.
    void InitDataEditControls() override
    {
        ++inits;
        AddDataEditControls({date});
    }
    void InitForm() override { ++forms; }

    // The window must be active and its pending events handled, because
    // QApplication::focusWidget() gives null while no window of the application is active.
    void open() override
    {
        show();
        QApplication::setActiveWindow(this);
        QApplication::processEvents();
    }
    // The key goes straight to the target, whatever has the focus, so the tests call setFocus()
    // first.
    void enter(QWidget *target)
    {
        QTest::keyClick(target, Qt::Key_Return);
    }

    QLineEdit *name, *note;
    TcxDateEdit *date;
    TcxGrid *grid;
    TcxGridDBTableView *view;
    TDADataTable lines;
    int inits = 0, forms = 0;
};

TEST(fuDialogActionForm, EnterMovesToTheNextFieldButInsideAGridIsTheGrids)
{
    Form form;
    form.open();
    form.name->setFocus();
    form.enter(form.name);
    // The date edit passes the focus to its inner line edit, so that is the widget to compare
    // with.
    EXPECT_EQ(QApplication::focusWidget(), form.date->InnerEdit());

    form.view->setFocus();
    // A current cell gives the grid something to act on when the key arrives.
    form.view->setCurrentIndex(form.view->model()->index(0, 0));
    form.enter(form.view);
    // The grid took the key (it opened its editor or moved), the focus stays in it.
    EXPECT_NE(cxGridViewOf(QApplication::focusWidget()), nullptr);

    form.note->setFocus();
    form.enter(form.note);
    // The note is the last item, and Enter still has to leave it.
    EXPECT_NE(QApplication::focusWidget(), form.note);
    form.close();
}

TEST(fuDialogActionForm, WithoutAnActionItStylesAndInitsItselfOnce)
{
    Form form;
    form.open();
    form.hide();
    // The second showing must not repeat the set-up: both counters stay at 1 after open, hide,
    // open.
    form.open();
    EXPECT_EQ(form.inits, 1);
    EXPECT_EQ(form.forms, 1);
    EXPECT_NE(form.date->Style.BorderStyle, 0); // given the client's look
    EXPECT_EQ(form.FindLayoutItem(form.note), form.findChild<TdxLayoutItem *>(QStringLiteral("liNote")));
    EXPECT_EQ(form.btnOk->text(), QStringLiteral("确 定[&Y]"));
    EXPECT_EQ(form.btnExit->text(), QStringLiteral("关闭[&X]"));

    // A plain QObject is enough here: with an action object set, the form still registers its
    // editors but leaves InitForm alone.
    QObject action;
    Form withAction;
    withAction.SetActionObject(&action);
    withAction.open();
    EXPECT_EQ(withAction.inits, 1);
    EXPECT_EQ(withAction.forms, 0); // the dialog action does that
}

TEST(fuDialogActionForm, AnEmptiedDateEditReturnsToItsDate)
{
    Form form;
    form.open();
    const QDate first(2026, 12, 1);
    form.date->SetDate(first);
    form.date->setFocus();
    QLineEdit *inner = form.date->InnerEdit();
    inner->selectAll();
    QTest::keyClick(inner, Qt::Key_Delete);
    // This is the empty mask: only its two dashes and the blanks are left once the digits are
    // deleted.
    EXPECT_EQ(inner->displayText(), QStringLiteral("    -  -  "));
    // Leaving the edit is what restores the date, so the focus moves before the checks.
    form.note->setFocus();
    EXPECT_EQ(form.date->Date(), first);
    EXPECT_EQ(inner->text(), QStringLiteral("2026-12-01"));

    // A valid date typed in is taken.
    form.date->setFocus();
    inner->selectAll();
    // Only digits are typed, as the mask supplies the dashes: 20270315 becomes 2027-03-15.
    QTest::keyClicks(inner, QStringLiteral("20270315"));
    form.note->setFocus();
    EXPECT_EQ(form.date->Date(), QDate(2027, 3, 15));
    form.close();
}

TEST(fuDialogActionForm, TheOkAndCloseButtonsAnswer)
{
    Form form;
    form.open();
    form.btnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Reopened after an accepted run, the dialog must give the new answer and not keep the first
    // one.
    form.open();
    form.btnExit->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// Enter in a lookup edit confirms the typed text before moving on.
class OneSelector : public IqzBaseInfoSelectController, public TestSupport::PlainSelector
{
public:
    // The object plays both roles, controller and selector, so one instance on the stack serves
    // the whole lookup.
    IqzBaseInfoSelector *GetSelector(TqzSelectType, bool) override { return this; }
    QVariant GetFieldValueByKey(TqzSelectType, const QVariant &key, const QString &) override
    {
        // Key 5 is the only one with a display text, and it is also what GetResultId returns, so a
        // successful search ends in a value that can be shown.
        return key.toLongLong() == 5 ? QVariant(QStringLiteral("总仓")) : QVariant();
    }
    // Records the text searched for; the chosen flag stands for the user picking an entry or
    // backing out.
    bool Select(const QString &text, const QString &, qint64) override
    {
        searches << text;
        return chosen;
    }
    bool ChildSelect(const QString &, bool, const QString &) override { return false; }
    qint64 GetResultId() override { return 5; }
    bool GetOnlyBaseGoods() override { return false; }
    void SetOnlyBaseGoods(bool) override {}

    QStringList searches;
    bool chosen = true;
};

TEST(fuDialogActionForm, EnterInALookupEditSearchesTheTypedText)
{
    // Declared before the form, so it is destroyed after it and the pointer given to
    // SetSelectController holds while the form is in use.
    OneSelector selector;
    SetSelectController(&selector);
    Form form;
    auto *store = new TybBaseInfoEdit();
    form.lcMainHeader->AddItem(QStringLiteral("liStore"), QStringLiteral("仓库"), store);
    form.open();
    store->setFocus();
    store->SetText(QStringLiteral("总"));
    form.enter(store->InnerEdit());
    EXPECT_EQ(selector.searches, QStringList{QStringLiteral("总")});
    EXPECT_EQ(store->EditValue().toLongLong(), 5);
    EXPECT_NE(QApplication::focusWidget(), store->InnerEdit());

    // Unchanged text opens nothing; a refusal is silent and the focus moves on.
    store->setFocus();
    form.enter(store->InnerEdit());
    EXPECT_EQ(selector.searches.size(), 1);
    store->setFocus();
    QTest::keyClicks(store->InnerEdit(), QStringLiteral("x"));
    selector.chosen = false;
    form.enter(store->InnerEdit());
    // The new text starts a second search; it is refused, and the edit keeps its earlier value 5.
    EXPECT_EQ(selector.searches.size(), 2);
    EXPECT_EQ(store->EditValue().toLongLong(), 5);
    form.close();
    // The selector dies with this test, so the global pointer must not outlast it.
    SetSelectController(nullptr);
}

} // namespace
