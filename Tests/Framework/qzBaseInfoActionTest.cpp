// The base-information list action on the goods, partner and employee tabs
// of the built qzBaseInfo.so over 127.0.0.1: filling by class and by a
// search, refreshing, new rows without an editor, saving and deleting in
// the list, and the manual order of the rows.

#include "BaseInfoListFixture.h"

#include "cxTreeList.h"

#include "DARemoteDataAdapter.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>

using namespace BaseInfoTest;

namespace {

// The client is started once for the suite, not once per test, because gtest calls SetUpTestSuite
// before its first test and TearDownTestSuite after its last. qzGridSorter below derives from this
// class and inherits both static functions, so its own suite starts and stops a client in the same
// way.
class qzBaseInfoAction : public BaseInfoListFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("BaseInfoAction.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // The tree is found by its object name in the form. findChild answers null when the form has
    // no such child, so ask only for an action that has a tree.
    static TcxDBTreeList *Tree(TqzBaseInfoAction *action)
    {
        return action->GetActionForm()->findChild<TcxDBTreeList *>(QStringLiteral("tvClass"));
    }
    static QLineEdit *SearchBox(TqzBaseInfoAction *action)
    {
        return action->GetActionForm()->findChild<QLineEdit *>(QStringLiteral("edSearch"));
    }
    // Runs a command as its button or menu entry would, through the QAction. ASSERT_NE needs a
    // function returning void and leaves only this helper, so after an unknown name the failure is
    // recorded and the calling test runs on.
    static void Trigger(TqzBaseInfoAction *action, const char *name)
    {
        QAction *command = action->GetActionFormIntf()->FindAction(QLatin1String(name));
        ASSERT_NE(command, nullptr) << name;
        command->trigger();
    }
    // Reads the first column of a query as texts, one statement per row plus one for the count.
    // The query needs an order by on distinct values, since each row is fetched by its place in a
    // fresh run, and it must not end in a rows clause of its own.
    static QStringList Ids(const QString &sql)
    {
        QStringList ids;
        const QVariant count = Value(QStringLiteral("select count(*) from (") + sql + QStringLiteral(")"));
        // Rows are counted from one in the statement, so i = 0 reads "rows 1 to 1". Both %1 are
        // filled by the single arg call, which applies to the literal alone and not to the text of
        // sql.
        for (int i = 0; i < count.toInt(); ++i)
            ids << Value(sql + QStringLiteral(" rows %1 to %1").arg(i + 1)).toString();
        return ids;
    }
};

// An action of a kind the test names, bound to tables of its own as a list
// form binds its.
class TKindAction : public TqzBaseInfoAction
{
public:
    // The names, the adapter and the table are built before this body runs, and a virtual call
    // made from here reaches the override of DoInitConfig below. OnInit can therefore already work
    // with m_name and m_kind.
    TKindAction(const char *logicalName, TqzBaseInfoType kind) : m_name(QLatin1String(logicalName)), m_kind(kind)
    {
        OnInit();
        adapter.SetRemoteService(Framework()->GetROBaseInfoService());
        ListDataAdapter = &adapter;
        table.SetLogicalName(m_name);
        ListTable = &table;
    }
    // The base fills the configuration first and the two values of the test go on top. In the
    // other order the base could overwrite them.
    void DoInitConfig(TqzBaseInfoConfig &config) override
    {
        TqzBaseInfoAction::DoInitConfig(config);
        config.LogicalName = m_name;
        config.BaseInfoType = m_kind;
    }

