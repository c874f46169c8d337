// A 500-line purchase on the bill screen, over 127.0.0.1 to the server
// program's data module on a copy of the demo profile with 500 goods of a
// hardware shop, through the built qzSystem.so, qzBillActions.so and the
// test bill module qzTestBills.so, logged in as the administrator; each
// beside its yardstick in the same run:
//
//   OpenBill               the bill opened by the handler: GetBillData into
//                          the form's tables, the goods list of its 500
//                          goods, the form told and the grid drawn
//   GetBillDataAlone       the yardstick: the same GetBillData through the
//                          same data adapter into tables of their own
//   SaveNewBill            a new bill of the same 500 lines saved by the
//                          handler: the checks, the lines synchronised with
//                          the header, the deltas streamed, SaveBillData
//                          with a new code, the deltas cleared (writing the
//                          lines into the new bill is not timed)
//   SaveBillDataAlone      the yardstick: SaveBillData of the stream the
//                          handler would send for such a bill, made as the
//                          handler makes it (not timed), with a new code

#include "BillScreen.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillRecalc.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

#include <benchmark/benchmark.h>

namespace {

const QString kProfile = QStringLiteral("单据账套");
constexpr qint64 kVendor = 10801;   // 华南饮品批发有限公司
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr int kLines = 500;
constexpr qint64 kFirstGoods = 400000;

// The server with the grown profile and the administrator's client with
// the purchase screen open on the 500-line bill it saved.
struct Client : BillScreen
{
    qint64 billId = 0;

    Client()
        : BillScreen(kProfile, QStringLiteral("Purchase"), [](const QString &database) {
              TestSupport::AddHardwareGoods(database, kLines, kFirstGoods);
          })
    {
        ClientConfig()->NewBillAfterPost = false;
        ClientConfig()->NewBillNumberAfterPost = false;
        fill();
        handler->SaveBill();
        billId = handler->BillId;
        handler->OpenBill(billId, false);
        if (handler->GetDetailDataSet()->RecordCount() != kLines || handler->GoodsList->GetCount() != kLines)
            qFatal("the bill has %d lines of %d goods", handler->GetDetailDataSet()->RecordCount(),
                   handler->GoodsList->GetCount());
    }

    // The header and the 500 lines of the new bill on screen, one goods a
    // line, written as the bill form writes them.
    void fill()
    {
        TqzBillDataObject *data = handler->BillDataObject;
        data->SetBillValueBatch({{QStringLiteral("Partner_Id"), kVendor},
                                 {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                 {QStringLiteral("Operator_Id"), kAdministrator}});
        data->PostBillDataSet();
        AddPurchaseLines(kLines, kFirstGoods);
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

void BM_OpenBill(benchmark::State &state)
{
    Client &c = *theClient;
    for (auto _ : state) {
        c.handler->OpenBill(c.billId, false);
        QApplication::processEvents();
    }
    state.counters["lines"] = c.handler->GetDetailDataSet()->RecordCount();
    state.counters["goods"] = c.handler->GoodsList->GetCount();
}
BENCHMARK(BM_OpenBill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetBillDataAlone(benchmark::State &state)
{
    Client &c = *theClient;
    TDARemoteDataAdapter *adapter = c.handler->BillDataObject->GetDataAdapter();
    TDADataTable bill(QStringLiteral("Bill")), lines(QStringLiteral("BillDetail")), extra(QStringLiteral("BillExtra"));
    for (auto _ : state) {
        for (TDADataTable *table : {&bill, &lines, &extra})
            table->Close();
        adapter->GetDataCall().SetMethodName(QStringLiteral("GetBillData"));
        adapter->GetDataCall().ParamByName(u"ABillId").SetValue(c.billId);
        adapter->Fill({&bill, &lines, &extra});
    }
    state.counters["lines"] = lines.RecordCount();
}
BENCHMARK(BM_GetBillDataAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveNewBill(benchmark::State &state)
{
    Client &c = *theClient;
    for (auto _ : state) {
        state.PauseTiming();
        c.handler->NewBill();
        c.fill();
        state.ResumeTiming();
        c.handler->SaveBill();
    }
    if (c.handler->Modified() || c.handler->BillCode.isEmpty())
        state.SkipWithError("the bill was not saved");
}
BENCHMARK(BM_SaveNewBill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveBillDataAlone(benchmark::State &state)
{
    Client &c = *theClient;
    IqzBillSupport *support = Framework()->GetBillSupportInterface();
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.handler->NewBill();
        c.fill();
        // The stream of the save, as the handler writes it after its checks
        // and the synchronisation of the lines.
        c.handler->BeforeSave();
        const TqzBillDataSetArray tables = c.handler->GetBillDataSets();
        QByteArray stream;
        TDADataStreamer *streamer = c.handler->BillDataObject->GetDataStreamer();
        streamer->Initialize(stream, TDAStreamerInitialization::WriteAccess);
        TqzClientDBUtils::WriteDeltas(*streamer, tables);
        streamer->Finalize();
        bytes = stream.size();
        state.ResumeTiming();
        support->SaveBillData(c.handler->BillId, stream, true);
        state.PauseTiming();
        // Saved: what SaveBill does after the call.
        TqzClientDBUtils::ClearDeltas(tables);
        c.handler->NewBillPending = false;
        state.ResumeTiming();
    }
    state.counters["stream_bytes"] = double(bytes);
}
BENCHMARK(BM_SaveBillDataAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
