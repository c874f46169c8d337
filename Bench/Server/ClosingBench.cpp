// Closing a month and a year through the system service on a large
// profile: a copy of the demo profile grown by the test-support generator
// to 1,000 goods and 1,000,000 posted stock movements (100,000 bills of 10
// lines over a year) with their credences and stock layers, served over
// 127.0.0.1 by the server's own data module to the administrator, alone on
// the profile as the closings require.
//
//   RawCredenceSums     the month closing's yardstick: the credences of the
//                       bills up to the closing day summed per account
//                       straight from the database file
//   MonthBalance        MonthBalance at the middle of the year (reopened
//                       with UnMonthBalance between repetitions, untimed)
//   EngineBackup        the year closing's yardstick for its backup share:
//                       the engine's backup (gbak's service) of the same
//                       profile into a file
//   YearBalance         YearBalance: the backup, synced to the disk, and
//                       beside it the profile written anew: a second
//                       backup without the rows of the bills' tables
//                       (BILL, BILLDETAIL, STOCKIO, CREDENCE and the
//                       bills' other rows) restored into a new file, the
//                       rows of the bills that stay copied over, the
//                       closing amounts made the opening ones there, the
//                       stock checked against its layers, the file synced
//                       and renamed over the profile's database; cpu_s is
//                       the processor time of the whole program meanwhile
//                       (the server is in it), written_mb what it wrote
//                       to the disk (the backup files included),
//                       first_read_s (untimed) what the first reader of
//                       the year's lines pays afterwards: a count of
//                       BILLDETAIL on a new connection
//
// A year closing changes its profile for good: each repetition closes a
// copy of its own, made before the server starts (three copies: run with
// --benchmark_repetitions=3 at most). Every benchmark runs one iteration
// per repetition. QZ_BENCH_MOVEMENTS grows a smaller profile for a quick
// look; QZ_BENCH_GROWN_PROFILE names a file that keeps the grown profile
// for the next runs of the same day and size.
//
//   Bench/run-all.sh closing
//
// Figures (Release; the machine shared with other builds and test runs,
// load noted). A million movements (the profile of 1,459 MB grown in
// 1,875 s at load 20 to 47): raw sums 2.12 / 2.39 s, MonthBalance 1.74 /
// 1.99 s (0.83 x the median), engine backup (292 MB) 18.7 / 19.0 s;
// YearBalance 23.1 / 25.5 s (median 1.35 x, best 1.24 x; the three
// repetitions 23.1, 25.5 and 26.6 s), load 16 to 27: the new file was
// ready when the backup ended (18.5 to 21.2 s; the backup without the
// bills' tables and its restore take about 10 s beside it), the rows of
// the bills that stay (none here) were looked for in 2.6 to 3.7 s, mostly
// reading CREDENCE, the closing's procedures took 0.1 to 0.2 s, syncing
// and renaming the file 1.0 to 1.2 s; cpu_s 26.6 to 30.2, written_mb 316
// (both backups and the new file), first_read_s 0.10 to 0.13. The new
// file is 19 MB in place of 1,459 MB.
// On a nearly quiet machine (load 1 to 2; the profile made in 472 s, its
// credences and layers in 39 s): raw sums 1.42 / 1.43 s, MonthBalance
// 1.36 / 1.39 s (0.97 x the median); engine backup 14.30 / 14.37 s,
// YearBalance 17.35 / 17.64 s (1.23 x).
//
// Before, the closing deleted the year's rows in place (two repetitions,
// load 25 to 53): 124.7 and 129.5 s, about 5 x the backup: the backup
// 31.2 / 26.2 s, the deletes of the bills, lines and movements over four
// connections 27.9 / 30.4 s, the engine collecting the deleted rows 65.3
// / 72.4 s (without that collection the first report that read the
// year's lines paid 152.7 s). Each deleted line (59 KB unpacked, 1 KB
// packed) was unpacked and packed again as its back version, then
// unpacked again by the collection, which took its keys out of the four
// indexes of BILLDETAIL (and of STOCKIO's); no spreading of the deletes
// over connections, unforced writes or narrower deletes brought that
// near the backup. Skipping only the lines and movements in the new file
// (the bills and credences restored and then deleted there, load 17 to
// 30): 37.1 / 43.3 / 52.0 s against a backup of 23.0 / 25.2 s (1.72 x),
// of which 3.2 to 3.8 s deleting the bills and credences and 4.2 to 6.4 s
// collecting them. The restore's own cost is mostly the profile's
// metadata (about 6 s at any size), which is why the new file's backup
// and restore run beside the full backup. At 100,000 movements (load 29
// to 47) the closing takes 15.9 to 17.4 s against a backup of 4.6 to 6.4
// s: the restore's fixed cost dominates there. The whole run takes 35 to
// 45 minutes, most of it growing the profile (QZ_BENCH_GROWN_PROFILE
// keeps it for the next runs).

