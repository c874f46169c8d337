// The bill procedures of a new profile: bill-code numbers and their
// counter, code validation, browsing bills of a type, the goods and serial
// numbers of a bill and deleting drafts. The counter commits on its own, so
// the rows these tests build are committed where a counter is involved, each
// test with ids of its own.

#include "ProfileFixture.h"

#include "IBCError.h"

using ProfileTest::Row;

namespace {

using ProfileTest::kPurchase;
using ProfileTest::kSale;

} // namespace

// The helpers write through the fixture's connection inside one open transaction, so their rows
// stay unseen by other connections until commit(). What has been committed outlives the test,
// which is why ids must not be reused without cleaning up first.
class BillProceduresTest : public ProfileFixture
{
protected:
    // The bill belongs to shop 2. An empty code is stored as null, and passing QVariant() as the
    // date stores a null date, while leaving the date out gives 2012-12-03 10:00.
    void bill(qint64 id, qint64 typeId, int status, const QVariant &date = QDateTime(QDate(2012, 12, 3), QTime(10, 0)),
              const QString &code = QString())
    {
        exec(QStringLiteral("insert into bill (id_, code_, billdate, billtype_id, srcshop_id, billstatus) "
                            "values (?, ?, ?, ?, 2, ?)"),
             {id, code.isEmpty() ? QVariant() : QVariant(code), date, typeId, status});
    }
    // Code and barcode derive from the id: goods 1501 gets "C1501" and "691501". The goods is its
    // own base goods, and the fixed values in the statement are the ones
    // BillGoodsInfoListsEachGoodsOnceInLineOrder expects back, so change both together.
    void goods(qint64 id, const QString &name, const QString &unit)
    {
        exec(QStringLiteral("insert into goods (id_, name_, code_, barcode, unit, basegoodsid, rate, special, "
                            "sequencemanage, p6, helpunit, helprate, guaranteedays, brand, costecc) "
                            "values (?, ?, ?, ?, ?, ?, 1, '330ml', 1, 'P6', '箱', 24, 180, '可口', 0)"),
             {id, name, QStringLiteral("C%1").arg(id), QStringLiteral("69%1").arg(id), unit, id});
    }
    // The quantity is always 1; a test that needs another updates the row afterwards. The position
    // decides the line order, independent of the id.
    void line(qint64 id, qint64 billId, qint64 goodsId, double position)
    {
        exec(QStringLiteral("insert into billdetail (id_, bill_id, goods_id, basegoodsid, qty, posindex) "
                            "values (?, ?, ?, ?, 1, ?)"),
             {id, billId, goodsId, goodsId, position});
    }
    // Makes what was written so far visible to every connection.
    void commit()
    {
        db().Commit();
        // A new transaction is opened at once, so the statements that follow have one to run in.
        db().StartTransaction();
    }
    // Puts the type's counter into a known state. The commit at the end is needed because numbers
    // are taken outside this transaction; it also commits whatever else the test has written so
    // far.
    void setCounter(qint64 typeId, int resetMode, int curNumber, const QVariant &lastTaken)
    {
        exec(QStringLiteral("update billtype set resetmode = ?, curnumber = ?, lastgetnumberdatetime = ? "
                            "where id_ = ?"),
             {resetMode, curNumber, lastTaken, typeId});
        commit();
    }
    // The next number of the type in the shop (the template's types are
    // shop 2's).
    int take(qint64 typeId, qint64 billId, const QVariant &shopId = 2)
    {
        // Each call uses up a number, so the order of calls in a test is part of what it expects.
        // A null shop is passed on as null.
        return value(QStringLiteral("execute procedure p_nextbillcodenumber(?, ?, ?)"), {typeId, shopId, billId})
            .toInt();
    }
    // Answers the code the bill may use: the one asked for, or a changed one when another bill has
    // it.
    QString validated(const QString &code, qint64 billId)
    {
        return value(QStringLiteral("execute procedure p_validatebillcode(?, ?)"), {code, billId}).toString();
    }
};

// --- Code numbers ----------------------------------------------------------------

