// The sale form of the built qzBillActions.so ("销售单") over 127.0.0.1 to
// the server program's data module, on a copy of the demo profile with
// 1,000 goods of a hardware shop in stock, through the built qzSystem.so,
// logged in as the administrator; each beside its yardstick in the same
// run, for bills of 125 to 1,000 lines (the argument) to show how each
// grows with the lines:
//
//   FormAddDetailGoods      the goods of the selector's id list put on new
//                           lines by the form's AddDetailGoods (the goods'
//                           information in one call, the ids in one, each
//                           line filled by the handler and recalculated,
//                           the grid drawn once at the end)
//   GetGoodsInfoListAlone   the yardstick: the same GetGoodsInfoList call
//   FormWholeBillDiscount   a whole-bill rate entered in the header edit:
//                           every line's rate written, each line rounded
//                           and recalculated through the form's field
//                           events, the grid drawn once at the end
//   BareDiscountRecalc      the yardstick: the handler's recalculation of
//                           the rate on as many lines of a plain table, no
//                           form, no events
//
// The discounted lines are checked once: each line's rate is the bill's
// and its total is the rounded quantity × discounted price; a mismatch
// fails the run.

#include "BillScreen.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillIntf.h"
#include "Actions/qzBillRecalc.h"
#include "qzClientClasses.h"
#include "qzROMapping.h"
#include "qzServiceProxy.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "DADataTable.h"
#include "cxEdit.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kProfile = QStringLiteral("商品账套");
constexpr qint64 kCustomer = 10803;  // 东方便利店
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr int kMaxLines = 1000;
constexpr qint64 kFirstGoods = 400000;

struct Client : BillScreen
{
    IqzBillForm *form = nullptr;
    TcxCustomEdit *discRate = nullptr;

    Client()
        : BillScreen(kProfile, QStringLiteral("销售单"), [](const QString &database) {
              TestSupport::AddHardwareGoods(database, kMaxLines, kFirstGoods);
              // Each goods in stock in the main store house.
              TestSupport::Exec(database,
                                QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, INICOSTPRICE, "
                                               "INICOSTSUM, QTY, COSTPRICE, COSTSUM) SELECT ID_ + 100000, 10301, "
                                               "ID_, 10, 2, 20, 10, 2, 20 FROM GOODS WHERE ID_ >= %1")
                                    .arg(kFirstGoods));
          })
    {
        // What the client program's start-up adds after the login: the
        // lookup lists the header edits read, the selectors they open.
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true;
        ServiceProxy().SetChannel(Framework()->GetChannel());
        form = qobject_cast<IqzBillForm *>(handler->GetActionForm());
        if (!form)
            qFatal("the sale screen has no bill form");
        discRate = handler->GetActionForm()->findChild<TcxCustomEdit *>(QStringLiteral("edDiscRate"));
        if (!discRate)
            qFatal("the bill form has no whole-bill rate");
        QApplication::processEvents();
        newBill();
    }
    ~Client()
    {
        DropChanges();
        // The selectors' caches hold the system module's lookup tables:
        // they go before the module does.
        ActionController()->CloseAll();
        TqzBaseInfoSelectController::DestroyInstance();
        ServiceProxy().SetChannel(nullptr);
    }

    void newBill()
    {
        // Whatever the last step queued reaches the lines first.
        QApplication::processEvents();
        DropChanges();
        if (TDADataTable *numbers = handler->BillDataObject->GetSequenceDetailDataSet())
            TqzClientDBUtils::ClearDeltas({numbers});
        // The form still offers to save the lines it was given: "否"
        // leaves them, as the user who only measures would.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                    if (button->text().contains(QStringLiteral("否"))) {
                        button->click();
                        return;
                    }
        });
        answer.start(10);
        handler->NewBill();
        answer.stop();
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer},
                                                    {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                                    {QStringLiteral("Operator_Id"), kAdministrator}});
        handler->BillDataObject->PostBillDataSet();
        QApplication::processEvents();
    }

    static QString idList(int count)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << QStringLiteral("~%1~").arg(kFirstGoods + i);
        return ids.join(u';');
    }

    std::unique_ptr<TqzGoodsArray> goodsInfoList(const QString &ids)
    {
        TqzBillConfiguration *c = handler->BillConfig;
        return Framework()->GetBaseInfoInterface()->GetGoodsInfoList(
            ids, kCustomer, kMainStore, handler->GetBillDataSet()->FieldByName(QStringLiteral("BillDate")).AsDateTime(),
            handler->GetStockCheckDate(), handler->GetShopId(), -1, c->GetRecentPrice, c->GetTrackInfo,
            c->GetOtherPriceInfo, c->GetPromotionInfo, c->GetNeedFillMultiInfo(), 1);
    }

    // The rate typed into the header edit, as the user enters it.
    void enterDiscount(double rate)
    {
        if (discRate->OnEnter)
            discRate->OnEnter(discRate);
        discRate->SetEditValue(rate);
    }

    // Every line carries the rate, and its total is its quantity times its
    // discounted price to the cent.
    void checkDiscounted(double rate, int count)
    {
        TDADataTable *lines = handler->GetDetailDataSet();
        if (lines->RecordCount() != count) {
            std::fprintf(stderr, "%d lines, not %d\n", lines->RecordCount(), count);
            std::exit(1);
        }
        for (lines->First(); !lines->Eof(); lines->Next()) {
            const double lineRate = lines->FieldByName(QStringLiteral("DiscRate")).AsFloat();
            const double qty = lines->FieldByName(QStringLiteral("Qty")).AsFloat();
            const double price = lines->FieldByName(QStringLiteral("DiscPrice")).AsFloat();
            const double total = lines->FieldByName(QStringLiteral("TotalMoney")).AsFloat();
            if (std::fabs(lineRate - rate) > 1e-9 || std::fabs(total - qty * price) > 0.006) {
                std::fprintf(stderr, "line %d: rate %g total %g, price %g × %g\n", lines->RecNo(), lineRate, total,
                             price, qty);
                std::exit(1);
            }
        }
    }
};

