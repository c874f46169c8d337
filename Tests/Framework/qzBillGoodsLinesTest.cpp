// Goods lines of bill screens against the server program over 127.0.0.1,
// each test on its own copy of the demo profile with the business opened:
// the bill actions of qzTestBills.so run by the action controller, goods
// fetched from the server as the bill form fetches them and put on lines
// by the bill handler; prices and discounts by priority, batches of goods
// costed by hand, stock and cost refreshed, store houses of all lines,
// blank lines and the delete question. The client reaches the server
// through a relay that keeps the requests as they went on the wire.

#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "RequestLog.h"
#include "DemoIds.h"
#include "ServerEnvironment.h"
#include "BillClient.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillRecalc.h"
#include "Actions/qzBillValidator.h"
#include "Actions/qzDataTableWrapper.h"
#include "Selectors/fuGoodsBatchSelect.h"
#include "Selectors/qzGoodsBatchClasses.h"
#include "Selectors/qzGoodsSelector.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzROMapping.h"

#include "fServerDataModule.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "TROBinMessage.h"
#include "TROSuperTcpServer.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>


namespace {

using namespace DemoIds;


class BillGoodsLinesTest : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        // 张三 may run, create and edit the sale bill.
        ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                     "VALUES (89202, 10101, 9202, 7)"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override { StopClient(); }

    void StartClient(qint64 user = kAdministrator, const QString &password = kAdministratorPassword)
    {
        StartBillClient(user, password);
    }
    // Closes the bills on screen without asking to save them.
    void CloseBills()
    {
        for (TqzBillActionHandler *h : std::exchange(running, {})) {
            if (!h->BillDataObject)
                continue;
            for (TDADataTable *table : h->GetBillDataSetsNotNil())
                if (table->Active() && (table->State() == TDADatasetState::Edit ||
                                        table->State() == TDADatasetState::Insert))
                    table->Post();
            TqzClientDBUtils::ClearDeltas(h->GetBillDataSetsNotNil());
            h->NewBillPending = false;
        }
        ActionController()->CloseAll();
    }
    void StopClient()
    {
        StopBillClient([this] { CloseBills(); });
    }

    // Runs the bill action (a new bill on screen) for the partner, into
    // the main store house.
    TqzBillActionHandler *Run(const QString &name, qint64 partner)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        auto *h = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        if (!h)
            return nullptr;
        running << h;
        h->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), partner > 0 ? QVariant(partner) : QVariant()},
                                              {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                              {QStringLiteral("Operator_Id"), kAdministrator}});
        h->BillDataObject->PostBillDataSet();
        return h;
    }

    // The goods as the bill form asks the server for them: for the bill's
    // partner and store house, with the flags of the bill's configuration.
    static std::unique_ptr<TqzGoodsArray> Goods(TqzBillActionHandler *h, qint64 goodsId, int inOut)
    {
        TqzBillConfiguration *c = h->BillConfig;
        TDADataTable *bill = h->GetBillDataSet();
        return Framework()->GetBaseInfoInterface()->GetGoodsInfoList(
            QStringLiteral("~%1~").arg(goodsId), bill->FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(),
            kMainStore, bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), h->GetStockCheckDate(),
            ClientConfig()->ShopId, inOut, c->GetRecentPrice, c->GetTrackInfo, c->GetOtherPriceInfo,
            c->GetPromotionInfo, c->GetNeedFillMultiInfo(), 1);
    }

    // A new line with the goods put on it by the handler; the line is
    // recalculated as the bill form does after a change.
    static void AddLine(TqzBillActionHandler *h, TqzGoodsInfo *goods, int inOut)
    {
        TDADataTable *lines = h->GetDetailDataSet();
        lines->Append();
        h->BillDataObject->SetDetailValueBatch(
            {{QStringLiteral("id_"), Framework()->GetId()}, {QStringLiteral("INOUT"), inOut}});
        h->AddDetailGoods(goods);
        if (!lines->FieldByName(QStringLiteral("Goods_Id")).IsNull())
            h->Recalc->CalcTotalMoney(*lines);
    }

    static QVariant Field(TqzBillActionHandler *h, const char *name)
    {
        return h->GetDetailDataSet()->FieldByName(QString::fromLatin1(name)).Value();
    }

    // Posts a purchase of the goods from the vendor, one line per batch
    // (code, quantity, price; no code: no batch).
    void Purchase(qint64 goods, const QList<std::tuple<QString, double, double>> &batches, qint64 vendor = kVendor)
    {
        TqzBillActionHandler *h = Run(QStringLiteral("Purchase"), vendor);
        ASSERT_NE(h, nullptr);
        TDADataTable *lines = h->GetDetailDataSet();
        for (const auto &[code, qty, price] : batches) {
            lines->Append();
            h->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                                    {QStringLiteral("Goods_Id"), goods},
                                                    {QStringLiteral("BaseGoodsId"), goods},
                                                    {QStringLiteral("GoodsRate"), 1},
                                                    {QStringLiteral("INOUT"), 1},
                                                    {QStringLiteral("Qty"), qty},
                                                    {QStringLiteral("Price"), price},
                                                    {QStringLiteral("BATCH_CODE"), code},
                                                    {QStringLiteral("AREA"), QStringLiteral("上海")}});
            h->Recalc->CalcTotalMoney(*lines);
            lines->Post();
            h->GoodsList->AddGoods(goods);
        }
        h->SaveBill();
        h->PostBill();
        ASSERT_EQ(h->BillStatus, bsAudited);
        CloseBills();
    }

    int StockRequests() const { return int(requests->Requests(u"GetGoodsStockInfo").size()); }

    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }

    QString database;
    QList<TqzBillActionHandler *> running;
};

