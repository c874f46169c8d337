// The stored procedures and functions of a new profile do what the server's
// services rely on. Each test builds its own small set of rows inside a
// transaction that is rolled back afterwards.

#include "ProfileFixture.h"

#include "IBCError.h"

#include <cmath>

using ProfileTest::Row;

namespace {

// Turns a null column into an empty string, so a comparison through S does not tell null from
// empty text. Where that difference matters, the tests ask isNull() on the value itself.
QString S(const QVariant &v)
{
    return v.toString();
}

// A null or non-numeric value becomes 0 here, so an expected 0 also accepts null. Columns that
// have to be null are checked with isNull() instead.
double D(const QVariant &v)
{
    return v.toDouble();
}

} // namespace

// Adds builders for the rows the procedures read. They write through the fixture's single
// connection, inside the transaction SetUp opened, so a procedure called afterwards sees the rows
// although nothing is committed. The callers choose the ids of goods, bills and lines, which lets
// the expectations name them directly. Prices, stock and bills are written for shop 2, so calls
// have to pass shop 2 to find them.
class ProfileProceduresTest : public ProfileFixture
{
protected:
    // A goods unit of an article (baseId = id for the base unit).
    void goods(qint64 id, qint64 baseId, double rate, const QString &name, const QString &unit,
               const QString &code = QString(), const QString &barcode = QString(), qint64 classId = 0)
    {
        // The values are positional and must stay in the order of the column list. An empty code,
        // an empty bar code and class 0 are stored as null, not as empty text or a reference to 0.
        // The position equals the id, so units stand in the order of their ids. A base unit passes
        // its own id and rate 1; a box of 24 bottles passes the bottle's id and rate 24.
        exec(QStringLiteral("insert into goods (id_, name_, py_, code_, barcode, unit, basegoodsid, rate, "
                            "goodsclass_id, costecc, posindex) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 2, ?)"),
             {id, name, QString(), code.isEmpty() ? QVariant() : QVariant(code),
              barcode.isEmpty() ? QVariant() : QVariant(barcode), unit, baseId, rate,
              classId ? QVariant(classId) : QVariant(), id});
    }
    void price(qint64 goodsId, int priceId, double value)
    {
        // The row id comes from the generator because no test refers to a price row by id. The
        // price kinds used below are 6 for retail, 5 for member, 7 for the minimum and 8 for the
        // recent cost price; 1 and 2 are preset sale prices.
        exec(QStringLiteral("insert into goodsprices (id_, goodsid, priceid, price, shopid) "
                            "values (gen_id(gen_quillmere_id, 1), ?, ?, ?, 2)"),
             {goodsId, priceId, value});
    }
    // Stock is kept per article in base units: the callers pass the id of the base goods, and a
    // box finds its stock through it. The cost sum is derived so that it agrees with quantity and
    // price, for example 48 at 1.5 gives 72.
    void stock(qint64 goodsId, qint64 storehouseId, double qty, double cost)
    {
        exec(QStringLiteral("insert into stock (id_, storehouse_id, goodsid, qty, costprice, costsum) "
                            "values (gen_id(gen_quillmere_id, 1), ?, ?, ?, ?, ?)"),
             {storehouseId, goodsId, qty, cost, qty * cost});
    }
    // A bill of a type with status and date; answers its id.
    void bill(qint64 id, int typeId, int status, const QDateTime &date, qint64 partnerId = 0)
    {
        // Status 1 is a posted bill and 0 a draft. Partner 0 is stored as null, which means a bill
        // without a partner. The code is built from the id, so bill 801 gets the code B801.
        exec(QStringLiteral("insert into bill (id_, code_, billdate, billtype_id, srcshop_id, billstatus, "
                            "partner_id) values (?, ?, ?, ?, 2, ?, ?)"),
             {id, QStringLiteral("B%1").arg(id), date, typeId, status, partnerId ? QVariant(partnerId) : QVariant()});
    }
    // Writes one line of a bill that the test has already inserted. The direction is -1 for goods
    // going out, as in a sale, and 1 for goods coming in, as in a purchase or a return. The rate
    // is fixed at 1, so lines are meant for base units, with goodsId equal to baseId.
    void line(qint64 id, qint64 billId, qint64 goodsId, qint64 baseId, int inOut, double qty, double price,
              double discRate = 100, double costPrice = 0)
    {
        // The discount rate is a percentage, and 100 means no discount. Discounted price and total
        // are derived from it: 10 pieces at 2.7 with rate 98 give a discounted price of 2.646 and
        // a total of 26.46. The tax is 0.
        exec(QStringLiteral("insert into billdetail (id_, bill_id, goods_id, basegoodsid, goodsrate, inout, qty, "
                            "price, discrate, discprice, totalmoney, tax, costprice, posindex) "
                            "values (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
             {id, billId, goodsId, baseId, inOut, qty, price, discRate, price * discRate / 100,
              qty * price * discRate / 100, costPrice, id});
    }
    // Generators stand outside transactions, so the rollback in TearDown does not bring this one
    // back. A test that expects exact positions has to reset it before each renumbering.
    void resetPositionGenerator()
    {
        // Adds the negated current value: a generator at 37 gets -37 added and stands at 0. It is
        // a select, so it has to run through value(), which opens the query and fetches the row;
        // rdb$database supplies exactly one row.
        value(QStringLiteral("select gen_id(gen_position, -gen_id(gen_position, 0)) from rdb$database"));
    }
};

// --- Id lists ---------------------------------------------------------------

TEST_F(ProfileProceduresTest, IdListKeepsOrderAcrossChunksAndRefusesBadItems)
{
    // A long list arrives in several calls with the same session number, and the second call has
    // to continue the sequence of the first. Session 8 is filled as well to show that lists of
    // different sessions stay apart.
    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(7, '~12~;~15~')"));
    // This chunk mixes the accepted spellings: a bare number, a blank item, a number between
    // tildes and a trailing separator. The blank item and the empty end add no row.
    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(7, '3; ;~40~;')"));
    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(8, '~99~')"));
    QList<qint64> ids;
    for (const Row &row : rows(QStringLiteral("select goodsid from tmpgoodsids where sessionid = 7 order by seqno")))
        ids << row.first().toLongLong();
    // The order is that of arrival, not of the numbers: 3 stands after 15 because it came with the
    // second chunk.
    EXPECT_EQ(ids, (QList<qint64>{12, 15, 3, 40}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from tmpgoodsids where sessionid = 8")).toInt(), 1);

    // The text begins with "select", so errorOf opens the query and fetches its rows. The first
    // item is valid, so the error has to come from the second one, where a letter follows the
    // digit.
    const QString error = errorOf(QStringLiteral("select * from p_parseidlist('~12~;~1x~')"));
    EXPECT_TRUE(error.contains(QStringLiteral("无效的 id"))) << error.toStdString();
}

// --- Goods lines of bill forms ------------------------------------------------

TEST_F(ProfileProceduresTest, GoodsInfoListFillsEachLineOfTheList)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"), QStringLiteral("K1"), QStringLiteral("6900001"));
    goods(502, 501, 24, QStringLiteral("可乐"), QStringLiteral("箱"));
    // The box has to be without a recent price of its own, because 0 is expected for it further
    // down while the bottle shows 1.6.
    exec(QStringLiteral("update goods set recentprice = null where id_ = 502"));
    price(501, 6, 3);
    price(501, 5, 2.8);
    price(501, 7, 2.2);
    price(501, 8, 1.6);
    price(501, 1, 2.5);
    price(502, 6, 68);
    exec(QStringLiteral("insert into goodsdiscs (id_, goodsid, discid, discrate, shopid) values (9001, 501, 1, 95, 2)"));
    exec(QStringLiteral("insert into partner (id_, name_) values (601, '东方便利店')"));
    // The partner's choice of price kind 1 and discount kind 1 decides the preset values: the
    // bottle's price of that kind is 2.5 and its discount 95. The box has no price of kind 1, so
    // its preset price stays null.
    exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, salepriceid, salediscid) "
                        "values (9002, 2, 601, 1, 1)"));
    stock(501, 701, 48, 1.5);
    // The partner's latest posted sale of the unit sets the tracked price;
    // an older one and a draft do not.
    bill(801, 109, 1, QDateTime(QDate(2024, 1, 5), QTime(10, 0)), 601);
    line(811, 801, 501, 501, -1, 10, 2.6, 100);
    bill(802, 109, 1, QDateTime(QDate(2024, 2, 5), QTime(10, 0)), 601);
    line(812, 802, 501, 501, -1, 10, 2.7, 98);
    bill(803, 109, 0, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 601);
    line(813, 803, 501, 501, -1, 10, 9.9, 100);
    // The promotion is switched on by its flag and carries no period. Its goods row sets a price
    // of 2.4 and a discount of 0, which separates a real promotion price from a discount that
    // counts as absent.
    exec(QStringLiteral("insert into promotion (id_, name_, promotiontype, flag, datekind) values (901, '春节', 0, 1, 0)"));
    exec(QStringLiteral("insert into promotionwithgoods (id_, promotionid, goodsid, price, discount) "
                        "values (902, 901, 501, 2.4, 0)"));

    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(77, '~501~;~502~;~999~')"));
    // The call names session 77, partner 601, shop 2 and store house 701. The date lies after the
    // three bills, so it does not rule out the draft of March; only its status can. The six
    // switches set to 1 ask for the optional groups of columns, which the second call below turns
    // off.
    const QList<Row> all = rows(QStringLiteral(
        "select goodsid, retailprice, memberprice, minprice, recentcostprice, trackedprice, trackeddiscount, "
        "preprice, prepriceid, prediscount, prediscid, promotionprice, promotiondiscount, stockqty, costprice, "
        "multiunitdescript, multiunitqty, basegoodsid, goodsname, unit "
        "from p_goodsinfo_list(77, 601, 2, -1, 701, ?, null, 1, 1, 1, 1, 1, 1, 2)"),
        {QDateTime(QDate(2024, 6, 1), QTime(9, 0))});
    // This has to be an ASSERT: it ends the test when rows are missing, before at(0) and at(1)
    // would reach past the end of the list. The indexes used below follow the column order of the
    // select.
    ASSERT_EQ(all.size(), 2); // the id of no goods is left out
    const Row &bottle = all.at(0);
    EXPECT_EQ(bottle.at(0).toLongLong(), 501);
    EXPECT_DOUBLE_EQ(D(bottle.at(1)), 3);
    EXPECT_DOUBLE_EQ(D(bottle.at(2)), 2.8);
    EXPECT_DOUBLE_EQ(D(bottle.at(3)), 2.2);
    EXPECT_DOUBLE_EQ(D(bottle.at(4)), 1.6);
    EXPECT_DOUBLE_EQ(D(bottle.at(5)), 2.7);
    EXPECT_DOUBLE_EQ(D(bottle.at(6)), 98);
    EXPECT_DOUBLE_EQ(D(bottle.at(7)), 2.5);
    EXPECT_EQ(bottle.at(8).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(D(bottle.at(9)), 95);
    EXPECT_EQ(bottle.at(10).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(D(bottle.at(11)), 2.4);
    EXPECT_TRUE(bottle.at(12).isNull()); // a discount of 0 is none
    EXPECT_DOUBLE_EQ(D(bottle.at(13)), 48);
    EXPECT_DOUBLE_EQ(D(bottle.at(14)), 1.5);
    EXPECT_EQ(S(bottle.at(15)), QStringLiteral("1箱=24瓶"));
    // This text does not spell the stock, which is 48 bottles. It follows the 2 passed as the last
    // argument, taken in the unit of the line: 2瓶 for the bottle and 2箱 for the box.
    EXPECT_EQ(S(bottle.at(16)), QStringLiteral("2瓶"));
    EXPECT_EQ(S(bottle.at(18)), QStringLiteral("可乐"));

    const Row &box = all.at(1);
    EXPECT_EQ(box.at(0).toLongLong(), 502);
    EXPECT_EQ(box.at(17).toLongLong(), 501);
    EXPECT_DOUBLE_EQ(D(box.at(4)), 0);     // no recent price of this unit
    EXPECT_TRUE(box.at(5).isNull());       // never sold to the partner
    EXPECT_TRUE(box.at(7).isNull());       // no preset price of this unit
    EXPECT_EQ(box.at(8).toLongLong(), 0);
    EXPECT_DOUBLE_EQ(D(box.at(13)), 2);    // 48 bottles are 2 boxes
    EXPECT_DOUBLE_EQ(D(box.at(14)), 36);   // cost of a box
    EXPECT_EQ(S(box.at(16)), QStringLiteral("2箱"));

    // The list is gone once read.
    EXPECT_EQ(value(QStringLiteral("select count(*) from tmpgoodsids where sessionid = 77")).toInt(), 0);

    // Nothing asked for: prices of the shop only.
    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(78, '501')"));
    // The same article with the six switches off. The stored recent cost price of 1.6, the stock
    // of 48 and the unit text are then not filled in, although the data is still there. value(0)
    // answers an empty row when nothing comes back, so the size check fails cleanly instead of an
    // index going out of range.
    const Row plain = rows(QStringLiteral(
        "select retailprice, recentcostprice, trackedprice, preprice, promotionprice, stockqty, multiunitdescript "
        "from p_goodsinfo_list(78, 601, 2, -1, 701, current_timestamp, null, 0, 0, 0, 0, 0, 0, 1)")).value(0);
    ASSERT_EQ(plain.size(), 7);
    EXPECT_DOUBLE_EQ(D(plain.at(0)), 3);
    EXPECT_DOUBLE_EQ(D(plain.at(1)), 0);
    EXPECT_TRUE(plain.at(2).isNull());
    EXPECT_TRUE(plain.at(3).isNull());
    EXPECT_TRUE(plain.at(4).isNull());
    EXPECT_DOUBLE_EQ(D(plain.at(5)), 0);
    EXPECT_EQ(S(plain.at(6)), QString());
}

// A quantity is first turned into base units and then split from the largest unit down. 57 bottles
// are 2 boxes of 24, 1 pack of 6 and 3 bottles; -1.5 boxes are -36 bottles, which is 1 box and 2
// packs with one sign in front.
TEST_F(ProfileProceduresTest, UnitTextsSpellQuantitiesLargestUnitFirst)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"));
    goods(502, 501, 24, QStringLiteral("可乐"), QStringLiteral("箱"));
    goods(503, 501, 6, QStringLiteral("可乐"), QStringLiteral("提"));
    goods(504, 504, 1, QStringLiteral("抽纸"), QStringLiteral("包"));
    // The last three cases are the edges: a fraction stays in the base unit, 0 is still spelled
    // with a unit, and an article with a single unit gives two empty texts. The texts are UTF-8
    // literals and have to be read with fromUtf8.
    const struct { qint64 goods; double qty; const char *relation; const char *spelled; } cases[] = {
        {501, 57, "1箱=24瓶,1提=6瓶", "2箱1提3瓶"},
        {502, -1.5, "1箱=24瓶,1提=6瓶", "-1箱2提"},
        {501, 0.5, "1箱=24瓶,1提=6瓶", "0.5瓶"},
        {501, 0, "1箱=24瓶,1提=6瓶", "0瓶"},
        {504, 3, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qty);
        const Row row = rows(QStringLiteral("select relationdescript, qtydescript from p_buildunitsrelation_ex(0, ?, ?)"),
                             {c.goods, c.qty}).value(0);
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(S(row.at(0)), QString::fromUtf8(c.relation));
        EXPECT_EQ(S(row.at(1)), QString::fromUtf8(c.spelled));
    }
}