    // The base is given only the addresses of these two, so they are members and stay valid as
    // long as the action is used.
    TDARemoteDataAdapter adapter;
    TDADataTable table;

private:
    QString m_name;
    TqzBaseInfoType m_kind;
};

TEST_F(qzBaseInfoAction, GoodsTabListsAClassAndASearchListsOnlyTheRowsHoldingTheText)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Config.LogicalName, QStringLiteral("Goods"));
    ASSERT_TRUE(action->HasTree());
    EXPECT_GT(Tree(action)->topLevelItemCount(), 0);
    // The key is read before the test moves the focus, so it is the class the tab chose by itself.
    const qint64 firstClass = Tree(action)->FocusedKey().toLongLong();
    EXPECT_EQ(action->CurrentClassId, firstClass) << "the first class is loaded when the tab opens";

    ASSERT_TRUE(Tree(action)->SetFocusedKey(kColaClass));
    // The query starts out as one by class, so that the change to biqtAny after the search can
    // only come from the search command.
    action->QueryKind = biqtClass;
    action->QueryClassId = kColaClass;
    ShowClass(action, kColaClass);
    EXPECT_EQ(action->ListTable->RecordCount(),
              Value(QStringLiteral("select count(*) from GOODS where GOODSCLASS_ID = %1").arg(kColaClass)).toInt());
    // More than two rows are needed here, because the search below must end with exactly two and
    // would otherwise not show that it narrowed the list.
    EXPECT_GT(action->ListTable->RecordCount(), 2);
    for (const QString &classId : Column(action->ListTable, "GOODSCLASS_ID"))
        EXPECT_EQ(classId.toLongLong(), kColaClass);

    // The blanks around the text are deliberate: QueryText must come out without them, which shows
    // that the command trims what was typed.
    SearchBox(action)->setText(TestSupport::Text(" 可乐 "));
    Trigger(action, "actSearch");
    EXPECT_EQ(action->QueryKind, biqtAny);
    EXPECT_EQ(action->QueryText, TestSupport::Text("可乐"));
    const QStringList names = Column(action->ListTable, "NAME_");
    // Two goods bear the same name, so the names alone cannot tell which rows were found; the ids
    // are compared as well further down.
    EXPECT_EQ(names, QStringList({TestSupport::Text("可乐"), TestSupport::Text("可乐")}));
    Shot(pages, "BaseInfoGoodsTab");
    QStringList ids = Column(action->ListTable, "ID_");
    // The order of a search result is not under test. The ids are sorted as texts, and the
    // expected list is written in that same order.
    ids.sort();
    EXPECT_EQ(ids, QStringList({QString::number(kCola), QString::number(kColaBox)}));
}

TEST_F(qzBaseInfoAction, AKindWithoutClassTableOpensOnlyTheListAndRefreshesClassMinusOne)
{
    // This action is built without a tab or a form, so what follows exercises only the data side
    // of the class.
    TKindAction action("Shop", bitShop);
    EXPECT_FALSE(action.Config.HasTree());
    EXPECT_EQ(action.EditorClass, nullptr);
    action.OpenDataSet();
    EXPECT_TRUE(action.table.Active());
    EXPECT_EQ(action.ClassTable, nullptr);
    EXPECT_FALSE(action.HasTree());

    // EditClass would hand its request over in Params. With no class table for the kind it must
    // leave them empty, whatever id it is given.
    action.EditClass(3);
    EXPECT_EQ(action.Params().Count(), 0) << "no class action is asked for";

    action.Refresh();
    // Class -1 stands for no restriction by class: the list then holds as many rows as the whole
    // SHOP table.
    EXPECT_EQ(action.CurrentClassId, -1);
    EXPECT_EQ(action.table.RecordCount(), Value(QStringLiteral("select count(*) from SHOP")).toInt());
}