// Answers the batch dialog: the step gets the dialog, which is rejected
// afterwards unless the step closed it.
ModalAnswers::Answer OnBatchDialog(std::function<void(TfmGoodsBatchSelect &)> step)
{
    return [step = std::move(step)](QWidget *window) {
        auto *form = qobject_cast<TfmGoodsBatchSelect *>(window);
        if (!form) {
            ADD_FAILURE() << "not the batch dialog: " << DialogTest::Describe(window);
            DialogTest::Dismiss(window);
            return;
        }
        step(*form);
        if (form->isVisible())
            form->done(QDialog::Rejected);
    };
}

TEST(PriceAndDiscountChoice, TheStrongestCandidateWithAValueWins)
{
    const QVariant none;
    // Candidates in the handler's order: preset, promotion, tracked.
    const struct
    {
        const char *what;
        std::vector<TPriceAndDiscount> candidates;
        double price, discount;
        bool promotionPrice, promotionDiscount;
        int pricePriority, discountPriority;
    } cases[] = {
        {"all Null",
         {{none, none, 3, false, false}, {none, none, 1, true, true}, {none, none, 2, false, false}},
         0, 100, false, false, 0, 0},
        {"promotion (1) beats tracked (2)",
         {{2.5, 95, 3, false, false}, {2.0, 90, 1, true, true}, {2.2, 92, 2, false, false}},
         2.0, 90, true, true, 1, 1},
        {"a Null promotion price: the tracked price, the promotion discount",
         {{2.5, 95, 3, false, false}, {none, 88, 1, true, true}, {2.2, none, 2, false, false}},
         2.2, 88, false, true, 2, 1},
        {"equal priorities: the preset candidate",
         {{2.5, 95, 1, false, false}, {2.0, 90, 1, true, true}, {2.2, 92, 1, false, false}},
         2.5, 95, false, false, 1, 1},
        {"equal priorities after the first: the earlier one",
         {{none, none, 1, false, false}, {2.0, 90, 2, true, true}, {2.2, 92, 2, false, false}},
         2.0, 90, true, true, 2, 2},
    };
    for (const auto &c : cases) {
        const TqzChosenPriceAndDiscount chosen = ChoosePriceAndDiscount(c.candidates);
        EXPECT_EQ(chosen.Price, c.price) << c.what;
        EXPECT_EQ(chosen.Discount, c.discount) << c.what;
        EXPECT_EQ(chosen.IsPromotionPrice, c.promotionPrice) << c.what;
        EXPECT_EQ(chosen.IsPromotionDiscount, c.promotionDiscount) << c.what;
        EXPECT_EQ(chosen.PricePriority, c.pricePriority) << c.what;
        EXPECT_EQ(chosen.DiscountPriority, c.discountPriority) << c.what;
    }
}