// The procedure is asked for the base goods, and its results stay in base units. The steps build
// on each other: the second store house, the movement of today and the batches remain in place for
// the checks that follow, so their order matters.
TEST_F(ProfileProceduresTest, StockInfoAnswersInBaseUnits)
{
    goods(501, 501, 1, QStringLiteral("面"), QStringLiteral("袋"));
    goods(502, 501, 12, QStringLiteral("面"), QStringLiteral("箱"));
    stock(501, 701, 30, 2.5);
    // One store house: its quantity and cost price, in base units (the
    // service turns them into 2.5 boxes at 30 each).
    Row row = rows(QStringLiteral("select qty, costprice from p_getstockinfo(501, 701, null, 0, 0)")).value(0);
    ASSERT_EQ(row.size(), 2);
    EXPECT_DOUBLE_EQ(D(row.at(0)), 30);
    EXPECT_DOUBLE_EQ(D(row.at(1)), 2.5);

    // All store houses: the sum and the average cost price.
    stock(501, 702, 10, 4.5);
    // Store house 0 stands for all of them. The average is weighted by quantity: 30 at 2.5 and 10
    // at 4.5 cost 75 + 45 = 120, and 120 / 40 is 3, where the plain mean of the two prices would
    // be 3.5.
    row = rows(QStringLiteral("select qty, costprice from p_getstockinfo(501, 0, null, 0, 0)")).value(0);
    EXPECT_DOUBLE_EQ(D(row.at(0)), 40);
    EXPECT_DOUBLE_EQ(D(row.at(1)), 3);

    // No stock record: no row.
    EXPECT_TRUE(rows(QStringLiteral("select * from p_getstockinfo(501, 703, null, 0, 0)")).isEmpty());

    // At the end of an earlier day: movements of posted bills dated later
    // are taken off; the empty date 1900-01-01 means now.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    // The bill is dated now and the asked date is yesterday, so its movement is later and is taken
    // off again. The stock row still says 30; taking off -6 gives 36 for the end of yesterday.
    bill(801, 109, 1, QDateTime::currentDateTime());
    exec(QStringLiteral("insert into stockio (id_, bill_id, goods_id, storehouse_id, qty, costsum) "
                        "values (811, 801, 501, 701, -6, -15)"));
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select qty from p_getstockinfo(501, 701, ?, 0, 0)"), {yesterday})), 36);
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select qty from p_getstockinfo(501, 701, ?, 0, 0)"),
                             {QDateTime(QDate(1900, 1, 1), QTime(0, 0))})), 30);

    // First in first out: taking 15 out of batches of 10 at 1 and 10 at 2
    // and the 10 of the 30 @ 2.5 no batch holds (opening stock, the oldest:
    // the 75.00 less the batches' 30.00).
    exec(QStringLiteral("update goods set costecc = 0 where id_ = 501"));
    exec(QStringLiteral("insert into stock_batch (id_, goodsid, storehouse_id, qty, costprice, costsum) "
                        "values (901, 501, 701, 10, 1, 10)"));
    exec(QStringLiteral("insert into stock_batch (id_, goodsid, storehouse_id, qty, costprice, costsum) "
                        "values (902, 501, 701, 10, 2, 20)"));
    // Cost method 0 takes the oldest goods first. The 10 pieces outside the batches cost 75 - 30 =
    // 45, and 5 more come from the batch at 1, which makes 50 for 15 pieces.
    EXPECT_NEAR(D(value(QStringLiteral("select costprice from p_getstockinfo(501, 701, null, 15, 0)"))), 50.0 / 15, 1e-9);
    exec(QStringLiteral("update goods set costecc = 1 where id_ = 501"));
    // Cost method 1 takes the newest goods first: 10 from the batch at 2 and 5 from the batch at 1
    // make 20 + 5 = 25 for 15 pieces. Neither quotient is an exact binary fraction, hence the
    // comparison with a tolerance.
    EXPECT_NEAR(D(value(QStringLiteral("select costprice from p_getstockinfo(501, 701, null, 15, 0)"))), 25.0 / 15, 1e-9);
    // One batch.
    row = rows(QStringLiteral("select qty, costprice from p_getstockinfo(501, 0, null, 0, 902)")).value(0);
    EXPECT_DOUBLE_EQ(D(row.at(0)), 10);
    EXPECT_DOUBLE_EQ(D(row.at(1)), 2);
}