#include "DemoProfileRows.h"
#include "MovementProfile.h"
#include "ProfileBench.h"
#include "ServerProgram.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestHome.h"

#include "qzLibrary_Intf.h"

#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"
#include "IBCServices.h"
#include "TROSuperTcpChannel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

const QString kMonthProfile = QStringLiteral("月结账套");
constexpr int kYearCopies = 3;
constexpr qint64 kFirstGoods = 500000;
constexpr int kGoods = 1000;
constexpr int kShop = 2;
constexpr int kCallTimeoutMs = 60 * 60 * 1000;

struct Bench
{
    std::unique_ptr<TestSupport::TempHome> home;
    std::unique_ptr<TestSupport::ServerProgram> program;
    QString monthDatabase;
    QList<QString> yearProfiles;
    int nextYear = 0;
    QDate closingDay;
};

Bench gBench;

QString yearProfile(int i)
{
    return QStringLiteral("年结账套%1").arg(i + 1);
}

// The profile the benchmarks start from, and the copies the year closings
// take; says how long each took.
void makeProfiles()
{
    Bench &b = gBench;
    b.home = std::make_unique<TestSupport::TempHome>(QStringLiteral("closing"),
                                                     QStringList{QStringLiteral("Data"), QStringLiteral("Config")});
    QElapsedTimer timer;
    timer.start();
    TestSupport::MovementProfile profile;
    profile.movements = BenchMovements();
    profile.firstGoodsId = kFirstGoods;
    profile.goodsCount = kGoods;
    const QDate firstDay = profile.lastDay.addDays(-(profile.days - 1));
    b.closingDay = firstDay.addDays(profile.days / 2);
    b.monthDatabase = b.home->File(QStringLiteral("Data/Month.WDB"));
    // QZ_BENCH_GROWN_PROFILE names a file that keeps the grown profile for
    // the next runs of the same day and size: growing it is most of a run.
    const QString kept = qEnvironmentVariable("QZ_BENCH_GROWN_PROFILE");
    if (!kept.isEmpty() && QFile::exists(kept)) {
        TestSupport::CopyFile(kept, b.monthDatabase);
        std::fprintf(stderr, "profile of %d movements copied from %s in %.1f s\n", profile.movements,
                     qUtf8Printable(kept), double(timer.elapsed()) / 1000);
    } else {
        TestSupport::CopyDemoProfile(b.monthDatabase);
        TestSupport::AddHardwareGoods(b.monthDatabase, kGoods, kFirstGoods);
        TestSupport::AddPostedMovements(b.monthDatabase, profile);
        const qint64 moved = timer.elapsed();
        const int credences = TestSupport::AddBooksOfMovements(b.monthDatabase, profile);
        // The demo ships opened; the books of the grown profile open on its
        // first day.
        TestSupport::UnopenBusiness(b.monthDatabase);
        TestSupport::Exec(b.monthDatabase, QStringLiteral("EXECUTE PROCEDURE P_OPENBUSINESS(%1, DATE '%2')")
                                               .arg(kShop)
                                               .arg(firstDay.toString(QStringLiteral("yyyy-MM-dd"))));
        std::fprintf(stderr,
                     "profile of %d movements made in %.1f s, its %d credences and stock layers in %.1f s\n",
                     profile.movements, double(moved) / 1000, credences, double(timer.elapsed() - moved) / 1000);
        if (!kept.isEmpty())
            TestSupport::CopyFile(b.monthDatabase, kept);
    }

    timer.restart();
    QList<std::pair<QString, QString>> listed{{kMonthProfile, b.monthDatabase}};
    for (int i = 0; i < kYearCopies; ++i) {
        const QString copy = TestSupport::CopyFile(b.monthDatabase, b.home->File(QStringLiteral("Data/Year%1.WDB").arg(i + 1)));
        listed.append({yearProfile(i), copy});
        b.yearProfiles.append(yearProfile(i));
    }
    std::fprintf(stderr, "%d copies of %.0f MB for the year closings made in %.1f s\n", kYearCopies,
                 double(QFile(b.monthDatabase).size()) / (1024 * 1024), double(timer.elapsed()) / 1000);
    b.program = std::make_unique<TestSupport::ServerProgram>();
    b.program->ListProfiles(listed);
}