TEST_F(BillProceduresTest, CodeInfoAnswersTheRuleTheBillDateAndTheNextNumberOfItsType)
{
    bill(1001, kSale, 0);
    bill(1002, kSale, 0, QVariant());
    bill(1003, kPurchase, 0);
    commit();
    // With 6 as the last number of sales and 0 of purchases, the next ones are 7 and 1.
    setCounter(kSale, 0, 6, QVariant());
    setCounter(kPurchase, 0, 0, QVariant());

    const Row first = rows(QStringLiteral("execute procedure p_getbillcodeinfo(1001)")).value(0);
    // value(0) gives an empty row when the procedure answers none, so the size is checked before
    // at() reads the columns.
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first.at(0).toInt(), 7);
    EXPECT_EQ(first.at(1).toString(), QStringLiteral("XS"));
    EXPECT_EQ(first.at(2).toString(), QStringLiteral("-"));
    EXPECT_EQ(first.at(3).toString(), QStringLiteral("-"));
    EXPECT_EQ(first.at(4).toString(), QStringLiteral("yyyymmdd"));
    EXPECT_EQ(first.at(5).toString(), QStringLiteral("0000"));
    EXPECT_EQ(first.at(6).toDateTime(), QDateTime(QDate(2012, 12, 3), QTime(10, 0)));

    // A bill without a date is numbered for today; another type counts apart.
    const Row undated = rows(QStringLiteral("execute procedure p_getbillcodeinfo(1002)")).value(0);
    // Asking for the code info takes the number: the first call used 7, so this bill of the same
    // type gets 8.
    EXPECT_EQ(undated.at(0).toInt(), 8);
    EXPECT_EQ(undated.at(6).toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(rows(QStringLiteral("execute procedure p_getbillcodeinfo(1003)")).value(0).at(0).toInt(), 1);
    // The purchase bill was asked for last, yet the sale type still names 1002, since each type
    // records the last bill in its own row.
    EXPECT_EQ(value(QStringLiteral("select lastgetnumberbillid from billtype where id_ = ?"), {kSale}).toLongLong(),
              1002);

    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_getbillcodeinfo(99999)")).contains(
        QStringLiteral("单据不存在")));
}

TEST_F(BillProceduresTest, CounterStartsAgainWhenItsPeriodHasPassed)
{
    const QDate today = QDate::currentDate();
    // The first second of a day, month or year belongs to the new period and the second before it
    // to the old one, so the cases below sit right on either side of each boundary.
    const QDateTime startOfToday(today, QTime(0, 0));
    const QDateTime firstOfMonth(QDate(today.year(), today.month(), 1), QTime(0, 0));
    const QDateTime firstOfYear(QDate(today.year(), 1, 1), QTime(0, 0));
    const QDateTime lastMonth(firstOfMonth.addSecs(-1));
    const QDateTime lastYear(firstOfYear.addSecs(-1));
    // Every case starts with 5 as the last number, so 6 means the counter went on and 1 means it
    // started again. Mode 0 has no period; 1, 2 and 3 restart by day, month and year. A last time
    // in the future does not restart the count.
    const struct {
        int resetMode;
        QVariant lastTaken;
        int next;
        const char *what;
    } cases[] = {
        {0, QDateTime(today.addYears(-2), QTime(9, 0)), 6, "never starts again"},
        {1, startOfToday, 6, "daily, taken earlier today"},
        {1, startOfToday.addSecs(-1), 1, "daily, taken yesterday"},
        {1, QVariant(), 1, "daily, never taken"},
        {1, startOfToday.addDays(2), 6, "daily, clock set back"},
        {2, firstOfMonth, 6, "monthly, taken this month"},
        {2, lastMonth, 1, "monthly, taken last month"},
        {3, firstOfYear, 6, "yearly, taken this year"},
        {3, lastYear, 1, "yearly, taken last year"},
    };
    bill(1101, kSale, 0);
    commit();
    for (const auto &c : cases) {
        // Set again for each case, because the take before it has moved both the number and the
        // time.
        setCounter(kSale, c.resetMode, 5, c.lastTaken);
        EXPECT_EQ(take(kSale, 1101), c.next) << c.what;
        const QDateTime taken =
            value(QStringLiteral("select lastgetnumberdatetime from billtype where id_ = ?"), {kSale}).toDateTime();
        // Taking a number must also stamp the time, whether or not the count restarted; a minute
        // is allowed between the two clocks.
        EXPECT_LE(qAbs(taken.secsTo(QDateTime::currentDateTime())), 60) << c.what;
    }
}