// The test data is chosen so that the filters overlap: class 402 lies below 401 while 403 stands
// alone, and the bar codes share digits. Much of the test narrows one selection step by step.
TEST_F(ProfileProceduresTest, GoodsSelectorFindsGoodsByTextClassBarCodeAndAgency)
{
    exec(QStringLiteral("insert into sysclasses (id_, name_, classtype) values (401, '食品', 'GOODSCLASS')"));
    exec(QStringLiteral("insert into sysclasses (id_, name_, parentid, classtype) values (402, '饮料', 401, 'GOODSCLASS')"));
    exec(QStringLiteral("insert into sysclasses (id_, name_, classtype) values (403, '百货', 'GOODSCLASS')"));
    exec(QStringLiteral("insert into barcodetype (id_, name_) values (451, '箱码')"));
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"), QStringLiteral("YL1"), QStringLiteral("690001"), 402);
    exec(QStringLiteral("update goods set py_ = 'KL' where basegoodsid = 501"));
    goods(502, 501, 24, QStringLiteral("可乐"), QStringLiteral("箱"), QStringLiteral("YL1X"), QStringLiteral("690002"), 402);
    // The builder leaves the pinyin column empty, and the box did not exist yet when the first
    // update ran over the article. It needs an update of its own to be found by the same initials.
    exec(QStringLiteral("update goods set py_ = 'KL' where id_ = 502"));
    goods(503, 503, 1, QStringLiteral("抽纸"), QStringLiteral("包"), QStringLiteral("RY1"), QStringLiteral("6900013"), 403);
    exec(QStringLiteral("insert into goodsbarcodes (id_, goodsid, barcodetypeid, barcode) values (551, 502, 451, '1690001')"));
    stock(501, 701, 48, 1);
    stock(501, 702, 24, 1);

    // Collects the first column in the order the procedure returns it. The lists are compared as a
    // whole, so the expectations below also fix the order of the rows.
    const auto ids = [&](const QString &sql, const QVariantList &values = {}) {
        QList<qint64> found;
        for (const Row &row : rows(sql, values))
            found << row.first().toLongLong();
        return found;
    };
    // Search text in name, pinyin initials, code or bar code, any case.
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, 'kl', 0, 0)")), (QList<qint64>{501, 502}));
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, '抽', 0, 0)")), (QList<qint64>{503}));
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, '', 0, 0)")), (QList<qint64>{501, 502, 503}));
    // A class covers its sub-classes; only base goods on request.
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(401, 0, 0, 0, '', 0, 0)")), (QList<qint64>{501, 502}));
    // The fourth argument limits the answer to base goods, so the box 502 drops out although it
    // belongs to the same class.
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(401, 0, 0, 1, '', 0, 0)")), (QList<qint64>{501}));
    // Filters combine.
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(401, 0, 0, 0, 'kl', 0, 0)")), (QList<qint64>{501, 502}));
    EXPECT_TRUE(ids(QStringLiteral("select id_ from p_goodsselector(403, 0, 0, 0, 'kl', 0, 0)")).isEmpty());
    // The bar code belongs to the box, and the call asks for base goods only at the same time. An
    // exact bar code match does not lift that filter, so nothing is found.
    EXPECT_TRUE(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 1, 1, '1690001', 0, 0)")).isEmpty());
    // Bar code first: an exact bar code answers only its goods, with the
    // additional bar code that matched.
    const QList<Row> exact = rows(QStringLiteral(
        "select id_, barcode1, barcodetypename from p_goodsselector(0, 0, 1, 0, '1690001', 0, 0)"));
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(exact.first().at(0).toLongLong(), 502);
    EXPECT_EQ(S(exact.first().at(1)), QStringLiteral("1690001"));
    EXPECT_EQ(S(exact.first().at(2)), QStringLiteral("箱码"));
    // Without bar code first the same text is a plain search ("690001"
    // lies in three bar codes).
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, '690001', 0, 0)")),
              (QList<qint64>{501, 502, 503}));
    // Stock in the unit: of one store house, or of all.
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select stockqty from p_goodsselector(0, 701, 0, 0, '', 0, 0) where id_ = 502"))), 2);
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select stockqty from p_goodsselector(0, 0, 0, 0, '', 0, 0) where id_ = 501"))), 72);
    // Agency: only goods held on agency with the partner, with that stock.
    exec(QStringLiteral("insert into angencystock (id_, goodsid, partnerid, angencytype, shopid, qty) "
                        "values (561, 503, 601, 0, 2, 7)"));
    const QList<Row> agency = rows(QStringLiteral("select id_, stockqty from p_goodsselector(0, 0, 0, 0, '', 601, 0)"));
    ASSERT_EQ(agency.size(), 1);
    EXPECT_EQ(agency.first().at(0).toLongLong(), 503);
    EXPECT_DOUBLE_EQ(D(agency.first().at(1)), 7);
    // The agency row was stored with type 0. Asking for type 1 with the same partner therefore has
    // to find nothing.
    EXPECT_TRUE(rows(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, '', 601, 1)")).isEmpty());

    // A quote in the search text is text (the service passes it doubled in
    // the literal).
    goods(504, 504, 1, QStringLiteral("O'K饼干"), QStringLiteral("包"));
    EXPECT_EQ(ids(QStringLiteral("select id_ from p_goodsselector(0, 0, 0, 0, 'o''k', 0, 0)")), (QList<qint64>{504}));
}

