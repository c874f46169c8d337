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
// refused (the run counts those).

#include "DemoProfileRows.h"
#include "PostingFixture.h"

#include <iostream>
#include <random>

using RandomPostingTest = PostingFixture;

namespace {

constexpr qint64 kFirstHardwareGoods = 600000;
constexpr unsigned kDefaultSeed = 2;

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
    options.firstDay = QDate::currentDate().addDays(-2 * count - 10);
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
    TestSupport::RandomPosting bills(db(), options);
    // QZ_POSTING_CHECKEVERY=1 checks the books after every bill.
    const int every = std::max(1, qEnvironmentVariableIntValue("QZ_POSTING_CHECKEVERY") ?: 500);

    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "bill " << n);
        const QString refusal = bills.PostNext();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        const QStringList stock = bills.StockDifferences();
        ASSERT_TRUE(stock.isEmpty()) << stock.join(QLatin1Char('\n')).toStdString();
        const QStringList costs = bills.CostDifferences(25);
        ASSERT_TRUE(costs.isEmpty()) << costs.join(QLatin1Char('\n')).toStdString();
        const QStringList scores = bills.ScoreDifferences();
        ASSERT_TRUE(scores.isEmpty()) << scores.join(QLatin1Char('\n')).toStdString();
        if (n % every == every - 1 || n == count - 1) {
            const QStringList problems = TestSupport::BookProblems(db());
            ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
    }
    std::cout << "random posting: " << bills.Refused() << " bills refused as the model said" << std::endl;
}
