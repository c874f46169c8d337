// The goods operations of the base-information service over 127.0.0.1 on a
// copy of the demo profile: goods lines of a bill form, basics, units,
// classes and search of goods, stock figures in a unit, the duplicate
// check, the goods import and bar-code label data.
//
// The demo's articles: 可乐 (10701 bottle, 10702 box of 24; 240 bottles in
// 主仓库 10301 at 1.6), 矿泉水 (10711, 10712), 红烧牛肉面 (10721 bag, 10722
// box of 12), 抽纸 (10731, 10732), 中性笔 (10741, 10742), 智能手机 (10751,
// serial numbers). Customer 东方便利店 (10803) buys at preset price and
// discount 1.

#include "GoodsFixture.h"

#include "RemoteRefusal.h"
#include "qzLibrary_Intf.h"

#include <QtCore/QDate>

namespace {

// GoogleTest runs SetUpTestSuite once, so the profile is chosen once for all tests here, not per
// test. Rows inserted by hand therefore take their ids from a separate thousand in each test,
// 50001 up to 56005. All but the batch from 51000 are deleted at the end of their test, and a new
// test should take a free range and do the same.
class qzBaseInfoServiceGoods : public GoodsFixture
{
protected:
    static void SetUpTestSuite() { UseProfile(QStringLiteral("商品资料账套"), QStringLiteral("BaseInfoGoods.WDB")); }

    // Each call logs in again and makes a new service object. A test with several calls keeps the
    // result in a local, so that they share one login.
    std::shared_ptr<IqzBaseInfoService> loggedIn()
    {
        return CoqzBaseInfoService::Create(message, LogIn());
    }
    // Midnight at the start of the day, so a bill stamped CURRENT_TIMESTAMP in the same test is
    // not earlier than this date.
    static RODateTime today() { return RODateTime::fromDateTime(QDate::currentDate(), QTime(0, 0)); }
    static bool isNull(const QVariant &value) { return ROVariant::IsNull(value); }

