// The goods service over 127.0.0.1 on a copy of the demo profile: the
// goods record and its saving in one transaction, deletion and class
// changes, checks, batches, serial numbers, bar codes and store places.
//
// The demo's articles: 可乐 (10701 bottle, 10702 box of 24), 矿泉水 (10711,
// 10712), 红烧牛肉面 (10721 bag, 10722 box of 12; a batch in 主仓库 10301),
// 抽纸 (10731, 10732), 中性笔 (10741, 10742), 智能手机 (10751, serial
// numbers). Stock lies in 主仓库 10301 and 门店仓库 10302.

#include "GoodsFixture.h"

#include "RemoteRefusal.h"
#include "qzLibrary_Intf.h"
#include "qzTypes.h"

namespace {

// Tests of the goods service through its remote proxy: a test logs in, calls the service, and
// reads the result back from the stream or straight from the database with Scalar and Count. Rows
// a test inserts take their ids from a thousand of its own (30001, 31001 and so on), so tests do
// not collide. Several tests put back or delete at their end what they changed in the demo's
// articles; keep that when extending them.
class qzGoodsService : public GoodsFixture
{
protected:
    // GoogleTest calls this once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { UseProfile(QStringLiteral("商品服务账套"), QStringLiteral("GoodsService.WDB")); }

    // The channel carries the session, so proxies made over the same channel act as the same
    // login. DeletingGoodsThatASessionEditsIsRefused relies on this to play two users.
    std::shared_ptr<IqzGoodsService> service(const std::shared_ptr<TROSuperTcpChannel> &channel)
    {
        return CoqzGoodsService::Create(message, channel);
    }
    // Each call logs in anew. A test that makes several calls keeps the returned proxy.
    std::shared_ptr<IqzGoodsService> loggedIn() { return service(LogIn()); }

    // CD_ and MD_ of a row stamped within the last minute.
    static bool stamped(const QString &table, qint64 id)
    {
        // Taken once, so both columns are measured against the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        for (const char *column : {"CD_", "MD_"}) {
            // Table and column names cannot be bound as parameters, so they are put into the text;
            // they come from the tests' own constants.
            const QDateTime at =
                Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID_ = %3").arg(QLatin1String(column), table).arg(id))
                    .toDateTime();
            // secsTo is positive for a stamp in the past: one made 45 seconds ago gives 45 and
            // passes, one of 61 seconds fails. Up to 5 seconds ahead is accepted, for clocks or
            // roundings that differ a little. A NULL column gives an invalid time and fails as
            // well.
            if (!at.isValid() || at.secsTo(now) > 60 || at.secsTo(now) < -5)
                return false;
        }
        return true;
    }
};

