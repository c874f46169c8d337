#pragma once
// Posting bills in a copy of the demo profile with the template's
// procedures, inside a transaction that is rolled back after each test:
// bills and lines written as the bill form leaves them, posted and
// red-worded as the bill service does, and the figures read back. Every
// test's books are checked for their invariants before the rollback.

#include "BookInvariants.h"
#include "ProfileFixture.h"
#include "RandomPosting.h"

#include <cmath>

using ProfileTest::Row;

namespace PostingTest {

using ProfileTest::kPurchase;
using ProfileTest::kSale;
constexpr qint64 kSaleOrder = 108;
constexpr qint64 kPurchaseReturn = 107;
constexpr qint64 kSaleReturn = 110;
constexpr qint64 kOverflow = 1651;
constexpr qint64 kLoss = 1652;
constexpr qint64 kTransfer = 1667;
constexpr qint64 kNoRules = 9901; // a bill type of the test's own, without posting rules
constexpr qint64 kStockCheck = 1650;
constexpr qint64 kProduceOut = 1656;
constexpr qint64 kProduceIn = 1655;
constexpr qint64 kCommonFee = 118;
constexpr qint64 kOtherIncome = 120;
constexpr qint64 kReceivableDown = 1695;
constexpr qint64 kShiftMoney = 1668;
constexpr qint64 kDepreciation = 1666;
constexpr qint64 kExchange = 1672;
constexpr qint64 kRetail = 1670;
constexpr qint64 kRetailReturn = 1671;
constexpr qint64 kSplit = 1658;
constexpr qint64 kEquipmentSale = 131;
constexpr qint64 kCostChange = 1660;
constexpr qint64 kSequenceChange = 1662;
constexpr qint64 kPurchasePriceProtect = 1682;
constexpr qint64 kSalePriceProtect = 1683;
constexpr qint64 kVoucher = 1669;
constexpr qint64 kRepairIn = 1676;
constexpr qint64 kDoRepair = 1677;
constexpr qint64 kRepairOver = 1678;
constexpr qint64 kRepairConvert = 1700;
constexpr qint64 kRepairLoss = 1701;
constexpr qint64 kRepairOverflow = 1702;

constexpr qint64 kMainStore = 10301;  // 主仓库
constexpr qint64 kShopStore = 10302;  // 门店仓库
constexpr qint64 kVendor = 10801;
constexpr qint64 kCustomer = 10803;   // 东方便利店, may owe up to 10000
constexpr qint64 kCash = 3001;

constexpr qint64 kCola = 10701;
constexpr qint64 kWater = 10711;
constexpr qint64 kNoodles = 10721;
constexpr qint64 kTissue = 10731;
constexpr qint64 kPhone = 10751; // kept by serial number

struct Stock {
    double qty = 0;
    double cost = 0;
};

} // namespace PostingTest

using namespace PostingTest;

class PostingFixture : public DemoProfileFixture
{
protected:
    // Whatever a test posted, the books hold together before it is rolled
    // back.
    void TearDown() override
    {
        if (checkBooks && db().InTransaction())
            TestSupport::ExpectSoundBooks(db());
        checkBooks = true;
        DemoProfileFixture::TearDown();
    }
    // Off for a test that writes stock or books by hand around posting.
    bool checkBooks = true;

    static QDateTime daysAgo(int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 0)); }

    void bill(qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner, double total,
              qint64 store = kMainStore)
    {
        TestSupport::PostingRows::Bill(db(), id, typeId, date, partner, total, store);
    }
    // A line in the goods' base unit; inOut 1 in, -1 out.
    void line(qint64 id, qint64 billId, qint64 goods, double qty, double price, int inOut,
              qint64 store = kMainStore, const QVariant &batch = QVariant(), const QVariant &srcStore = QVariant())
    {
        TestSupport::PostingRows::Line(db(), id, billId, goods, qty, price, inOut, store, batch, srcStore);
    }
    // Posts a bill; answers the procedure's refusal, empty when it posted.
    QString post(qint64 billId, int redWord = 0, int ignoreCredit = 0)
    {
        return TestSupport::PostingRows::Post(db(), billId, redWord, ignoreCredit);
    }
    // What the server does before red-wording a bill: marks it red-worded
    // and makes the copy that reverses it, lines turned round.
    void redWordCopy(qint64 sourceId, qint64 copyId) { TestSupport::PostingRows::RedWordCopy(db(), sourceId, copyId); }

    Stock stock(qint64 goods, qint64 store = kMainStore)
    {
        const QList<Row> rows =
            this->rows(QStringLiteral("select qty, costsum from stock where goodsid = ? and storehouse_id = ?"),
                       {goods, store});
        return rows.isEmpty() ? Stock{} : Stock{rows[0][0].toDouble(), rows[0][1].toDouble()};
    }
    double costOfLines(qint64 billId)
    {
        return value(QStringLiteral("select sum(qty * costprice) from billdetail where bill_id = ?"), {billId})
            .toDouble();
    }
    double remain(const QString &accountCode)
    {
        return value(QStringLiteral("select totalremain from account where code_ = ? and shop_id = 2"), {accountCode})
            .toDouble();
    }
    // The credences of a bill per account code, debit less credit.
    QMap<QString, double> credences(qint64 billId)
    {
        QMap<QString, double> byAccount;
        for (const Row &row : rows(QStringLiteral("select a.code_, sum(c.debit) - sum(c.credit) from credence c "
                                                  "join account a on a.id_ = c.account_id where c.bill_id = ? "
                                                  "group by a.code_"),
                                   {billId}))
            byAccount.insert(row[0].toString(), row[1].toDouble());
        return byAccount;
    }
    double payable(qint64 partner)
    {
        return value(QStringLiteral("select coalesce(pay, 0) from partnerfinacial where partner_id = ? "
                                    "and shop_id = 2"),
                     {partner})
            .toDouble();
    }
    double receivable(qint64 partner)
    {
        return value(QStringLiteral("select coalesce(recieve, 0) from partnerfinacial where partner_id = ? "
                                    "and shop_id = 2"),
                     {partner})
            .toDouble();
    }
    // Every stock row equals its opening stock plus its movements.
    void expectStockMatchesMovements()
    {
        const QList<Row> rows = this->rows(
            QStringLiteral("select s.goodsid, s.storehouse_id, s.qty - coalesce(s.iniqty, 0) - "
                                 "coalesce((select sum(io.qty) from stockio io where io.goods_id = s.goodsid "
                                 "and io.storehouse_id = s.storehouse_id), 0), "
                                 "s.costsum - coalesce(s.inicostsum, 0) - "
                                 "coalesce((select sum(io.costsum) from stockio io where io.goods_id = s.goodsid "
                                 "and io.storehouse_id = s.storehouse_id), 0) from stock s"));
        for (const Row &row : rows) {
            EXPECT_NEAR(row[2].toDouble(), 0, 1e-6) << "quantity of goods " << row[0].toLongLong();
            EXPECT_NEAR(row[3].toDouble(), 0, 1e-6) << "cost of goods " << row[0].toLongLong();
        }
        // The quantity the stock row says its layers hold is theirs.
        for (const Row &row : this->rows(QStringLiteral(
                 "select s.goodsid, s.storehouse_id, s.layerqty - coalesce((select sum(b.qty) from stock_batch b "
                 "where b.goodsid = s.goodsid and b.storehouse_id = s.storehouse_id and b.qty > 0), 0) "
                 "from stock s")))
            EXPECT_NEAR(row[2].toDouble(), 0, 1e-9) << "layers of goods " << row[0].toLongLong() << " in "
                                                    << row[1].toLongLong();
    }
};

