// Long random sequences of purchases, sales, retail sales to a member's
// card, sale returns, overflows (some without a cost of their own, priced
// by the checks before posting or by posting), losses, transfers, cost
// changes, red words and back-dated bills over goods that leave first in
// first out, last in first out and at the moving average, in two store
// houses (TestSupport::RandomPosting), checked after every bill
// against the model of the cost methods beside them, and for the books'
// invariants every five hundred bills (QZ_POSTING_CHECKEVERY; 1 finds the
// bill that broke them) and at the end. The generator is seeded, with the
// same seed in every run unless QZ_POSTING_SEED names another ("random"
// draws one); a failure names its seed and bill. QZ_POSTING_BILLS sets how
// many bills (10,000 by default), QZ_POSTING_LINES their lines (3).
// The model and the engine both round decimals, not doubles, so a
// half-cent tie (172.42 / 148 = 1.165: seed 1251007239, bill 3263, before
// cost changes and retail sales joined the bills) comes out at the same
// cent in both. The card's score is checked after every bill too, and a
// cost change the model says finds no stock where it counts must be
// refused (the run counts those). A tenth of the purchases and sales give
// money up on their heads. The month is closed every thousand bills, and
// every other closing reopened three hundred bills later; the year is
// closed after two thirds of the bills (a closing made before it must
// stay closed). After each closing, reopening and book check the books'
// invariants hold, the openings' trial balance is what it was, and each
// closed month's copy of the accounts is as its closing left it.

#include "DemoProfileRows.h"
#include "PostingFixture.h"

#include <QtCore/QMap>

#include <iostream>
#include <random>

using RandomPostingTest = PostingFixture;

namespace {

constexpr qint64 kFirstHardwareGoods = 600000;
constexpr unsigned kDefaultSeed = 2;

// The shop's openings, debit less credit over the accounts without
// children.
double OpeningsBalance(TIBCConnection &db)
{
    return TestSupport::RowsOf(db, QStringLiteral("select coalesce(sum(coalesce(a.inidebit, 0) - coalesce(a.inicredit, 0)), 0) "
                                                  "from account a where a.shop_id = 2 and not exists (select 1 from "
                                                  "account x where x.parent_id = a.id_ and x.id_ <> a.id_)"))
        .first()
        .first()
        .toDouble();
}

// Each closed month's copy of the accounts, by its history row.
QMap<QString, QString> ClosedMonths(TIBCConnection &db)
{
    QMap<QString, QString> months;
    for (const QVariantList &row : TestSupport::RowsOf(db, QStringLiteral("select historyid, id_, inidebit, inicredit, "
                                                                          "debit, credit from monthbalance "
                                                                          "order by historyid, id_")))
        months[row.at(0).toString()] += QStringLiteral("%1:%2/%3/%4/%5;").arg(row.at(1).toString(), row.at(2).toString(),
                                                                           row.at(3).toString(), row.at(4).toString(),
                                                                           row.at(5).toString());
    return months;
}

} // namespace

