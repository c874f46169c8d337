// Posting a million stock movements of random bills with the profile's own
// procedure, checked against the model of the cost methods, and the
// recompute of a bill dated before all of them. A copy of the demo profile
// with 30 goods of the hardware shop (ten first in first out, ten last in
// first out, ten at the moving average) in two store houses; bills of 10
// lines (TestSupport::RandomPosting: purchases, sales, returns, overflows,
// losses, transfers, red words and back-dated bills), each committed as
// the server commits a posting, until a million movements are posted.
// Growing the profile is part of the set-up and reports its own figures;
// the stock of every goods is compared with the model's every 1,000
// bills, the costs of every bill that took goods out, and the books'
// invariants at the end: the run stops with an error at the first
// difference.
//
//   PostRandomBill        one more random bill of 10 lines posted and
//                         committed at the end of the million movements
//                         (the model checked after it)
//   BackDatedRecompute    a purchase of one goods of each cost method dated
//                         before every bill, posted by the profile's
//                         procedure: every later movement of the goods, in
//                         both store houses, taken back and put again with
//                         its costs (rolled back after each repetition);
//                         later_movements counts them
//
// Run in a Release build folder:
//
//   cmake --build build-rel --target RandomPostingBench
//   build-rel/bin/RandomPostingBench --benchmark_repetitions=3
//
// QZ_BENCH_MOVEMENTS makes the profile smaller for a quick look;
// QZ_POSTING_SEED sets the seed (98); QZ_POSTING_CHECKFROM compares every
// bill from that one on with the model (keeping the profile where they
// part), QZ_POSTING_TRACE prints the bills, and QZ_POSTING_KEEP keeps the
// grown profile (its file is printed) to time statements on it.
//
// Figures (Release, GCC, one repetition, load 20 to 32 from other builds):
// 200,000 movements (17,764 bills) grew in 323 s with the model and the
// books sound; one more 10-line bill 22.0 ms; a purchase dated before all
// of them 15.5 s for the 11,173 later movements of a first-in-first-out
// goods, 22.6 s for 10,532 last in first out, 28.3 s for 8,181 at the
// average (1.4 to 3.5 ms a movement). The million-movement run grew to
// 572,380 movements in 3,078 s under that load, every 1,000 bills matching
// the model, before it was stopped.
//
// With the back-dated recompute taking back and putting again every later
// line (load 12 to 50 from other builds and suites): 78,940 movements
// (7,000 bills) in 5,047 s, every 1,000 bills matching the model. The
// processor time of a thousand bills grows with the profile: about 4 min
// each for the first 22,600 movements, then 6.0, 7.4, 8.6 and 9.2 min for
// each next 11,000 or so; at that growth a million movements would take
// days.
//
// Later, each 1,000 bills (about 11,200 movements) in turn, seed 98:
//
//   nearly quiet machine, a transaction of 1,000 bills      62, 121, 195 s
//   the arrivals of transfers found along the goods'       109, 133, 129,
//   movement index (load 46 to 72)                         202 s
//   and no walk over emptied layers or stale index keys     19, 18, 22, 25 s
//   (load 15 to 28)
//   each bill committed, writes not waited for (load 30     99, 96, 101, 93 s
//   to 56)
//
// Each bill's cost no longer grows with the profile. Before, a recompute
// looked for the store houses a goods was moved to by reading every
// movement of every goods (the plan the engine chose when the procedure
// was first compiled on a new profile); the average's recompute read
// every layer its goods had ever emptied; and every walk over the layers
// holding goods read the index keys that layers emptied, filled and
// emptied again in one transaction had left behind (at 45,000 movements
// 3,310 keys for 324 layers holding goods in one transaction per 1,000
// bills, none with a transaction per bill).
//
// Past about 160,000 movements the interval grew again with the profile
// (Release, seed 98, each bill committed, load 30 to 70 from other builds
// and suites): 18 s for each 1,000 bills up to 157,000 movements, then
// 25, 37, 41, 47 and 54 s up to 213,000, and 26 to 65 s from there to
// 495,000, as processor time, not waiting (the process's processor time
// kept up with the wall clock). A profile of the process at about 200,000
// movements spent a fifth of its time copying memory inside the engine
// under the posting procedures and a quarter in the kernel reading and
// writing pages. Three statements walked a whole index in its order,
// every key of every goods, checking each against the few rows they
// wanted (the engine takes an index that gives the order asked for over
// sorting the rows it found): the recompute's transfer parts (ORDER BY
// the movement's id walked the movements' primary key, for each transfer
// line computed again), a red word's credences (the credences' primary
// key) and the rewind's sums per layer (GROUP BY the layer walked the
// movements' layer index, at every goods and store house taken back);
// the agency red word had the fourth. They now sort what they find by
// their bill or the goods' movement index. Beside them, the rewind of a
// stock below zero walked back over its movements to the last time it was
// above zero at every recompute; the goods of this run sit below zero
// most of the time (at 34,000 movements one goods and store house for
// 1,151 of its 1,155 movements), so the walks grew with the profile: the
// price found is now kept on the movement where the next walk stops.
//
// Posting 300 more bills with the generator on kept profiles (the
// engine's 2,048-page cache, load 17 to 25): page fetches per bill 4,326
// at 20,000 movements and 4,737 at 34,000 before, 4,294 and 4,549 after;
// with a quarter of a million other movements and credences added, a
// recompute through a transfer and a red word fetch 750 more pages before
// and none to speak of after (PostingHistoryTest). Grown again to 300,000
// movements, the processor time of each 1,000 bills: before 17 to 25 s
// up to 157,000 movements, then 26, 37, 41, 45, 50, 50, 40, 40, 33 s up
// to 259,000; after (load 55 to 70 up to 124,000, then 24 to 40) 31 to
// 38 s up to 124,000, 27 to 31 s up to 191,000 and 31 to 45 s up to
// 292,000, the profile grown in 2,054 s. A busy machine stretches
// processor time too: the figures of a quiet one are still to come.
//
// The million, grown in one run (Release, GCC, seed 98, load 2 to 54 from
// other engineers' builds and suites): 1,000,000 movements in 88,761 bills
// in 5,340 s, every 1,000 bills matching the model and the books sound at
// the end (the profile read again by hand: every bill's credences
// balanced, each stock row equal to its movements, the layers of each
// goods moved equal to its stock, account 1243 equal to the movements'
// money). Processor time of each 112,000 movements in turn: 234, 370,
// 449, 454, 535, 631, 667 and 722 s, about 23 s a thousand bills at the
// start and 65 s at the end. One more 10-line bill 77.5 ms; a purchase
// dated before every bill (load 14): 10.1 s for the 48,031 later
// movements of a first-in-first-out goods, 10.8 s for 50,829 last in
// first out, 13.4 s for 49,881 at the average (0.2 to 0.27 ms a
// movement, every store house it reached included).

