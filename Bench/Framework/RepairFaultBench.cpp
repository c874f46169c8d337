// The fault list of the built qzRepair.so ("维修故障") over 127.0.0.1 to the
// server program's data module, on a copy of the demo profile whose fault
// class 手机故障 holds 10,000 faults, the clerk (张三) logged in through the
// built qzSystem.so with the list's permits; each beside its yardstick in
// the same run:
//
//   ChangeClassOfRows       1,000 of the 10,000 rows (every tenth) dropped
//                           on the class 电脑故障: the question answered,
//                           the rows' class written and saved in one update,
//                           the target class listed, the grid painted
//   UpdateDataAlone         the yardstick: the same 1,000 changes of class
//                           saved by the same data adapter call (UpdateData)
//                           from a table of their own
//   AskAnswered             what the question costs here: the same message
//                           box opened and answered by the benchmark's
//                           answerer, nothing else
//   QueryAnyIntoTheList     the name search ("PMGZ", the pinyin of every
//                           fault) from its command to the grid painted:
//                           QueryAnyBaseInfo into the list's table
//   QueryAnyBaseInfoAlone   the yardstick: the same call filled into a table
//                           alone
//
// The run fails when a row did not move or a fault is missing from a list.

#include "BenchGuard.h"
#include "TestDatabase.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzLogin.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "cxTreeList.h"
#include "dxBar.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFaults = 10000;
constexpr int kMoved = 1000;
constexpr qint64 kFirstFault = 500000;
constexpr qint64 kPhoneFaults = 10241; // 手机故障
constexpr qint64 kPcFaults = 10243;    // 电脑故障, added
constexpr qint64 kFaultAction = 0x53AC6E0F01785078;      // "维修故障"
constexpr qint64 kFaultClassAction = 0x204733C701655078; // "维修故障类别"
const QString kSearch = QStringLiteral("PMGZ");

void prepare(const QString &database)
{
    // The class holds the 10,000 faults alone.
    TestSupport::Exec(database, QStringLiteral("DELETE FROM REPAIRFAULT"));
    TestSupport::Exec(database, QStringLiteral("INSERT INTO SYSCLASSES (ID_, NAME_, PY_, CODE_, PARENTID, CLASSTYPE) "
                                               "VALUES (%1, '电脑故障', 'DNGZ', '02', NULL, 'REPAIRFAULTCLASS')")
                                    .arg(kPcFaults));
    TestSupport::Exec(database,
                      QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                     "WHILE (I < %1) DO BEGIN "
                                     "INSERT INTO REPAIRFAULT (ID_, NAME_, PY_, CODE_, REPAIRFAULTCLASSID, ERRORDESC, "
                                     "SUGGEST, REPAIRTYPE, FEE) VALUES (%2 + :I, '屏幕故障' || LPAD(:I, 5, '0'), "
                                     "'PMGZ' || LPAD(:I, 5, '0'), 'F' || LPAD(:I, 5, '0'), %3, '屏幕显示异常', "
                                     "'更换屏幕', MOD(:I, 4), 50 + MOD(:I, 200)); "
                                     "I = I + 1; END END")
                          .arg(kFaults)
                          .arg(kFirstFault)
                          .arg(kPhoneFaults));
    qint64 permit = 91000011;
    for (qint64 action : {kFaultAction, kFaultClassAction})
        TestSupport::Exec(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                   "VALUES (%1, %2, %3, 8191)")
                                        .arg(permit++)
                                        .arg(kClerk)
                                        .arg(action));
}

struct Client
{
    TdxBarManager barManager;
    TcxPageControl pages;
    QString database;
    ClerkClient clerk{&barManager, &pages, [this](ClerkClient &, const QString &file) {
                          database = file;
                          prepare(file);
                      }};
    TqzBaseInfoAction *action = nullptr;
    QWidget *form = nullptr;
    TcxGridDBTableView *view = nullptr;
    TcxDBTreeList *tree = nullptr;

    Client()
    {
        LoginObject()->GetLoginInfo()->UserId = kClerk;
        // The program sets the typed proxies' channel at start-up.
        ServiceProxy().SetChannel(Framework()->GetChannel());
        for (const char *module : {"qzBaseInfo.so", "qzRepair.so"}) {
            const QString file = clerk.program.filePath(QString::fromLatin1(module));
            TestSupport::CopyFile(TestSupport::BinFile(QString::fromLatin1(module)), file);
            if (!clerk.host.LoadModule(file))
                qFatal("%s did not load", module);
        }
        Framework()->GetLookupInterface()->LoadLookups();
        pages.resize(1200, 800);
        pages.show();
        const QString name = QStringLiteral("维修故障");
        if (!ActionController()->ExecuteAction(name))
            qFatal("the fault list did not open");
        action = qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(name));
        form = action ? action->GetActionForm() : nullptr;
        auto *list = qobject_cast<IqzBaseInfoForm *>(form);
        view = list ? list->GetBaseInfoGridView() : nullptr;
        tree = form ? form->findChild<TcxDBTreeList *>(QStringLiteral("ClassTree")) : nullptr;
        if (!view || !tree || !tree->NodeByKey(kPcFaults))
            qFatal("the fault list lacks its grid or class tree");
        showPhoneFaults();
    }
    ~Client()
    {
        ActionController()->CloseAll();
        ServiceProxy().SetChannel(nullptr);
    }

    // Every fault back in 手机故障, listed with the class in focus.
    void showPhoneFaults()
    {
        TestSupport::Exec(database, QStringLiteral("UPDATE REPAIRFAULT SET REPAIRFAULTCLASSID = %1 "
                                                   "WHERE REPAIRFAULTCLASSID <> %1")
                                        .arg(kPhoneFaults));
        tree->SetFocusedKey(kPhoneFaults);
        action->LoadBaseInfoByClassId(kPhoneFaults);
        paint();
        if (action->ListTable->RecordCount() != kFaults)
            qFatal("%d faults listed, not %d", action->ListTable->RecordCount(), kFaults);
    }
    // Every tenth row selected.
    void selectRows()
    {
        view->ClearSelection();
        for (int i = 0; i < kMoved; ++i)
            view->SelectRow(i * (kFaults / kMoved));
    }
    void paint()
    {
        view->viewport()->repaint();
        QApplication::processEvents();
    }
    qint64 count(const QString &where) const
    {
        return TestSupport::Value(database, QStringLiteral("SELECT COUNT(*) FROM REPAIRFAULT WHERE ") + where)
            .toLongLong();
    }
};

