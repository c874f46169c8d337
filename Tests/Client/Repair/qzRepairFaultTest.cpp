// The repair module over 127.0.0.1 on a copy of the demo profile: its
// controller and action table, the fault list by class with new faults,
// duplicates the server refuses, rows dragged onto another class, the class
// tab opened from the list's tree, the print filter, the fault edit dialog,
// and the fault list of a profile without fault classes.

#include "RepairClient.h"

#include "ModalAnswers.h"

#include "HYModuleExports.h"
#include "qzActionManager.h"
#include "qzModuleManager.h"
#include "qzModules.h"

#include <QtCore/QLibrary>

// Opens the fault list through the action controller, works its tree, grid and dialogs as a user
// would, and checks the outcome with direct SQL. The tests share one client session and one
// database for the whole suite, so rows and open tabs outlive the test that made them. Several
// tests therefore put back what later ones rely on, such as a configuration flag or the class of
// the faults. Dialogs block the triggering call, so their answers are queued in a ModalAnswers
// object beforehand.
[[maybe_unused]] static const bool serverEnvironmentRepair = ServerTest::UseServerEnvironment("qzRepairTest");

using namespace RepairTest;
using BaseInfoTest::BaseInfoListFixture;

namespace {

class qzRepairFault : public RepairClient
{
protected:
    static void SetUpTestSuite() { StartRepairClient(QStringLiteral("RepairFault.WDB")); }
    static void TearDownTestSuite() { StopRepairClient(); }

    // Only expects the action to succeed, so after a failure it still returns whatever form is
    // found, possibly null. Callers that use the form assert on it first.
    static QWidget *OpenFaults()
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(TestSupport::Text("维修故障")));
        return FormOf("维修故障");
    }
    // Null if the handler registered under this name is of another type, because qobject_cast
    // checks the class.
    static TqzBaseInfoAction *FaultAction()
    {
        return qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(TestSupport::Text("维修故障")));
    }
    // A top fault class, straight in the database.
    static void AddFaultClass(qint64 id, const char *name, const char *pinyin, const char *code)
    {
        // The id fills %1 first; the three strings then replace %2 to %4 in a single pass, so a
        // percent sign inside a name is not taken for a placeholder. The null PARENTID makes the
        // class a root.
        Exec(QStringLiteral("insert into SYSCLASSES (ID_, NAME_, PY_, CODE_, PARENTID, CLASSTYPE) "
                            "values (%1, '%2', '%3', '%4', null, 'REPAIRFAULTCLASS')")
                 .arg(id)
                 .arg(TestSupport::Text(name), QLatin1String(pinyin), QLatin1String(code)));
    }
    // Gives the first row whose NAME_ matches exactly, or -1 when none does. Row numbers hold only
    // until the list is reloaded, so look them up again after a refresh.
    static int RowOf(TcxGridDBTableView *view, const QString &name)
    {
        TcxGridDBColumn *column = view->GetColumnByFieldName(QStringLiteral("NAME_"));
        for (int row = 0; row < view->RecordCount(); ++row) {
            if (view->Value(row, column).toString() == name)
                return row;
        }
        return -1;
    }
};