    // A posted sale to 东方便利店 of a box of cola at 60 less 5 %.
    static void saleOfABox()
    {
        // Price 60 and discount rate 95 are what the goods line must give back as tracked price
        // and tracked discount. The line names the box in GOODS_ID and its bottle in BASEGOODSID.
        // The caller has to delete both rows.
        Exec({"INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, PARTNER_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS) "
              "VALUES (50001, 'XS-50001', DATEADD(DAY, -3, CURRENT_TIMESTAMP), 109, 10803, 0, 0, 1)",
              "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, DISCRATE, INOUT) "
              "VALUES (50002, 50001, 10702, 10701, 1, 60, 95, -1)"});
    }
};

TEST_F(qzBaseInfoServiceGoods, GoodsLineCarriesPricesStockAndUnitTexts)
{
    // The sale has to be there before the lines are asked for, or there would be no earlier price
    // to track.
    saleOfABox();
    const auto service = loggedIn();
    // All six flags are on here, which asks for every optional figure at once. The second call
    // below turns all six off for the same goods, customer and store house, so the difference
    // between the two answers is the work of the flags.
    const auto lines = service->GetGoodsInfoList(QStringLiteral("~10702~"), 10803, 10301, today(), today(), 2, -1, true,
                                                 true, true, true, true, true, 2);
    ASSERT_TRUE(lines);
    // An assertion that ends the test, because the next line takes a reference to the first item.
    ASSERT_EQ(lines->Count(), 1);
    const GoodsInfo &box = *lines->Items(0);
    EXPECT_EQ(box.id, 10702);
    EXPECT_EQ(box.code, QStringLiteral("YL001X"));
    EXPECT_EQ(box.name, QStringLiteral("可乐"));
    EXPECT_EQ(box.barcode, QStringLiteral("6901234560022"));
    EXPECT_EQ(box.unitname, QStringLiteral("箱"));
    EXPECT_EQ(box.Special, QStringLiteral("330ml*24"));
    EXPECT_EQ(box.UnitRate, 24);
    EXPECT_EQ(box.GoodsClassId, 10222);
    EXPECT_EQ(box.GoodsClassName, QStringLiteral("饮料"));
    EXPECT_EQ(box.BaseGoodsId, 10701);
    EXPECT_EQ(box.BaseBarCode, QStringLiteral("6901234560015"));
    EXPECT_EQ(box.RecentCostPrice, 38.4);
    EXPECT_EQ(box.RetailPrice, 68);
    EXPECT_EQ(box.MemberPrice, 64);
    EXPECT_EQ(box.MinPrice, 52);
    EXPECT_EQ(box.TrackedPrice.toDouble(), 60);
    EXPECT_EQ(box.TrackedDiscount.toDouble(), 95);
    EXPECT_EQ(box.PrePrice.toDouble(), 58);
    EXPECT_EQ(box.SelectedPrePriceId, 1);
    EXPECT_EQ(box.PreDiscount.toDouble(), 92);
    EXPECT_EQ(box.SelectedPreDiscountId, 1);
    // Everything was asked for in this call, so null here means that no promotion applies to the
    // box.
    EXPECT_TRUE(isNull(box.PromotionPrice));
    EXPECT_TRUE(isNull(box.PromotionDiscount));
    // 240 bottles at 1.6 are 10 boxes at 38.4.
    EXPECT_EQ(box.StockQty, 10);
    EXPECT_EQ(box.StockPrice, 38.4);
    EXPECT_EQ(box.MULTIUNITDESCRIPT, QStringLiteral("1箱=24瓶"));
    // This is not the stock figure: the store holds 10 boxes, and this text says 2.
    EXPECT_EQ(box.MULTIUNITQTY, QStringLiteral("2箱"));
    EXPECT_FALSE(box.SequenceManage);
    EXPECT_EQ(box.ExpProperty2, QStringLiteral("原味"));
    EXPECT_EQ(box.CostEcc, 2);
    EXPECT_EQ(box.FACTORYID, 10601);
    EXPECT_EQ(box.GuaranteeDays, 365);
    EXPECT_EQ(box.Brand, QStringLiteral("华南"));
    EXPECT_EQ(box.ProductArea, QStringLiteral("广州"));

    // Figures not asked for do not apply: they stay null, not 0.
    const auto bare = service->GetGoodsInfoList(QStringLiteral("~10702~"), 10803, 10301, today(), today(), 2, -1, false,
                                                false, false, false, false, false, 1);
    ASSERT_EQ(bare->Count(), 1);
    // A zero would read as a real price of nothing or a real discount, so the test insists on null
    // for all four.
    for (const QVariant &v : {bare->Items(0)->TrackedPrice, bare->Items(0)->TrackedDiscount, bare->Items(0)->PrePrice,
                              bare->Items(0)->PreDiscount})
        EXPECT_TRUE(isNull(v));
    // The stock quantity differs from the four prices and discounts above: not asked for, it reads
    // 0. By its value alone a caller cannot tell that from an empty store.
    EXPECT_EQ(bare->Items(0)->StockQty, 0);
    // Counted after both calls: neither may leave ids behind in this table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TMPGOODSIDS"), 0);
    // The lines go before the bill that they name in BILL_ID. The other clean-ups in this file
    // keep the same order.
    Exec({"DELETE FROM BILLDETAIL WHERE BILL_ID = 50001", "DELETE FROM BILL WHERE ID_ = 50001"});
}

// Tests a long list for two things at once: the answer follows the order of the ids in the
// request, and a figure found for one goods does not slip into the line of another.
TEST_F(qzBaseInfoServiceGoods, GoodsLinesOfTwoHundredIdsKeepTheirOrderAndNulls)
{
    // 200 articles; every 50th was sold to the customer before.
    Exec({"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200) DO BEGIN "
          "INSERT INTO GOODS (ID_, NAME_, CODE_, UNIT, BASEGOODSID, RATE) "
          "VALUES (51000 + :I, '批量' || :I, 'PL' || :I, '个', 51000 + :I, 1); I = I + 1; END END",
          "INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, PARTNER_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS) "
          "VALUES (51500, CURRENT_TIMESTAMP, 109, 10803, 0, 0, 1)",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, DISCRATE, INOUT) "
          "SELECT 51600 + ID_ - 51000, 51500, ID_, ID_, 1, 7, 100, -1 FROM GOODS "
          "WHERE ID_ BETWEEN 51000 AND 51199 AND MOD(ID_, 50) = 0"});
    // 37 and 200 have no common factor, so i * 37 modulo 200 takes each value from 0 to 199 once,
    // in mixed order. The list starts with 51163 (199 * 37 = 7363, remainder 163), goes on with
    // 51126 and ends with 51000. An answer sorted by id would fail the comparison below.
    QStringList ids;
    for (int i = 199; i >= 0; --i)
        ids << QStringLiteral("~%1~").arg(51000 + (i * 37) % 200);
    // The sale is stamped with the current time, while the date passed is midnight of the same
    // day. Its price must still count as tracked.
    const auto lines = loggedIn()->GetGoodsInfoList(ids.join(u';'), 10803, 10301, today(), today(), 2, -1, false, true,
                                                    false, false, true, false, 1);
    // Ends the test on a wrong count, since the loop reads items by index up to 199.
    ASSERT_EQ(lines->Count(), 200);
    int tracked = 0;
    for (int i = 0; i < 200; ++i) {
        const GoodsInfo &line = *lines->Items(i);
        // The comparison is by position, and the first misplaced line ends the test, as the checks
        // after it would only repeat the same failure.
        ASSERT_EQ(QStringLiteral("~%1~").arg(line.id), ids[i]);
        EXPECT_EQ(line.name, QStringLiteral("批量%1").arg(line.id - 51000));
        // The same condition as the MOD(ID_, 50) in the insert above, so it picks out exactly the
        // sold articles.
        if (line.id % 50 == 0) {
            EXPECT_EQ(line.TrackedPrice.toDouble(), 7);
            ++tracked;
        } else {
            // Null and not 0, nor the 7 of a line before it.
            EXPECT_TRUE(isNull(line.TrackedPrice)) << line.id;
        }
    }
    // Four of the 200 ids are multiples of 50. The count proves that the branch with the price was
    // really taken.
    EXPECT_EQ(tracked, 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TMPGOODSIDS"), 0);

    // A list the server cannot read changes nothing and leaves nothing.
    EXPECT_FALSE(RemoteRefusal([&] {
                     // The first id can be read and the second cannot, so the refusal may come
                     // when 10701 has already been taken in. The count after it shows that nothing
                     // of a half-read list remains. RemoteRefusal gives the text of the refusal,
                     // and an empty text would mean that the call went through.
                     loggedIn()->GetGoodsInfoList(QStringLiteral("~10701~;~abc~"), 0, 0, today(), today(), 2, 0,
                                                  false, false, false, false, false, false, 1);
                 }).isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TMPGOODSIDS"), 0);
}

// Stock is kept for the base unit only. Asked for another unit, the service divides the quantity
// by the unit's rate and multiplies the cost price by it, while the help quantity and the total
// cost stay as they are.
TEST_F(qzBaseInfoServiceGoods, StockOfAUnitIsTheBaseStockInThatUnit)
{
    // 30 bags at 2.5 in 门店仓库, and a tiny rest of pens in 维修仓库.
    Exec({"INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY, COSTPRICE, COSTSUM, HELPQTY) "
          "VALUES (52001, 10302, 10721, 30, 2.5, 75, 3)",
          "INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY, COSTPRICE, COSTSUM) "
          "VALUES (52002, 10303, 10741, 0.0018, 0.00005, 0)"});
    const auto service = loggedIn();

    // The record above is for the bag 10721; the box 10722 has none in this store house and is
    // answered from the bag's.
    const auto box = service->GetGoodsStockInfo(10722, 10302, today(), 0, 1);
    ASSERT_TRUE(box);
    // The raw value of a currency counts ten-thousandths: 2.5 × 12 = 30 is 300000 raw.
    EXPECT_EQ(box->CostPrice, ROCurrency::fromRaw(300000)); // 2.5 × 12
    EXPECT_EQ(box->Qty, 2.5);                               // 30 / 12
    // Taken over from the stock record as it is, not divided by 12.
    EXPECT_EQ(box->HelpQty, 3);
    EXPECT_EQ(box->CostSum, ROCurrency::fromRaw(750000)); // the stock's money, in any unit
    const auto bag = service->GetGoodsStockInfo(10721, 10302, today(), 0, 1);
    EXPECT_EQ(bag->CostPrice, ROCurrency::fromRaw(25000));
    EXPECT_EQ(bag->Qty, 30);

    // 0.0018 pens are 0.00015 boxes of 12: the half goes to the even 0.0002;
    // a cost of 0.00005 reads as 0.0000 and stays 0 in boxes.
    const auto pens = service->GetGoodsStockInfo(10742, 10303, today(), 0, 1);
    ASSERT_TRUE(pens);
    EXPECT_EQ(pens->Qty, 0.0002);
    // Shows the order of the steps: the cost is cut to four places before it is multiplied.
    // Multiplied first, 0.00005 × 12 would give 0.0006.
    EXPECT_EQ(pens->CostPrice, ROCurrency());

    // Store house 0: all of them, with the 120 @ 2.2 of 主仓库.
    const auto all = service->GetGoodsStockInfo(10722, 0, today(), 0, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Qty, 12.5); // 150 / 12
    // 75 for the 30 bags plus 120 × 2.2 = 264 makes 339, which is 3390000 raw.
    EXPECT_EQ(all->CostSum, ROCurrency::fromRaw(3390000));

    // No store house, no goods, no stock record: no answer.
    EXPECT_FALSE(service->GetGoodsStockInfo(10722, -2, today(), 0, 1));
    EXPECT_FALSE(service->GetGoodsStockInfo(99999, 10302, today(), 0, 1));
    EXPECT_FALSE(service->GetGoodsStockInfo(10742, 10302, today(), 0, 1));
    Exec({"DELETE FROM STOCK WHERE ID_ IN (52001, 52002)"});
}

TEST_F(qzBaseInfoServiceGoods, BasicsOfAGoodsAndTheLinesOfAllItsUnits)
{
    const auto service = loggedIn();
    const auto box = service->GetGoodsBaseInfo(10702);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->id, 10702);
    EXPECT_EQ(box->code, QStringLiteral("YL001X"));
    EXPECT_EQ(box->unitname, QStringLiteral("箱"));
    EXPECT_EQ(box->BaseGoodsId, 10701);
    EXPECT_EQ(box->MinPrice, 52);
    EXPECT_EQ(box->ExpProperty2, QStringLiteral("原味"));
    EXPECT_EQ(box->GuaranteeDays, 365);
    // An unknown goods is refused here with a message, whereas GetGoodsStockInfo answers the same
    // id with a null pointer.
    EXPECT_EQ(RemoteRefusal([&] { service->GetGoodsBaseInfo(99999); }), QStringLiteral("没有找到对应的商品！"));

    // A posted receipt of 24 bottles yesterday: the lines show today's stock
    // whatever the bill's date.
    Exec({"INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS) "
          "VALUES (53001, DATEADD(DAY, -1, CURRENT_TIMESTAMP), 41, 0, 0, 1)",
          "INSERT INTO STOCKIO (ID_, BILL_ID, GOODS_ID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM) "
          "VALUES (53002, 53001, 10711, 10301, 24, 0.9, 21.6)"});
    // One base id is enough to get the lines of all units of the article, the base unit first. The
    // date passed is seven days back, well before the receipt.
    const auto lines = service->GetGoodsBaseInfoList(
        10711, 10803, 10301, RODateTime::fromDateTime(QDate::currentDate().addDays(-7), QTime(0, 0)), -1);
    ASSERT_EQ(lines->Count(), 2);
    EXPECT_EQ(lines->Items(0)->id, 10711);
    // A stock worked back to the date asked for would leave out the 24 bottles received since and
    // show 456 bottles and 19 boxes instead of 480 and 20.
    EXPECT_EQ(lines->Items(0)->StockQty, 480);
    EXPECT_EQ(lines->Items(1)->id, 10712);
    EXPECT_EQ(lines->Items(1)->StockQty, 20);
    EXPECT_EQ(lines->Items(1)->PrePrice.toDouble(), 34) << "other prices are asked for";
    EXPECT_TRUE(isNull(lines->Items(1)->TrackedPrice)) << "tracking is not";
    EXPECT_TRUE(lines->Items(1)->MULTIUNITQTY.isEmpty());
    Exec({"DELETE FROM STOCKIO WHERE ID_ = 53002", "DELETE FROM BILL WHERE ID_ = 53001"});
}

TEST_F(qzBaseInfoServiceGoods, GoodsByIdClassAndArticle)
{
    // The pen gets a third unit.
    Exec({"INSERT INTO GOODS (ID_, NAME_, UNIT, BASEGOODSID, RATE, GOODSCLASS_ID) VALUES (54001, '中性笔', '件', 10741, 144, 10224)"});
    const auto service = loggedIn();
    struct Case
    {
        const char *what;
        ROBinary stream;
        // Has to be written in ascending text order, because the loop sorts only the ids that came
        // back.
        QStringList ids;
    };
    // All six calls are made while this array is filled, so a call that throws ends the test
    // before any case is compared.
    const Case cases[] = {
        {"base goods of a base unit", service->GetBaseGoodsById(10741), {"10741"}},
        {"base goods of a box", service->GetBaseGoodsById(10742), {}},
        {"other units of an article", service->GetMutiGoodsByBaseGoodsId(10741), {"10742", "54001"}},
        {"any unit", service->GetAnyGoodsById(10742), {"10742"}},
        {"base units of a class", service->GetGoodsByClassId(10224, false), {"10731", "10741"}},
        {"base goods of a class", service->GetBaseGoodsByClassId(10224), {"10731", "10741"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList ids = Column(c.stream, QStringLiteral("GOODS"), QStringLiteral("ID_"));
        ids.sort();
        EXPECT_EQ(ids, c.ids);
    }
    const ROBinary withPhoto = service->GetGoodsByClassId(10224, true);
    // The photo flag changes the name of the dataset as well as its fields. A reader that goes on
    // looking for GOODS would not find it.
    EXPECT_EQ(DatasetNames(withPhoto), QStringList{"GOODSWITHPHOTO"});
    EXPECT_TRUE(Table(withPhoto, "GOODSWITHPHOTO")->FindField("PHOTO"));
    // The ids are compared as they arrive, without sorting, so the order of the classes is checked
    // too.
    EXPECT_EQ(Column(service->GetGoodsClasses(), "GOODSCLASS", "ID_"),
              (QStringList{"10221", "10222", "10223", "10224", "10225"}));
    Exec({"DELETE FROM GOODS WHERE ID_ = 54001"});
}

TEST_F(qzBaseInfoServiceGoods, FreeSearchFindsBaseGoodsByAnyOfTheirTexts)
{
    // Only the bar code of the first goods contains AB, and in capitals. The second has AB in its
    // name but is a box of the first, so it must not turn up.
    Exec({"INSERT INTO GOODS (ID_, NAME_, PY_, UNIT, BASEGOODSID, RATE, BARCODE) VALUES (55001, '文件夹', 'WJJ', '个', 55001, 1, '77-XAB-1')",
          "INSERT INTO GOODS (ID_, NAME_, PY_, UNIT, BASEGOODSID, RATE) VALUES (55002, '文件夹AB装', 'WJJ', '箱', 55001, 10)"});
    const auto service = loggedIn();
    // The search ignores case and also matches in the middle of a text: ab is found inside
    // 77-XAB-1.
    EXPECT_EQ(Column(service->GetQueryAnyGoodsData(QStringLiteral("ab"), false), "GOODS", "ID_"), QStringList{"55001"});
    // The letters are the pinyin initials of 红烧牛肉, the start of the noodles' name. The box 10722
    // is not listed, only the base unit.
    EXPECT_EQ(Column(service->GetQueryAnyGoodsData(QStringLiteral("hsnr"), false), "GOODS", "ID_"), QStringList{"10721"});
    EXPECT_EQ(Column(service->GetQueryAnyGoodsData(QStringLiteral("矿泉"), true), "GOODSWITHPHOTO", "ID_"),
              QStringList{"10711"});
    // A quote is part of the text searched for.
    EXPECT_TRUE(Column(service->GetQueryAnyGoodsData(QStringLiteral("x' OR '1'='1"), false), "GOODS", "ID_").isEmpty());
    // Removes both rows, as the first goods is its own base goods.
    Exec({"DELETE FROM GOODS WHERE BASEGOODSID = 55001"});
}

TEST_F(qzBaseInfoServiceGoods, DuplicateCheckLooksAtOtherArticlesOnly)
{
    const auto service = loggedIn();
    const QString name = QStringLiteral("系统不允许设置重复的名称，请检查！");
    const QString code = QStringLiteral("系统不允许设置重复的编码，请检查！");
    const QString emptyCode = QStringLiteral("在系统不允许设置重复的条件下，编码不能为空值，请检查！");
    const QString barCode = QStringLiteral("系统不允许设置重复的条码，请检查！");
    struct Case
    {
        const char *column;
        QString value;
        // The id of the base goods whose units are left out of the comparison. With 0, as for a
        // goods not yet saved, no article is left out.
        qint64 article;
        QString refusal; // empty: passes
    };
    // An empty refusal means that the call must pass; otherwise the message has to match word for
    // word. The trace names the column, value and article, as all cases fail on the same lines.
    const auto check = [&](const Case &c) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.value.toStdString() << " " << c.article);
        if (c.refusal.isEmpty())
            EXPECT_NO_THROW(service->CheckGoodsInfo(QLatin1String(c.column), c.value, c.article));
        else
            EXPECT_EQ(RemoteRefusal([&] { service->CheckGoodsInfo(QLatin1String(c.column), c.value, c.article); }),
                      c.refusal);
    };
    // The table runs before any article is given an empty code, which the case with the empty code
    // relies on. Column names come in different capitals on purpose: they must be recognised in
    // any spelling.
    for (const Case &c : {
             Case{"Name_", QStringLiteral("可乐"), 10711, name},
             Case{"Name_", QStringLiteral("可乐"), 10701, {}}, // the box is of the same article
             Case{"name_", QStringLiteral("新商品"), 0, {}},
             Case{"Code_", QStringLiteral("YL001"), 10711, code},
             Case{"Code_", QString(), 10711, {}}, // no article has an empty code
             Case{"BarCode", QStringLiteral("6901234560022"), 10701, {}},
             Case{"BARCODE", QStringLiteral("6901234560022"), 10711, barCode},
             Case{"Special", QStringLiteral("330ml"), 10711, {}}, // other columns never fail
             Case{"Special' OR 1=1 --", QStringLiteral("x"), 10711, {}},
         })
        check(c);

    // Now one article has an empty code, so the value that passed in the table above is refused,
    // with a message of its own and not the one for repeated codes.
    Exec({"UPDATE GOODS SET CODE_ = '' WHERE ID_ = 10731"});
    check({"Code_", QString(), 10711, emptyCode});
    // The database compares texts without their trailing blanks.
    check({"Code_", QStringLiteral("  "), 10711, emptyCode});
    // Gives the article a code again, so that empty codes pass once more.
    Exec({"UPDATE GOODS SET CODE_ = 'RY001' WHERE ID_ = 10731"});
    EXPECT_NO_THROW(service->CheckSequenceProperty(10751, false));
}

TEST_F(qzBaseInfoServiceGoods, ImportCreatesEachGoodsFromItsOwnValues)
{
    // The head holds what applies to all rows: the way of matching, the class and the cost
    // setting, each in an attribute named like its element. The first goods carries many values
    // and the second few, so a value that is not reset between rows would show up in the second.
    // The text is already Unicode when it is passed, so the encoding it declares must not spoil
    // the Chinese texts.
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
        "<Goods><MatchType MatchType=\"1\"/><GoodsClassId GoodsClassId=\"10224\"/><CostEcc CostEcc=\"0\"/>"
        "<GoodsList>"
        "<Goods><NAME>导入甲</NAME><CODE>IMP-1</CODE><UNITNAME>个</UNITNAME><REMARK>第一件</REMARK>"
        "<RetailPrice>12.5</RetailPrice><SalePrice>abc</SalePrice><EXPPROPERTY1>红</EXPPROPERTY1></Goods>"
        "<Goods><NAME>导入乙</NAME><CODE>IMP-2</CODE><GUARANTEEDAYS>90</GUARANTEEDAYS><StorePlace>A-01</StorePlace></Goods>"
        "</GoodsList></Goods>");
    const auto service = loggedIn();
    // The answer is the id of the last row, so the first goods has to be looked up by its code.
    const qint64 last = service->BatchCreateGoodsInfo(document, true);
    EXPECT_EQ(Scalar("SELECT ID_ FROM GOODS WHERE CODE_ = 'IMP-2'").toLongLong(), last);
    const qint64 first = Scalar("SELECT ID_ FROM GOODS WHERE CODE_ = 'IMP-1'").toLongLong();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GOODSCLASS_ID FROM GOODS WHERE ID_ = %1").arg(last)).toLongLong(), 10224);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COSTECC FROM GOODS WHERE ID_ = %1").arg(last)).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT REMARK FROM GOODS WHERE ID_ = %1").arg(first)).toString(), QStringLiteral("第一件"));
    // EXPPROPERTY1 of the document is stored in the column P6.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT P6 FROM GOODS WHERE ID_ = %1").arg(first)).toString(), QStringLiteral("红"));
    // The second goods names no remark, unit or property: it gets none of the first's.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT REMARK FROM GOODS WHERE ID_ = %1").arg(last)).isValid());
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT UNIT FROM GOODS WHERE ID_ = %1").arg(last)).isValid());
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT P6 FROM GOODS WHERE ID_ = %1").arg(last)).isValid());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GUARANTEEDAYS FROM GOODS WHERE ID_ = %1").arg(last)).toInt(), 90);
    // A store place is the goods' first; the first goods named none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STOREPLACE FROM GOODSSTOREPLACE WHERE GOODSID = %1").arg(last)).toString(),
              QStringLiteral("A-01"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOODSSTOREPLACE WHERE GOODSID = %1").arg(first)), 0);
    // A price that is no number counts as none; nor did the first's reach the second.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOODSPRICES WHERE GOODSID = %1 AND PRICEID = 6 AND PRICE = 12.5")
                        .arg(first)),
              Count("SELECT COUNT(*) FROM SHOP"));
    // The SalePrice of abc would have given rows under another price id.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOODSPRICES WHERE GOODSID = %1 AND PRICEID <> 6").arg(first)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GOODSPRICES WHERE GOODSID = %1").arg(last)), 0);

    // Matching by code (1) finds them again, and so does matching by name
    // (0) and by bar code (2); without creating, unknown goods answer 0.
    EXPECT_EQ(service->BatchCreateGoodsInfo(document, false), last);
    // The first row is still found by IMP-1, yet the answer is 0, because only the last row
    // counts. The document is copied first, since replace changes the string it is called on.
    EXPECT_EQ(service->BatchCreateGoodsInfo(QString(document).replace("IMP-2", "IMP-9"), false), 0);
    // The code IMP-9 is unknown, but with match type 0 the name alone decides and finds the goods.
    EXPECT_EQ(service->BatchCreateGoodsInfo(QString(document).replace("IMP-2", "IMP-9").replace(
                                                "MatchType=\"1\"", "MatchType=\"0\""), false),
              last);
    // The import gave this goods no bar code, so it needs one before it can be found by it.
    Exec({QStringLiteral("UPDATE GOODS SET BARCODE = '6901234' WHERE ID_ = %1").arg(last)});
    EXPECT_EQ(service->BatchCreateGoodsInfo(QString(document).replace("IMP-2", "IMP-9").replace(
                                                "MatchType=\"1\"", "MatchType=\"2\"").replace(
                                                "<GUARANTEEDAYS>", "<BARCODE>6901234</BARCODE><GUARANTEEDAYS>"), false),
              last);
    // Still only the two goods of the first call: no search with IMP-9 has created anything.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE CODE_ LIKE 'IMP-%'"), 2);
    // No goods list: nothing to do.
    EXPECT_EQ(service->BatchCreateGoodsInfo(QStringLiteral("<Goods><MatchType MatchType=\"0\"/><GoodsClassId "
                                                           "GoodsClassId=\"0\"/><CostEcc CostEcc=\"2\"/></Goods>"),
                                            true),
              0);
}