std::unique_ptr<Client> theClient;

void BM_ChangeClassOfRows(benchmark::State &state)
{
    Client &c = *theClient;
    for (auto _ : state) {
        state.PauseTiming();
        c.showPhoneFaults();
        c.selectRows();
        state.ResumeTiming();
        {
            ModalAnswers yes({ModalAnswers::Button(0)});
            c.tree->DragDrop(c.view, c.tree->NodeByKey(kPcFaults));
        }
        c.paint();
    }
    if (c.count(QStringLiteral("REPAIRFAULTCLASSID = %1").arg(kPcFaults)) != kMoved ||
        c.action->ListTable->RecordCount() != kMoved) {
        std::fprintf(stderr, "the rows did not move: %d listed\n", c.action->ListTable->RecordCount());
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_ChangeClassOfRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the list's rows read into a table of the same logical
// name, every tenth row's class changed (outside the clock), and the
// changes saved through the base-information service as the form's
// adapter saves them.
void BM_UpdateDataAlone(benchmark::State &state)
{
    Client &c = *theClient;
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROBaseInfoService());
    TDADataTable faults(QStringLiteral("RepairFault"));
    for (auto _ : state) {
        state.PauseTiming();
        c.showPhoneFaults();
        faults.Close();
        adapter.GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
        adapter.GetDataCall().ParamByName(u"ALogicalName").SetValue(QStringLiteral("RepairFault"));
        adapter.GetDataCall().ParamByName(u"AClassId").SetValue(kPhoneFaults);
        adapter.Fill({&faults}, true);
        TDAField &classId = faults.FieldByName(QStringLiteral("RepairFaultClassId"));
        int row = 0;
        for (faults.First(); !faults.Eof(); faults.Next(), ++row) {
            if (row % (kFaults / kMoved))
                continue;
            faults.Edit();
            classId.SetValue(kPcFaults);
            faults.Post();
        }
        state.ResumeTiming();
        adapter.ApplyUpdates({&faults});
    }
    if (c.count(QStringLiteral("REPAIRFAULTCLASSID = %1").arg(kPcFaults)) != kMoved) {
        std::fprintf(stderr, "the update did not move %d rows\n", kMoved);
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_UpdateDataAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The question of the drop alone, answered as above.
void BM_AskAnswered(benchmark::State &state)
{
    theClient.get();
    bool answered = false;
    for (auto _ : state) {
        ModalAnswers yes({ModalAnswers::Button(0)});
        answered = TqzClientUtils::AskWithCancel(QStringLiteral("所选维修故障信息的类别将改为\"电脑故障\", 是否继续？"));
    }
    if (!answered) {
        std::fprintf(stderr, "the question was not answered OK\n");
        std::exit(1);
    }
}
BENCHMARK(BM_AskAnswered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryAnyIntoTheList(benchmark::State &state)
{
    Client &c = *theClient;
    c.showPhoneFaults();
    auto *text = c.form->findChild<QLineEdit *>(QStringLiteral("edQueryAny"));
    auto *query = c.form->findChild<QAction *>(QStringLiteral("actQueryAny"));
    if (!text || !query) {
        std::fprintf(stderr, "the list has no name search\n");
        std::exit(1);
    }
    text->setText(kSearch);
    for (auto _ : state) {
        query->trigger();
        c.paint();
    }
    if (c.action->ListTable->RecordCount() != kFaults) {
        std::fprintf(stderr, "%d faults found, not %d\n", c.action->ListTable->RecordCount(), kFaults);
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kFaults);
}
BENCHMARK(BM_QueryAnyIntoTheList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same call with the action's fields, into a table.
void BM_QueryAnyBaseInfoAlone(benchmark::State &state)
{
    Client &c = *theClient;
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROBaseInfoService());
    TDADataTable faults(QStringLiteral("RepairFault"));
    for (auto _ : state) {
        faults.Close();
        adapter.GetDataCall().SetMethodName(QStringLiteral("QueryAnyBaseInfo"));
        adapter.GetDataCall().ParamByName(u"ALogicalName").SetValue(QStringLiteral("RepairFault"));
        adapter.GetDataCall().ParamByName(u"AQueryFields").SetValue(c.action->QueryFields);
        adapter.GetDataCall().ParamByName(u"AQueryStr").SetValue(kSearch);
        adapter.GetDataCall().ParamByName(u"AWhereClause").SetValue(QString());
        adapter.Fill({&faults}, true);
    }
    if (faults.RecordCount() != kFaults) {
        std::fprintf(stderr, "%d faults read, not %d\n", faults.RecordCount(), kFaults);
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kFaults);
}
BENCHMARK(BM_QueryAnyBaseInfoAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunGuardedClientBenchmarks(argc, argv, theClient, std::chrono::seconds(600), std::chrono::seconds(3600));
}