// The controller is one per process; the rows built so far stand in the
// order of the module's table under their fixed ids.
TEST_F(qzRepairFault, OneControllerAndTheActionTableInOrder)
{
    const QString file = folder->filePath(QStringLiteral("qzRepair.so"));
    // Loading the file a second time has to hand back the module that is already running, not a
    // new instance.
    EXPECT_EQ(host->LoadModule(file), repair);
    QLibrary library(file);
    ASSERT_TRUE(library.load());
    auto controller = reinterpret_cast<HYGetModuleControllerProc>(library.resolve("HYGetModuleController"));
    auto crossPlatform = reinterpret_cast<HYGetCrossPlatformModuleProc>(library.resolve("HYGetCrossPlatformModule"));
    // resolve() gives null for a symbol that is not exported, so both pointers are checked before
    // they are called.
    ASSERT_TRUE(controller && crossPlatform);
    EXPECT_EQ(controller(), controller());
    EXPECT_EQ(controller(), repair->Controller());
    EXPECT_EQ(crossPlatform(), nullptr) << "the controller offers no cross-platform interface";

    // Each id is written in hex and in decimal, and the loop compares the two, so a slip in either
    // one shows up at once.
    struct Row
    {
        qint64 hex;
        qint64 decimal;
        const char *name;
    };
    const Row rows[] = {
        {0x48D9471B01735078, 5249305021991047288, "维修管理"},
        {0x6FA169E6016D5078, 8043826846047752312, "维修接件单"},
        {0x1E3E455E016A5078, 2179255539746885752, "维修单"},
        {0x204733C701655078, 2325884662375075960, "维修故障类别"},
        {0x53AC6E0F01785078, 6029315011870478456, "维修故障"},
    };
    // Position of the previous row's action. Starting at -1 lets the first action stand at
    // position 0.
    int last = -1;
    // The registrations in their order (the full list is ordered by id).
    auto *manager = dynamic_cast<TqzActionManager *>(ActionRepository());
    ASSERT_NE(manager, nullptr);
    std::vector<TqzActionDescriptor *> all;
    for (const auto &factory : manager->Factories()) {
        // Factories without a descriptor are left out, so the positions compared below count only
        // the described actions.
        if (factory->Descriptor())
            all.push_back(factory->Descriptor());
    }
    for (const Row &row : rows) {
        EXPECT_EQ(row.hex, row.decimal);
        EXPECT_EQ(ActionRepository()->GetActionId(TestSupport::Text(row.name)), row.decimal);
        const auto found = std::find_if(all.begin(), all.end(), [&](TqzActionDescriptor *d) { return d->Id == row.hex; });
        ASSERT_NE(found, all.end()) << row.name;
        EXPECT_EQ((*found)->Name, TestSupport::Text(row.name));
        const int at = int(found - all.begin());
        // Checks relative order only; other actions may stand in between. Positions 4, 7, 9 would
        // pass, while 4, 7, 5 would fail at the third row, as 5 is not greater than 7.
        EXPECT_GT(at, last) << row.name << " is out of order";
        last = at;
    }
    EXPECT_NE(BaseInfoEditorFactory()->FindEditorClass(bitRepairFault), nullptr);
}

// The catalogue names the module; loaded from it after login, the repair
// functions (and their time-limit warning) are there.
TEST_F(qzRepairFault, TheCatalogueLoadsTheModule)
{
    TqzModuleCatalog *catalog = qzModuleCatalog();
    TqzModuleDescriptor *entry = catalog->FindModule(mtRepair);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FileName(), QStringLiteral("qzRepair.so"));
    // The host has loaded the module already for this suite, but the module manager keeps its own
    // record, which is still unset before LoadModules.
    EXPECT_FALSE(ModuleManager()->RepairLoaded());
    // Only the repair module is left to load here.
    QList<TqzModuleDescriptor *> others;
    // Collects only modules not yet marked as loaded, so that resetting the marks later does not
    // clear one that was set before the test.
    for (int i = 0; i < catalog->GetModuleCount(); ++i) {
        if (catalog->GetModule(i) != entry && !catalog->GetModule(i)->Loaded())
            others << catalog->GetModule(i);
    }
    for (TqzModuleDescriptor *other : others)
        other->SetLoaded(true);
    ModuleManager()->LoadModules();
    // The marks were set only to keep LoadModules away from these modules. Left in place, they
    // would make the catalogue report modules as loaded that never were.
    for (TqzModuleDescriptor *other : others)
        other->SetLoaded(false);
    EXPECT_TRUE(ModuleManager()->RepairLoaded());
    // The manager must have picked up the instance the host already holds, not a second copy.
    EXPECT_EQ(host->FindModuleByName(QStringLiteral("qzRepair.Library")), repair);
}

TEST_F(qzRepairFault, TheListShowsTheFaultsOfTheFirstClass)
{
    QWidget *form = OpenFaults();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Tree(form)->FocusedKey().toLongLong(), kPhoneFaults);
    // Compares the whole list in order, so it relies on running before the test that adds 屏幕漏液 to
    // the same class.
    EXPECT_EQ(Names(form), QStringList({TestSupport::Text("屏幕碎裂"), TestSupport::Text("无法开机")}));
    EXPECT_EQ(FaultAction()->CurrentClassId, kPhoneFaults);
    Shot(form, "RepairFaultList");
}