TEST_F(BillProceduresTest, NumbersAreTakenWithoutWaitingForOpenTransactionsAndNeverTwice)
{
    bill(1201, kSale, 0);
    commit();
    setCounter(kSale, 0, 0, QVariant());

    // One connection takes a number and keeps its transaction open; the
    // next taker neither waits nor fails, and the rollback of the first
    // leaves a gap, not a number to give again.
    auto other = ProfileTest::Connect(s_database);
    other->StartTransaction();
    EXPECT_EQ(ProfileTest::Value(*other, QStringLiteral("execute procedure p_nextbillcodenumber(?, 2, ?)"),
                                 {kSale, 1201}).toInt(), 1);
    // The other connection's transaction is still open here. A counter updated inside it would
    // make this call wait or fail on the locked row.
    EXPECT_EQ(take(kSale, 1201), 2);
    other->Rollback();
    // Number 1 was rolled back and 2 is taken, so the answer is 3; an answer of 1 or 2 would mean
    // a number given twice.
    EXPECT_EQ(take(kSale, 1201), 3);
    // The same for this connection's own rollback: 2 and 3 stay used and the next is 4.
    db().Rollback();
    db().StartTransaction();
    EXPECT_EQ(take(kSale, 1201), 4);
    other->Disconnect();

    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_nextbillcodenumber(424242, 2, 1)")).contains(
        QStringLiteral("找不到单据类别！424242")));
}

TEST_F(BillProceduresTest, EachShopCountsApartUnderItsTypesRule)
{
    const QDateTime earlierToday(QDate::currentDate(), QTime(0, 0));
    bill(1501, kSale, 0);
    // bill() writes shop 2, so the shop is changed before the commit to let p_getbillcodeinfo
    // count for shop 3.
    exec(QStringLiteral("update bill set srcshop_id = 3 where id_ = 1501"));
    commit();
    // Daily reset with a number taken at midnight today: shop 2 goes on from 5, and a shop without
    // a counter of its own begins at 1.
    setCounter(kSale, 1, 5, earlierToday);

    // Shop 2 counts in the type's row, shop 3 and 4 each from 1; a bill
    // without a shop counts with the type's own shop.
    EXPECT_EQ(rows(QStringLiteral("execute procedure p_getbillcodeinfo(1501)")).value(0).at(0).toInt(), 1);
    // The code info above already took shop 3's number 1.
    EXPECT_EQ(take(kSale, 1501, 3), 2);
    EXPECT_EQ(take(kSale, 1501, 4), 1);
    EXPECT_EQ(take(kSale, 1501, 2), 6);
    // Follows the 6 just taken for shop 2, which shows that a null shop shares that counter rather
    // than having its own.
    EXPECT_EQ(take(kSale, 1501, QVariant()), 7);
    // Shop 3 has reached 2 for sales, but its purchases still begin at 1: the counter is kept per
    // type and shop.
    EXPECT_EQ(take(kPurchase, 1501, 3), 1);
    EXPECT_EQ(value(QStringLiteral("select curnumber from billcodecounter where billtype_id = ? and shop_id = 3"),
                    {kSale}).toInt(), 2);

    // The type's reset mode restarts the shop's counter too.
    exec(QStringLiteral("update billcodecounter set lastgetnumberdatetime = ? where billtype_id = ? and shop_id = 3"),
         {earlierToday.addSecs(-1), kSale});
    // The changed time must be committed before the next take, which counts outside this
    // transaction.
    commit();
    EXPECT_EQ(take(kSale, 1501, 3), 1);
    // Shop 3's restart leaves shop 2 alone: 7 was its last number, so 8 follows.
    EXPECT_EQ(take(kSale, 1501, 2), 8);
}

// --- Code validation ---------------------------------------------------------------