TEST_F(BillGoodsLinesTest, ASaleLineTakesThePartnersPriceKindAndTheUsersMinimumDiscount)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    auto goods = Goods(sale, kCola, -1);
    ASSERT_EQ(goods->GetCount(), 1);
    TqzGoodsInfo *cola = goods->GetItem(0);
    EXPECT_FALSE(cola->MULTIUNITDESCRIPT.isEmpty());
    // The system module sent every argument as it was given, the stock
    // asked for too.
    {
        const QList<QByteArray> sent = requests->Requests(u"GetGoodsInfoList");
        ASSERT_FALSE(sent.isEmpty());
        TROBinMessage message;
        message.ReadFromStream(sent.last());
        EXPECT_EQ(message.Read(u"AGoodsIdList").ReadAnsiString(), QStringLiteral("~%1~").arg(kCola));
        EXPECT_EQ(message.Read(u"APartnerId").ReadInt64(), kCustomer);
        EXPECT_EQ(message.Read(u"AStoreHouseId").ReadInt64(), kMainStore);
        EXPECT_EQ(message.Read(u"ABillDate").ReadDateTime().toDateTime().date(), QDate::currentDate());
        EXPECT_EQ(message.Read(u"AStockCheckDate").ReadDateTime().toDateTime().date(), QDate(1900, 1, 1));
        EXPECT_EQ(message.Read(u"AShopId").ReadInt64(), 2);
        EXPECT_EQ(message.Read(u"AInOutFlag").ReadInteger(), -1);
        for (const char16_t *flag : {u"AGetRecentPrice", u"AGetTrackInfo", u"AGetOtherPriceInfo", u"AGetPromotionInfo",
                                     u"AGetStockInfo", u"AGetMultiUnitInfo"})
            EXPECT_TRUE(message.Read(flag).ReadBoolean()) << QString::fromUtf16(flag).toStdString();
        EXPECT_EQ(message.Read(u"AQTY").ReadDouble(), 1.0);
    }
    AddLine(sale, cola, -1);
    EXPECT_EQ(Field(sale, "Goods_Id").toLongLong(), kCola);
    EXPECT_EQ(Field(sale, "BaseGoodsId").toLongLong(), kCola);
    EXPECT_DOUBLE_EQ(Field(sale, "Price").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Field(sale, "DiscRate").toDouble(), 95);
    EXPECT_DOUBLE_EQ(Field(sale, "DiscPrice").toDouble(), 2.375);
    EXPECT_DOUBLE_EQ(Field(sale, "Qty").toDouble(), 1);
    EXPECT_EQ(Field(sale, "ISPROMOTIONDISCOUNT").toInt(), 0);
    EXPECT_EQ(Field(sale, "GOODSINPUT").toString(), QStringLiteral("YL001"));
    EXPECT_EQ(Field(sale, "MULTIUNITDESCRIPT").toString(), cola->MULTIUNITDESCRIPT);
    EXPECT_EQ(Field(sale, "MULTIUNITQTY").toString(), cola->MULTIUNITQTY);
    // Cola has no help unit.
    EXPECT_EQ(Field(sale, "HelpQty").toDouble(), 0);
    // The sale information keeps the priority the price came from.
    const TqzGoodsSaleInfo *info = sale->GoodsList->FindGoodsSaleInfo(kCola);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->SelectedPricePriority, ClientConfig()->PrePricePriority);
    EXPECT_NE(sale->GoodsList->FindGoods(kCola), nullptr);
    // The unit texts of a changed quantity come from the server too.
    sale->GetDetailDataSet()->FieldByName(QStringLiteral("Qty")).SetValue(30);
    sale->FillMultiInfo();
    EXPECT_FALSE(Field(sale, "MULTIUNITDESCRIPT").toString().isEmpty());
    StopClient();

    // 张三 may not sell below the list price: the discount is 100 and not
    // marked as a promotion.
    StartClient(kClerk, kClerkPassword);
    ASSERT_EQ(PermitController()->UserPermit()->MinSaleDiscount, 100);
    TqzBillActionHandler *clerks = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(clerks, nullptr);
    goods = Goods(clerks, kCola, -1);
    AddLine(clerks, goods->GetItem(0), -1);
    EXPECT_DOUBLE_EQ(Field(clerks, "Price").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Field(clerks, "DiscRate").toDouble(), 100);
    EXPECT_DOUBLE_EQ(Field(clerks, "DiscPrice").toDouble(), 2.5);
    EXPECT_EQ(Field(clerks, "ISPROMOTIONDISCOUNT").toInt(), 0);
}

