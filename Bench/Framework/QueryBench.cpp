// What a query answering 10,000 rows costs the client, over 127.0.0.1 to
// the server program's data module on a copy of the demo profile with
// 10,000 more bills in one month, the clerk (张三) logged in through the
// built qzSystem.so and the bill search of the built qzQueries.so open:
//
// - the query run as its command runs it (DoQuery: the condition list from
//   the date editors, GetQueryParamObject, ExecuteQuery into the form's
//   result table) up to the banded grid painted with its footer sums;
// - beside the yardstick of the same ExecuteQuery stream filled into a
//   table by the data adapter alone;
// - and the raw select of the same rows through the database layer, read
//   field by field as the Firebird benchmark reads its rows.

#include "ClerkClient.h"
#include "TestDatabase.h"

#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzActionManager.h"

#include "qzServerCoreLib_Types.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBills = 10000;
constexpr qint64 kFirstBill = 700000;
constexpr qint64 kBillSearchAction = 10101; // "单据搜索" of qzQueries.so
const QDate kFirstDay(2019, 3, 1);
const QDate kLastDay(2019, 3, 31);

// The clerk's client with the bill search open on March 2019, which holds
// the 10,000 bills alone.
struct Client
{
    TdxBarManager barManager;
    TcxPageControl pages;
    QString database;
    ClerkClient clerk{&barManager, &pages, [this](ClerkClient &, const QString &file) {
                          database = file;
                          TestSupport::Exec(file, QStringLiteral(
                                                      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                                      "WHILE (I < %1) DO BEGIN "
                                                      "INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, "
                                                      "BILLSTATUS, PARTNER_ID, TOTALMONEY, DESTSTOREHOUSE_ID, "
                                                      "OPERATOR_ID, REMARK) VALUES (%2 + :I, 'CX' || :I, "
                                                      "DATEADD(MOD(:I, 31) DAY TO TIMESTAMP '2019-03-01 09:00:00'), "
                                                      "109, 2, 0, 10803, 10 + MOD(:I, 90), 10301, 10101, '批量'); "
                                                      "I = I + 1; END END")
                                                      .arg(kBills)
                                                      .arg(kFirstBill));
                          TestSupport::Exec(file, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, "
                                                                 "PERMITFLAGS) VALUES (91000002, %1, %2, 8191)")
                                                      .arg(kClerk)
                                                      .arg(kBillSearchAction));
                      }};
    TqzQueryActionHandler *action = nullptr;
    TcxGridDBTableView *view = nullptr;

    Client()
    {
        const QString module = clerk.program.filePath(QStringLiteral("qzQueries.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzQueries.so")), module);
        clerk.host.LoadModule(module);
        const QString name = QStringLiteral("单据搜索");
        pages.resize(1200, 800);
        pages.show();
        if (!ActionController()->ExecuteAction(name))
            qFatal("the bill search did not open");
        action = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(name));
        QWidget *form = action->GetActionForm();
        form->findChild<TcxDateEdit *>(QStringLiteral("edBeginDate"))->SetDate(kFirstDay);
        form->findChild<TcxDateEdit *>(QStringLiteral("edEndDate"))->SetDate(kLastDay);
        view = action->GetFormIntf()->GetQueryView();
    }
    ~Client() { ActionController()->CloseAll(); }

    // The query command, and the grid painted with its sums.
    void query()
    {
        action->DoQuery();
        view->viewport()->repaint();
        QApplication::processEvents();
    }
};

std::unique_ptr<Client> theClient;

Client &client()
{
    return *theClient;
}

void BM_QueryIntoTheBandedGrid(benchmark::State &state)
{
    Client &c = client();
    QString sum;
    for (auto _ : state) {
        c.query();
        sum = c.view->FooterText(c.view->GetColumnByFieldName(QStringLiteral("TOTALMONEY")));
    }
    if (c.view->RecordCount() != kBills)
        state.SkipWithError("not every bill was shown");
    if (sum.isEmpty())
        state.SkipWithError("no footer sum");
    state.SetItemsProcessed(state.iterations() * kBills);
}
BENCHMARK(BM_QueryIntoTheBandedGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same stream filled into a table by the adapter.
void BM_ExecuteQueryFillAlone(benchmark::State &state)
{
    Client &c = client();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROQueryService());
    TDADataTable bills(QStringLiteral("BillSearch"));
    TqzQueryParamObject params;
    for (auto _ : state) {
        bills.Close();
        params.Clear();
        params.AddBetweenMap(QStringLiteral("Y_BILLDATE"), QDateTime(kFirstDay, QTime()), QDateTime(kLastDay, QTime()));
        adapter.GetDataCall().SetMethodName(QStringLiteral("ExecuteQuery"));
        adapter.GetDataCall().ParamByName(u"ADataSetName").SetValue(QStringLiteral("BillSearch"));
        adapter.GetDataCall().ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(params.BuildParamList()));
        adapter.Fill({&bills});
    }
    if (bills.RecordCount() != kBills)
        state.SkipWithError("not every bill was read");
    state.SetItemsProcessed(state.iterations() * kBills);
    benchmark::DoNotOptimize(c.action);
}
BENCHMARK(BM_ExecuteQueryFillAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw select of the same rows on the database file, read field by
// field.
void BM_RawSelectAlone(benchmark::State &state)
{
    Client &c = client();
    TIBCConnection connection;
    connection.SetDatabase(c.database);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.Connect();
    int rows = 0;
    for (auto _ : state) {
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral(
            "SELECT A.ID_, A.CODE_, A.CUSTOMCODE, A.BILLDATE, T.NAME_, P.NAME_, O.NAME_, A.BILLSTATUS, "
            "A.TOTALMONEY, A.REMARK FROM BILL A LEFT JOIN BILLTYPE T ON T.ID_ = A.BILLTYPE_ID "
            "LEFT JOIN PARTNER P ON P.ID_ = A.PARTNER_ID LEFT JOIN EMPLOYEES O ON O.ID_ = A.OPERATOR_ID "
            "WHERE A.BILLDATE >= '2019-03-01' AND A.BILLDATE < '2019-04-01'"));
        rows = 0;
        qint64 sum = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            sum += q.Field(0).AsLargeInt() + q.Field(1).AsString().size() + q.Field(4).AsString().size();
            benchmark::DoNotOptimize(q.Field(3).AsDateTime());
            benchmark::DoNotOptimize(q.Field(8).AsFloat());
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (rows != kBills)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kBills);
    connection.Disconnect();
}
BENCHMARK(BM_RawSelectAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