TEST_F(BillProceduresTest, ValidationReplacesACodeThatAnotherBillHas)
{
    // No commit is needed in this test, as validation takes no number and runs on the connection
    // that wrote the bills.
    bill(1301, kSale, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-20121203-0001"));
    bill(1302, kSale, 0);
    EXPECT_EQ(validated(QStringLiteral("XS-20121203-0002"), 1302), QStringLiteral("XS-20121203-0002"));
    EXPECT_EQ(validated(QStringLiteral("XS-20121203-0001"), 1301), QStringLiteral("XS-20121203-0001")); // its own
    // The code belongs to bill 1301, so bill 1302 gets it with the suffix -2.
    EXPECT_EQ(validated(QStringLiteral("XS-20121203-0001"), 1302), QStringLiteral("XS-20121203-0001-2"));
    // A purchase bill now holds the suffixed code. The next answer must therefore be -3, which
    // shows that codes are compared across bill types and that the suffix counts up until one is
    // free.
    bill(1303, kPurchase, 0, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-20121203-0001-2"));
    EXPECT_EQ(validated(QStringLiteral("XS-20121203-0001"), 1302), QStringLiteral("XS-20121203-0001-3"));
}

// --- Browsing ----------------------------------------------------------------------

TEST_F(BillProceduresTest, BrowsingStepsThroughTheBillsOfOneTypeInTheOrderMade)
{
    // The statuses differ on purpose: browsing passes through bills of status 0, 1 and 2 alike,
    // and only the type makes it skip one, as 1420 is skipped between 1410 and 1430.
    bill(1410, kSale, 1);
    bill(1420, kPurchase, 0);
    bill(1430, kSale, 2);
    bill(1440, kSale, 0);
    // A null would convert to 0, so the -1 expected below is a value the procedure itself answers
    // when there is no further bill.
    const auto next = [&](qint64 id, const char *type) {
        return value(QStringLiteral("select resultid from p_nextbillid_ex(?, ?, 0)"), {id, QLatin1String(type)})
            .toLongLong();
    };
    const auto prev = [&](qint64 id, const char *type) {
        return value(QStringLiteral("select resultid from p_prevbillid_ex(?, ?, 10101)"), {id, QLatin1String(type)})
            .toLongLong();
    };
    // Only these test bills of the sale type lie between 1400 and 1500.
    EXPECT_EQ(next(1400, "sale"), 1410);
    // The type name is matched without regard to case.
    EXPECT_EQ(next(1410, "SALE"), 1430);
    EXPECT_EQ(next(1430, "Sale"), 1440);
    EXPECT_EQ(prev(1440, "sale"), 1430);
    EXPECT_EQ(prev(1430, "sale"), 1410);
    EXPECT_EQ(prev(1435, "sale"), 1430); // an id no bill has yet
    EXPECT_EQ(next(1410, "purchase"), 1420);
    EXPECT_EQ(next(1440, "nosuchtype"), -1);
    EXPECT_EQ(prev(1410, "nosuchtype"), -1);
    // Starts beyond the last bill and, in the next check, before the first, so both ends of the
    // list answer -1.
    EXPECT_EQ(next(Q_INT64_C(9000000000000000000), "sale"), -1);
    EXPECT_EQ(prev(-1, "sale"), -1);
}

// --- Goods and serial numbers of a bill ----------------------------------------------

TEST_F(BillProceduresTest, BillGoodsInfoListsEachGoodsOnceInLineOrder)
{
    goods(1501, QStringLiteral("可乐"), QStringLiteral("瓶"));
    goods(1502, QStringLiteral("雪碧"), QStringLiteral("罐"));
    // The price of shop 2, the bill's shop, is the one expected as the lowest price. The 9.90 of
    // shop 3 is there to be ignored.
    exec(QStringLiteral("insert into goodsprices (id_, goodsid, priceid, price, shopid) values (1509, 1501, 7, 2.2, 2)"));
    exec(QStringLiteral("insert into goodsprices (id_, goodsid, priceid, price, shopid) values (1510, 1501, 7, 9.9, 3)"));
    bill(1511, kSale, 0);
    // Goods 1502 stands at positions 1 and 3, and 1501 at 2. The expected order 1502, 1501 thus
    // follows the first position of each goods and not its id, with the repeat left out.
    line(1521, 1511, 1502, 1);
    line(1522, 1511, 1501, 2);
    line(1523, 1511, 1502, 3);
    // A line without goods must add no row, so four lines still give two goods.
    exec(QStringLiteral("insert into billdetail (id_, bill_id, qty, posindex) values (1524, 1511, 1, 4)"));

    const QList<Row> all = rows(QStringLiteral(
        "select goodsid, basegoodsid, code, barcode, name, unitname, special, minprice, sequencemanage, "
        "expproperty1, helpunit, helprate, guaranteedays, brand, costecc, createtime from p_bill_goodsinfo(1511)"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).at(0).toLongLong(), 1502);
    EXPECT_TRUE(all.at(0).at(7).isNull()); // no lowest price in the bill's shop
    // The numbers passed to at() are positions in the select list above; a column added in the
    // middle shifts all those after it.
    const Row &cola = all.at(1);
    EXPECT_EQ(cola.at(0).toLongLong(), 1501);
    EXPECT_EQ(cola.at(1).toLongLong(), 1501);
    EXPECT_EQ(cola.at(2).toString(), QStringLiteral("C1501"));
    EXPECT_EQ(cola.at(3).toString(), QStringLiteral("691501"));
    EXPECT_EQ(cola.at(4).toString(), QStringLiteral("可乐"));
    EXPECT_EQ(cola.at(5).toString(), QStringLiteral("瓶"));
    EXPECT_EQ(cola.at(6).toString(), QStringLiteral("330ml"));
    EXPECT_DOUBLE_EQ(cola.at(7).toDouble(), 2.2);
    EXPECT_EQ(cola.at(8).toInt(), 1);
    EXPECT_EQ(cola.at(9).toString(), QStringLiteral("P6"));
    EXPECT_EQ(cola.at(10).toString(), QStringLiteral("箱"));
    EXPECT_DOUBLE_EQ(cola.at(11).toDouble(), 24);
    EXPECT_EQ(cola.at(12).toInt(), 180);
    EXPECT_EQ(cola.at(13).toString(), QStringLiteral("可口"));
    EXPECT_EQ(cola.at(14).toInt(), 0);
    EXPECT_TRUE(cola.at(15).toDateTime().isValid());

    bill(1512, kSale, 0);
    EXPECT_TRUE(rows(QStringLiteral("select * from p_bill_goodsinfo(1512)")).isEmpty());
}

TEST_F(BillProceduresTest, SerialNumbersOfALineAreOneTextInTheOrderEntered)
{
    // SN-B has the lower id and SN-A the higher, so the expected "SN-B,SN-A" can only come from
    // the order of entry; sorting by code would turn it round.
    bill(1601, kSale, 0);
    for (const auto &[id, lineId, code] : {std::tuple{1611, 1621, "SN-B"}, std::tuple{1612, 1621, "SN-A"},
                                           std::tuple{1613, 1622, "SN-C"}})
        exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, sequencecode) values (?, 1601, ?, ?)"),
             {id, lineId, QLatin1String(code)});
    const auto list = [&](qint64 lineId) {
        return value(QStringLiteral("select aseqlist from p_getbillseqcoe(1601, ?, 109)"), {lineId}).toString();
    };
    EXPECT_EQ(list(1621), QStringLiteral("SN-B,SN-A"));
    EXPECT_EQ(list(1622), QStringLiteral("SN-C"));
    // A line without serial numbers gives an empty text. A null and an empty QString compare
    // equal, so this does not tell the two apart.
    EXPECT_EQ(list(1623), QString());
}