#include "BookInvariants.h"
#include "DemoProfileRows.h"
#include "ProfileBench.h"
#include "RandomPosting.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QElapsedTimer>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr qint64 kFirstGoods = 600000;
constexpr int kGoods = 30;
constexpr int kLines = 10;
constexpr qint64 kMainStore = 10301;
constexpr qint64 kShopStore = 10302;

struct RandomPostingFixture
{
    std::unique_ptr<TestSupport::TempDir> dir;
    std::unique_ptr<TestSupport::Database> db;
    std::unique_ptr<TestSupport::RandomPosting> bills;
    QString error;
    qint64 nextId = 0;
};

RandomPostingFixture gPosting;

QString postingProblems(TestSupport::RandomPosting &bills, int costBills)
{
    QStringList problems = bills.StockDifferences();
    problems << bills.CostDifferences(costBills);
    return problems.join(QLatin1Char('\n'));
}

// Grows the profile; answers what went wrong, empty when it grew.
QString growProfile(int movements)
{
    gPosting.dir = std::make_unique<TestSupport::TempDir>(QStringLiteral("random-posting"));
    const QString file = gPosting.dir->filePath(QStringLiteral("Posting.WDB"));
    TestSupport::CopyDemoProfile(file);
    TestSupport::AddHardwareGoods(file, kGoods, kFirstGoods);
    {
        // The copy writes without waiting for the disk: a commit's own
        // synchronous writes are the same whatever the profile holds
        // (BillPostBench measures them), and would make a million
        // movements a matter of hours.
        TIBCConnection asyncWrites;
        asyncWrites.SetDatabase(file);
        asyncWrites.SetUsername(QStringLiteral("SYSDBA"));
        asyncWrites.SetForcedWrites(false);
        asyncWrites.Connect();
        asyncWrites.Disconnect();
    }
    gPosting.db = std::make_unique<TestSupport::Database>(file);
    TIBCConnection &db = gPosting.db->Connection();
    TestSupport::OpenPeriodOnFirstDay(db);

    TestSupport::RandomPostingOptions options;
    options.seed = qEnvironmentVariableIsSet("QZ_POSTING_SEED") ? qEnvironmentVariable("QZ_POSTING_SEED").toUInt() : 98;
    for (int g = 0; g < kGoods; ++g)
        options.goods << kFirstGoods + g;
    options.methods = {0, 1, 2};
    options.mainStore = kMainStore;
    options.otherStore = kShopStore;
    options.vendor = 10801;
    options.customer = 10803;
    options.linesPerBill = kLines;
    options.firstId = 10000000;
    options.outQtyMax = 25; // as much goes out as comes in
    const int bills = movements / kLines + 1;
    options.firstDay = QDate::currentDate().addDays(-2 * bills - 10);
    gPosting.bills = std::make_unique<TestSupport::RandomPosting>(db, options);

    // QZ_POSTING_CHECKFROM: from that bill on, the stock and the costs are
    // compared after every bill, to find the first that parts from the
    // model.
    const int checkFrom = qEnvironmentVariableIsSet("QZ_POSTING_CHECKFROM")
                              ? qEnvironmentVariableIntValue("QZ_POSTING_CHECKFROM")
                              : INT_MAX;
    QElapsedTimer clock;
    clock.start();
    while (gPosting.bills->Movements() < movements) {
        const QString refusal = gPosting.bills->PostNext();
        if (!refusal.isEmpty())
            return QStringLiteral("bill %1 refused: %2").arg(gPosting.bills->Bills()).arg(refusal);
        // Each bill is committed, as the server commits each posting: the
        // engine keeps the undo of one transaction only up to a point, and
        // past it the index keys of what a later statement of the same
        // transaction changes again are left behind for good.
        db.Commit();
        db.StartTransaction();
        if (gPosting.bills->Bills() >= checkFrom) {
            const QString problems = postingProblems(*gPosting.bills, 200);
            if (!problems.isEmpty()) {
                // The profile as it parted from the model is kept to look at.
                db.Commit();
                gPosting.dir->setAutoRemove(false);
                return QStringLiteral("after bill %1 (the profile kept in %2):\n%3")
                    .arg(gPosting.bills->Bills())
                    .arg(file, problems);
            }
        }
        if (gPosting.bills->Bills() % 1000 == 0) {
            const QString problems = postingProblems(*gPosting.bills, 1000);
            if (!problems.isEmpty())
                return problems;
            // Processor time beside the wall clock: it is what a busy
            // machine does not change.
            std::fprintf(stderr, "%lld movements in %lld s (processor %lld s)\n", gPosting.bills->Movements(),
                         clock.elapsed() / 1000, qint64(std::clock() / CLOCKS_PER_SEC));
        }
    }
    QString problems = postingProblems(*gPosting.bills, 1000);
    if (problems.isEmpty())
        problems = TestSupport::BookProblems(db).join(QLatin1Char('\n'));
    db.Commit();
    db.StartTransaction();
    std::fprintf(stderr, "grown: %d bills, %lld movements in %lld s; the books are sound\n", gPosting.bills->Bills(),
                 gPosting.bills->Movements(), clock.elapsed() / 1000);
    if (qEnvironmentVariableIsSet("QZ_POSTING_KEEP")) {
        gPosting.dir->setAutoRemove(false);
        std::fprintf(stderr, "the profile kept in %s\n", file.toStdString().c_str());
    }
    return problems;
}