// The user's permits are crossed on purpose: price kind 2 but discount kind 1. If one list were
// checked against the permits of the other, the wrong row would come back. User 0 is the
// administrator and needs no permit rows.
TEST_F(ProfileProceduresTest, PresetPricesAndDiscountsFollowTheUsersPermits)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"));
    price(501, 1, 2.5);
    price(501, 2, 2.6);
    price(501, 6, 3);
    exec(QStringLiteral("insert into goodsdiscs (id_, goodsid, discid, discrate, shopid) values (9001, 501, 1, 95, 2)"));
    exec(QStringLiteral("insert into goodsdiscs (id_, goodsid, discid, discrate, shopid) values (9002, 501, 2, 90, 2)"));
    exec(QStringLiteral("insert into pricepermit (id_, userid, priceid) values (9003, 10, 2)"));
    exec(QStringLiteral("insert into discpermit (id_, userid, discid) values (9004, 10, 1)"));

    // The administrator gets every preset kind the goods has (never the
    // retail price); another user only the permitted ones.
    const QList<Row> all = rows(QStringLiteral("select pricename, priceid, price from p_getpreprices(501, 0, 2)"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(S(all.at(0).at(0)), QStringLiteral("批发价"));
    EXPECT_DOUBLE_EQ(D(all.at(0).at(2)), 2.5);
    EXPECT_EQ(all.at(1).at(1).toLongLong(), 2);
    const QList<Row> permitted = rows(QStringLiteral("select priceid from p_getpreprices(501, 10, 2)"));
    ASSERT_EQ(permitted.size(), 1);
    EXPECT_EQ(permitted.first().first().toLongLong(), 2);
    EXPECT_TRUE(rows(QStringLiteral("select * from p_getpreprices(501, 0, 3)")).isEmpty()); // another shop

    EXPECT_EQ(rows(QStringLiteral("select * from p_getprediscs(501, 0, 2)")).size(), 2);
    // User 10 holds a permit for discount kind 1 only, so the row with rate 95 is expected and the
    // one with 90 is not.
    const Row disc = rows(QStringLiteral("select discname, discid, discrate from p_getprediscs(501, 10, 2)")).value(0);
    ASSERT_EQ(disc.size(), 3);
    EXPECT_EQ(S(disc.at(0)), QStringLiteral("折扣一"));
    EXPECT_DOUBLE_EQ(D(disc.at(2)), 95);
}

// The three batches differ in the points that decide the result: 901 has stock in 701, 902 is
// empty, and 903 lies in store house 702, for which no storehouse row exists. The expiry dates run
// against the order of the ids, so sorting by id would be noticed.
TEST_F(ProfileProceduresTest, BatchSelectorListsBatchesInStock)
{
    goods(501, 501, 1, QStringLiteral("饼干"), QStringLiteral("包"));
    goods(502, 501, 10, QStringLiteral("饼干"), QStringLiteral("箱"));
    exec(QStringLiteral("insert into storehouse (id_, name_) values (701, '主仓库')"));
    // The goods and the cost price of 2 are fixed in the text, so the caller has to pass a cost
    // sum of twice the quantity. A QDateTime made from a valid date and an empty QTime starts at
    // midnight.
    const char *insert = "insert into stock_batch (id_, goodsid, storehouse_id, qty, costprice, costsum, batch_code, "
                         "over_date) values (?, 501, ?, ?, 2, ?, ?, ?)";
    exec(QString::fromLatin1(insert), {901, 701, 5.0, 10.0, QStringLiteral("B1"), QDateTime(QDate(2030, 6, 1), QTime())});
    exec(QString::fromLatin1(insert), {902, 701, 0.0, 0.0, QStringLiteral("B2"), QDateTime(QDate(2029, 6, 1), QTime())});
    exec(QString::fromLatin1(insert), {903, 702, 3.0, 6.0, QStringLiteral("B3"), QDateTime(QDate(2028, 6, 1), QTime())});

    // Batches of the article (asked for by any of its units) with stock,
    // those expiring first first.
    QList<Row> batches = rows(QStringLiteral("select id_, qty, storehousename, selected from p_batchselector(502, 0, null)"));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches.at(0).at(0).toLongLong(), 903);
    EXPECT_EQ(batches.at(1).at(0).toLongLong(), 901);
    EXPECT_EQ(S(batches.at(1).at(2)), QStringLiteral("主仓库"));
    EXPECT_EQ(batches.at(1).at(3).toInt(), 0);
    batches = rows(QStringLiteral("select id_ from p_batchselector(501, 701, null)"));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first().first().toLongLong(), 901);

    // At the end of yesterday the emptied batch still held what today's
    // posted bill took out of it.
    bill(801, 109, 1, QDateTime::currentDateTime());
    exec(QStringLiteral("insert into stockio (id_, bill_id, goods_id, storehouse_id, batch_id, qty, costsum) "
                        "values (811, 801, 501, 701, 902, -4, -8)"));
    // Batch 902 holds 0 now; taking off today's movement of -4 gives 4 for the end of yesterday.
    // With stock again it also comes first, because it expires in 2029 and batch 901 in 2030.
    batches = rows(QStringLiteral("select id_, qty from p_batchselector(501, 701, ?)"),
                   {QDateTime(QDate::currentDate().addDays(-1), QTime())});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches.at(0).at(0).toLongLong(), 902);
    EXPECT_DOUBLE_EQ(D(batches.at(0).at(1)), 4);
}

// The procedure either answers the id of a goods that matches or creates a new one. The first
// calls allow creation and still have to find 501, so a failed match would show up both as another
// id and in the count of goods.
TEST_F(ProfileProceduresTest, CreateGoodsInfoMatchesOrCreates)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"), QStringLiteral("K1"), QStringLiteral("6900001"));
    exec(QStringLiteral("insert into goodsbarcodes (id_, goodsid, barcode) values (551, 501, '1690001')"));
    const QString call = QStringLiteral(
        "select agoodsid from p_create_goodsinfo(?, ?, ?, ?, ?, ?, '', '', '', '', ?, 401, ?, ?, ?, '', '', '', ?, ?, '', 0, ?)");
    // Fills the 13 open values of the call in their order. The unit, the initials XX, the prices
    // 3.5 and 2.8 and the warn days "abc" are the same for every call through it; "abc" is no
    // number and serves the check for null further down.
    const auto create = [&](const QString &name, const QString &code, const QString &barcode, int matchType,
                            int createIt, const QString &warranty = QString(), const QString &storePlace = QString()) {
        return value(call, {name, code, QStringLiteral("瓶"), barcode, QString(), QStringLiteral("XX"), matchType,
                            createIt, warranty, QStringLiteral("abc"), 3.5, 2.8, storePlace}).toLongLong();
    };
    // Matching by the client's numbers: 0 name, 1 code, 2 (additional) bar
    // code.
    EXPECT_EQ(create(QStringLiteral("别名"), QStringLiteral("K1"), QString(), 1, 1), 501);
    EXPECT_EQ(create(QStringLiteral("别名"), QString(), QStringLiteral("1690001"), 2, 1), 501);
    EXPECT_EQ(create(QStringLiteral("可乐"), QString(), QString(), 0, 1), 501);
    // No match and nothing to create: 0.
    EXPECT_EQ(create(QStringLiteral("雪碧"), QStringLiteral("K2"), QString(), 1, 0), 0);
    // One goods is left after the three matches and the refused creation, so none of them added a
    // row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods")).toInt(), 1);

    // Created: a base goods of the class with its prices in the shop and
    // its store place; day counts that are no numbers count as none.
    const qint64 id = create(QStringLiteral("雪碧"), QStringLiteral("K2"), QStringLiteral("6900002"), 1, 1,
                             QStringLiteral("30"), QStringLiteral(" A-01 "));
    EXPECT_EQ(S(value(QStringLiteral("select storeplace from goodsstoreplace where goodsid = ?"), {id})),
              QStringLiteral("A-01"));
    // A new id has to be at least 1000000. The ASSERT also ends the test when 0 or 501 comes back,
    // because the queries below look up the goods by this id.
    ASSERT_GE(id, 1000000);
    const Row row = rows(QStringLiteral("select basegoodsid, rate, goodsclass_id, warranty, warndays, code_, py_ "
                                        "from goods where id_ = ?"), {id}).value(0);
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row.at(0).toLongLong(), id);
    EXPECT_DOUBLE_EQ(D(row.at(1)), 1);
    EXPECT_EQ(row.at(2).toLongLong(), 401);
    EXPECT_EQ(row.at(3).toInt(), 30);
    EXPECT_TRUE(row.at(4).isNull());
    EXPECT_EQ(S(row.at(5)), QStringLiteral("K2"));
    EXPECT_EQ(S(row.at(6)), QStringLiteral("XX"));
    // The two prices of the call end up as separate rows of shop 2: 3.5 as the retail price, kind
    // 6, and 2.8 as the preset price of kind 1.
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select price from goodsprices where goodsid = ? and priceid = 6 and shopid = 2"), {id})), 3.5);
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select price from goodsprices where goodsid = ? and priceid = 1 and shopid = 2"), {id})), 2.8);

    // The name is a single blank, which has to count as empty. Matching type 9 is none of the
    // three kinds, so no match can answer before the name is checked.
    EXPECT_TRUE(errorOf(call, {QStringLiteral(" "), QString(), QString(), QString(), QString(), QString(), 9, 1,
                               QString(), QString(), 0.0, 0.0, QString()}).contains(QStringLiteral("商品名称不能为空")));
}

// The rules hold for the article as a whole: the questions are partly asked for the box 502, while
// the stock is recorded under the base unit 501. Without stock both changes are allowed, with
// stock both are refused with a message naming the goods.
TEST_F(ProfileProceduresTest, SerialNumberAndCostMethodChangesWaitForEmptyStock)
{
    goods(501, 501, 1, QStringLiteral("手机"), QStringLiteral("台"));
    goods(502, 501, 10, QStringLiteral("手机"), QStringLiteral("箱"));
    const auto canChangeSequence = [&](qint64 id, int manage) {
        return rows(QStringLiteral("select acanchange, amessage from p_canchange_sequencemanage(?, ?)"), {id, manage}).value(0);
    };
    EXPECT_EQ(canChangeSequence(502, 1).value(0).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select acanchange from p_canchange_costecc(502)")).toInt(), 1);

    stock(501, 701, 3, 1000);
    Row refused = canChangeSequence(502, 1);
    EXPECT_EQ(refused.value(0).toInt(), 0);
    EXPECT_EQ(S(refused.value(1)), QStringLiteral("商品“手机”已有库存，不能启用序列号管理！"));
    EXPECT_EQ(canChangeSequence(502, 0).value(0).toInt(), 1); // already off: nothing to change
    refused = rows(QStringLiteral("select acanchange, amessage from p_canchange_costecc(501)")).value(0);
    EXPECT_EQ(refused.value(0).toInt(), 0);
    EXPECT_EQ(S(refused.value(1)), QStringLiteral("商品“手机”已有库存，不能修改成本核算方法！"));

    // The switch is set directly in the table to reach the opposite state: serial numbers are
    // managed and one is in stock. Turning the management off is then refused as well.
    exec(QStringLiteral("update goods set sequencemanage = 1 where basegoodsid = 501"));
    exec(QStringLiteral("insert into sequencestock (id_, goodsid, sequencecode) values (901, 501, 'SN1')"));
    EXPECT_EQ(canChangeSequence(501, 0).value(0).toInt(), 0);
}

// The conditions are lifted or broken one at a time from a case that applies, so an empty answer
// points to the condition just changed. The call asks for goods 501 in shop 2, store house 701 and
// partner 601.
TEST_F(ProfileProceduresTest, PromotionInfoAppliesActivePromotionsOnly)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"));
    const QDateTime monday(QDate(2024, 6, 3), QTime(10, 0));
    // The week days are a text list with a blank after the comma, and 1 stands for Monday. 3 June
    // 2024 is a Monday inside the period.
    exec(QStringLiteral("insert into promotion (id_, name_, promotiontype, flag, datekind, week_days, begindate, enddate) "
                        "values (901, '周一特价', 0, 1, 1, '1, 3', '2024-06-01', '2024-06-30')"));
    exec(QStringLiteral("insert into promotionwithgoods (id_, promotionid, goodsid, price, discount, viponly) "
                        "values (911, 901, 501, 2.4, 0, 1)"));
    const QString call = QStringLiteral(
        "select apromotionid, aprice, adiscount, aviponly from p_getpromotioninfo(501, 2, 701, 601, ?)");

    Row row = rows(call, {monday}).value(0);
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row.at(0).toLongLong(), 901);
    EXPECT_DOUBLE_EQ(D(row.at(1)), 2.4);
    EXPECT_TRUE(row.at(2).isNull());
    EXPECT_EQ(row.at(3).toInt(), 1);
    EXPECT_TRUE(rows(call, {monday.addDays(1)}).isEmpty());   // Tuesday
    // 28 days later is 1 July, again a Monday, so the weekday fits and only the end of the period
    // on 30 June can exclude it.
    EXPECT_TRUE(rows(call, {monday.addDays(28)}).isEmpty());  // after the period

    // A partner list limits the promotion to its partners.
    exec(QStringLiteral("insert into promotionwithpartner (id_, promotionid, partnerid) values (921, 901, 602)"));
    // The list now holds partner 602 alone, so partner 601 gets nothing until the next insert adds
    // it. Before the first row was added there was no list and no limit.
    EXPECT_TRUE(rows(call, {monday}).isEmpty());
    exec(QStringLiteral("insert into promotionwithpartner (id_, promotionid, partnerid) values (922, 901, 601)"));
    EXPECT_EQ(rows(call, {monday}).size(), 1);
    // A stopped promotion applies to nothing.
    exec(QStringLiteral("update promotion set flag = 0 where id_ = 901"));
    EXPECT_TRUE(rows(call, {monday}).isEmpty());
}