TEST_F(qzBaseInfoAction, RefreshingOneRowAppendsAnIdThatIsNotCurrentAndLeavesNoChange)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    const int before = action->ListTable->RecordCount();
    // A goods of another class is certain not to be among the rows just loaded, and taking the
    // lowest id gives the same row on each run.
    const qint64 other = Value(QStringLiteral("select first 1 ID_ from GOODS where GOODSCLASS_ID <> %1 order by ID_")
                                   .arg(kColaClass))
                             .toLongLong();
    action->RefreshCurrent(other);
    EXPECT_EQ(action->ListTable->RecordCount(), before + 1);
    // Locate does more than check here: it makes the appended row the current one, which the
    // second RefreshCurrent below depends on.
    EXPECT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {other}));
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("NAME_")).AsString(),
              Value(QStringLiteral("select NAME_ from GOODS where ID_ = %1").arg(other)).toString());
    // The appended row must count as read from the server. Were it recorded as an insert, a later
    // save would send it as a new goods.
    EXPECT_FALSE(action->ListTable->HasDelta());

    // The current row's id: the row is read again in place.
    Exec(QStringLiteral("update GOODS set REMARK = 'read again' where ID_ = %1").arg(other));
    action->RefreshCurrent(other);
    // The count has not grown again, so the second call replaced the values of the row and did not
    // append a twin.
    EXPECT_EQ(action->ListTable->RecordCount(), before + 1);
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("REMARK")).AsString(), QStringLiteral("read again"));
    EXPECT_FALSE(action->IsEditing());
}

TEST_F(qzBaseInfoAction, ANewRowWithoutEditorIsNotStoppedAndMayLogIn)
{
    // Both actions of this test have the kind bitNone, so a difference between their new rows
    // comes from the table and not from the kind.
    TKindAction employees("Employees", bitNone);
    employees.OpenDataSet();
    employees.LoadBaseInfoByClassId(-1);
    employees.NewRecord();
    EXPECT_EQ(employees.table.State(), TDADatasetState::Insert);
    EXPECT_EQ(employees.table.FieldByName(QStringLiteral("STOPED")).AsInteger(), 0);
    EXPECT_EQ(employees.table.FieldByName(QStringLiteral("CANLOGIN")).AsInteger(), 1);
    // The id is there as soon as the row is begun, before anything is posted or saved.
    EXPECT_GT(employees.table.FieldByName(QStringLiteral("ID_")).AsLargeInt(), 0);
    EXPECT_EQ(employees.table.FieldByName(QStringLiteral("CD_")).Value(),
              employees.table.FieldByName(QStringLiteral("MD_")).Value());
    // The row is dropped unsaved, so the test leaves no employee behind.
    employees.CancelEditing();

    TKindAction partners("Partner", bitNone);
    partners.OpenDataSet();
    partners.LoadBaseInfoByClassId(-1);
    partners.NewRecord();
    EXPECT_EQ(partners.table.FieldByName(QStringLiteral("STOPED")).AsInteger(), 0);
    // FindField answers null for a missing field. NewRecord has to cope with a table that has no
    // CANLOGIN, as the partners show.
    EXPECT_EQ(partners.table.FindField(QStringLiteral("CANLOGIN")), nullptr);
    partners.CancelEditing();
}

TEST_F(qzBaseInfoAction, SavingInTheListWritesTheRowAndTellsTheOthers)
{
    // The clerk is a second session and must be connected before the save, or the notice would go
    // out with nobody there to hear it.
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {kColaBox}));
    action->ListTable->Edit();
    action->ListTable->FieldByName(QStringLiteral("REMARK")).SetValue(QStringLiteral("saved in the list"));
    // The row is still in its edit state here and no Post is called; Save itself has to finish the
    // edit.
    action->Save();
    EXPECT_FALSE(action->IsEditing());
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("ID_")).AsLargeInt(), kColaBox) << "the row stays current";
    EXPECT_EQ(Value(QStringLiteral("select REMARK from GOODS where ID_ = %1").arg(kColaBox)).toString(),
              QStringLiteral("saved in the list"));
    // The notice reaches the other session in its own time, so it is waited for and not expected
    // at once.
    EXPECT_TRUE(WaitFor([&] { return clerk.NoticeTexts().contains(QStringLiteral("Goods:-1")); }));
}