// A new fault takes the class in focus; with "CanSameName" off the server
// refuses a second 屏幕碎裂 and its text is the tip.
TEST_F(qzRepairFault, ANewFaultBelongsToTheFocusedClassAndADuplicateNameIsRefused)
{
    QWidget *form = OpenFaults();
    ASSERT_NE(form, nullptr);
    // The configuration is shared by the whole client, so the old value is kept and put back as
    // soon as the dialog is closed.
    const bool sameName = ClientConfig()->CanSameName;
    ClientConfig()->CanSameName = false;
    bool stayed = false;
    // The first entry drives the edit dialog. The second answers the refusal, which appears while
    // actSave is still being triggered inside the first.
    ModalAnswers modal({[&](QWidget *window) {
                            IqzBaseInfoEditForm *edit = EditForm(window);
                            ASSERT_NE(edit, nullptr);
                            EXPECT_EQ(window->windowTitle(), TestSupport::Text("维修故障编辑"));
                            TDADataTable *record = edit->GetDataTable();
                            EXPECT_EQ(record->FieldByName(QStringLiteral("RepairFaultClassId")).AsLargeInt(),
                                      kPhoneFaults);
                            Type(window, "edFullName", TestSupport::Text("屏幕碎裂"));
                            // The code is filled in from the name, one initial for each character:
                            // ping, mu, sui, lie give PMSL.
                            EXPECT_EQ(Edit(window, "edPYCode")->Text(), QStringLiteral("PMSL"));
                            Child<QAction>(window, "actSave")->trigger();
                            // A refused save must keep the dialog open, so the same record can be
                            // given another name and saved below.
                            stayed = window->isVisible();
                            Type(window, "edFullName", TestSupport::Text("屏幕漏液"));
                            Type(window, "edCode", QStringLiteral("GZ003"));
                            Shot(window, "RepairFaultEdit");
                            Child<QAction>(window, "actSaveAndClose")->trigger();
                        },
                        ModalAnswers::Button(0)});
    ActionOf(form, "aiNew")->trigger();
    ClientConfig()->CanSameName = sameName;
    EXPECT_TRUE(stayed);
    EXPECT_EQ(modal.texts, QStringList({TestSupport::Text("系统不允许设置重复的名称，请刷新后检查！")}));
    EXPECT_EQ(Value(QStringLiteral("select REPAIRFAULTCLASSID from REPAIRFAULT where NAME_ = '%1'")
                        .arg(TestSupport::Text("屏幕漏液")))
                  .toLongLong(),
              kPhoneFaults);
    // Still one row: the refused attempt stored nothing.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from REPAIRFAULT where NAME_ = '%1'")
                        .arg(TestSupport::Text("屏幕碎裂")))
                  .toInt(),
              1);
    EXPECT_TRUE(Names(form).contains(TestSupport::Text("屏幕漏液")));
}