TEST_F(qzGoodsService, GoodsRecordStreamsTheArticleWithEveryTableInOrder)
{
    // A price of another shop and a plan of the shop with one of another.
    Exec({"INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (30001, 10702, 6, 70, 3)",
          "INSERT INTO PUSHMONEYPLAN (ID_, NAME_, \"TYPE\", SHOPID, MAKERID, BEGINDATE, ENDDATE) "
          "VALUES (30011, '饮料提成', 0, 2, 0, DATEADD(DAY, -1, CURRENT_DATE), DATEADD(DAY, 30, CURRENT_DATE))",
          "INSERT INTO PUSHMONEYPLAN (ID_, NAME_, \"TYPE\", SHOPID) VALUES (30012, '他店提成', 1, 3)",
          "INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (30021, 10701, 30011)",
          "INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (30022, 10701, 30012)"});

    const ROBinary stream = loggedIn()->GetGoodsInfoById(10701, nullptr);
    // Compared as an ordered list, so a table that is added, dropped or moved fails here.
    EXPECT_EQ(DatasetNames(stream), (QStringList{"GOODS", "GOODSPRICES", "GOODSDISCS", "GOODSUNITS",
                                                 "GOODSPUSHMONEYPLAN", "GOODSBARCODES", "QSREPORT"}));
    // GOODS holds the asked article alone, while the prices, discounts and units below cover its
    // box 10702 too.
    EXPECT_EQ(Column(stream, "Goods", "ID_"), QStringList{"10701"});
    // Both units' prices of shop 2, not the one of shop 3.
    EXPECT_EQ(Column(stream, "GoodsPrices", "ID_").size(), 9);
    // The count of 9 would not tell which row was left out, so the foreign price is looked for by
    // its id.
    EXPECT_FALSE(Column(stream, "GoodsPrices", "ID_").contains("30001"));
    EXPECT_EQ(Column(stream, "GoodsDiscs", "GOODSID"), (QStringList{"10701", "10702"}));
    EXPECT_EQ(Column(stream, "GoodsUnits", "ID_"), (QStringList{"10701", "10702"}));
    const auto plans = Table(stream, "GOODSPUSHMONEYPLAN");
    // ASSERT, because the fields below are read from the current row and need one. Both plans are
    // linked to 10701; 30012 belongs to shop 3 and must be missing.
    ASSERT_EQ(plans->RecordCount(), 1);
    EXPECT_EQ(plans->FieldByName("NAME_").AsString(), QStringLiteral("饮料提成"));
    // The state follows from the plan's dates, which run from yesterday to 30 days ahead. They are
    // relative to CURRENT_DATE so that the answer holds on whatever day the test runs.
    EXPECT_EQ(plans->FieldByName("STATE").AsString(), QStringLiteral("有效"));
    EXPECT_EQ(plans->FieldByName("TYPENAME").AsString(), QStringLiteral("商品销售数量提成"));
    EXPECT_EQ(plans->FieldByName("MAKERNAME").AsString(), QStringLiteral("超级用户"));
    EXPECT_EQ(Column(stream, "GoodsBarCodes", "BARCODE"), QStringList{"16901234560012"});
    // A table without rows still travels in the stream, as the list of names above shows.
    EXPECT_TRUE(Table(stream, "QSReport")->IsEmpty());
}

// Plays the editor's round trip: read the record, change its tables in memory, and send back just
// their deltas.
TEST_F(qzGoodsService, SavesGoodsPricesDiscountsAndBarCodesInOneCall)
{
    const auto goods = loggedIn();
    const ROBinary record = goods->GetGoodsInfoById(10711, nullptr);

    // The editor changes the name and adds a price, a discount of the box
    // and a bar code.
    auto main = Table(record, "Goods");
    main->Edit();
    main->FieldByName("NAME_").SetValue(QStringLiteral("天然矿泉水"));
    main->Post();
    auto prices = Table(record, "GoodsPrices");
    prices->Append();
    prices->FieldByName("ID_").SetValue(31001);
    prices->FieldByName("GOODSID").SetValue(10711);
    prices->FieldByName("PRICEID").SetValue(2);
    prices->FieldByName("PRICE").SetValue(1.4);
    prices->FieldByName("SHOPID").SetValue(2);
    prices->Post();
    auto discs = Table(record, "GoodsDiscs");
    discs->Append();
    discs->FieldByName("ID_").SetValue(31002);
    // The discount belongs to the box 10712 although the save below is called for 10711: one save
    // carries rows of the article's other units too.
    discs->FieldByName("GOODSID").SetValue(10712);
    discs->FieldByName("DISCID").SetValue(1);
    discs->FieldByName("DISCRATE").SetValue(90);
    discs->FieldByName("SHOPID").SetValue(2);
    discs->Post();
    auto barCodes = Table(record, "GoodsBarCodes");
    barCodes->Append();
    barCodes->FieldByName("ID_").SetValue(31003);
    barCodes->FieldByName("GOODSID").SetValue(10711);
    barCodes->FieldByName("BARCODETYPEID").SetValue(10502);
    barCodes->FieldByName("BARCODE").SetValue(QStringLiteral("2000000000022"));
    barCodes->Post();

    // The deltas are taken after each table's Post, and all four travel in one stream.
    goods->SaveGoodsInfo(10711, DeltaStream({main->GetDelta(), prices->GetDelta(), discs->GetDelta(), barCodes->GetDelta()}));

    // Read by SQL instead of through the service, so that the check does not depend on the reading
    // side.
    EXPECT_EQ(Scalar("SELECT NAME_ FROM GOODS WHERE ID_ = 10711").toString(), QStringLiteral("天然矿泉水"));
    EXPECT_EQ(Scalar("SELECT PRICE FROM GOODSPRICES WHERE ID_ = 31001").toDouble(), 1.4);
    EXPECT_EQ(Scalar("SELECT DISCRATE FROM GOODSDISCS WHERE ID_ = 31002").toDouble(), 90);
    EXPECT_EQ(Scalar("SELECT GOODSID FROM GOODSBARCODES WHERE BARCODE = '2000000000022'").toLongLong(), 10711);
    // The first pair fixes the element type for the braced ones after it. The editor set neither
    // CD_ nor MD_ on these rows, so the stamps must come from the save.
    for (const auto &[table, id] : {std::pair{"GOODSPRICES", 31001}, {"GOODSDISCS", 31002}, {"GOODSBARCODES", 31003}})
        EXPECT_TRUE(stamped(QLatin1String(table), id)) << table;
    // This row was changed, not inserted, so only MD_ is checked; stamped would also ask for a CD_
    // of the last minute.
    EXPECT_TRUE(Scalar("SELECT MD_ FROM GOODS WHERE ID_ = 10711").toDateTime().secsTo(QDateTime::currentDateTime()) < 60);
}