TEST_F(qzBaseInfoAction, AFailedSaveShowsTheServersTextAndKeepsTheChange)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {kCola}));
    action->ListTable->Edit();
    // An empty name is what makes the server refuse this save.
    action->ListTable->FieldByName(QStringLiteral("NAME_")).SetValue(QVariant());
    // The answer must be in place before Save, which shows its message in a modal window and
    // returns only once that is closed. Button(0) presses the first button.
    ModalAnswers modal({ModalAnswers::Button(0)});
    // By the time EqzAbort arrives the user has already seen the message; the exception only stops
    // the caller from going on.
    EXPECT_THROW(action->Save(), EqzAbort);
    ASSERT_EQ(modal.texts.size(), 1);
    EXPECT_FALSE(modal.texts.at(0).contains(TqzClientUtils::ServerErrorPrefix())) << modal.texts.at(0).toStdString();
    // The refused change stays pending so that the user can correct it and save again.
    // CancelEditing is what gives it up and brings the old name back.
    EXPECT_TRUE(action->ListTable->HasDelta());
    action->CancelEditing();
    EXPECT_FALSE(action->ListTable->HasDelta());
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("NAME_")).AsString(), TestSupport::Text("可乐"));
}

TEST_F(qzBaseInfoAction, DeletingAGoodsInUseTipsAndKeepsTheListWhileAnUnusedOneGoes)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    const int before = action->ListTable->RecordCount();
    // One bill line pointing at the goods is enough to make it count as used. It is written
    // straight to the database, without a bill belonging to it.
    Exec(QStringLiteral("insert into BILLDETAIL (ID_, BILL_ID, GOODS_ID) values (990001, 990001, %1)")
             .arg(kCola));
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {kCola}));
    {
        // Two windows are answered: first the question whether to delete, then the tip of the
        // refusal. That is why the tip is looked for at index 1.
        ModalAnswers modal({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        EXPECT_THROW(action->DeleteCurrent(), EqzAbort);
        ASSERT_EQ(modal.texts.size(), 2);
        EXPECT_EQ(modal.texts.at(1), TestSupport::Text("该信息已经在业务单据或其它基本信息中使用，不能删除！"));
    }
    // The row must be back in the list, be the current one and leave no pending deletion, or the
    // next save would try to delete it again.
    EXPECT_EQ(action->ListTable->RecordCount(), before);
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("ID_")).AsLargeInt(), kCola);
    EXPECT_FALSE(action->ListTable->HasDelta());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from GOODS where ID_ = %1").arg(kCola)).toInt(), 1);

    Exec(QStringLiteral("insert into GOODS (ID_, NAME_, CODE_, GOODSCLASS_ID, BASEGOODSID, RATE) "
                        "values (990101, 'unused', 'U1', %1, 990101, 1)")
             .arg(kColaClass));
    // The goods was inserted behind the list's back, so the list has to be read again before the
    // row can be located.
    action->Refresh();
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {990101}));
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    {
        // Only the question is answered this time, since an unused goods brings up no tip.
        ModalAnswers modal({ModalAnswers::Button(0)});
        action->DeleteCurrent();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from GOODS where ID_ = 990101")).toInt(), 0);
    EXPECT_FALSE(action->ListTable->Locate(QStringLiteral("ID_"), {990101}));
    EXPECT_TRUE(WaitFor([&] { return clerk.NoticeTexts().contains(QStringLiteral("Goods:-1")); }));
}