// The serial-number check of a line finds the line's rows by the line: the
// pages it fetches stay about the same after a great many numbers of other
// lines were added, where walking the serial numbers' index of codes or
// their primary key in its order would fetch every page of it. A number
// twice on the line is still named, the first of them by code.
TEST_F(BillProceduresTest, SerialNumberCheckReadsItsOwnLineNotEveryNumber)
{
    goods(1701, QStringLiteral("序列号商品"), QStringLiteral("台"));
    bill(1711, kPurchase, 0);
    line(1721, 1711, 1701, 1);
    // line() writes a quantity of 1; the quantity becomes 3 to match the three serial numbers, so
    // the check has nothing to report.
    exec(QStringLiteral("update billdetail set qty = 3, inout = 1 where id_ = 1721"));
    for (const auto &[id, code] : {std::pair{1731, "SN-3"}, std::pair{1732, "SN-1"}, std::pair{1733, "SN-2"}})
        exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, sequencecode) values (?, 1711, 1721, ?)"),
             {id, QLatin1String(code)});
    commit();
    // Firebird's monitoring tables show one snapshot per transaction, so each reading needs a
    // transaction of its own; without the commits a second reading would repeat the first. The
    // figure is a running total for this connection, and check() uses the difference of two.
    const auto fetches = [&] {
        commit();
        const qint64 pages = value(QStringLiteral("select i.mon$page_fetches from mon$attachments a "
                                                  "join mon$io_stats i on i.mon$stat_id = a.mon$stat_id "
                                                  "where a.mon$attachment_id = current_connection"))
                                 .toLongLong();
        commit();
        return pages;
    };
    const auto check = [&](qint64 *pages) {
        const qint64 before = fetches();
        const QString message =
            value(QStringLiteral("select amessage from p_checksequencecode(1721, 'PURCHASE')")).toString();
        *pages = fetches() - before;
        return message;
    };
    // The first call reads the procedure and what it names as well.
    qint64 small = 0;
    // Both calls write to small, so the second one's figure, with the procedure already loaded, is
    // the baseline.
    EXPECT_EQ(check(&small), QString());
    EXPECT_EQ(check(&small), QString());

    constexpr int kOtherRows = 200000;
    exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, sequencecode) "
                        "select gen_id(gen_quillmere_id, 1), 1, 2, 'OTHER-' || gen_id(gen_quillmere_id, 0) "
                        "from rdb$relation_fields a, rdb$relation_fields b rows %1")
             .arg(kOtherRows));
    commit();
    qint64 grown = 0;
    EXPECT_EQ(check(&grown), QString());
    // The 50 extra pages leave room for a deeper index. Reading through the 200000 added rows
    // would go far beyond that.
    EXPECT_LT(grown, small + 50) << small << " pages fetched, " << grown << " with the other numbers";

    // SN-3 becomes SN-2, which row 1733 already has, so the line now holds the number twice.
    exec(QStringLiteral("update sequencedetail set sequencecode = 'SN-2' where id_ = 1731"));
    commit();
    EXPECT_EQ(check(&grown), QStringLiteral("商品“序列号商品”的序列号“SN-2”重复！"));
    exec(QStringLiteral("delete from sequencedetail where billid in (1, 1711)"));
    exec(QStringLiteral("delete from billdetail where bill_id = 1711"));
    exec(QStringLiteral("delete from bill where id_ = 1711"));
    exec(QStringLiteral("delete from goods where id_ = 1701"));
    commit();
}