// Two rows dropped on another class move there on the server after asking;
// No moves nothing.
TEST_F(qzRepairFault, RowsDroppedOnAClassMoveToIt)
{
    AddFaultClass(10243, "电脑故障", "DNGZ", "02");
    QWidget *form = OpenFaults();
    ASSERT_NE(form, nullptr);
    // The class was inserted behind the client's back, so the tree has to read its data again
    // before it has a node for 10243.
    ActionOf(form, "aiRefresh")->trigger();
    TcxDBTreeList *tree = Tree(form);
    ASSERT_NE(tree->NodeByKey(10243), nullptr);
    TcxGridDBTableView *view = Grid(form);
    // Selects the rows by name each time, since a drop may change both the selection and the row
    // numbers.
    auto selectBoth = [&] {
        view->ClearSelection();
        view->SelectRow(RowOf(view, TestSupport::Text("屏幕碎裂")));
        view->SelectRow(RowOf(view, TestSupport::Text("无法开机")));
    };
    // The same target accepts rows from the grid but refuses the tree itself as a source, so the
    // source of the drag decides.
    ASSERT_TRUE(tree->DragOver(view, tree->NodeByKey(10243)));
    EXPECT_FALSE(tree->DragOver(tree, tree->NodeByKey(10243))) << "a class is no fault row";
    selectBoth();
    {
        ModalAnswers no({ModalAnswers::Button(1)});
        tree->DragDrop(view, tree->NodeByKey(10243));
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from REPAIRFAULT where REPAIRFAULTCLASSID = 10243")).toInt(), 0);
    // Selected afresh, so the second drop does not depend on what the declined one left selected.
    selectBoth();
    ModalAnswers yes({ModalAnswers::Button(0)});
    tree->DragDrop(view, tree->NodeByKey(10243));
    EXPECT_EQ(yes.texts,
              QStringList({TestSupport::Text("所选维修故障信息的类别将改为\"电脑故障\", 是否继续？")}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from REPAIRFAULT where REPAIRFAULTCLASSID = 10243")).toInt(), 2);
    // After the move the tree focuses the target class, and the list shows the two moved faults
    // there.
    EXPECT_EQ(Names(form), QStringList({TestSupport::Text("屏幕碎裂"), TestSupport::Text("无法开机")}));
    EXPECT_EQ(tree->FocusedKey().toLongLong(), 10243);
    // Without a where clause this puts every fault back under 10241, so the later tests find them
    // in the class they expect.
    Exec(QStringLiteral("update REPAIRFAULT set REPAIRFAULTCLASSID = 10241"));
}

// 编辑类别 on the class tree opens the fault-class tab at the class in
// focus, also when the tab is open already on another class.
TEST_F(qzRepairFault, EditClassOpensTheFaultClassTabAtTheFocusedClass)
{
    AddFaultClass(10245, "平板故障", "PBGZ", "05");
    QWidget *form = OpenFaults();
    ASSERT_NE(form, nullptr);
    ActionOf(form, "aiRefresh")->trigger();
    QAction *editClass = ActionOf(form, "actClass");
    ASSERT_NE(editClass, nullptr);
    EXPECT_EQ(editClass->text(), TestSupport::Text("编辑类别"));
    // The order matters: the first case opens the tab, and the second finds it still open on 10245
    // and has to move it to the other class.
    const std::pair<qint64, const char *> cases[] = {{10245, "平板故障"}, {kPhoneFaults, "手机故障"}};
    for (const auto &[id, name] : cases) {
        ASSERT_TRUE(Tree(form)->SetFocusedKey(id));
        editClass->trigger();
        QWidget *classes = FormOf("维修故障类别");
        ASSERT_NE(classes, nullptr) << name;
        EXPECT_EQ(Tree(classes)->FocusedKey().toLongLong(), id) << name;
        EXPECT_EQ(Edit(classes, "edFullName")->Text(), TestSupport::Text(name));
    }
    Shot(FormOf("维修故障类别"), "RepairFaultClassFromList");
    // The tab is closed before its class is deleted, so it is not left showing a row that no
    // longer exists.
    ActionController()->CloseAction(TestSupport::Text("维修故障类别"), true);
    Exec(QStringLiteral("delete from SYSCLASSES where ID_ = 10245"));
}

TEST_F(qzRepairFault, ThePrintFilterNamesTheClassAsThePrintTableDoes)
{
    ASSERT_NE(OpenFaults(), nullptr);
    // Only the exact spelling RepairFaultCLASS_ID is replaced, and the rest of the filter stays as
    // it was. The last two cases show that the match is case-sensitive: other spellings pass
    // through unchanged.
    const std::pair<QString, QString> cases[] = {
        {"RepairFaultCLASS_ID = 1", "CLASSID = 1"},
        {"(RepairFaultCLASS_ID = 1) AND (NAME_ LIKE '%A%')", "(CLASSID = 1) AND (NAME_ LIKE '%A%')"},
        {"REPAIRFAULTCLASS_ID = 1", "REPAIRFAULTCLASS_ID = 1"},
        {"repairfaultclass_id = 1", "repairfaultclass_id = 1"},
    };
    for (const auto &[given, printed] : cases) {
        // The filter is changed in place, so each case works on a copy and the given text remains
        // for the failure message.
        QString filter = given;
        FaultAction()->BeforeApplyPrintFilter(filter);
        EXPECT_EQ(filter, printed) << given.toStdString();
    }
}

// The dialog of a fault another session holds: the holder's name, no save.
// Without a list action there is no stepping; leaving with changes asks.
TEST_F(qzRepairFault, TheEditDialogShowsTheHolderAndAsksBeforeLeavingChanges)
{
    ASSERT_NE(OpenFaults(), nullptr);
    // A second session, logged in as another user, holds the lock, so the dialog in this client
    // meets a record that is really taken.
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    QString holder;
    ASSERT_TRUE(clerk.service->LockBaseInfoEditing(bitRepairFault, kWontStart, holder));
    // Created with the list action, which gives the dialog its stepping buttons; the editor made
    // by CreateFor further down has no action and hides them.
    std::unique_ptr<TqzBaseInfoEditor> editor = BaseInfoEditorFactory()->CreateBaseInfoEditor(bitRepairFault, FaultAction());
    ASSERT_NE(editor, nullptr);
    {
        ModalAnswers modal({[&](QWidget *window) {
            EXPECT_EQ(Child<QLabel>(window, "dbsStatus")->text(),
                      TestSupport::Text("提示：【张三】正在编辑此基本信息！当前信息无法编辑"));
            EXPECT_FALSE(Child<QAction>(window, "actSave")->isEnabled());
            EXPECT_TRUE(Child<QAction>(window, "actNext")->isVisible());
            Shot(window, "RepairFaultEditLocked");
            Child<QAction>(window, "actClose")->trigger();
        }});
        editor->Execute(kWontStart);
    }
    // Frees the record for the rest of the suite. The second half edits a different fault,
    // kBrokenScreen, so it does not depend on this lock.
    clerk.service->UnlockBaseInfoEditing();

    const TqzBaseInfoEditorClass *cls = BaseInfoEditorFactory()->FindEditorClass(bitRepairFault);
    std::unique_ptr<TqzBaseInfoEditor> alone = cls->CreateFor(QStringLiteral("RepairFault"), bitRepairFault);
    bool stayed = false;
    // Each close() raises the save question within the callback. The first is answered with
    // Cancel, which keeps the window open, and the second with No, which lets it go and makes
    // Execute return false.
    ModalAnswers modal({[&](QWidget *window) {
                            EXPECT_FALSE(Child<QAction>(window, "actPrev")->isVisible());
                            EXPECT_FALSE(Child<QAction>(window, "actNext")->isVisible());
                            Type(window, "edCode", QStringLiteral("GZ009"));
                            EXPECT_TRUE(Child<QAction>(window, "actSave")->isEnabled());
                            window->close();
                            stayed = window->isVisible();
                            window->close();
                        },
                        ModalAnswers::Button(2), ModalAnswers::Button(1)});
    EXPECT_FALSE(alone->Execute(kBrokenScreen)) << "closed without saving";
    EXPECT_TRUE(stayed);
    // One question for each attempt to close, so the same text is expected twice.
    EXPECT_EQ(modal.texts, QStringList(2, TestSupport::Text("基本信息数据已经被修改，要保存吗？")));
    // The typed GZ009 never reached the database.
    EXPECT_EQ(Value(QStringLiteral("select CODE_ from REPAIRFAULT where ID_ = %1").arg(kBrokenScreen)).toString(),
              QStringLiteral("GZ001"));
}

TEST_F(qzRepairFault, StepsPastTheLastRowAnswerMinusOneAndKeepTheFocus)
{
    QWidget *form = OpenFaults();
    ASSERT_NE(form, nullptr);
    auto *intf = qobject_cast<IqzBaseInfoForm *>(form);
    TcxGridDBTableView *view = Grid(form);
    // At least two rows are needed, or last - 1 would not be a valid row to start from.
    ASSERT_GE(view->RecordCount(), 2);
    const int last = view->RecordCount() - 1;
    view->SetFocusedRowIndex(last - 1);
    const qint64 lastId = view->Value(last, view->GetColumnByFieldName(QStringLiteral("Id_"))).toLongLong();
    // Stepping returns the id of the new row and moves the focus with it. With three rows, last is
    // 2: the focus goes from 1 to 2, and the next call finds no row, answers -1 and leaves the
    // focus at 2.
    EXPECT_EQ(intf->GetNextRecordId(), lastId);
    EXPECT_EQ(intf->GetNextRecordId(), -1);
    EXPECT_EQ(view->FocusedRowIndex(), last);
    view->SetFocusedRowIndex(0);
    EXPECT_EQ(intf->GetPrevRecordId(), -1);
    EXPECT_EQ(view->FocusedRowIndex(), 0);
    // 修改 on an empty list opens nothing.
    AddFaultClass(10244, "空类别", "KLB", "09");
    // Loads the class by its id through the action, so the new class needs no node in the tree.
    FaultAction()->LoadBaseInfoByClassId(10244);
    ModalAnswers empty({ModalAnswers::Button(0)});
    // trigger() does nothing on a disabled QAction, so the action is enabled by hand to reach the
    // check for an empty list behind it.
    ActionOf(form, "aiModify")->setEnabled(true);
    ActionOf(form, "aiModify")->trigger();
    EXPECT_EQ(empty.texts, QStringList({TestSupport::Text("没有可以修改的信息！")}));
}

} // namespace