// The employees are written by the server's employee save: a change in
// the list and a deletion from it go there, and the client's own
// statements could write neither.
TEST_F(qzBaseInfoAction, AnEmployeeChangedAndDeletedInTheListGoesThroughTheEmployeesSave)
{
    constexpr qint64 kPurchasing = 10003; // the department of 李四
    Exec(QStringLiteral("insert into EMPLOYEES (ID_, NAME_, CODE_, DEPARTMENT_ID, CANLOGIN, STOPED, POSINDEX) "
                        "values (990201, '周十', '090', %1, 0, 0, 90)")
             .arg(kPurchasing));
    TqzBaseInfoAction *action = Open("职员信息");
    ShowClass(action, kPurchasing);
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {990201}));
    action->ListTable->Edit();
    action->ListTable->FieldByName(QStringLiteral("MOBILPHONE")).SetValue(QStringLiteral("13700000090"));
    action->Save();
    EXPECT_EQ(Value(QStringLiteral("select MOBILPHONE from EMPLOYEES where ID_ = 990201")).toString(),
              QStringLiteral("13700000090"));
    // The row is located again so that DeleteCurrent works on this employee, whichever row the
    // save left current.
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {990201}));
    {
        ModalAnswers modal({ModalAnswers::Button(0)});
        action->DeleteCurrent();
        EXPECT_EQ(modal.texts.size(), 1) << "only the question, no tip of a refusal";
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from EMPLOYEES where ID_ = 990201")).toInt(), 0);
    EXPECT_FALSE(action->ListTable->Locate(QStringLiteral("ID_"), {990201}));
}

// The positions of the goods of a class: 10000, 20000, 30000 ... by id.
class qzGridSorter : public qzBaseInfoAction
{
protected:
    // The positions are written before the tab opens, so the list loads them already in place. A
    // class with four goods starts each test at 10000, 20000, 30000 and 40000.
    void SetUp() override
    {
        Exec(QStringLiteral("execute block as declare i integer = 0; declare id bigint; begin "
                            "for select ID_ from GOODS where GOODSCLASS_ID = %1 order by ID_ into :id do begin "
                            "i = i + 1; update GOODS set POSINDEX = :i * 10000 where ID_ = :id; end end")
                 .arg(kColaClass));
        action = Open("商品信息");
        ShowClass(action, kColaClass);
        view = action->GetBaseInfoGridView();
        ids = Ids(QStringLiteral("select ID_ from GOODS where GOODSCLASS_ID = %1 order by POSINDEX").arg(kColaClass));
        // The drag test reaches up to ids.at(3), hence four rows at least. A fatal failure in
        // SetUp keeps gtest from running the test body.
        ASSERT_GE(ids.size(), 4);
    }
    // The position is read from the database and not from the grid, so it shows what was really
    // saved.
    qint64 Position(qint64 id)
    {
        return Value(QStringLiteral("select cast(POSINDEX as bigint) from GOODS where ID_ = %1").arg(id)).toLongLong();
    }
    // Finds the row in which the grid shows an id at this moment, or -1 if it shows none. Each
    // drop or move can change the order, so ask again instead of keeping the number.
    int RowOf(const QString &id)
    {
        for (int row = 0; row < view->RecordCount(); ++row)
            if (view->Value(row, view->GetColumnByFieldName(QStringLiteral("ID_"))).toString() == id)
                return row;
        return -1;
    }

    TqzBaseInfoAction *action = nullptr;
    TcxGridDBTableView *view = nullptr;
    // The order the test started with, which later drops do not update: ids.at(1) stays the goods
    // that began at 20000.
    QStringList ids;
};