TEST_F(BillGoodsLinesTest, APurchaseLineTakesTheRecentCostOrThePriceLastPaidToTheVendor)
{
    StartClient();
    ASSERT_TRUE(ClientConfig()->CanPriceTrack);
    TqzBillActionHandler *purchase = Run(QStringLiteral("Purchase"), kVendor);
    ASSERT_NE(purchase, nullptr);
    auto goods = Goods(purchase, kCola, 1);
    AddLine(purchase, goods->GetItem(0), 1);
    EXPECT_DOUBLE_EQ(Field(purchase, "Price").toDouble(), 1.6);
    CloseBills();

    // Bought at 1.9 from the vendor, then at 2.0 from another.
    Purchase(kCola, {{QString(), 120, 1.9}});
    Purchase(kCola, {{QString(), 10, 2.0}}, kOtherVendor);
    TqzBillActionHandler *next = Run(QStringLiteral("Purchase"), kVendor);
    ASSERT_NE(next, nullptr);
    goods = Goods(next, kCola, 1);
    AddLine(next, goods->GetItem(0), 1);
    EXPECT_DOUBLE_EQ(Field(next, "Price").toDouble(), 1.9);
    // Without tracking: the goods' recent cost.
    ClientConfig()->CanPriceTrack = false;
    const double recent = goods->GetItem(0)->RecentCostPrice;
    EXPECT_NE(recent, 1.9);
    AddLine(next, goods->GetItem(0), 1);
    EXPECT_DOUBLE_EQ(Field(next, "Price").toDouble(), recent);
    ClientConfig()->CanPriceTrack = true;
}

TEST_F(BillGoodsLinesTest, TrackingWithoutAPartnerStopsTheGoodsSelection)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), 0);
    ASSERT_NE(sale, nullptr);
    ClientConfig()->DisplayStock = true;
    QStringList texts;
    {
        ModalAnswers tip({ModalAnswers::Button(0)});
        EXPECT_THROW(sale->BeforeGoodsSelect(nullptr), EqzAbort);
        texts = tip.texts;
    }
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("价格或折扣跟踪模式下请先选择往来单位！")));

    // With a partner the selector is prepared: base goods, several at
    // once, the stock of the bill's store house.
    sale->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer}});
    sale->BillDataObject->PostBillDataSet();
    sale->BeforeGoodsSelect(nullptr);
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
    EXPECT_TRUE(selector->OnlyBaseGoods);
    EXPECT_TRUE(selector->MultiSelect);
    EXPECT_EQ(selector->StoreHouseId, kMainStore);
    ClientConfig()->DisplayStock = false;
    sale->BeforeGoodsSelect(nullptr);
    EXPECT_EQ(selector->StoreHouseId, -1000);
    ClientConfig()->DisplayStock = true;
    // A goods put on a line lets the selector offer every unit again.
    auto goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    EXPECT_FALSE(selector->OnlyBaseGoods);
}