// The price is acceptable by itself and comes first in the stream, the bar code after it is a
// duplicate. Were each table stored in a transaction of its own, price 32001 would remain.
TEST_F(qzGoodsService, SavingRollsBackEveryTableWhenOneFails)
{
    const auto goods = loggedIn();
    TDADelta prices(QStringLiteral("GoodsPrices"),
                    {{"ID_", TDADataType::LargeInt}, {"GOODSID", TDADataType::LargeInt},
                     {"PRICEID", TDADataType::LargeInt}, {"PRICE", TDADataType::Float}, {"SHOPID", TDADataType::LargeInt}});
    prices.AddInsert({{"ID_", 32001}, {"GOODSID", 10741}, {"PRICEID", 2}, {"PRICE", 1.7}, {"SHOPID", 2}});
    // The bar code belongs to the cola's box already.
    TDADelta barCodes(QStringLiteral("GoodsBarCodes"), {{"ID_", TDADataType::LargeInt}, {"GOODSID", TDADataType::LargeInt},
                                                        {"BARCODE", TDADataType::String, 40}});
    barCodes.AddInsert({{"ID_", 32002}, {"GOODSID", 10741}, {"BARCODE", "16901234560012"}});

    // Only the fact of a refusal is checked, not its wording.
    EXPECT_FALSE(RemoteRefusal([&] { goods->SaveGoodsInfo(10741, DeltaStream({prices, barCodes})); }).isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODSPRICES WHERE ID_ = 32001"), 0);
}

// Three saves of the same article against one plan: ranges with a gap, ranges that meet, and a
// plan type that is not allowed on goods. The order matters, as each step changes the plan the
// step before left.
TEST_F(qzGoodsService, CommissionPlanCheckRunsAfterEverySaveAndUndoesIt)
{
    // Ranges of the plan leave a gap between 10 and 20.
    Exec({"INSERT INTO PUSHMONEYPLAN (ID_, NAME_, \"TYPE\", SHOPID) VALUES (33001, '笔提成', 0, 2)",
          "INSERT INTO PUSHMONEYPLANDETAIL (ID_, PLANID, QTY1, QTY2) VALUES (33002, 33001, 0, 10)",
          "INSERT INTO PUSHMONEYPLANDETAIL (ID_, PLANID, QTY1, QTY2) VALUES (33003, 33001, 20, NULL)",
          "INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (33004, 10741, 33001)"});
    const auto goods = loggedIn();

    // A stream with the quality reports alone applies them and still checks.
    TDADelta reports(QStringLiteral("QSReport"), {{"ID_", TDADataType::LargeInt}, {"GOODSID", TDADataType::LargeInt},
                                                  {"NAME_", TDADataType::String, 200}});
    reports.AddInsert({{"ID_", 33005}, {"GOODSID", 10741}, {"NAME_", QStringLiteral("质检报告")}});
    // The report has nothing to do with the plan, yet the plan's ranges 0 to 10 and 20 upwards
    // refuse the save. That row 33005 is missing afterwards shows that the check undoes what was
    // already applied.
    EXPECT_EQ(RemoteRefusal([&] { goods->SaveGoodsInfo(10741, DeltaStream({reports})); }),
              QStringLiteral("上下限区间不连续或出现交叉"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QSREPORT WHERE ID_ = 33005"), 0);

    // Closing the gap lets the same save through.
    Exec({"UPDATE PUSHMONEYPLANDETAIL SET QTY1 = 10 WHERE ID_ = 33003"});
    // The ranges are now 0 to 10 and 10 upwards. The same delta can be sent again with the same id
    // because the refused save left no row.
    goods->SaveGoodsInfo(10741, DeltaStream({reports}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QSREPORT WHERE ID_ = 33005"), 1);
    EXPECT_TRUE(stamped("QSREPORT", 33005));

    // A plan paid by employees' sales may not hang on a goods.
    Exec({"UPDATE PUSHMONEYPLAN SET \"TYPE\" = 2 WHERE ID_ = 33001",
          "UPDATE PUSHMONEYPLANDETAIL SET MONEY1 = QTY1, MONEY2 = QTY2 WHERE PLANID = 33001"});
    // An empty stream is enough to start the check. The amounts were copied from the quantities,
    // so the ranges meet in those columns too and the answer is the one about the plan's type.
    EXPECT_EQ(RemoteRefusal([&] { goods->SaveGoodsInfo(10741, DeltaStream({})); }),
              QStringLiteral("商品“中性笔”已使用了此方案，提成类别不能改为职员方式!"));
    // While this plan hangs on 10741, saving that article is refused, so the plan must not outlive
    // the test.
    Exec({"DELETE FROM PUSHMONEYPLAN WHERE ID_ = 33001"});
}

// The article has two units, 34001 and its box 34002 with a price, so that the final deletion can
// be seen to take the whole article.
TEST_F(qzGoodsService, DeletingGoodsThatASessionEditsIsRefused)
{
    Exec({"INSERT INTO GOODS (ID_, NAME_, UNIT, BASEGOODSID, RATE) VALUES (34001, '删除品', '个', 34001, 1)",
          "INSERT INTO GOODS (ID_, NAME_, UNIT, BASEGOODSID, RATE) VALUES (34002, '删除品', '箱', 34001, 10)",
          "INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (34003, 34002, 6, 9, 2)"});
    const auto mine = LogIn();
    const auto other = LogIn(10101, QStringLiteral("张三"));
    const QString refusal = QStringLiteral("此商品正在被编辑，不能删除！");

    // The editors mark the goods through the base-information service.
    const auto edit = [&](const std::shared_ptr<TROSuperTcpChannel> &channel) {
        QString lockedBy;
        // The mark belongs to the session behind the channel, not to this short-lived proxy, so it
        // still stands when the lambda returns.
        EXPECT_TRUE(CoqzBaseInfoService::Create(message, channel)->LockBaseInfoEditing(bitGoods, 34001, lockedBy));
    };
    const auto close = [&](const std::shared_ptr<TROSuperTcpChannel> &channel) {
        // Takes no goods id: it releases what the session of this channel holds.
        CoqzBaseInfoService::Create(message, channel)->UnlockBaseInfoEditing();
    };
    edit(other);
    EXPECT_EQ(RemoteRefusal([&] { service(mine)->DeleteGoods(34001); }), refusal);
    // The other session must let go before the caller marks the goods, or the next refusal could
    // be due to either of them.
    close(other);
    // The caller's own editor counts too.
    edit(mine);
    EXPECT_EQ(RemoteRefusal([&] { service(mine)->DeleteGoods(34001); }), refusal);
    // Neither refused deletion may have removed a part of the article.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE BASEGOODSID = 34001"), 2);

    close(mine);
    // Called with the base unit's id; the box and the price that hangs on the box go with it.
    service(mine)->DeleteGoods(34001);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE BASEGOODSID = 34001"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODSPRICES WHERE ID_ = 34003"), 0);
}

TEST_F(qzGoodsService, ClassChangeMovesEveryUnitAndLeavesNoIdListBehind)
{
    const auto goods = loggedIn();
    // Ids are separated by semicolons. Two articles of two units each give the 4 rows counted
    // below, though only the base units are named.
    goods->ChangeGoodsClass(QStringLiteral("10701;10721"), 10224);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE GOODSCLASS_ID = 10224 AND BASEGOODSID IN (10701, 10721)"), 4);
    EXPECT_EQ(Scalar("SELECT GOODSCLASS_ID FROM GOODS WHERE ID_ = 10712").toLongLong(), 10222);
    // SELECTEDIDS must be empty after a call that succeeded and, further down, after one that was
    // refused.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SELECTEDIDS"), 0);

    // The valid id stands before the bad one on purpose: a change made id by id would already have
    // moved 10711.
    EXPECT_FALSE(RemoteRefusal([&] { goods->ChangeGoodsClass(QStringLiteral("10711;x"), 10224); }).isEmpty());
    EXPECT_EQ(Scalar("SELECT GOODSCLASS_ID FROM GOODS WHERE ID_ = 10711").toLongLong(), 10222);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SELECTEDIDS"), 0);
    // Puts both articles back into their classes, as the demo's data is used by other tests.
    Exec({"UPDATE GOODS SET GOODSCLASS_ID = 10222 WHERE BASEGOODSID = 10701",
          "UPDATE GOODS SET GOODSCLASS_ID = 10223 WHERE BASEGOODSID = 10721"});
}

TEST_F(qzGoodsService, ChecksOfTheDatabaseAnswerWithTheirReason)
{
    const auto goods = loggedIn();
    struct Case
    {
        qint64 goodsId;
        // sequenceOn is handed to the call; the other two are the expected answers.
        bool sequenceOn, canSequence, canCostEcc;
    };
    // 可乐 has stock in 主仓库; 中性笔 has none; the phone has serial numbers in stock.
    Exec({"INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE) VALUES (35001, 10301, 10751, 'SN-0001')"});
    // The cola's stock blocks both changes, the pen without stock allows both. For the phone, the
    // serial number in stock blocks its flag but not the costing method.
    for (const Case &c : {Case{10702, true, false, false}, Case{10741, true, true, true}, Case{10751, false, false, true}}) {
        SCOPED_TRACE(c.goodsId);
        // Filled beforehand to show that the call replaces the text: it must come back empty with
        // a yes and hold a reason with a no.
        QString message = QStringLiteral("replaced");
        EXPECT_EQ(goods->CanChangeSequenceFlag(c.goodsId, c.sequenceOn, message), c.canSequence);
        EXPECT_EQ(message.isEmpty(), c.canSequence) << message.toStdString();
        message = QStringLiteral("replaced");
        EXPECT_EQ(goods->CanChangeCostEcc(c.goodsId, message), c.canCostEcc);
        EXPECT_EQ(message.isEmpty(), c.canCostEcc) << message.toStdString();
    }
    QString message;
    goods->CanChangeCostEcc(10702, message);
    EXPECT_EQ(message, QStringLiteral("商品“可乐”已有库存，不能修改成本核算方法！"));
}

TEST_F(qzGoodsService, BillsThatUseAGoodsAreListedWithTheirState)
{
    // Bill 36001 has two lines of one article, a box and two bags, both with BASEGOODSID 10721.
    Exec({"INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS, SRCSHOP_ID) "
          "VALUES (36001, 'XS-1', CURRENT_TIMESTAMP, 109, 0, 10101, 1, 2)",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE) VALUES (36002, 36001, 10722, 10721, 1, 50)",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE) VALUES (36003, 36001, 10721, 10721, 2, 4.5)",
          // A bill marked special is no use.
          "INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS, SPECIAL_ID) "
          "VALUES (36004, 'XS-2', CURRENT_TIMESTAMP, 109, 0, 0, 0, 1)",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY) VALUES (36005, 36004, 10721, 10721, 1)"});
    const auto goods = loggedIn();
    // Asked with the id of the box, which is itself on a line.
    EXPECT_TRUE(goods->IsGoodsUsed(10722));
    EXPECT_FALSE(goods->IsGoodsUsed(10712));

    const auto used = Table(goods->GetGoodsUsedInfo(10721), "GOODSUSEDINFO");
    // One row per bill line, not per bill, so XS-1 comes twice; the special bill XS-2 does not
    // appear.
    EXPECT_EQ(Column(*used, "CODE_"), (QStringList{"XS-1", "XS-1"}));
    EXPECT_EQ(Column(*used, "STATE"), (QStringList{"已审核", "已审核"}));
    EXPECT_EQ(Column(*used, "OPERATORNAME").first(), QStringLiteral("张三"));
    EXPECT_TRUE(Table(goods->GetGoodsUsedInfo(10711), "GOODSUSEDINFO")->IsEmpty());

    // Goods on a bill line stay: the database refuses, nothing is deleted.
    EXPECT_FALSE(RemoteRefusal([&] { goods->DeleteGoods(10721); }).isEmpty());
    // Both units must still be there, not just the one that was asked for.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE BASEGOODSID = 10721"), 2);
    // Takes the bills away again, since goods on a bill line cannot be deleted.
    Exec({"DELETE FROM BILLDETAIL WHERE BILL_ID IN (36001, 36004)", "DELETE FROM BILL WHERE ID_ IN (36001, 36004)"});
}

TEST_F(qzGoodsService, BatchesByStoreHouseAndQuantity)
{
    // Quantities 0, 5 and -1 in 10302, beside the demo's batch 12551 in 10301. Two rows share code
    // B3, and the last has no MADE_DATE.
    Exec({"INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, BATCH_CODE, AREA, MADE_DATE) "
          "VALUES (37001, 10721, 10302, 0, 2.2, 'B2', '河南', '2024-02-01')",
          "INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, BATCH_CODE, AREA, MADE_DATE) "
          "VALUES (37002, 10721, 10302, 5, 2.3, 'B3', '河北', '2024-03-01 08:30:00')",
          "INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, BATCH_CODE, AREA) "
          "VALUES (37003, 10721, 10302, -1, 2.3, 'B3', '河北')"});
    const auto goods = loggedIn();
    struct Case
    {
        qint64 storeHouse;
        bool includeZero;
        QStringList ids;
    };
    // Store house 0 means all of them. Without includeZero only quantities above zero come, so the
    // batch with -1 is left out along with the one with 0.
    for (const Case &c : {Case{0, false, {"12551", "37002"}}, Case{0, true, {"12551", "37001", "37002", "37003"}},
                          Case{10302, false, {"37002"}}, Case{10302, true, {"37001", "37002", "37003"}}}) {
        SCOPED_TRACE(testing::Message() << c.storeHouse << " " << c.includeZero);
        QStringList ids = Column(goods->GetGoodsBatch(10721, c.storeHouse, c.includeZero), "STOCK_BATCH", "ID_");
        // Sorted before comparing, so this test promises nothing about the order GetGoodsBatch
        // answers in.
        ids.sort();
        EXPECT_EQ(ids, c.ids);
    }

    // Each list distinct and in its own order; caller's texts replaced.
    QString codes = "x", areas = "x", made = "x", over = "x";
    goods->GetGoodsBatchInfos(10721, 10302, codes, areas, made, over);
    // Three batches give two codes, as B3 counts once.
    EXPECT_EQ(codes, QStringLiteral("B2;B3"));
    EXPECT_EQ(areas, QStringLiteral("河北;河南"));
    // The batch without a date gives an empty entry that sorts first, hence the leading semicolon.
    // A date at midnight is written without its time, the other with it.
    EXPECT_EQ(made, QStringLiteral(";2024-02-01;2024-03-01 08:30:00"));
    // No expiry date was given to these batches, so the caller's "x" gives way to an empty text.
    EXPECT_EQ(over, QString());

    // The selector of a bill takes the batches with stock, expiring first first.
    const auto selectable = Table(goods->GetGoodsBatchForSelect(10722, 0, RODateTime()), "P_BATCHSELECTOR");
    // Asked with the box 10722, it finds the batches stored under 10721. Unlike GetGoodsBatch
    // without zeros, it keeps 37003 with its quantity of -1; only 37001 with 0 is missing. The
    // list is compared unsorted, so its order counts.
    EXPECT_EQ(Column(*selectable, "ID_"), (QStringList{"12551", "37002", "37003"}));
    Exec({"DELETE FROM STOCK_BATCH WHERE ID_ IN (37001, 37002, 37003)"});
}

TEST_F(qzGoodsService, GoodsOfASerialNumberInStock)
{
    Exec({"INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, BATCH_ID) "
          "VALUES (38001, 10301, 10751, 'IMEI-860001', 38009)"});
    const auto goods = loggedIn();
    const auto info = goods->GetGoodsInfoBySeqCode(10751, QStringLiteral("IMEI-860001"));
    // Stops the test here if nothing was found, since the lines below read through the pointer.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, 10751);
    EXPECT_EQ(info->code, QStringLiteral("SM001"));
    EXPECT_EQ(info->name, QStringLiteral("智能手机"));
    EXPECT_EQ(info->barcode, QStringLiteral("6901234560114"));
    EXPECT_EQ(info->unitname, QStringLiteral("台"));
    EXPECT_EQ(info->Special, QStringLiteral("6GB+128GB"));
    EXPECT_EQ(info->BaseGoodsId, 10751);
    EXPECT_EQ(info->UnitRate, 1.0);
    EXPECT_TRUE(info->SequenceManage);
    EXPECT_EQ(info->CostEcc, 2);
    EXPECT_EQ(info->Brand, QStringLiteral("星辰"));
    // Comes from the serial number's row; the test stores no batch with this id.
    EXPECT_EQ(info->BatchId, 38009);
    EXPECT_EQ(info->RetailPrice, 0.0) << "fields the serial number does not give keep their initial value";

    // An unknown number is answered with a null object, not with an exception. The next line shows
    // the same for a number that exists but belongs to another goods.
    EXPECT_FALSE(goods->GetGoodsInfoBySeqCode(10751, QStringLiteral("IMEI-999999")));
    EXPECT_FALSE(goods->GetGoodsInfoBySeqCode(10741, QStringLiteral("IMEI-860001")));
}

TEST_F(qzGoodsService, PricesAndBarCodesAdjustedApart)
{
    const auto goods = loggedIn();
    auto prices = Table(goods->GetAllGoodsPrices(), "GOODSALLPRICES");
    // The list covers every article, but only prices of shop 2.
    EXPECT_EQ(prices->RecordCount(), Count("SELECT COUNT(*) FROM GOODSPRICES WHERE SHOPID = 2"));
    for (prices->First(); !prices->Eof(); prices->Next()) {
        // Price kind 6 of 10731 is the only row edited, so the delta carries this one change out
        // of the whole list.
        if (prices->FieldByName("GOODSID").AsLargeInt() == 10731 && prices->FieldByName("PRICEID").AsLargeInt() == 6) {
            prices->Edit();
            prices->FieldByName("PRICE").SetValue(6.5);
            prices->Post();
        }
    }
    TDADelta delta = prices->GetDelta();
    // The list is read as GOODSALLPRICES, but its changes are sent under the name GoodsPrices, as
    // for SaveGoodsInfo.
    delta.SetLogicalName(QStringLiteral("GoodsPrices"));
    goods->SaveAdjustedPrices(DeltaStream({delta}));
    EXPECT_EQ(Scalar("SELECT PRICE FROM GOODSPRICES WHERE GOODSID = 10731 AND PRICEID = 6 AND SHOPID = 2").toDouble(), 6.5);

    // A stream without the prices' delta changes nothing.
    goods->SaveAdjustedPrices(DeltaStream({}));

    // Here the delta is named GoodsAllBarCodes, not GoodsBarCodes as for SaveGoodsInfo, yet its
    // rows land in GOODSBARCODES.
    TDADelta barCodes(QStringLiteral("GoodsAllBarCodes"), {{"ID_", TDADataType::LargeInt}, {"GOODSID", TDADataType::LargeInt},
                                                           {"BARCODE", TDADataType::String, 40}});
    barCodes.AddInsert({{"ID_", 39001}, {"GOODSID", 10732}, {"BARCODE", "16901234560083"}});
    goods->SaveGoodsBarCodes(DeltaStream({barCodes}));
    EXPECT_TRUE(stamped("GOODSBARCODES", 39001));

    // A quote in a bar code is part of it.
    goods->ChangeBarCode(10732, QStringLiteral("69'0123"));
    // ChangeBarCode writes the unit's own BARCODE in GOODS, not the table of additional bar codes.
    // Put unescaped into the SQL text, the quote would end the literal early.
    EXPECT_EQ(Scalar("SELECT BARCODE FROM GOODS WHERE ID_ = 10732").toString(), QStringLiteral("69'0123"));
}

// GetPrePrices and GetPreDiscs get no user id, so the answer depends on the session; hence two
// logins asking through two proxies.
TEST_F(qzGoodsService, PresetPricesAndDiscountsOfTheCallersUser)
{
    const auto admin = loggedIn();
    EXPECT_EQ(Column(admin->GetPrePrices(10701), "P_GETPREPRICES", "PRICEID"), QStringList{"1"});
    EXPECT_EQ(Column(admin->GetPreDiscs(10701), "P_GETPREDISCS", "DISCRATE"), QStringList{"95"});
    // 张三 is allowed price kind 1 only; the pen's box has no such price.
    const auto user = service(LogIn(10101, QStringLiteral("张三")));
    EXPECT_EQ(Column(user->GetPrePrices(10741), "P_GETPREPRICES", "PRICE"), QStringList{"1.8"});
    EXPECT_TRUE(Column(user->GetPrePrices(10742), "P_GETPREPRICES", "PRICE").isEmpty());

    // The price and discount values of one goods in one shop.
    const auto values = Table(admin->GetGoodsPriceInfo(10702, 2), "PRICEANDDISCOUNTDICT");
    // ITEMTYPE 0 marks the price rows and 1 the discount row. ITEMID is counted within its type,
    // so id 1 appears in both.
    EXPECT_EQ(Column(*values, "ITEMTYPE"), (QStringList{"0", "0", "0", "0", "1"}));
    EXPECT_EQ(Column(*values, "ITEMID"), (QStringList{"1", "5", "6", "7", "1"}));
    EXPECT_EQ(Column(*values, "ITEMVALUE").last(), QStringLiteral("92"));
    // A shop without values for the goods gives an empty table, not a refusal.
    EXPECT_TRUE(Table(admin->GetGoodsPriceInfo(10702, 4), "PRICEANDDISCOUNTDICT")->IsEmpty());
}

TEST_F(qzGoodsService, StorePlacesOfAGoods)
{
    Exec({"INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE, QTY, INTIMES, OUTTIMES) VALUES (40001, 10701, 'B-09', 10, 5, 4)",
          "INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE, QTY, INTIMES, OUTTIMES) VALUES (40002, 10701, 'A-01-01', 1, 0, 0)"});
    const auto goods = loggedIn();
    QString places = QStringLiteral("x");
    goods->GetGoodsPlaceInfos(10701, places);
    // Ordered by the place's text, not by insertion: A-01-01 was stored second.
    EXPECT_EQ(places, QStringLiteral("A-01-01;B-09"));
    goods->GetGoodsPlaceInfos(10731, places);
    // The variable still holds the places of 10701, so a call that finds none must clear it.
    EXPECT_EQ(places, QString());
    // The most used place first.
    EXPECT_EQ(Column(goods->GetGoodsStorePalce(10701), "GOODSSTOREPLACE", "ID_").first(), QStringLiteral("40001"));
}

TEST_F(qzGoodsService, UnitsOfTheEditorHaveTheirPicture)
{
    Exec({"INSERT INTO GOODSPHOTO (GOODSID, PHOTO) VALUES (10741, x'89504E47')"});
    const auto photo = Table(loggedIn()->GetGoodsPhoto(10741), "GOODSPHOTO");
    ASSERT_EQ(photo->RecordCount(), 1);
    // The bytes must come back exactly as stored; 0x89 lies outside ASCII, so a detour through
    // text could show here.
    EXPECT_EQ(photo->FieldByName("PHOTO").AsBytes(), QByteArray::fromHex("89504E47"));
}

} // namespace
