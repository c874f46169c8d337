// Form and dialog actions: the tab, the look, the grid's footer formats and
// the quick export, with the actions of qzTestRun.so.
#include "ActionRunFixture.h"

#include "SpreadsheetText.h"

#include "qzClientHooks.h"
#include "qzExceptions.h"
#include "qzExportClasses.h"
#include "qzFormAction.h"

#include "cxGrid.h"


namespace {

using TestSupport::Text;

class qzFormAction : public ActionRunFixture
{
protected:
    // The replacement dialog is set for the whole class and refers to local variables of the test
    // that set it. It has to go before the next test could call it.
    void TearDown() override
    {
        TqzActionExport::SetSaveFileDialog(nullptr);
        ActionRunFixture::TearDown();
    }

    // Logs in first, runs the action and answers its handler, from which the tests reach the open
    // form. EXPECT is used because ASSERT works only in functions that return nothing.
    static TqzFormAction &RunForm()
    {
        LogInAsAdministrator();
        EXPECT_TRUE(ActionController()->ExecuteAction(Text("测试.表单")));
        return *dynamic_cast<TqzFormAction *>(Descriptor("测试.表单").ActionHandler);
    }
    // Finds the grid by object name anywhere below the form, and answers null if there is none of
    // that name.
    static TcxGrid *Grid(TqzFormAction &action, const char *name)
    {
        return action.GetActionForm()->findChild<TcxGrid *>(QString::fromLatin1(name));
    }
};

TEST_F(qzFormAction, TheTabCarriesTheActionsNameAndImage)
{
    TqzFormAction &action = RunForm();
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), Text("测试.表单"));
    auto *tab = qobject_cast<TcxTabSheet *>(pages->widget(1));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->ImageIndex, 33);
    EXPECT_EQ(Descriptor("测试.表单").TabSheet, tab);
    EXPECT_EQ(action.GetActionForm()->parentWidget(), tab);
    // Asks whether the form would show if its tab did, so the check holds without the window being
    // on screen.
    EXPECT_TRUE(action.GetActionForm()->isVisibleTo(tab));
}

TEST_F(qzFormAction, AVisibleSumColumnShowsNegativeTotalsInItsFormat)
{
    // The row height is taken over when the form is made: the view still has 23 after the hook is
    // back at 17. The hook is shared, so it is put back at once.
    ClientHooks().GridRowHeight = 23;
    TqzFormAction &action = RunForm();
    ClientHooks().GridRowHeight = 17;
    TcxGridDBTableView *view = Grid(action, "cxGrid")->FocusedView();
    EXPECT_EQ(view->DataRowHeight(), 23);
    // The part after the semicolon is the format for negative totals. The column is visible, so
    // its format was replaced, and its sum of 10.5 shows as 10.50.
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("QTY"))->FooterFormat, QStringLiteral("0.00;-0.00"));
    EXPECT_EQ(view->FooterText(view->GetColumnByFieldName(QStringLiteral("QTY"))), QStringLiteral("10.50"));
    // A hidden one keeps its own.
    EXPECT_EQ(view->GetColumnByFieldName(QStringLiteral("AMOUNT"))->FooterFormat, QStringLiteral("0.0"));
}

TEST_F(qzFormAction, TaggedComponentsKeepTheirLook)
{
    TqzFormAction &action = RunForm();
    // Set after the form is open, so the change has to travel from the controller to the running
    // action and on to its grids.
    ActionController()->SetUIStyle(lfOffice11);
    EXPECT_EQ(action.UIStyle, lfOffice11);
    EXPECT_EQ(Grid(action, "cxGrid")->LookAndFeel.Kind, lfOffice11);
    // A look nobody has touched, for comparison: the tagged grid must still have these default
    // values.
    const TcxLookAndFeel untouched;
    EXPECT_EQ(Grid(action, "cxTagged")->LookAndFeel.Kind, untouched.Kind);
    EXPECT_EQ(Grid(action, "cxTagged")->LookAndFeel.NativeStyle, untouched.NativeStyle);
    ActionController()->SetUIStyle(lfFlat);
}

TEST_F(qzFormAction, TheQuickExportWritesTheGridUnderTheChosenName)
{
    TqzFormAction &action = RunForm();
    TestSupport::TempDir dir;
    QString proposed;
    // Stands in for the file dialog: it receives the proposed name and returns the chosen path.
    // The path has no ending, and the file is then read as goods.xls, so the export adds it.
    TqzActionExport::SetSaveFileDialog([&](const QString &name) {
        proposed = name;
        return dir.filePath(QStringLiteral("goods"));
    });
    action.ExportToExcel();
    EXPECT_EQ(proposed, Text("测试.表单"));
    // One string per row with tabs between the cells, headings first. The comma in "Eraser, soft"
    // must not split its cell.
    EXPECT_EQ(TestSupport::SpreadsheetRows(dir.filePath(QStringLiteral("goods.xls"))),
              QStringList({Text("名称\t数量"), Text("铅笔\t12.5"), QStringLiteral("Eraser, soft\t-2")}));
}

TEST_F(qzFormAction, ACancelledExportOrAFormWithoutGridWritesNothing)
{
    TqzFormAction &action = RunForm();
    TestSupport::TempDir dir;
    int asked = 0;
    // An empty name means the user cancelled. Counting the calls tells a cancelled export from one
    // that never asked.
    TqzActionExport::SetSaveFileDialog([&](const QString &) {
        ++asked;
        return QString();
    });
    action.ExportToExcel();
    EXPECT_EQ(asked, 1);
    // With this property the form counts as having no grid to export, and the export ends before
    // the dialog: the count stays at 1.
    action.GetActionForm()->setProperty("NoExportGrid", true);
    action.ExportToExcel();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(qzFormAction, ADialogThatFailsTellsWhyAnswersFalseAndCloses)
{
    LogInAsAdministrator();
    // Starts as true so that the false checked below can only have come from ExecuteAction.
    bool result = true;
    EXPECT_EQ(Tips(1, [&] { result = ActionController()->ExecuteAction(Text("测试.出错对话框")); }),
              QStringList{Text("对话框出错了")});
    EXPECT_FALSE(result);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Live(), 0);
}

} // namespace