std::unique_ptr<Client> theClient;

void BM_FormAddDetailGoods(benchmark::State &state)
{
    Client &c = *theClient;
    const int count = int(state.range(0));
    const QString ids = Client::idList(count);
    for (auto _ : state) {
        state.PauseTiming();
        c.newBill();
        state.ResumeTiming();
        c.form->AddDetailGoods(ids, count);
    }
    const int lines = c.handler->GetDetailDataSet()->RecordCount();
    if (lines != count) {
        std::fprintf(stderr, "%d lines added, not %d\n", lines, count);
        std::exit(1);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FormAddDetailGoods)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetGoodsInfoListAlone(benchmark::State &state)
{
    Client &c = *theClient;
    const int count = int(state.range(0));
    const QString ids = Client::idList(count);
    int goods = 0;
    for (auto _ : state)
        goods = c.goodsInfoList(ids)->GetCount();
    state.counters["goods"] = goods;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GetGoodsInfoListAlone)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormWholeBillDiscount(benchmark::State &state)
{
    Client &c = *theClient;
    const int count = int(state.range(0));
    c.newBill();
    c.form->AddDetailGoods(Client::idList(count), count);
    double rate = 100;
    for (auto _ : state) {
        rate = rate == 90 ? 85 : 90;
        c.enterDiscount(rate);
    }
    c.checkDiscounted(rate, count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FormWholeBillDiscount)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines' values that the rate's recalculation reads, on a plain table.
void makeLines(TDADataTable &table, int count)
{
    table.SetFieldDefs({{QStringLiteral("Goods_Id"), TDADataType::LargeInt},
                        {QStringLiteral("Qty"), TDADataType::Float},
                        {QStringLiteral("Price"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("DiscRate"), TDADataType::Float},
                        {QStringLiteral("DiscPrice"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("TaxRate"), TDADataType::Float},
                        {QStringLiteral("TaxPrice"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("Tax"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("TotalMoney"), TDADataType::Currency, 0, 4}});
    table.Open();
    for (int i = 0; i < count; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("Goods_Id")).SetValue(kFirstGoods + i);
        table.FieldByName(QStringLiteral("Qty")).SetValue(1);
        table.FieldByName(QStringLiteral("Price")).SetValue(1.25 + i * 0.37);
        table.FieldByName(QStringLiteral("DiscRate")).SetValue(100);
        table.FieldByName(QStringLiteral("TaxRate")).SetValue(i % 3 == 0 ? 17 : 13);
        table.Post();
    }
    table.MergeDelta();
}

void BM_BareDiscountRecalc(benchmark::State &state)
{
    Client &c = *theClient;
    const int count = int(state.range(0));
    TDADataTable table(QStringLiteral("BillDetail"));
    makeLines(table, count);
    TDAField &rateField = table.FieldByName(QStringLiteral("DiscRate"));
    double rate = 100;
    for (auto _ : state) {
        rate = rate == 90 ? 85 : 90;
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            rateField.SetValue(rate);
            c.handler->Recalc->ReCalc(rateField, table);
            table.Post();
        }
    }
    table.First();
    state.counters["total_first"] = table.FieldByName(QStringLiteral("TotalMoney")).AsFloat();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BareDiscountRecalc)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