// --- Deleting drafts ------------------------------------------------------------------

TEST_F(BillProceduresTest, DeletingADraftTakesAllItsRowsAndRefusesPostedBills)
{
    goods(1701, QStringLiteral("可乐"), QStringLiteral("瓶"));
    bill(1711, kSale, 0);
    line(1721, 1711, 1701, 1);
    exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (1731, 1711, 3001, 5)"));
    exec(QStringLiteral("insert into billextra (id_, bill_id) values (1732, 1711)"));
    exec(QStringLiteral("insert into sequencedetail (id_, billid, billdetailid, sequencecode) values (1733, 1711, 1721, 'S')"));
    exec(QStringLiteral("insert into retailpayment (id_, bill_id) values (1734, 1711)"));
    exec(QStringLiteral("insert into attachment (id_, billid, filename) values (1735, 1711, 'a.txt')"));
    // Status 1 is a posted bill and, for 1713, 2 a red-worded one. Both have a code because the
    // refusal names the bill by it.
    bill(1712, kSale, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-1"));
    line(1722, 1712, 1701, 1);
    bill(1713, kSale, 2, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-2"));

    exec(QStringLiteral("execute procedure p_batch_deletebills(1711)"));
    // Looks in the bill's own table and in the six tables where rows naming it were written above;
    // a new table that refers to bills belongs in both places.
    for (const char *sql : {"select count(*) from bill where id_ = 1711",
                            "select count(*) from billdetail where bill_id = 1711",
                            "select count(*) from billpayment where bill_id = 1711",
                            "select count(*) from billextra where bill_id = 1711",
                            "select count(*) from sequencedetail where billid = 1711",
                            "select count(*) from retailpayment where bill_id = 1711",
                            "select count(*) from attachment where billid = 1711"})
        EXPECT_EQ(value(QLatin1String(sql)).toInt(), 0) << sql;

    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_batch_deletebills(1712)"))
                    .contains(QStringLiteral("单据“XS-1”已审核，不能删除！")));
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_batch_deletebills(1713)"))
                    .contains(QStringLiteral("单据“XS-2”已红冲，不能删除！")));
    // The refusal must come before anything is deleted: the posted bill still has its line.
    EXPECT_EQ(value(QStringLiteral("select count(*) from billdetail where bill_id = 1712")).toInt(), 1);
    exec(QStringLiteral("execute procedure p_batch_deletebills(424242)")); // no such bill: nothing to do
}