TEST_F(RandomPostingTest, CostsAndBooksFollowTheModelThroughRandomBills)
{
    TestSupport::RandomPostingOptions options;
    const QString seed = qEnvironmentVariable("QZ_POSTING_SEED");
    options.seed = seed.isEmpty() ? kDefaultSeed : seed == QLatin1String("random") ? std::random_device{}() : seed.toUInt();
    const int count = qEnvironmentVariableIsSet("QZ_POSTING_BILLS") ? qEnvironmentVariable("QZ_POSTING_BILLS").toInt()
                                                                   : 10000;
    std::cout << "random posting: seed " << options.seed << ", " << count
              << " bills (QZ_POSTING_SEED, QZ_POSTING_BILLS)" << std::endl;
    SCOPED_TRACE(testing::Message() << "QZ_POSTING_SEED=" << options.seed);
    // 抽纸 first in first out, 矿泉水 last in first out, 可乐 at the average,
    // with their opening stock, and six goods without stock, two of each
    // method.
    TestSupport::AddHardwareGoods(db(), 6, kFirstHardwareGoods);
    options.goods = {kTissue, kWater, kCola};
    for (int g = 0; g < 6; ++g)
        options.goods << kFirstHardwareGoods + g;
    options.methods = {0, 1, 2};
    options.mainStore = kMainStore;
    options.otherStore = kShopStore;
    options.vendor = kVendor;
    options.customer = kCustomer;
    // The bills' days are fixed, so that a seed makes the same bills on
    // any day: from 4 January 1971, or back from today where a longer run
    // would reach it.
    const QDate fixedFirstDay(1971, 1, 4);
    options.firstDay = fixedFirstDay.addDays(2 * count + 10) < QDate::currentDate()
                           ? fixedFirstDay
                           : QDate::currentDate().addDays(-2 * count - 10);
    TestSupport::OpenPeriodOnFirstDay(db());
    // QZ_POSTING_LINES: lines per bill (3 by default), a goods now and then
    // twice in one bill.
    options.linesPerBill = std::max(1, qEnvironmentVariableIntValue("QZ_POSTING_LINES") ?: 3);
    // As much goes out as comes in, so that the stock of each goods keeps
    // going below zero and coming back.
    options.outQtyMax = 25;
    // A cost change in about three bills of a hundred, a quarter of the
    // sales at the till to the demo's gold card (a point for every whole
    // 10 yuan), half the overflows without a cost of their own.
    options.costChangePercent = 3;
    options.retailCard = 12301;
    options.bareOverflowPercent = 50;
    options.givenUpPercent = 10;
    TestSupport::RandomPosting bills(db(), options);
    // QZ_POSTING_CHECKEVERY=1 checks the books after every bill.
    const int every = std::max(1, qEnvironmentVariableIntValue("QZ_POSTING_CHECKEVERY") ?: 500);
    const double openings = OpeningsBalance(db());
    QMap<QString, QString> closedMonths = ClosedMonths(db());
    int closings = 0;

    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "bill " << n);
        // The period's work between the bills.
        QString period;
        if (n == count * 2 / 3)
            period = bills.CloseYear();
        else if (n % 1000 == 999)
            period = bills.CloseMonth(), ++closings;
        else if (n % 1000 == 299 && closings % 2 == 1)
            period = bills.ReopenMonth();
        ASSERT_TRUE(period.isEmpty()) << period.toStdString();
        const QString refusal = bills.PostNext();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        const QStringList stock = bills.StockDifferences();
        ASSERT_TRUE(stock.isEmpty()) << stock.join(QLatin1Char('\n')).toStdString();
        const QStringList costs = bills.CostDifferences(25);
        ASSERT_TRUE(costs.isEmpty()) << costs.join(QLatin1Char('\n')).toStdString();
        const QStringList scores = bills.ScoreDifferences();
        ASSERT_TRUE(scores.isEmpty()) << scores.join(QLatin1Char('\n')).toStdString();
        if (n % every == every - 1 || n == count - 1 || n % 1000 == 999 || n % 1000 == 299 || n == count * 2 / 3) {
            const QStringList problems = TestSupport::BookProblems(db());
            ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            ASSERT_NEAR(OpeningsBalance(db()), openings, 0.005) << "the openings' trial balance moved";
            const QMap<QString, QString> now = ClosedMonths(db());
            for (auto m = closedMonths.cbegin(); m != closedMonths.cend(); ++m)
                if (now.contains(m.key()))
                    ASSERT_EQ(now.value(m.key()).toStdString(), m.value().toStdString())
                        << "the copy of closed month " << m.key().toStdString() << " changed";
            closedMonths = now;
        }
    }
    std::cout << "random posting: " << bills.Refused() << " bills refused as the model said" << std::endl;
}