// Many rows in one call: each answers its own goods, in order; a goods
// named twice is created by the first and found by the second.
TEST_F(qzBaseInfoServiceGoods, ImportAnswersTheGoodsOfEachRowInOrder)
{
    const auto service = loggedIn();
    // The root and row elements have other names here than in the test before (ImportGoods and
    // GoodsInfo, not Goods), and the import accepts both.
    const QString head = QStringLiteral("<ImportGoods><MatchType MatchType=\"1\"/><GoodsClassId GoodsClassId=\"10224\"/>"
                                        "<CostEcc CostEcc=\"2\"/><GoodsList>");
    // In turn: a goods of the demo, a new one, a new one with an empty code, and the second one
    // again.
    const QString rows = QStringLiteral("<GoodsInfo><Name>可乐</Name><Code>YL001</Code></GoodsInfo>"
                                        "<GoodsInfo><Name>成批甲</Name><Code>MANY-1</Code></GoodsInfo>"
                                        "<GoodsInfo><Name>成批乙</Name><Code></Code></GoodsInfo>"
                                        "<GoodsInfo><Name>成批甲</Name><Code>MANY-1</Code></GoodsInfo>");
    const QString tail = QStringLiteral("</GoodsList></ImportGoods>");
    // A null array and an empty one both become an empty list, so the last check of this test
    // accepts either.
    const auto ids = [](const std::unique_ptr<LargeIntArray> &array) {
        QList<qint64> list;
        for (int i = 0; array && i < array->Count(); ++i)
            list << array->Items(i);
        return list;
    };

    // Without creating, the unknown ones answer 0 and nothing is added.
    EXPECT_EQ(ids(service->BatchCreateGoodsInfoIds(head + rows + tail, false)), (QList<qint64>{10701, 0, 0, 0}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE NAME_ STARTING WITH '成批'"), 0);

    const QList<qint64> created = ids(service->BatchCreateGoodsInfoIds(head + rows + tail, true));
    const qint64 first = Scalar("SELECT ID_ FROM GOODS WHERE CODE_ = 'MANY-1'").toLongLong();
    const qint64 noCode = Scalar("SELECT ID_ FROM GOODS WHERE NAME_ = '成批乙'").toLongLong();
    // The empty code of the third row matches no other goods, so that row gets a new goods of its
    // own. The repeated fourth row answers the id made by the second.
    EXPECT_EQ(created, (QList<qint64>{10701, first, noCode, first}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE NAME_ STARTING WITH '成批'"), 2);
    // The single-answer call agrees with the last row.
    EXPECT_EQ(service->BatchCreateGoodsInfo(head + rows + tail, false), first);
    // A goods list without rows gives no ids, even with creating switched on.
    EXPECT_TRUE(ids(service->BatchCreateGoodsInfoIds(head + tail, true)).isEmpty());
}

TEST_F(qzBaseInfoServiceGoods, ImportWithOneBadGoodsLeavesNoGoodsBehind)
{
    const auto service = loggedIn();
    // Ends inside the goods list, so each text built from it has to add its own closing tags.
    const QString head = QStringLiteral("<Goods><MatchType MatchType=\"0\"/><GoodsClassId GoodsClassId=\"10224\"/>"
                                        "<CostEcc CostEcc=\"2\"/><GoodsList>");
    // The third goods has no name: the database refuses to create it.
    EXPECT_EQ(RemoteRefusal([&] {
                  // The first two goods are valid and come before the bad one. That neither is
                  // found afterwards shows that the whole import is undone, not only the row that
                  // failed. The message names the failing goods by its code.
                  service->BatchCreateGoodsInfo(head + "<G><NAME>坏批甲</NAME><CODE>BAD-1</CODE></G>"
                                                       "<G><NAME>坏批乙</NAME><CODE>BAD-2</CODE></G>"
                                                       "<G><CODE>BAD-3</CODE><BARCODE>690999</BARCODE></G>"
                                                       "</GoodsList></Goods>",
                                                true);
              }),
              QStringLiteral("插入商品<BAD-3>时发生错误！"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE CODE_ LIKE 'BAD-%'"), 0);

    // An element the import does not know, a head without its numbers, a
    // text that is no XML: each fails the whole import.
    for (const QString &bad : {head + "<G><NAME>坏批甲</NAME><COLOUR>红</COLOUR></G></GoodsList></Goods>",
                               QStringLiteral("<Goods><GoodsList><G><NAME>坏批甲</NAME></G></GoodsList></Goods>"),
                               QStringLiteral("<Goods><MatchType MatchType=\"x\"/></Goods>"),
                               QStringLiteral("<Goods><GoodsList>")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(RemoteRefusal([&] { service->BatchCreateGoodsInfo(bad, true); }).isEmpty());
    }
    // The first text of the loop once more, this time for the exact message, which has to name the
    // unknown element.
    EXPECT_EQ(RemoteRefusal([&] { service->BatchCreateGoodsInfo(head + "<G><NAME>坏批甲</NAME><COLOUR>红</COLOUR></G>"
                                                                        "</GoodsList></Goods>", true); }),
              QStringLiteral("商品资料中有未知的项目“COLOUR”！"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GOODS WHERE NAME_ LIKE '坏批%'"), 0);
}

TEST_F(qzBaseInfoServiceGoods, LabelsOfABillAndOfAGoodsList)
{
    // A sale of 2 boxes of cola and 2 phones with their serial numbers.
    Exec({"INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS) "
          "VALUES (56001, 'XS-56001', CURRENT_TIMESTAMP, 109, 2, 0, 0, 0)",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, POSINDEX, REMARK) "
          "VALUES (56002, 56001, 10702, 10701, 2, 66, 1, '整箱')",
          "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, POSINDEX) "
          "VALUES (56003, 56001, 10751, 10751, 2, 1999, 2)",
          "INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE) VALUES (56004, 10751, 56001, 56003, 'IMEI-1')",
          "INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE) VALUES (56005, 10751, 56001, 56003, 'IMEI-2')"});
    const auto service = loggedIn();

    // The id text is not even read for a bill. One row per label: the
    // quantity plus one for the cola, one per serial number for the phones.
    const auto bill = Table(service->GetPrintBarCodeData(56001, QStringLiteral("not an id list"), 0, QStringLiteral("+"), 1, 1),
                            "P_PRINTBARCODEDATA");
    EXPECT_EQ(Column(*bill, "BARCODE"), (QStringList{"6901234560022", "6901234560022", "6901234560022", "6901234560114",
                                                    "6901234560114"}));
    EXPECT_EQ(Column(*bill, "SEQUENCECODE"), (QStringList{"", "", "", "IMEI-1", "IMEI-2"}));
    // The quantity of the bill line, repeated on each of its labels; it is not the number of
    // labels.
    EXPECT_EQ(Column(*bill, "QTY"), (QStringList{"2", "2", "2", "2", "2"}));
    // The class comes with the one above it, unlike the goods line in the first test, which has 饮料
    // alone.
    EXPECT_EQ(Column(*bill, "CLASSNAME").first(), QStringLiteral("食品饮料/饮料"));
    EXPECT_EQ(Column(*bill, "BILLDETAILREMARK").first(), QStringLiteral("整箱"));
    EXPECT_EQ(Column(*bill, "PRICE").first(), QStringLiteral("66"));
    // The quantity times two; a fixed count gives each serial number that many.
    EXPECT_EQ(Column(*Table(service->GetPrintBarCodeData(56001, QString(), 0, QStringLiteral("*"), 2, 1),
                            "P_PRINTBARCODEDATA"),
                     "SEQUENCECODE"),
              (QStringList{"", "", "", "", "IMEI-1", "IMEI-2"}));
    // A fixed count of 2 takes no notice of the bill's quantity: 2 labels for the cola and 2 for
    // each serial number, 6 in all.
    EXPECT_EQ(Column(*Table(service->GetPrintBarCodeData(56001, QString(), 0, QStringLiteral("无"), 2, 0),
                            "P_PRINTBARCODEDATA"),
                     "SEQUENCECODE"),
              (QStringList{"", "", "IMEI-1", "IMEI-1", "IMEI-2", "IMEI-2"}));

    // From a goods list, the store's own bar code where the goods has one,
    // the fixed count of each.
    const auto list = Table(service->GetPrintBarCodeData(0, QStringLiteral("10701;10741"), 10502, QStringLiteral("无"), 2, 0),
                            "P_PRINTBARCODEDATA");
    EXPECT_EQ(Column(*list, "BARCODE"), (QStringList{"6901234560015", "6901234560015", "2000000000015", "2000000000015"}));
    // There is no bill line behind these labels, so the quantity stays empty.
    EXPECT_EQ(Column(*list, "QTY"), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Column(*list, "PRICE"), (QStringList{"3", "3", "2.5", "2.5"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TMPGOODSIDS"), 0);
    // Serial numbers first, then the lines they name, then the bill.
    Exec({"DELETE FROM SEQUENCEDETAIL WHERE BILLID = 56001", "DELETE FROM BILLDETAIL WHERE BILL_ID = 56001",
          "DELETE FROM BILL WHERE ID_ = 56001"});
}

} // namespace