// Labels come from a stored goods list or from a bill, and the row count is the number of labels
// to print. The second goods has no additional bar code in the first part and carries serial
// numbers in the second, which covers both special cases.
TEST_F(ProfileProceduresTest, BarCodeLabelsFromAGoodsListAndFromABill)
{
    exec(QStringLiteral("insert into sysclasses (id_, name_, classtype) values (401, '食品', 'GOODSCLASS')"));
    exec(QStringLiteral("insert into sysclasses (id_, name_, parentid, classtype) values (402, '饮料', 401, 'GOODSCLASS')"));
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"), QStringLiteral("K1"), QStringLiteral("6900001"), 402);
    goods(503, 503, 1, QStringLiteral("手机"), QStringLiteral("台"), QStringLiteral("S1"), QStringLiteral("6900003"));
    exec(QStringLiteral("insert into goodsbarcodes (id_, goodsid, barcodetypeid, barcode) values (551, 501, 451, '2000001')"));
    price(501, 6, 3);
    price(501, 1, 2.5);

    // A goods list: a fixed count of AQTY labels each, one row per label,
    // the bar code of the kind asked for; the list is gone afterwards.
    exec(QStringLiteral("execute procedure p_inserttmpgoodsids(88, '~501~;~503~')"));
    QList<Row> labels = rows(QStringLiteral(
        "select name_, barcode, classname, retailprice, saleprice1, price, qty from p_printbarcodedata(88, 0, 451, '无', 0, 2)"));
    // Two goods with a fixed count of 2 give 4 rows, the labels of one goods next to each other:
    // rows 0 and 1 belong to 501, rows 2 and 3 to 503.
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(S(labels.at(0).at(1)), QStringLiteral("2000001"));
    EXPECT_EQ(S(labels.at(1).at(1)), QStringLiteral("2000001"));
    EXPECT_EQ(S(labels.at(0).at(2)), QStringLiteral("食品/饮料"));
    EXPECT_DOUBLE_EQ(D(labels.at(0).at(3)), 3);
    EXPECT_DOUBLE_EQ(D(labels.at(0).at(4)), 2.5);
    EXPECT_DOUBLE_EQ(D(labels.at(0).at(5)), 3);
    EXPECT_TRUE(labels.at(0).at(6).isNull()); // no bill quantity
    EXPECT_EQ(S(labels.at(2).at(1)), QStringLiteral("6900003")); // no bar code of that kind
    EXPECT_EQ(value(QStringLiteral("select count(*) from tmpgoodsids where sessionid = 88")).toInt(), 0);

    // A bill by its quantities: one label per unit of each line, rounded
    // up; a line with serial numbers gives one label per number.
    bill(801, 41, 1, QDateTime::currentDateTime());
    line(811, 801, 501, 501, 1, 2.5, 1.6);
    line(812, 801, 503, 503, 1, 2, 1500);
    exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, goodsid, sequencecode) values (821, 801, 812, 503, 'SN1')"));
    exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, goodsid, sequencecode) values (822, 801, 812, 503, 'SN2')"));
    labels = rows(QStringLiteral("select name_, qty, sequencecode, price from p_printbarcodedata(0, 801, 0, '无', 1, 1)"));
    // The quantity 2.5 is rounded up to 3 labels, and the two serial numbers of the other line add
    // 2, which makes 5. The price is that of the bill line, 1.6, and not the retail price of 3.
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels.at(0).at(1).toInt(), 3);
    EXPECT_DOUBLE_EQ(D(labels.at(0).at(3)), 1.6);
    EXPECT_EQ(S(labels.at(3).at(2)), QStringLiteral("SN1"));
    EXPECT_EQ(labels.at(3).at(1).toInt(), 2);
    EXPECT_EQ(S(labels.at(4).at(2)), QStringLiteral("SN2"));
    // The operator with the count: plus one, times two; a fixed count.
    const auto count = [&](const char *rule, int kind, int qty) {
        return rows(QStringLiteral("select 1 from p_printbarcodedata(0, 801, 0, '%1', %2, %3)")
                        .arg(QString::fromUtf8(rule))
                        .arg(kind)
                        .arg(qty))
            .size();
    };
    // The operator acts on the rounded quantity of the plain line: 3 + 1 = 4. The two labels with
    // serial numbers are not changed by it.
    EXPECT_EQ(count("+", 1, 1), 4 + 2);
    // Rounding comes before multiplying: 2.5 becomes 3 and then 6, where multiplying first would
    // give 5.
    EXPECT_EQ(count("*", 1, 2), 6 + 2);
    // A fixed count replaces the quantity of the plain line, giving 2 labels, and here also
    // applies to each serial number, giving 2 times 2.
    EXPECT_EQ(count("无", 0, 2), 2 + 4);
}

// --- Base information and accounts -------------------------------------------

TEST_F(ProfileProceduresTest, CompanyReportCountsAndSums)
{
    Row report = rows(QStringLiteral("select * from p_companyreport")).value(0);
    ASSERT_EQ(report.size(), 10);
    for (const QVariant &v : report)
        EXPECT_DOUBLE_EQ(D(v), 0); // a new profile: the administrator is no employee

    exec(QStringLiteral("insert into employees (id_, name_, canlogin) values (101, '张三', 1)"));
    exec(QStringLiteral("insert into partner (id_, name_) values (601, '东方')"));
    exec(QStringLiteral("insert into storehouse (id_, name_) values (701, '主仓库')"));
    // Bottle and box are two rows in goods but one article, and the report is expected to count 1.
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"));
    goods(502, 501, 24, QStringLiteral("可乐"), QStringLiteral("箱"));
    stock(501, 701, 10, 1.5);
    exec(QStringLiteral("update account set totalremain = 100 where code_ = '1001'"));
    exec(QStringLiteral("update account set totalremain = 50 where code_ = '1002'"));
    exec(QStringLiteral("update account set totalremain = 30 where code_ = '1131'"));
    exec(QStringLiteral("update account set totalremain = 20 where code_ = '2121'"));
    // A posted sale (profit 10 * (3 - 1.5)), a posted return of 2 and a
    // draft that does not count.
    bill(801, 109, 1, QDateTime::currentDateTime());
    line(811, 801, 501, 501, -1, 10, 3, 100, 1.5);
    bill(802, 110, 1, QDateTime::currentDateTime());
    line(812, 802, 501, 501, 1, 2, 3, 100, 1.5);
    bill(803, 109, 0, QDateTime::currentDateTime());
    line(813, 803, 501, 501, -1, 100, 3, 100, 1.5);

    report = rows(QStringLiteral(
        "select employeetotal, partnertotal, storehousetotal, goodstotal, cashtotal, cashbanktotal, receivetotal, "
        "paytotal, costtotal, profittotal from p_companyreport")).value(0);
    // The values follow the columns of the select. Cash and bank together are 100 + 50 = 150, the
    // stock costs 10 * 1.5 = 15, and the profit is 15 from the sale less 2 * 1.5 = 3 from the
    // return, which leaves 12.
    const double expected[] = {1, 1, 1, 1, 100, 150, 30, 20, 15, 12};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(D(report.at(i)), expected[i]) << i;
}