void BM_PostRandomBill(benchmark::State &state)
{
    if (!gPosting.error.isEmpty()) {
        state.SkipWithError(gPosting.error.toStdString().c_str());
        return;
    }
    TIBCConnection &db = gPosting.db->Connection();
    for (auto _ : state) {
        const QString refusal = gPosting.bills->PostNext();
        db.Commit();
        db.StartTransaction();
        state.PauseTiming();
        const QString problems = refusal.isEmpty() ? postingProblems(*gPosting.bills, 1) : refusal;
        state.ResumeTiming();
        if (!problems.isEmpty()) {
            state.SkipWithError(problems.toStdString().c_str());
            return;
        }
    }
    state.counters["movements"] = double(gPosting.bills->Movements());
}
BENCHMARK(BM_PostRandomBill)->UseRealTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_BackDatedRecompute(benchmark::State &state)
{
    if (!gPosting.error.isEmpty()) {
        state.SkipWithError(gPosting.error.toStdString().c_str());
        return;
    }
    TIBCConnection &db = gPosting.db->Connection();
    // Goods 0 (first in first out), 1 (last in first out), 2 (average).
    const qint64 goods = kFirstGoods + state.range(0);
    const qint64 id = gPosting.bills->NextId() + 100000;
    double later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TestSupport::PostingRows::Bill(db, id, 41, gPosting.bills->DayBeforeAll(), 10801, 19, kMainStore);
        TestSupport::PostingRows::Line(db, id + 1, id, goods, 10, 1.9, 1, kMainStore);
        TIBCQuery count(db);
        count.SetSQL(QStringLiteral("select count(*) from stockio where goods_id = ?"));
        count.Param(0).SetValue(goods);
        count.Open();
        later = count.Field(0).AsFloat();
        count.Close();
        state.ResumeTiming();
        const QString refusal = TestSupport::PostingRows::Post(db, id, 0, 1);
        state.PauseTiming();
        if (!refusal.isEmpty()) {
            state.SkipWithError(refusal.toStdString().c_str());
            db.Rollback();
            db.StartTransaction();
            return;
        }
        const QStringList problems = TestSupport::BookProblems(db);
        db.Rollback();
        db.StartTransaction();
        if (SkipOnProblems(state, problems))
            return;
        state.ResumeTiming();
    }
    state.counters["later_movements"] = later;
}
BENCHMARK(BM_BackDatedRecompute)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunProfileBenchmarks(
        argc, argv, [] { return growProfile(BenchMovements()); },
        [] {
            gPosting.bills.reset();
            gPosting.db.reset();
            gPosting.dir.reset();
        },
        gPosting.error);
}