// The administrator's client of the system service on a profile, the only
// session there.
std::shared_ptr<IqzSystemService> administrator(const QString &profile)
{
    const auto channel = gBench.program->NewChannel();
    channel->SetRequestTimeout(kCallTimeoutMs);
    gBench.program->LogIn(channel->ClientID(), 0, profile, QStringLiteral("超级用户"));
    return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
}

RODateTime closingDay()
{
    return RODateTime::fromDateTime(QDateTime(gBench.closingDay, QTime(0, 0)));
}

void BM_RawCredenceSums(benchmark::State &state)
{
    TIBCConnection connection;
    connection.SetDatabase(gBench.monthDatabase);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.Connect();
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral(
            "SELECT CR.ACCOUNT_ID, COALESCE(SUM(CR.DEBIT), 0), COALESCE(SUM(CR.CREDIT), 0), COUNT(*) FROM CREDENCE CR "
            "LEFT JOIN BILL B ON B.ID_ = COALESCE(CR.BILL_ID, CR.RETAILBILL_ID) "
            "WHERE B.ID_ IS NULL OR CAST(B.BILLDATE AS DATE) <= :ENDD GROUP BY CR.ACCOUNT_ID"));
        q.ParamByName(QStringLiteral("ENDD")).SetAsDate(gBench.closingDay);
        rows = 0;
        sum = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            sum += q.Field(1).AsFloat() - q.Field(2).AsFloat();
            rows += q.Field(3).AsLargeInt();
        }
    }
    state.counters["credences"] = double(rows);
    // Every bill's credences balance: so do all of them together.
    state.counters["debit_minus_credit"] = sum;
}

void BM_MonthBalance(benchmark::State &state)
{
    static const auto admin = administrator(kMonthProfile);
    TestSupport::Database db(gBench.monthDatabase);
    for (auto _ : state) {
        try {
            admin->MonthBalance(QStringLiteral("上半年"), closingDay(), QString(), kShop);
            state.PauseTiming();
            const qint64 history = db.Value(QStringLiteral("SELECT MAX(ID_) FROM MONTHBALANCEHISTORY WHERE MOTION = 0"))
                                       .toLongLong();
            admin->UnMonthBalance(history, kShop);
            state.ResumeTiming();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["credences"] =
        double(db.Count(QStringLiteral("SELECT COUNT(*) FROM CREDENCE")));
}

void BM_EngineBackup(benchmark::State &state)
{
    const QString target = gBench.home->File(QStringLiteral("Data/Yardstick.WBK"));
    for (auto _ : state) {
        QFile::remove(target);
        TIBCBackupService backup;
        backup.SetDatabase(gBench.monthDatabase);
        backup.SetBackupFile(target);
        backup.SetUsername(QStringLiteral("SYSDBA"));
        try {
            backup.Execute();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["backup_mb"] = double(QFile(target).size()) / (1024 * 1024);
    QFile::remove(target);
}

// The processor time of the whole program (the server is in it), and the
// bytes it has written to the disk, so far.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double writtenMegabytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toDouble() / (1024 * 1024);
    return 0;
}

void BM_YearBalance(benchmark::State &state)
{
    Bench &b = gBench;
    double cpu = 0, written = 0, firstRead = 0;
    for (auto _ : state) {
        if (b.nextYear >= b.yearProfiles.size()) {
            state.SkipWithError("no fresh copy of the profile left: at most three repetitions");
            return;
        }
        state.PauseTiming();
        const auto admin = administrator(b.yearProfiles[b.nextYear++]);
        state.ResumeTiming();
        const double cpuBefore = processCpuSeconds(), writtenBefore = writtenMegabytes();
        try {
            admin->YearBalance(true, true, true, true);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        cpu += processCpuSeconds() - cpuBefore;
        written += writtenMegabytes() - writtenBefore;
        // What the first user after the closing pays for the rows it
        // deleted: the engine collects their garbage where a reader meets
        // it. Every line of the year read, as a report over it does.
        state.PauseTiming();
        QElapsedTimer read;
        read.start();
        try {
            TIBCConnection connection;
            connection.SetDatabase(b.home->File(QStringLiteral("Data/Year%1.WDB").arg(b.nextYear)));
            connection.SetUsername(QStringLiteral("SYSDBA"));
            connection.Connect();
            TIBCQuery q(connection);
            q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL"));
            q.Open();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        firstRead += double(read.elapsed()) / 1000;
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = cpu;
    state.counters["written_mb"] = written;
    state.counters["first_read_s"] = firstRead;
}

BENCHMARK(BM_RawCredenceSums)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonthBalance)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineBackup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YearBalance)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    makeProfiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gBench.program.reset();
    return 0;
}