TEST_F(BillGoodsLinesTest, GoodsCostedByHandTakeTheirBatches)
{
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE GOODS SET COSTECC = 3 WHERE ID_ = %1").arg(kPen));
    StartClient();
    Purchase(kPen, {{QStringLiteral("P-1"), 10, 2.0}, {QStringLiteral("P-2"), 5, 2.5}});
    Purchase(kPen, {{QStringLiteral("P-3"), 4, 3.0}});
    const qint64 second =
        Value(QStringLiteral("SELECT ID_ FROM STOCK_BATCH WHERE GOODSID = %1 AND BATCH_CODE = 'P-2'").arg(kPen))
            .toLongLong();
    ASSERT_GT(second, 0);

    // A preset batch: nothing is asked.
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    TqzGoodsBatchItem preset;
    preset.BatchId = second;
    preset.BatchCode = QStringLiteral("P-2");
    preset.Area = QStringLiteral("上海");
    preset.MadeDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    preset.OverDate = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    preset.CostPrice = 2.5;
    preset.Qty = 5;
    sale->PresetBatchItem = &preset;
    auto goods = Goods(sale, kPen, -1);
    ASSERT_EQ(goods->GetItem(0)->CostEcc, 3);
    AddLine(sale, goods->GetItem(0), -1);
    EXPECT_EQ(Field(sale, "Goods_Id").toLongLong(), kPen);
    EXPECT_EQ(Field(sale, "batch_id").toLongLong(), second);
    EXPECT_EQ(Field(sale, "BATCH_CODE").toString(), QStringLiteral("P-2"));
    EXPECT_EQ(Field(sale, "AREA").toString(), QStringLiteral("上海"));
    EXPECT_EQ(Field(sale, "MADE_DATE").toDateTime().date(), QDate(2026, 1, 1));
    EXPECT_EQ(Field(sale, "OVER_DATE").toDateTime().date(), QDate(2027, 1, 1));
    EXPECT_DOUBLE_EQ(goods->GetItem(0)->StockPrice, 2.5);
    EXPECT_DOUBLE_EQ(goods->GetItem(0)->StockQty, 5);
    EXPECT_EQ(sale->GetDetailDataSet()->RecordCount(), 1);

    // Another batch for the line: the dialog opens on the line's batch.
    const qint64 first =
        Value(QStringLiteral("SELECT ID_ FROM STOCK_BATCH WHERE GOODSID = %1 AND BATCH_CODE = 'P-1'").arg(kPen))
            .toLongLong();
    QString focused;
    {
        ModalAnswers dialog({OnBatchDialog([&](TfmGoodsBatchSelect &form) {
            focused = form.cdsBatch->FieldByName(QStringLiteral("batch_code")).AsString();
            EXPECT_TRUE(form.FocusBatch(first));
            form.actOk->trigger();
        })});
        sale->ReSelectBatch();
    }
    EXPECT_EQ(focused, QStringLiteral("P-2"));
    EXPECT_EQ(Field(sale, "batch_id").toLongLong(), first);
    EXPECT_EQ(Field(sale, "BATCH_CODE").toString(), QStringLiteral("P-1"));
    EXPECT_TRUE(Field(sale, "MADE_DATE").isNull());
    EXPECT_EQ(sale->GetDetailDataSet()->State(), TDADatasetState::Browse);

    // Three batches chosen in the dialog: three lines, the further ones
    // with new ids.
    sale->PresetBatchItem = nullptr;
    const qint64 firstId = Framework()->GetId();
    TDADataTable *lines = sale->GetDetailDataSet();
    lines->Append();
    sale->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), firstId}, {QStringLiteral("INOUT"), -1}});
    goods = Goods(sale, kPen, -1);
    {
        ModalAnswers dialog({OnBatchDialog([](TfmGoodsBatchSelect &form) {
            form.actSelectAllExecute();
            form.actOk->trigger();
        })});
        sale->AddDetailGoods(goods->GetItem(0));
    }
    lines->Post();
    ASSERT_EQ(lines->RecordCount(), 4);
    QStringList codes;
    QSet<qint64> ids;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        codes << lines->FieldByName(QStringLiteral("BATCH_CODE")).AsString();
        ids << lines->FieldByName(QStringLiteral("id_")).AsLargeInt();
        EXPECT_EQ(lines->FieldByName(QStringLiteral("Goods_Id")).AsLargeInt(), kPen);
        EXPECT_GT(lines->FieldByName(QStringLiteral("batch_id")).AsLargeInt(), 0);
    }
    codes.sort();
    EXPECT_EQ(codes.join(u' '), QStringLiteral("P-1 P-1 P-2 P-3"));
    EXPECT_EQ(ids.size(), 4);
    EXPECT_TRUE(ids.contains(firstId));
    CloseBills();

    // A stock count whose batch choice is cancelled gets no goods.
    TqzBillActionHandler *count = Run(QStringLiteral("StockCheck"), 0);
    ASSERT_NE(count, nullptr);
    goods = Goods(count, kPen, 0);
    {
        ModalAnswers dialog({OnBatchDialog([](TfmGoodsBatchSelect &) {})});
        AddLine(count, goods->GetItem(0), 1);
    }
    EXPECT_TRUE(count->GetDetailDataSet()->FieldByName(QStringLiteral("Goods_Id")).IsNull());
}