// The three store houses start with the positions 5, null and 2.5, so their present order differs
// from that of their ids. The result has four entries because the template already holds the
// repair stock with id -1, which sorts first.
TEST_F(ProfileProceduresTest, ResortRenumbersPositionsOfCheckedTablesOnly)
{
    exec(QStringLiteral("insert into storehouse (id_, name_, posindex) values (701, 'A', 5)"));
    exec(QStringLiteral("insert into storehouse (id_, name_, posindex) values (702, 'B', null)"));
    exec(QStringLiteral("insert into storehouse (id_, name_, posindex) values (703, 'C', 2.5)"));
    // Reads the positions in the order of the ids and shows a missing one as -1, which no expected
    // list contains.
    const auto positions = [&]() {
        QList<double> found;
        for (const Row &row : rows(QStringLiteral("select posindex from storehouse order by id_")))
            found << (row.first().isNull() ? -1 : D(row.first()));
        return found;
    };

    // Only rows without a position get one, after the last in use; the
    // repair stock (-1, position 0) is no store house of the lists and
    // keeps its place.
    resetPositionGenerator();
    // With 0 as the second argument existing positions are kept. The highest one in use is 5, so
    // the row without a position gets 6.
    exec(QStringLiteral("execute procedure p_sort_resetposindex('storehouse', 0)"));
    EXPECT_EQ(positions(), (QList<double>{0, 5, 6, 2.5}));

    // Every row gets a new position in its present order.
    exec(QStringLiteral("update storehouse set posindex = null where id_ = 702"));
    // The row 702 was emptied again and the generator goes back to 0, otherwise numbering would
    // continue from the first call. The present order is 703, 701 and then 702 without a position,
    // so they get 1, 2 and 3. The table name is accepted in mixed case.
    resetPositionGenerator();
    exec(QStringLiteral("execute procedure p_sort_resetposindex('Storehouse', 1)"));
    EXPECT_EQ(positions(), (QList<double>{0, 2, 3, 1}));

    // The name must be a table of the profile with positions; it never
    // becomes part of the statement text.
    for (const char *name : {"STOREHOUSE SET POSINDEX = 0 --", "RDB$RELATIONS", "SYSCONFIG", "NOSUCHTABLE", ""}) {
        SCOPED_TRACE(name);
        const QString error = errorOf(QStringLiteral("execute procedure p_sort_resetposindex(?, 1)"),
                                      {QString::fromLatin1(name)});
        EXPECT_TRUE(error.contains(QStringLiteral("不能排序"))) << error.toStdString();
    }
    EXPECT_EQ(positions(), (QList<double>{0, 2, 3, 1}));
}

// Recalculation replaces the amounts instead of adding to them, which is why it can run three
// times in this test. Two bills on either side of the end of January make the effect of a month
// closing visible.
TEST_F(ProfileProceduresTest, AccountsRecalculateFromCredencesAndRollUp)
{
    // 1002 bank with two sub-accounts; 2121 on the credit side.
    exec(QStringLiteral("insert into account (id_, name_, code_, shop_id, parent_id, direction, inidebit) "
                        "values (901, '工行', '100201', 2, 2002, 1, 100)"));
    exec(QStringLiteral("insert into account (id_, name_, code_, shop_id, parent_id, direction) "
                        "values (902, '农行', '100202', 2, 2002, 1)"));
    bill(801, 109, 1, QDateTime(QDate(2024, 1, 10), QTime()));
    bill(802, 109, 1, QDateTime(QDate(2024, 3, 10), QTime()));
    const char *credence = "insert into credence (id_, bill_id, account_id, debit, credit) values (gen_id(gen_quillmere_id, 1), ?, ?, ?, ?)";
    exec(QString::fromLatin1(credence), {801, 901, 30.0, 0.0});
    exec(QString::fromLatin1(credence), {802, 901, 20.0, 5.0});
    exec(QString::fromLatin1(credence), {802, 902, 7.0, 0.0});
    exec(QString::fromLatin1(credence), {802, 2010, 0.0, 40.0});

    exec(QStringLiteral("execute procedure p_account_recalc"));
    // Answers the amounts of one account of shop 2. The indexes used below are 0 for the opening
    // debit, 1 debit, 2 credit, 4 the total and 5 the remainder.
    const auto amounts = [&](const char *code) {
        return rows(QStringLiteral("select inidebit, debit, credit, iniremain, totalsum, totalremain from account "
                                   "where code_ = ? and shop_id = 2"), {QString::fromLatin1(code)}).value(0);
    };
    Row a = amounts("100201");
    EXPECT_DOUBLE_EQ(D(a.at(1)), 50);
    EXPECT_DOUBLE_EQ(D(a.at(2)), 5);
    // Opening amount plus debit less credit: 100 + 50 - 5 = 145.
    EXPECT_DOUBLE_EQ(D(a.at(5)), 145);
    a = amounts("1002"); // the sums of its children
    EXPECT_DOUBLE_EQ(D(a.at(0)), 100);
    EXPECT_DOUBLE_EQ(D(a.at(1)), 57);
    // The parent adds up both children: 100 opening, 50 + 7 = 57 debit and 5 credit give 152.
    EXPECT_DOUBLE_EQ(D(a.at(5)), 152);
    a = amounts("2121"); // credit side: remain = credit - debit
    EXPECT_DOUBLE_EQ(D(a.at(4)), 40);
    EXPECT_DOUBLE_EQ(D(a.at(5)), 40);

    // After a month closing up to the end of January only later bills
    // count; a reopened closing does not end the period.
    exec(QStringLiteral("insert into monthbalancehistory (id_, name_, motion, enddate, shopid) "
                        "values (951, '2024年1月', 0, '2024-01-31', 2)"));
    exec(QStringLiteral("execute procedure p_account_recalc"));
    // The bill of 10 January lies inside the closed month, so its 30 no longer counts and only the
    // 20 of March remains.
    EXPECT_DOUBLE_EQ(D(amounts("100201").at(1)), 20);
    // A row with motion 1 names the closing it takes back. After that the period starts from the
    // beginning again, and the debit returns to 30 + 20 = 50.
    exec(QStringLiteral("insert into monthbalancehistory (id_, name_, motion, unbalanceid, shopid) "
                        "values (952, '反月结', 1, 951, 2)"));
    exec(QStringLiteral("execute procedure p_account_recalc"));
    EXPECT_DOUBLE_EQ(D(amounts("100201").at(1)), 50);
}

// Account 100201 is the only child given to 1002 here, so after the writes both have to show the
// same amounts.
TEST_F(ProfileProceduresTest, WriteAccountsKeepsParentsTheSumOfTheirChildren)
{
    exec(QStringLiteral("insert into account (id_, name_, code_, shop_id, parent_id, direction) "
                        "values (901, '工行', '100201', 2, 2002, 1)"));
    const QString write = QStringLiteral("execute procedure p_writeaccounts(?, 2, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto amounts = [&](const char *code) {
        return rows(QStringLiteral("select inidebit, inicredit, debit, credit, totalremain from account "
                                   "where code_ = ? and shop_id = 2"), {QString::fromLatin1(code)}).value(0);
    };
    // Opening amounts are set, the others added.
    exec(write, {QStringLiteral("100201"), 80.0, 10.0, 0.0, 0.0, 1, 0.0, 0.0, 0});
    // The sixth value, 1, marks opening amounts that replace the former ones. After this call 80
    // and 10 are gone and 100 and 0 stand in their place; adding would have left 180 and 10.
    exec(write, {QStringLiteral("100201"), 100.0, 0.0, 0.0, 0.0, 1, 0.0, 0.0, 0});
    // With 0 in the same place the opening amounts given are not set. The 30 and 5 are added to
    // debit and credit, and the 1 behind the switch is added to the opening debit: 100 + 1 = 101,
    // and the remainder is 101 + 30 - 5 = 126.
    exec(write, {QStringLiteral("100201"), 0.0, 0.0, 30.0, 5.0, 0, 1.0, 0.0, 0});
    Row child = amounts("100201");
    EXPECT_DOUBLE_EQ(D(child.at(0)), 101);
    EXPECT_DOUBLE_EQ(D(child.at(1)), 0);
    EXPECT_DOUBLE_EQ(D(child.at(2)), 30);
    EXPECT_DOUBLE_EQ(D(child.at(4)), 126);
    EXPECT_EQ(amounts("1002"), child); // the parent follows

    // A parent is written only when the caller says so; unknown codes fail.
    EXPECT_TRUE(errorOf(write, {QStringLiteral("1002"), 1.0, 0.0, 0.0, 0.0, 1, 0.0, 0.0, 0})
                    .contains(QStringLiteral("只能写入末级科目")));
    EXPECT_TRUE(errorOf(write, {QStringLiteral("9999"), 1.0, 0.0, 0.0, 0.0, 1, 0.0, 0.0, 0})
                    .contains(QStringLiteral("不存在")));
}

