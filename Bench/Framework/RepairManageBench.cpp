// The repair management tab of the built qzRepair.so with 10,000 repair
// tasks in one month, over 127.0.0.1 to the server program's data module on
// a copy of the demo profile, the clerk (张三) logged in through the built
// qzSystem.so:
//
// - the list as its query command runs it (the conditions, the query
//   service's ExecuteQueryBySP of P_REPORT_REPAIRMANAGE into the form's
//   table) up to the grid painted with its footer count;
// - beside the yardstick of the same ExecuteQueryBySP stream filled into a
//   table by the data adapter alone;
// - the ticked tasks (1,000 of the 10,000) collected for a dispatch, their
//   ids as the control record lists them ("~id~;~id~..."), beside the same
//   rows' two values read and the ids joined from a vector.

#include "ClerkClient.h"
#include "RepairTasks.h"
#include "TestDatabase.h"

#include "fuRepairControl.h"
#include "fuRepairManage.h"

#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzActionManager.h"

#include "qzServerCoreLib_Types.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTasks = 10000;
constexpr int kTicked = 1000;
constexpr qint64 kFirstBill = 700000;
constexpr qint64 kRepairManage = 0x48D9471B01735078; // "维修管理"
const QDate kFirstDay(2019, 3, 1);
const QDate kLastDay(2019, 3, 31);

struct Client
{
    TdxBarManager barManager;
    TcxPageControl pages;
    ClerkClient clerk{&barManager, &pages, [](ClerkClient &, const QString &file) {
                          TestSupport::Database db(file);
                          RepairTasks::AddManyTakeIns(db, kFirstBill, kTasks, QDate(2019, 3, 15), 10803);
                          db.Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES "
                                                 "(91000002, %1, %2, 8191)")
                                      .arg(kClerk)
                                      .arg(kRepairManage));
                      }};
    TqzQueryActionHandler *action = nullptr;
    TfmRepairManage *form = nullptr;

    Client()
    {
        const QString module = clerk.program.filePath(QStringLiteral("qzRepair.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzRepair.so")), module);
        clerk.host.LoadModule(module);
        const QString name = QStringLiteral("维修管理");
        pages.resize(1200, 800);
        pages.show();
        if (!ActionController()->ExecuteAction(name))
            qFatal("the repair management did not open");
        action = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(name));
        // Made by the module from the same sources.
        form = static_cast<TfmRepairManage *>(static_cast<TfmQueryAction *>(action->GetFormIntf()));
        QApplication::processEvents();
        form->edBeginDate->SetDate(kFirstDay);
        form->edEndDate->SetDate(kLastDay);
    }
    ~Client() { ActionController()->CloseAll(); }

    void query()
    {
        action->DoQuery();
        form->cvQuery->viewport()->repaint();
        QApplication::processEvents();
    }
    // Every tenth task ticked, as the check column ticks it.
    void tick()
    {
        TDADataTable &rows = form->cdsQuery;
        for (int r = 0; r < rows.RecordCount(); r += kTasks / kTicked) {
            rows.SetRecNo(r + 1);
            rows.Edit();
            rows.FieldByName(QStringLiteral("selected")).SetValue(1);
            rows.Post();
        }
    }
};

std::unique_ptr<Client> theClient;

void BM_ManagementListIntoTheGrid(benchmark::State &state)
{
    Client &c = *theClient;
    QString count;
    for (auto _ : state) {
        c.query();
        count = c.form->cvQuery->FooterText(c.form->cvQuery->GetColumnByFieldName(QStringLiteral("REPAIRINBILLCODE")));
    }
    if (c.form->cvQuery->RecordCount() != kTasks)
        state.SkipWithError("not every task was shown");
    if (count.isEmpty())
        state.SkipWithError("no footer count");
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_ManagementListIntoTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same procedure's stream filled into a table by the
// adapter.
void BM_ExecuteQueryBySPFillAlone(benchmark::State &state)
{
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROQueryService());
    TDADataTable tasks(QStringLiteral("P_REPORT_REPAIRMANAGE"));
    TqzQueryParamObject params;
    for (auto _ : state) {
        tasks.Close();
        params.Clear();
        params.AddParamMap(QStringLiteral("ABEGINDATE"), pcMajorOrEqual, QVariant(kFirstDay.startOfDay()));
        params.AddParamMap(QStringLiteral("AENDDATE"), pcLessOrEqual, QVariant(kLastDay.addDays(1).startOfDay()));
        adapter.GetDataCall().SetMethodName(QStringLiteral("ExecuteQueryBySp"));
        adapter.GetDataCall().ParamByName(u"ADataSetName").SetValue(QStringLiteral("P_REPORT_REPAIRMANAGE"));
        adapter.GetDataCall().ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(params.BuildParamList()));
        adapter.Fill({&tasks});
    }
    if (tasks.RecordCount() != kTasks)
        state.SkipWithError("not every task was read");
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_ExecuteQueryBySPFillAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickedTasksCollectedForADispatch(benchmark::State &state)
{
    Client &c = *theClient;
    c.query();
    c.tick();
    QString list;
    for (auto _ : state) {
        const QStringList tasks = c.form->SelectedTasks();
        list = TfmRepairControl::IdList(tasks);
        benchmark::DoNotOptimize(c.form->TaskCaption(tasks));
    }
    if (list.count(u';') != kTicked - 1)
        state.SkipWithError("not every ticked task was collected");
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TickedTasksCollectedForADispatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick: the two values of every row read, the ticked ids joined.
void BM_TickedIdsJoinedAlone(benchmark::State &state)
{
    Client &c = *theClient;
    TDADataTable &rows = c.form->cdsQuery;
    const int selected = rows.Fields().IndexOf(QStringLiteral("SELECTED"));
    const int task = rows.Fields().IndexOf(QStringLiteral("REPAIRINBILLDETAILID"));
    QString list;
    for (auto _ : state) {
        std::vector<qint64> ids;
        for (int r = 0; r < rows.RecordCount(); ++r) {
            const QList<QVariant> &values = rows.RowValues(r);
            if (values.at(selected).toInt() == 1)
                ids.push_back(values.at(task).toLongLong());
        }
        list.clear();
        for (qint64 id : ids)
            list += (list.isEmpty() ? QStringLiteral("~") : QStringLiteral(";~")) + QString::number(id) + u'~';
    }
    if (list.count(u';') != kTicked - 1)
        state.SkipWithError("not every ticked task was joined");
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TickedIdsJoinedAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