TEST_F(BillGoodsLinesTest, CostAndStockOfLinesComeFromTheServer)
{
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE GOODS SET HELPUNIT = '箱', HELPRATE = 12 WHERE ID_ = %1")
                                      .arg(kNoodles));
    StartClient();
    TqzBillActionHandler *count = Run(QStringLiteral("StockCheck"), 0);
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(count->BillConfig->CostFromStock);
    auto goods = Goods(count, kNoodles, 0);
    ASSERT_EQ(goods->GetItem(0)->CostEcc, 0);
    // The stock count asks for a batch of goods costed first in, first out.
    {
        ModalAnswers dialog({OnBatchDialog([](TfmGoodsBatchSelect &form) {
            form.actSelectAllExecute();
            form.actOk->trigger();
        })});
        AddLine(count, goods->GetItem(0), 1);
    }
    TDADataTable *lines = count->GetDetailDataSet();
    EXPECT_EQ(Field(count, "BATCH_CODE").toString(), QStringLiteral("B20240101"));
    // Rate × quantity ÷ help rate.
    EXPECT_NEAR(Field(count, "HelpQty").toDouble(), 1.0 / 12, 1e-9);
    lines->FieldByName(QStringLiteral("costprice")).SetValue(9.99);
    lines->Post();

    // The stock of the count's day: yesterday's, before which nothing
    // moved.
    EXPECT_EQ(count->GetStockCheckDate(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    count->BillDataObject->SetBillValueBatch({{QStringLiteral("HopeDate"), yesterday}});
    count->BillDataObject->PostBillDataSet();
    EXPECT_EQ(count->GetStockCheckDate(), yesterday);

    const int before = StockRequests();
    count->RefreshGoodsCostPrice(true);
    EXPECT_EQ(StockRequests(), before + 1);
    // The count keeps the cost entered and shows the stock.
    EXPECT_DOUBLE_EQ(Field(count, "costprice").toDouble(), 9.99);
    EXPECT_DOUBLE_EQ(Field(count, "Qty2").toDouble(), 120);

    // Store house 0 sends nothing and changes nothing.
    count->RefreshStockQty(0, false);
    EXPECT_EQ(StockRequests(), before + 1);
    EXPECT_DOUBLE_EQ(Field(count, "Qty2").toDouble(), 120);
    count->RefreshStockQty(kMainStore, true);
    EXPECT_EQ(StockRequests(), before + 2);
    EXPECT_DOUBLE_EQ(Field(count, "Qty2").toDouble(), 120);

    // The box of twelve takes the batch's cost for twelve, exactly; it has
    // no help unit of its own.
    goods = Goods(count, kNoodleBox, 0);
    {
        ModalAnswers dialog({OnBatchDialog([](TfmGoodsBatchSelect &form) {
            form.actSelectAllExecute();
            form.actOk->trigger();
        })});
        AddLine(count, goods->GetItem(0), 1);
    }
    EXPECT_EQ(goods->GetItem(0)->StockPrice, 26.4);
    EXPECT_EQ(Field(count, "GoodsRate").toDouble(), 12);
    EXPECT_EQ(Field(count, "HelpQty").toDouble(), 0);
    CloseBills();

    // A sale line of cola takes the moving average cost; a store house
    // without stock answers none, which clears cost and stock.
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    sale->RefreshGoodsCostPrice(false);
    EXPECT_DOUBLE_EQ(Field(sale, "costprice").toDouble(), 1.6);
    EXPECT_DOUBLE_EQ(Field(sale, "Qty2").toDouble(), 240);
    sale->GetDetailDataSet()->FieldByName(QStringLiteral("DestStorehouse_Id")).SetValue(10302);
    sale->RefreshGoodsCostPrice(false);
    EXPECT_DOUBLE_EQ(Field(sale, "costprice").toDouble(), 0);
    EXPECT_DOUBLE_EQ(Field(sale, "Qty2").toDouble(), 0);
    // While the goods selector is open nothing is refreshed.
    sale->GoodsSelecting = true;
    const int during = StockRequests();
    sale->RefreshGoodsCostPrice(true);
    EXPECT_EQ(StockRequests(), during);
    sale->GoodsSelecting = false;
}

TEST_F(BillGoodsLinesTest, OneStoreHouseForAllLines)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    auto goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    goods = Goods(sale, kNoodles, -1);
    AddLine(sale, goods->GetItem(0), -1);
    TDADataTable *lines = sale->GetDetailDataSet();
    lines->Post();
    const auto stores = [&] {
        QList<qint64> ids;
        for (lines->First(); !lines->Eof(); lines->Next())
            ids << lines->FieldByName(QStringLiteral("DestStorehouse_Id")).AsLargeInt();
        return ids;
    };

    EXPECT_EQ(sale->GetDestStorehouseId(), kMainStore);
    EXPECT_EQ(sale->GetSourceStorehouseId(), 0);

    // The line column hidden (the test form has none by that name): all
    // lines change without a question.
    sale->RefreshDetailStoreHouse(10302);
    EXPECT_EQ(stores(), (QList<qint64>{10302, 10302}));
    EXPECT_EQ(sale->LastDestStoreHouseId, 10302);

    // The column shown: the same store house asks nothing; another one
    // asks, and a no leaves the lines.
    IqzBillForm *form = sale->GetFormIntf();
    TcxGridDBColumn *column = form->GetGridColumn(QStringLiteral("DestStorehouse_Id"));
    ASSERT_NE(column, nullptr);
    column->setObjectName(QStringLiteral("cvBilldetailDestStoreHouse"));
    column->SetVisible(true);
    sale->RefreshDetailStoreHouse(10302);
    QStringList texts;
    {
        ModalAnswers no({ModalAnswers::Button(1)});
        sale->RefreshDetailStoreHouse(kMainStore);
        texts = no.texts;
    }
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("是否批量修改单据明细中的仓库？")));
    EXPECT_EQ(stores(), (QList<qint64>{10302, 10302}));
    {
        ModalAnswers yes({ModalAnswers::Button(0)});
        sale->RefreshDetailStoreHouse(kMainStore, QStringLiteral("DestStoreHouse_Id"));
    }
    EXPECT_EQ(stores(), (QList<qint64>{kMainStore, kMainStore}));
    // While the bill is refilled nothing is written.
    sale->Filling = true;
    sale->RefreshDetailStoreHouse(10302);
    sale->Filling = false;
    EXPECT_EQ(stores(), (QList<qint64>{kMainStore, kMainStore}));
}