// The partners' opening amounts of one shop are summed into the receivable account 1131 and the
// payable account 2121. The row of shop 3 carries 999 on both sides, so it would stand out if it
// were counted.
TEST_F(ProfileProceduresTest, PartnersOpeningAmountsReachTheirAccounts)
{
    exec(QStringLiteral("insert into partner (id_, name_) values (601, '甲')"));
    exec(QStringLiteral("insert into partner (id_, name_) values (602, '乙')"));
    exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, inirecieve, inipay, recieve, pay) "
                        "values (901, 2, 601, 100, 30, 5, 0)"));
    exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, inirecieve, inipay) values (902, 2, 602, 50, 0)"));
    exec(QStringLiteral("insert into partnerfinacial (id_, shop_id, partner_id, inirecieve, inipay) values (903, 3, 602, 999, 999)"));
    // The opening credit of the receivable account does not come from partners. It has to survive
    // the recalculation, so the remainder becomes 150 - 7 = 143.
    exec(QStringLiteral("update account set inicredit = 7 where code_ = '1131'"));

    exec(QStringLiteral("execute procedure p_ini_partneraccount_recalc(2)"));
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select iniremain from partnerfinacial where id_ = 901"))), 70);
    // The opening remainder is 100 - 30 = 70, and the current movement of 5 receivable brings the
    // remainder to 75.
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select remain from partnerfinacial where id_ = 901"))), 75);
    const Row receivable = rows(QStringLiteral("select inidebit, inicredit, iniremain from account where code_ = '1131'")).value(0);
    EXPECT_DOUBLE_EQ(D(receivable.at(0)), 150);
    EXPECT_DOUBLE_EQ(D(receivable.at(1)), 7);
    EXPECT_DOUBLE_EQ(D(receivable.at(2)), 143);
    const Row payable = rows(QStringLiteral("select inicredit, iniremain from account where code_ = '2121'")).value(0);
    EXPECT_DOUBLE_EQ(D(payable.at(0)), 30);
    EXPECT_DOUBLE_EQ(D(payable.at(1)), 30);
}

// The check answers a number for the first problem and the name of the goods or employee
// concerned; 0 with an empty name means no problem. Plans of type 0 and 1 are for goods, 2 and 3
// for employees.
TEST_F(ProfileProceduresTest, PushMoneyPlanChecksAnswerTheFirstProblem)
{
    goods(501, 501, 1, QStringLiteral("可乐"), QStringLiteral("瓶"));
    exec(QStringLiteral("insert into employees (id_, name_, canlogin) values (101, '张三', 0)"));
    const auto plan = [&](qint64 id, int type, const char *begin, const char *end) {
        exec(QStringLiteral("insert into pushmoneyplan (id_, name_, type, shopid, begindate, enddate) values (?, ?, ?, 2, ?, ?)"),
             {id, QStringLiteral("方案%1").arg(id), type, QString::fromLatin1(begin), QString::fromLatin1(end)});
    };
    // Quantity and money get the same bounds. A null upper bound leaves the last range open at the
    // top.
    const auto range = [&](qint64 planId, double low, const QVariant &high) {
        exec(QStringLiteral("insert into pushmoneyplandetail (id_, planid, qty1, qty2, money1, money2) "
                            "values (gen_id(gen_quillmere_id, 1), ?, ?, ?, ?, ?)"),
             {planId, low, high, low, high});
    };
    // A null argument leaves that side unlimited, so a check can be narrowed to one plan, one
    // goods or one employee. The pair holds the problem number and the name.
    const auto check = [&](const QVariant &planId, const QVariant &goodsId, const QVariant &employeeId) {
        const Row row = rows(QStringLiteral("select flag, objectname from p_validatepushmoneyplan(?, ?, ?)"),
                             {planId, goodsId, employeeId}).value(0);
        return qMakePair(row.value(0).toInt(), S(row.value(1)));
    };

    plan(901, 0, "2024-01-01", "2024-06-30");
    // The three ranges join without a gap: each begins at the value where the one before ends, and
    // the last has no end.
    range(901, 0, 10.0);
    range(901, 10, 20.0);
    range(901, 20, QVariant());
    exec(QStringLiteral("insert into goodspushmoneyplan (id_, goodsid, planid) values (911, 501, 901)"));
    EXPECT_EQ(check(901, QVariant(), QVariant()), qMakePair(0, QString()));
    EXPECT_EQ(check(QVariant(), QVariant(), QVariant()), qMakePair(0, QString())); // nothing set: all plans

    // 1: a gap between ranges.
    plan(902, 0, "2025-01-01", "2025-12-31");
    range(902, 0, 10.0);
    // Nothing covers the quantities from 10 to 12. This plan keeps its gap, so the checks that
    // follow are narrowed to other plans, goods or employees and do not meet it.
    range(902, 12, 20.0);
    EXPECT_EQ(check(902, QVariant(), QVariant()).first, 1);
    // 2: a goods uses a plan that became an employee kind.
    exec(QStringLiteral("update pushmoneyplan set type = 2 where id_ = 901"));
    EXPECT_EQ(check(901, QVariant(), QVariant()), qMakePair(2, QStringLiteral("可乐")));
    exec(QStringLiteral("update pushmoneyplan set type = 0 where id_ = 901"));
    // 3: two plans of the goods overlap in time.
    plan(903, 1, "2024-06-01", "2024-12-31");
    exec(QStringLiteral("insert into goodspushmoneyplan (id_, goodsid, planid) values (912, 501, 903)"));
    // The plans share June 2024, and that is a conflict although their types differ. Once the
    // second begins on 1 July, the day after the first ends, they no longer overlap.
    EXPECT_EQ(check(QVariant(), 501, QVariant()), qMakePair(3, QStringLiteral("可乐")));
    exec(QStringLiteral("update pushmoneyplan set begindate = '2024-07-01' where id_ = 903"));
    EXPECT_EQ(check(QVariant(), 501, QVariant()).first, 0);
    // 4 and 5 for employees.
    plan(904, 2, "2024-01-01", "2024-12-31");
    plan(905, 3, "2024-12-01", "2025-03-31");
    exec(QStringLiteral("insert into employeepushmoneyplan (id_, employeeid, planid) values (921, 101, 904)"));
    exec(QStringLiteral("insert into employeepushmoneyplan (id_, employeeid, planid) values (922, 101, 905)"));
    // The two employee plans share December 2024. The next update turns plan 904 into a goods
    // kind, which for an employee is problem 4, the counterpart of problem 2.
    EXPECT_EQ(check(QVariant(), QVariant(), 101), qMakePair(5, QStringLiteral("张三")));
    exec(QStringLiteral("update pushmoneyplan set type = 1 where id_ = 904"));
    EXPECT_EQ(check(904, QVariant(), QVariant()), qMakePair(4, QStringLiteral("张三")));
    // Another goods is not concerned.
    EXPECT_EQ(check(QVariant(), 502, QVariant()).first, 0);
}

// --- VIP cards ----------------------------------------------------------------

TEST_F(ProfileProceduresTest, BirthdayPromptWindowEndsOnTheComingBirthday)
{
    const QDate today = QDate::currentDate();
    const auto window = [&](const QDate &birthday, int days) {
        return rows(QStringLiteral("select apromptdate, anewbirthday from p_birthday_promptdate(?, ?)"),
                    {QDateTime(birthday, QTime()), days});
    };
    // Today's birthday is still to come; yesterday's comes next year.
    QList<Row> w = window(QDate(1990, today.month(), today.day() == 29 && today.month() == 2 ? 28 : today.day()), 5);
    if (!(today.month() == 2 && today.day() == 29)) {
        ASSERT_EQ(w.size(), 1);
        EXPECT_EQ(w.first().at(1).toDate(), today);
        EXPECT_EQ(w.first().at(0).toDate(), today.addDays(-5));
    }
    const QDate yesterday = today.addDays(-1);
    // 1988 was a leap year, so yesterday's month and day form a valid date there even after 29
    // February. Only the month is compared, since the day can move to the 28th in the coming year.
    w = window(QDate(1988, yesterday.month(), yesterday.day()), 0);
    ASSERT_EQ(w.size(), 1);
    EXPECT_GT(w.first().at(1).toDate(), today);
    EXPECT_EQ(w.first().at(1).toDate().month(), yesterday.month());
    // 29 February falls on the 28th in other years.
    w = window(QDate(1992, 2, 29), 1);
    ASSERT_EQ(w.size(), 1);
    const QDate next = w.first().at(1).toDate();
    EXPECT_EQ(next.month(), 2);
    // The expectation depends on the year the procedure answers, so the test holds in whichever
    // year it runs.
    EXPECT_EQ(next.day(), QDate::isLeapYear(next.year()) ? 29 : 28);
    EXPECT_TRUE(rows(QStringLiteral("select * from p_birthday_promptdate(null, 5)")).isEmpty());
}

