// Goods lines of a 500-line sale on the bill screen, over 127.0.0.1 to the
// server program's data module on a copy of the demo profile with 500
// goods of a hardware shop, through the built qzSystem.so, qzBillActions.so
// and the test bill module qzTestBills.so, logged in as the administrator;
// each beside its yardstick in the same run:
//
//   FillLinesFromGoodsInfoList  one GetGoodsInfoList answer of the 500 goods
//                               put on 500 new lines by the bill handler
//                               (the lines' new ids taken beforehand; the
//                               grid drawn once at the end)
//                               (batch cleared, checks, ids, prices by
//                               priority, quantity, tax, unit texts, help
//                               quantity, the goods list)
//   GetGoodsInfoListAlone       the yardstick: the same GetGoodsInfoList
//   RefreshGoodsCostPrice       the cost and stock of the 500 lines, one
//                               GetGoodsStockInfo per line as the handler
//                               asks for them, written into the lines
//   GetGoodsStockInfoAlone      the yardstick: 500 bare GetGoodsStockInfo
//                               calls of the system module for the same goods

#include "BillScreen.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzROMapping.h"

#include "DADataTable.h"

#include <QtCore/QScopeGuard>

#include <benchmark/benchmark.h>

namespace {

const QString kProfile = QStringLiteral("商品账套");
constexpr qint64 kCustomer = 10803;  // 东方便利店
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr int kLines = 500;
constexpr qint64 kFirstGoods = 400000;

struct Client : BillScreen
{
    QString idList;

    Client()
        : BillScreen(kProfile, QStringLiteral("Sale"), [](const QString &database) {
              TestSupport::AddHardwareGoods(database, kLines, kFirstGoods);
              // Each goods in stock in the main store house.
              TestSupport::Exec(database,
                                QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, INICOSTPRICE, "
                                               "INICOSTSUM, QTY, COSTPRICE, COSTSUM) SELECT ID_ + 100000, 10301, "
                                               "ID_, 10, 2, 20, 10, 2, 20 FROM GOODS WHERE ID_ >= %1")
                                    .arg(kFirstGoods));
          })
    {
        QStringList ids;
        for (int i = 0; i < kLines; ++i)
            ids << QStringLiteral("~%1~").arg(kFirstGoods + i);
        idList = ids.join(u';');
        newBill();
    }
    // The bill's changes dropped before the screen closes.
    ~Client() { forget(); }

    // The changes of the bill on screen dropped, as after a save.
    void forget() { DropChanges(); }
    void newBill()
    {
        forget();
        handler->NewBill();
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer},
                                                    {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                                    {QStringLiteral("Operator_Id"), kAdministrator}});
        handler->BillDataObject->PostBillDataSet();
    }

    std::unique_ptr<TqzGoodsArray> goodsInfoList()
    {
        TqzBillConfiguration *c = handler->BillConfig;
        return Framework()->GetBaseInfoInterface()->GetGoodsInfoList(
            idList, kCustomer, kMainStore, QDateTime::currentDateTime(), handler->GetStockCheckDate(),
            ClientConfig()->ShopId, -1, c->GetRecentPrice, c->GetTrackInfo, c->GetOtherPriceInfo, c->GetPromotionInfo,
            c->GetNeedFillMultiInfo(), 1);
    }

    // Ids for the new lines, one server call each (not part of what the
    // handler does with the goods).
    static std::vector<qint64> lineIds()
    {
        std::vector<qint64> ids;
        for (int i = 0; i < kLines; ++i)
            ids.push_back(Framework()->GetId());
        return ids;
    }

    // The goods of one answer on new lines, as the bill form puts goods
    // chosen in the selector.
    void fill(const std::vector<qint64> &ids)
    {
        const std::unique_ptr<TqzGoodsArray> goods = goodsInfoList();
        TDADataTable *lines = handler->GetDetailDataSet();
        // The grid drawn once at the end, as a form adding many goods does.
        lines->DisableControls();
        const auto enable = qScopeGuard([lines] { lines->EnableControls(); });
        for (int i = 0; i < goods->GetCount(); ++i) {
            lines->Append();
            handler->BillDataObject->SetDetailValueBatch(
                {{QStringLiteral("id_"), ids.at(size_t(i))}, {QStringLiteral("INOUT"), -1}});
            handler->AddDetailGoods(goods->GetItem(i));
            lines->Post();
        }
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

void BM_FillLinesFromGoodsInfoList(benchmark::State &state)
{
    Client &c = *theClient;
    for (auto _ : state) {
        state.PauseTiming();
        c.newBill();
        const std::vector<qint64> ids = Client::lineIds();
        state.ResumeTiming();
        c.fill(ids);
    }
    state.counters["lines"] = c.handler->GetDetailDataSet()->RecordCount();
    state.counters["goods"] = c.handler->GoodsList->GetCount();
}
BENCHMARK(BM_FillLinesFromGoodsInfoList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetGoodsInfoListAlone(benchmark::State &state)
{
    Client &c = *theClient;
    int count = 0;
    for (auto _ : state)
        count = c.goodsInfoList()->GetCount();
    state.counters["goods"] = count;
}
BENCHMARK(BM_GetGoodsInfoListAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshGoodsCostPrice(benchmark::State &state)
{
    Client &c = *theClient;
    c.newBill();
    c.fill(Client::lineIds());
    for (auto _ : state)
        c.handler->RefreshGoodsCostPrice(true);
    TDADataTable *lines = c.handler->GetDetailDataSet();
    lines->First();
    state.counters["lines"] = lines->RecordCount();
    state.counters["qty2_first"] = lines->FieldByName(QStringLiteral("Qty2")).AsFloat();
}
BENCHMARK(BM_RefreshGoodsCostPrice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetGoodsStockInfoAlone(benchmark::State &state)
{
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    const QDateTime none = theClient->handler->GetStockCheckDate();
    double qty = 0;
    for (auto _ : state)
        for (int i = 0; i < kLines; ++i)
            if (const auto stock = baseInfo->GetGoodsStockInfo(kFirstGoods + i, kMainStore, none, 0, 1))
                qty = stock->Qty;
    state.counters["qty_last"] = qty;
}
BENCHMARK(BM_GetGoodsStockInfoAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