TEST_F(BillGoodsLinesTest, PricesFollowANewPartnerAndGoodsGoneStayAsTheyWere)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), 0);
    ASSERT_NE(sale, nullptr);
    ClientConfig()->CanPriceTrack = false;
    auto goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    TDADataTable *lines = sale->GetDetailDataSet();
    lines->Post();
    const double before = Field(sale, "Price").toDouble();

    sale->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer}});
    sale->BillDataObject->PostBillDataSet();
    {
        ModalAnswers no({ModalAnswers::Button(1)});
        sale->RefreshDetailPriceAndDiscount(kCustomer);
    }
    EXPECT_DOUBLE_EQ(Field(sale, "Price").toDouble(), before);
    {
        ModalAnswers yes({ModalAnswers::Button(0)});
        sale->RefreshDetailPriceAndDiscount(kCustomer);
    }
    EXPECT_DOUBLE_EQ(Field(sale, "Price").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Field(sale, "DiscRate").toDouble(), 95);
    EXPECT_EQ(sale->LastPricePartnerId, kCustomer);

    // Goods deleted on the server since: the line stays, the tip names
    // the goods.
    lines->Edit();
    lines->FieldByName(QStringLiteral("Price")).SetValue(7.0);
    lines->Post();
    QStringList texts;
    {
        ModalAnswers tip({ModalAnswers::Button(0)});
        sale->Validator->ValidateDetailGoods(987654321);
        texts = tip.texts;
    }
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("987654321")));
    EXPECT_DOUBLE_EQ(Field(sale, "Price").toDouble(), 7.0);
    EXPECT_EQ(Field(sale, "Goods_Id").toLongLong(), kCola);
    ClientConfig()->CanPriceTrack = true;
}

