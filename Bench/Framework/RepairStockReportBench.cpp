// The repair-stock report of the built qzRepair.so ("维修品库存查询") over
// 127.0.0.1 to the server program's data module, on a copy of the demo
// profile whose repair stock (store house -1) holds 10,000 goods of a
// hardware shop, through the built qzSystem.so, logged in as the
// administrator; beside its yardstick in the same run:
//
//   StockReportIntoGrid     the tab's 查询: the conditions bound, the
//                           report asked for through ExecuteQueryBySP, its
//                           10,000 rows into the tab's table, the grid and
//                           its footer (quantity sum, row count) brought up
//                           to date and drawn
//   ExecuteQueryBySPAlone   the yardstick: the same ExecuteQueryBySP call
//                           with the same parameters, its answer read into
//                           a table
//
// Both runs check the row count; a wrong count fails the run.

#include "ClientScreen.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "fuRepairStockReport.h"

#include "Actions/qzQueryActions.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzLogin.h"
#include "qzServerCoreLib_Types.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "TROBinMessage.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kProfile = QStringLiteral("维修账套");
constexpr int kRows = 10000;
constexpr qint64 kFirstGoods = 400000;

struct Client : ClientScreen
{
    TfmRepairStockReport *form = nullptr;

    Client()
        : ClientScreen(kProfile, {QStringLiteral("qzRepair.so")}, [](const QString &database) {
              TestSupport::AddHardwareGoods(database, kRows, kFirstGoods);
              TestSupport::Exec(database,
                                QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, "
                                               "INICOSTPRICE, INICOSTSUM, QTY, COSTPRICE, COSTSUM) SELECT ID_ + "
                                               "100000, -1, ID_, 0, 0, 0, 1 + MOD(ID_, 5), 2, 2 FROM GOODS WHERE "
                                               "ID_ >= %1")
                                    .arg(kFirstGoods));
          })
    {
        const QString action = QStringLiteral("维修品库存查询");
        if (!ActionController()->ExecuteAction(action))
            qFatal("the repair stock report did not open");
        auto *handler = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(action));
        IqzQueryForm *intf = handler ? handler->GetFormIntf() : nullptr;
        if (!intf)
            qFatal("no repair stock report form");
        // Made by the module from the same sources.
        form = static_cast<TfmRepairStockReport *>(static_cast<TfmQueryAction *>(intf));
        QApplication::processEvents();
    }
};

std::unique_ptr<Client> theClient;

void checkRows(int rows)
{
    if (rows != kRows) {
        std::fprintf(stderr, "%d rows, not %d\n", rows, kRows);
        std::exit(1);
    }
}

void BM_StockReportIntoGrid(benchmark::State &state)
{
    Client &c = *theClient;
    for (auto _ : state) {
        c.form->actQuery->trigger();
        // The grid drawn with its rows.
        QApplication::processEvents();
    }
    checkRows(c.form->cvQuery->RecordCount());
    state.counters["rows"] = c.form->cvQuery->RecordCount();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StockReportIntoGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExecuteQueryBySPAlone(benchmark::State &state)
{
    const auto query = ServiceProxy().GetQueryService();
    const QString name = QStringLiteral("P_REPORT_REPAIRSTOCK");
    int rows = 0;
    for (auto _ : state) {
        qzQueryParamList list;
        qzQueryParam *sequence = list.Add();
        sequence->ParamName = QStringLiteral("ASequenceCode");
        sequence->ParamValue = QString();
        rows = TestSupport::ReadTable(query->ExecuteQueryBySP(name, &list), name)->RecordCount();
    }
    checkRows(rows);
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExecuteQueryBySPAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
