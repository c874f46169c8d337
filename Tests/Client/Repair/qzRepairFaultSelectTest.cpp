// The fault choice of the repair bills over 127.0.0.1 on a copy of the
// demo profile: the faults of the first class, a search, OK into a bill
// line (and nothing into a read-only one), and the editor for a new fault
// from an empty list.

#include "RepairClient.h"

#include "ModalAnswers.h"

#include "fuRepairFaultSelect.h"

// Runs the fault dialog modally and drives it from ModalAnswers callbacks while exec() blocks,
// then checks what reached a hand-built table with one row that plays the bill line. The suite
// shares one client and one database, but each test gets its own fresh line from SetUp. A
// ModalAnswers object has to exist before exec() is called, and its entries are used in the order
// in which the modal windows appear.
[[maybe_unused]] static const bool serverEnvironmentRepairSelect =
    ServerTest::UseServerEnvironment("qzRepairTest");

using namespace RepairTest;

namespace {

class qzRepairFaultSelect : public RepairClient
{
protected:
    static void SetUpTestSuite() { StartRepairClient(QStringLiteral("RepairFaultSelect.WDB")); }
    static void TearDownTestSuite() { StopRepairClient(); }

    void SetUp() override
    {
        line.AddField(TDAFieldDef(QStringLiteral("ErrorDesc"), TDADataType::Memo));
        line.AddField(TDAFieldDef(QStringLiteral("Suggest"), TDADataType::Memo));
        line.AddField(TDAFieldDef(QStringLiteral("RepairType"), TDADataType::Integer));
        line.AddField(TDAFieldDef(QStringLiteral("TotalMoney2"), TDADataType::Currency));
        line.Open();
        line.Append();
        line.Post();
    }
    static int RowOf(TcxGridDBTableView *view, const QString &name)
    {
        TcxGridDBColumn *column = view->GetColumnByFieldName(QStringLiteral("NAME_"));
        for (int row = 0; row < view->RecordCount(); ++row) {
            if (view->Value(row, column).toString() == name)
                return row;
        }
        return -1;
    }
    // Leaves exactly one row focused and selected, whatever was selected before. If the name is
    // not listed, the assertion returns from this helper only, and the calling callback runs on.
    static void Choose(TfmRepairFaultSelect &select, const QString &name)
    {
        const int row = RowOf(select.cvRepairFault, name);
        ASSERT_GE(row, 0);
        select.cvRepairFault->SetFocusedRowIndex(row);
        select.cvRepairFault->ClearSelection();
        select.cvRepairFault->SelectRow(row, false);
    }

    TDADataTable line;
};

TEST_F(qzRepairFaultSelect, OkCopiesTheFaultIntoAWritableLineOnly)
{
    TfmRepairFaultSelect select;
    select.SetTargetTable(&line);
    line.SetReadOnly(true);
    // Starts as false, so the test also fails if the callback never runs.
    bool stayed = false;
    ModalAnswers modal({[&](QWidget *window) {
        EXPECT_EQ(window, &select);
        EXPECT_EQ(select.tlRepairFaultClass->FocusedKey().toLongLong(), kPhoneFaults);
        EXPECT_EQ(select.cvRepairFault->RecordCount(), 2);
        EXPECT_EQ(select.cvRepairFault->SelectedRowCount(), 1);
        Shot(window, "RepairFaultSelect");
        Choose(select, TestSupport::Text("屏幕碎裂"));
        // The first OK meets the read-only line and has to leave the dialog open. Once the line is
        // writable, the same choice is accepted, and that ends exec().
        select.actOk->trigger();
        stayed = select.isVisible();
        line.SetReadOnly(false);
        select.actOk->trigger();
    }});
    EXPECT_EQ(select.exec(), QDialog::Accepted);
    EXPECT_TRUE(stayed) << "a read-only line takes nothing";
    line.First();
    EXPECT_EQ(line.FieldByName(QStringLiteral("ErrorDesc")).AsString(), TestSupport::Text("屏幕玻璃破碎，显示正常或花屏"));
    EXPECT_EQ(line.FieldByName(QStringLiteral("Suggest")).AsString(), TestSupport::Text("更换屏幕总成"));
    EXPECT_EQ(line.FieldByName(QStringLiteral("RepairType")).AsInteger(), 0);
    EXPECT_DOUBLE_EQ(line.FieldByName(QStringLiteral("TotalMoney2")).AsFloat(), 300);
}

// A search without hits leaves nothing to choose: OK does nothing, and
// "进入编辑[&N]" opens the editor on a new fault.
TEST_F(qzRepairFaultSelect, SearchesAndEditsANewFaultFromAnEmptyList)
{
    TfmRepairFaultSelect select;
    select.SetTargetTable(&line);
    bool newFault = false;
    // The editor opens from inside the first callback, so the second entry runs before the first
    // one reaches reject(). The last entry answers the question raised by closing the editor, with
    // its second button.
    ModalAnswers modal({[&](QWidget *window) {
                            select.edInput->setText(TestSupport::Text("开机"));
                            select.actQuery->trigger();
                            EXPECT_EQ(select.cvRepairFault->RecordCount(), 1);
                            select.edInput->setText(QStringLiteral("NOSUCHFAULT"));
                            select.actQuery->trigger();
                            EXPECT_EQ(select.cvRepairFault->RecordCount(), 0);
                            // With no rows there is nothing to copy, so OK must neither close the
                            // dialog nor touch the line, although the line is writable here.
                            select.actOk->trigger();
                            EXPECT_TRUE(select.isVisible());
                            select.actEditBaseInfo->trigger();
                            select.reject();
                        },
                        [&](QWidget *window) {
                            EXPECT_EQ(window->windowTitle(), TestSupport::Text("维修故障编辑"));
                            IqzBaseInfoEditForm *edit = EditForm(window);
                            ASSERT_NE(edit, nullptr);
                            newFault = edit->GetDataTable()->State() == TDADatasetState::Insert;
                            Child<QAction>(window, "actClose")->trigger();
                        },
                        ModalAnswers::Button(1)});
    EXPECT_EQ(select.exec(), QDialog::Rejected);
    EXPECT_TRUE(newFault);
    // The line still holds the empty record from SetUp, since neither OK nor the editor wrote to
    // it.
    line.First();
    EXPECT_TRUE(line.FieldByName(QStringLiteral("ErrorDesc")).IsNull());
}

} // namespace