TEST_F(BillProceduresTest, RepairGoodsInfoDescribesTheItemOfTheBillsTask)
{
    constexpr qint64 kRepairIn = 1676;
    constexpr qint64 kDoRepair = 1677;
    constexpr qint64 kRepairOver = 1678;
    goods(1801, QStringLiteral("手机"), QStringLiteral("台"));
    bill(1810, kRepairIn, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("WJ-1"));
    exec(QStringLiteral("insert into billdetail (id_, bill_id, goods_id, basegoodsid, qty, oldsequencecode, "
                        "buydate, warranty, warranttype, totalmoney2, errordesc, suggest, posindex) "
                        "values (1811, 1810, 1801, 1801, 1, 'SN-1', ?, 365, 0, 80, '不开机', '换主板', 1)"),
         {QDateTime(QDate(2012, 6, 1), QTime(0, 0))});
    for (const auto &[id, type] : {std::pair<qint64, qint64>{1820, kDoRepair}, {1830, kRepairOver}}) {
        bill(id, type, 0);
        // refbill_id names the bill the item came in on, while reforderbill_id holds the id of
        // that bill's line, 1811, despite its name.
        exec(QStringLiteral("update bill set refbill_id = 1810, reforderbill_id = 1811 where id_ = ?"), {id});
        const QList<Row> info = rows(QStringLiteral("select goodsid, goodsname, unit, buydate, warranty, "
                                                    "sequencecode, warranttype, tmpfee, errordesc, suggest, "
                                                    "refbillcode from p_getrepairingoodsinfo(?)"),
                                     {id});
        ASSERT_EQ(info.size(), 1) << id;
        // The whole row is compared at once, in the order of the select list. QVariant compares
        // numbers by value, so the integer type a column comes back as does not matter.
        EXPECT_EQ(info[0], (Row{1801, QStringLiteral("手机"), QStringLiteral("台"),
                                QDateTime(QDate(2012, 6, 1), QTime(0, 0)), 365, QStringLiteral("SN-1"), 0, 80.0,
                                QStringLiteral("不开机"), QStringLiteral("换主板"), QStringLiteral("WJ-1")}))
            << id;
    }

    // A bill of no repair task, or one that points at a line of another
    // kind of bill, has no item.
    bill(1840, kSale, 0);
    EXPECT_TRUE(rows(QStringLiteral("select * from p_getrepairingoodsinfo(1840)")).isEmpty());
    bill(1850, kSale, 0);
    line(1851, 1850, 1801, 1);
    exec(QStringLiteral("update bill set reforderbill_id = 1851 where id_ = 1840"));
    EXPECT_TRUE(rows(QStringLiteral("select * from p_getrepairingoodsinfo(1840)")).isEmpty());
}