TEST_F(qzGridSorter, DropsTakePositionsBesideTheTargetAndAreSavedAndTold)
{
    TqzGridSorter sorter(view);
    // The sorter writes positions itself through this adapter under this table name, so both are
    // set before the first drop.
    sorter.DataAdapter = action->ListDataAdapter;
    sorter.TableName = QStringLiteral("Goods");
    sorter.BeginSort();
    EXPECT_TRUE(sorter.IsSorting);
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));

    // On the first row: its position less 10000.
    const qint64 last = ids.last().toLongLong();
    sorter.BeginDrag(0, RowOf(ids.last()));
    // The first row stands at 10000, so the dropped row gets 10000 - 10000 = 0 and no other row
    // has to be renumbered.
    sorter.DragDrop(0);
    EXPECT_EQ(Position(last), 0);
    EXPECT_EQ(RowOf(ids.last()), 0);
    EXPECT_TRUE(WaitFor([&] { return clerk.NoticeTexts().contains(QStringLiteral("Goods:-1")); }));

    // On the last row: its position and 10000 more.
    const qint64 first = ids.first().toLongLong();
    // The former last goods now leads the list, so the one before it is last. With four goods that
    // is 30000, and the row dropped there gets 40000.
    const qint64 lastPosition = Position(ids.at(ids.size() - 2).toLongLong());
    sorter.BeginDrag(0, RowOf(ids.first()));
    sorter.DragDrop(view->RecordCount() - 1);
    EXPECT_EQ(Position(first), lastPosition + 10000);

    // Between 20000 and 30000: the dragged row takes 20000, the target 25000.
    const qint64 second = ids.at(1).toLongLong();
    const qint64 third = ids.at(2).toLongLong();
    // The two drops before this must not have moved these neighbours, since the numbers expected
    // below are worked out from them.
    ASSERT_EQ(Position(second), 20000);
    ASSERT_EQ(Position(third), 30000);
    sorter.BeginDrag(0, RowOf(ids.at(3)));
    sorter.DragDrop(RowOf(ids.at(1)));
    EXPECT_EQ(Position(ids.at(3).toLongLong()), 20000);
    // The target goes halfway to the row after it: (20000 + 30000) / 2 = 25000. The third row can
    // therefore stay as it is.
    EXPECT_EQ(Position(second), 25000);
    // The new positions are already saved and leave nothing pending in the list.
    EXPECT_FALSE(action->ListTable->HasDelta());

    // A row dropped on itself changes nothing.
    sorter.BeginDrag(0, 1);
    sorter.DragDrop(1);
    // -1 means that no drag is under way. A drop without effect must end the drag as well.
    EXPECT_EQ(sorter.DraggedRow, -1);
    sorter.EndSort();
    EXPECT_FALSE(sorter.IsSorting);
}

TEST_F(qzGridSorter, MovesChangeNothingOnTheFirstRowOutsideSortModeOrOnNullPositions)
{
    TqzGridSorter sorter(view);
    sorter.DataAdapter = action->ListDataAdapter;
    sorter.TableName = QStringLiteral("Goods");
    view->SetFocusedRowIndex(RowOf(ids.at(1)));
    sorter.MoveUp();
    EXPECT_EQ(Position(ids.at(1).toLongLong()), 20000) << "not in sort mode";

    sorter.BeginSort();
    // The first row has no neighbour above to swap with, so MoveUp has to leave it alone.
    view->SetFocusedRowIndex(0);
    sorter.MoveUp();
    EXPECT_EQ(Position(ids.at(0).toLongLong()), 10000);
    EXPECT_FALSE(action->ListTable->HasDelta());

    view->SetFocusedRowIndex(RowOf(ids.at(1)));
    sorter.MoveUp();
    // A move swaps the two positions: the second goods takes 10000 and the first takes 20000.
    EXPECT_EQ(Position(ids.at(1).toLongLong()), 10000);
    EXPECT_EQ(Position(ids.at(0).toLongLong()), 20000);
    // The focus is not set again before this call. It has to follow the moved row for MoveDown to
    // undo the swap.
    sorter.MoveDown();
    EXPECT_EQ(Position(ids.at(1).toLongLong()), 20000);

    Exec(QStringLiteral("update GOODS set POSINDEX = null where ID_ = %1").arg(ids.at(2)));
    action->Refresh();
    sorter.BeginSort();
    ASSERT_EQ(RowOf(ids.at(2)), 0) << "no position comes first";
    // The goods with the Null position now stands directly above this row, so MoveUp would have to
    // swap 10000 with Null.
    view->SetFocusedRowIndex(RowOf(ids.at(0)));
    sorter.MoveUp();
    EXPECT_EQ(Position(ids.at(0).toLongLong()), 10000) << "a Null position is not swapped";
    EXPECT_FALSE(action->ListTable->HasDelta());
    sorter.EndSort();
}

} // namespace