TEST_F(BillGoodsLinesTest, BlankLinesAndTheDeleteQuestion)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    TDADataTable *lines = sale->GetDetailDataSet();
    // Goods on four lines, then the goods of the middle two taken off:
    // two blank lines in a row (a new line after a blank one takes its
    // place, so the form cannot append them so).
    for (qint64 id : {kCola, kPen, kPen, kNoodles}) {
        auto goods = Goods(sale, id, -1);
        AddLine(sale, goods->GetItem(0), -1);
        lines->Post();
    }
    ASSERT_EQ(lines->RecordCount(), 4);
    for (int row : {2, 3}) {
        lines->SetRecNo(row);
        lines->Edit();
        lines->FieldByName(QStringLiteral("Goods_Id")).Clear();
        lines->Post();
    }
    // A line after a blank current line is refused.
    EXPECT_THROW(sale->BeforeDetailInsert(lines), EqzAbort);
    sale->DeleteBlankRow();
    ASSERT_EQ(lines->RecordCount(), 2);
    QList<qint64> kept;
    for (lines->First(); !lines->Eof(); lines->Next())
        kept << lines->FieldByName(QStringLiteral("Goods_Id")).AsLargeInt();
    EXPECT_EQ(kept, (QList<qint64>{kCola, kNoodles}));
    EXPECT_NO_THROW(sale->BeforeDetailInsert(lines));

    // The question refused changes nothing.
    QStringList texts;
    {
        ModalAnswers no({ModalAnswers::Button(1)});
        EXPECT_THROW(sale->DeleteCurrentRecord(), EqzAbort);
        texts = no.texts;
    }
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("是否确定删除当前明细信息?")));
    EXPECT_EQ(lines->RecordCount(), 2);
    {
        ModalAnswers yes({ModalAnswers::Button(0)});
        EXPECT_NO_THROW(sale->DeleteCurrentRecord());
    }

    // The line through the handler's wrappers.
    QVariant master, line;
    sale->CreateBillVariant(master, line);
    EXPECT_EQ(VarWrapperGet(master, QStringLiteral("Partner_Id")).toLongLong(), kCustomer);
    EXPECT_EQ(VarWrapperGet(line, QStringLiteral("Goods_Id")).toLongLong(), kNoodles);
    EXPECT_EQ(VarWrapperGet(line, QStringLiteral("Qty")).typeId(), QMetaType::Double);
}

TEST_F(BillGoodsLinesTest, HistoryPricesOpenThePurchaseOrSaleQuery)
{
    StartClient();
    // The queries are not registered here: the controller names the one
    // asked for.
    for (const auto &[bill, query] : {std::pair{"Sale", "销售历史价格查询"}, std::pair{"Purchase", "采购历史价格查询"}}) {
        TqzBillActionHandler *h = Run(QString::fromLatin1(bill), kCustomer);
        ASSERT_NE(h, nullptr);
        QStringList texts;
        {
            ModalAnswers tip({ModalAnswers::Button(0)});
            EXPECT_THROW(h->ShowHistoryPrice(), EqzAbort);
            texts = tip.texts;
        }
        EXPECT_TRUE(texts.join(u'|').contains(QString::fromUtf8(query))) << bill;
    }
    TqzBillActionHandler *count = Run(QStringLiteral("StockCheck"), 0);
    ASSERT_NE(count, nullptr);
    EXPECT_NO_THROW(count->ShowHistoryPrice());
}

TEST_F(BillGoodsLinesTest, GoodsChosenAgainJoinTheirLineWhereLinesMayNotRepeat)
{
    StartClient();
    ClientConfig()->CanMultiInfo = false;
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    TDADataTable *lines = sale->GetDetailDataSet();
    auto goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    lines->Post();
    const qint64 first = lines->FieldByName(QStringLiteral("id_")).AsLargeInt();
    goods = Goods(sale, kCola, -1);
    AddLine(sale, goods->GetItem(0), -1);
    // The validator refused the new line: it is gone, and the line of the
    // goods counts one more, in edit state again.
    EXPECT_EQ(lines->RecordCount(), 1);
    EXPECT_EQ(lines->FieldByName(QStringLiteral("id_")).AsLargeInt(), first);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Qty")).AsFloat(), 2);
    EXPECT_EQ(lines->State(), TDADatasetState::Edit);
    ClientConfig()->CanMultiInfo = true;
}

TEST_F(BillGoodsLinesTest, RetailPriceAndSumOfALine)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    sale->BillConfig->NeedRetailInfo = true;
    auto goods = Goods(sale, kCola, -1);
    TqzGoodsInfo *cola = goods->GetItem(0);
    AddLine(sale, cola, -1);
    EXPECT_DOUBLE_EQ(Field(sale, "RetailPrice").toDouble(), cola->RetailPrice);
    TDADataTable *lines = sale->GetDetailDataSet();
    lines->FieldByName(QStringLiteral("Qty")).SetValue(3);
    sale->FillRetailInfo(nullptr);
    EXPECT_DOUBLE_EQ(Field(sale, "RetailSum").toDouble(), cola->RetailPrice * 3);
}

} // namespace