// A change that belongs to a bill is totalled in deltascore, while one with bill -1 is a manual
// correction and goes to modifiedscore. The current score takes in both: 100 + 20 - 5 = 115.
TEST_F(ProfileProceduresTest, VipScoreChangesAreKeptAndTotalled)
{
    exec(QStringLiteral("insert into vipcard (id_, name_, code_, iniscore, curscore) values (901, '王小红', 'V1', 100, 100)"));
    exec(QStringLiteral("execute procedure p_dealwithvipscore(901, 801, 20, 101, 200)"));
    exec(QStringLiteral("execute procedure p_dealwithvipscore(901, -1, -5, 101, 0, '手工冲减')"));
    const Row card = rows(QStringLiteral("select deltascore, modifiedscore, curscore from vipcard where id_ = 901")).value(0);
    EXPECT_DOUBLE_EQ(D(card.at(0)), 20);
    EXPECT_DOUBLE_EQ(D(card.at(1)), -5);
    EXPECT_DOUBLE_EQ(D(card.at(2)), 115);
    EXPECT_EQ(value(QStringLiteral("select processdescript from vipscorehistory where cardid = 901 and billid = -1")).toString(),
              QStringLiteral("手工冲减"));

    // The score before a date, as the service computes it: the initial
    // score and the changes before the date.
    exec(QStringLiteral("update vipscorehistory set cd_ = '2024-01-10' where cardid = 901 and billid = 801"));
    exec(QStringLiteral("update vipscorehistory set cd_ = '2024-03-10' where cardid = 901 and billid = -1"));
    EXPECT_DOUBLE_EQ(D(value(QStringLiteral("select 100 + sum(deltascore) prescore from vipscorehistory "
                                            "where cd_ < '2024-02-01' and cardid = 901"))), 120);

    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_dealwithvipscore(999, -1, 1, 101, 0)"))
                    .contains(QStringLiteral("会员卡不存在")));
}

// --- Repair -------------------------------------------------------------------

TEST_F(ProfileProceduresTest, RepairInfoComesFromTheSaleOfTheSerialNumber)
{
    goods(501, 501, 1, QStringLiteral("手机"), QStringLiteral("台"));
    exec(QStringLiteral("update goods set warranty = 365 where id_ = 501"));
    const QDateTime sold(QDate(2024, 3, 1), QTime(15, 0));
    bill(801, 109, 1, sold);
    exec(QStringLiteral("update bill set customcode = 'FP-001' where id_ = 801"));
    line(811, 801, 501, 501, -1, 1, 1999);
    // Ties the serial number to the line of the sale. Through it the procedure gets from the
    // number to the bill, with its date and the custom code that serves as the invoice.
    exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, goodsid, sequencecode) values (821, 801, 811, 501, 'SN1')"));

    Row info = rows(QStringLiteral("select abuydate, awarranty, ainvoice from p_goodsrepairinfo(501, 'SN1')")).value(0);
    ASSERT_EQ(info.size(), 3);
    EXPECT_EQ(info.at(0).toDateTime(), sold);
    EXPECT_EQ(info.at(1).toInt(), 365);
    EXPECT_EQ(S(info.at(2)), QStringLiteral("FP-001"));
    // Without a serial number no sale is found, so the date is null and the invoice empty. The
    // warranty belongs to the goods and is still answered.
    info = rows(QStringLiteral("select abuydate, awarranty, ainvoice from p_goodsrepairinfo(501, '')")).value(0);
    EXPECT_TRUE(info.at(0).isNull());
    EXPECT_EQ(info.at(1).toInt(), 365);
    EXPECT_EQ(S(info.at(2)), QString());
    EXPECT_TRUE(rows(QStringLiteral("select * from p_goodsrepairinfo(999, 'SN1')")).isEmpty());
}

// One procedure handles three kinds of control: 0 dispatches, 1 stops and 2 records a visit. The
// two tasks are lines of the same bill, and each kind is checked by what it leaves in
// repaircontrol and on the line.
TEST_F(ProfileProceduresTest, RepairControlsDispatchStopAndVisitTasks)
{
    goods(501, 501, 1, QStringLiteral("手机"), QStringLiteral("台"));
    bill(801, 1676, 1, QDateTime::currentDateTime());
    line(811, 801, 501, 501, 1, 1, 0);
    line(812, 801, 501, 501, 1, 1, 0);
    exec(QStringLiteral("update billdetail set repairman_id = 101, priority = 0 where bill_id = 801"));
    const QString call = QStringLiteral(
        "execute procedure p_repaircontrols(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Fills the values that are not given with null up to the 21 the statement expects, so a call
    // lists only the leading ones it needs. Later values keep their place only if the gaps before
    // them are filled explicitly.
    const auto control = [&](const QString &tasks, int type, const QVariantList &rest) {
        QVariantList values{tasks, type};
        values << rest;
        while (values.size() < 21)
            values << QVariant();
        exec(call, values);
    };
    const QString load = QStringLiteral(
        "select repairmanid, completelimit, limitdays, stoped, stopwhy, emergency from p_repair_loadcontrolinfo(?)");

    // Never dispatched: the line's repair man and urgency, no marks.
    Row info = rows(load, {811}).value(0);
    ASSERT_EQ(info.size(), 6);
    EXPECT_EQ(info.at(0).toLongLong(), 101);
    EXPECT_TRUE(info.at(1).isNull());
    EXPECT_TRUE(info.at(3).isNull());

    // Dispatch both tasks to repair man 102, urgent, within 3 days.
    control(QStringLiteral("~811~;~812~"), 0,
            {1, 102, 1, 2, 1, QDateTime::currentDateTime(), 3.0, 1.0});
    info = rows(load, {812}).value(0);
    EXPECT_EQ(info.at(0).toLongLong(), 102);
    EXPECT_EQ(info.at(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(D(info.at(2)), 3);
    EXPECT_EQ(info.at(5).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select repairman_id from billdetail where id_ = 811")).toLongLong(), 102);
    // Dispatching again keeps one dispatch row per task.
    control(QStringLiteral("~811~"), 0, {0, QVariant(), 0, QVariant(), 0, QVariant(), 5.0, 1.0});
    EXPECT_EQ(value(QStringLiteral("select count(*) from repaircontrol where repairindetialid = 811 and controltype = 0")).toInt(), 1);
    EXPECT_EQ(rows(load, {811}).value(0).at(0).toLongLong(), 102);

    // Stop one task; a visit adds a row each time.
    control(QStringLiteral("~811~"), 1, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                         QVariant(), QVariant(), 1, QStringLiteral("缺配件")});
    info = rows(load, {811}).value(0);
    EXPECT_EQ(info.at(3).toInt(), 1);
    EXPECT_EQ(S(info.at(4)), QStringLiteral("缺配件"));
    EXPECT_EQ(value(QStringLiteral("SELECT 1 FROM REPAIRCONTROL WHERE REPAIRINDETIALID = 811 AND CONTROLTYPE = 1 "
                                   "AND STOPED = 1")).toInt(), 1);
    // Two visits have to leave two rows, unlike a repeated dispatch, which replaces the row of the
    // task.
    for (int i = 0; i < 2; ++i)
        control(QStringLiteral("~812~"), 2, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                             QVariant(), QVariant(), QVariant(), QVariant(), QDateTime::currentDateTime(),
                                             101, 0, QStringLiteral("李先生")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from repaircontrol where repairindetialid = 812 and controltype = 2")).toInt(), 2);

    // Each of the two refused calls has one thing wrong: here the kind is valid and the task is
    // unknown, below the task exists and kind 7 does not.
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_repaircontrols(0, '~999~', 2, 0, null, 0, null, 0, null, "
                                       "null, null, null, null, null, null, null, null, null, null, null, null, null)"))
                    .contains(QStringLiteral("维修任务不存在")));
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_repaircontrols(0, '~811~', 7, 0, null, 0, null, 0, null, "
                                       "null, null, null, null, null, null, null, null, null, null, null, null, null)"))
                    .contains(QStringLiteral("维修控制类型不正确")));
}

// --- Profile version and functions --------------------------------------------

TEST_F(ProfileProceduresTest, UpdateProfileStampsTheVersion)
{
    exec(QStringLiteral("execute procedure updateprofile('9.9.9.9')"));
    EXPECT_EQ(value(QStringLiteral("select curvalue from sysconfig where name_ = 'ProfileVersion'")).toString(),
              QStringLiteral("9.9.9.9"));
    // The version has to be changed in its existing row; a second row of the same name would leave
    // it open which one counts.
    EXPECT_EQ(value(QStringLiteral("select count(*) from sysconfig where name_ = 'ProfileVersion'")).toInt(), 1);
}

// Checks the edges of small functions that statements call by name. They are read in one row from
// rdb$database, so the position in the select decides the index below.
TEST_F(ProfileProceduresTest, FunctionsOfTheFormerFunctionLibrary)
{
    const Row row = rows(QStringLiteral(
        "select daysbetween(timestamp '2024-01-01 23:00:00', timestamp '2024-01-03 01:00:00'), "
        "daysbetween(current_date, current_date - 1), rupper('Sale中文'), extractdate(timestamp '2024-05-06 07:08:09'), "
        "f_numbertext(24), f_numbertext(2.50), f_numbertext(-0.125) from rdb$database")).value(0);
    ASSERT_EQ(row.size(), 7);
    // Calendar days are counted, not full periods of 24 hours: the times are 26 hours apart but
    // two dates apart. A second date before the first gives a negative number.
    EXPECT_EQ(row.at(0).toInt(), 2);
    EXPECT_EQ(row.at(1).toInt(), -1);
    EXPECT_EQ(S(row.at(2)), QStringLiteral("SALE中文"));
    EXPECT_EQ(row.at(3).toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(S(row.at(4)), QStringLiteral("24"));
    // Trailing zeros are dropped, so 2.50 becomes 2.5, and a whole number has no decimal point.
    // The zero before the point stays, as in -0.125.
    EXPECT_EQ(S(row.at(5)), QStringLiteral("2.5"));
    EXPECT_EQ(S(row.at(6)), QStringLiteral("-0.125"));
}
