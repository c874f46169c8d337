// The query service on a large profile: a copy of the demo profile grown by
// the test-support generator to 1,000 goods and 1,000,000 posted stock
// movements (100,000 bills of 10 lines over a year), served over 127.0.0.1
// by the server's own data module.
//
//   RawSelect1M           the yardstick: the same 1,000,000 bill lines
//                         selected straight from the database file, every
//                         column read (the routine of Bench/Firebird)
//   ExecuteQuery1M        ExecuteQuery("SALECOSTREPORT") with an empty list:
//                         1,000,000 rows streamed to the client and read
//   P_REPORT_...          the five reports through ExecuteQueryBySP
//
// rows/s counts rows per second; peak_rss_mb is the process's peak resident
// memory after the run (server and client share the process); stream_mb
// and deflated_mb the answer's data stream and about what of it travels.
// The answer of a million rows (about 200 MB, under 20 MB compressed)
// travels within the 64 MB that server and client accept by default, but
// takes longer than a client waits by default (60 s): the benchmark raises
// the time and, as a margin, the size limits. A call that fails ends its
// benchmark with the error.

#include "DemoProfileRows.h"
#include "DemoProfileServer.h"
#include "MovementProfile.h"
#include "TestStreams.h"

#include "DADataTable.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

const QString kProfile = QStringLiteral("报表账套");
constexpr qint64 kFirstGoods = 500000;
constexpr int kGoods = 1000;
constexpr int kMovements = 1000000;
constexpr qint64 kAnswerLimit = 2LL * 1024 * 1024 * 1024 - 1;

QString gDatabase;

void grow(const QString &database)
{
    gDatabase = database;
    QElapsedTimer timer;
    timer.start();
    TestSupport::AddHardwareGoods(database, kGoods, kFirstGoods);
    TestSupport::MovementProfile profile;
    profile.movements = kMovements;
    profile.firstGoodsId = kFirstGoods;
    profile.goodsCount = kGoods;
    TestSupport::AddPostedMovements(database, profile);
    std::fprintf(stderr, "profile of %d movements made in %.1f s\n", kMovements, double(timer.elapsed()) / 1000);
}

std::unique_ptr<DemoProfileServer> gServer;

std::shared_ptr<IqzQueryService> query()
{
    static std::shared_ptr<IqzQueryService> client;
    if (!client) {
        // The server takes its limits when it starts listening: it starts
        // again with the larger one for logged-in clients (the limit for
        // clients that have not logged in stays as it is).
        TROSuperTcpServer &server = gServer->DataModule().Server();
        server.SetActive(false);
        server.SetMaxPackageSize(kAnswerLimit);
        server.SetActive(true);
        const auto channel = gServer->Channel();
        channel->SetMaxPackageSize(kAnswerLimit);
        channel->SetRequestTimeout(30 * 60 * 1000);
        if (!gServer->LogInInTurn(channel))
            return nullptr;
        auto message = std::make_shared<TROBinMessage>();
        message->SetMaxMessageSize(kAnswerLimit);
        client = CoqzQueryService::Create(message, channel);
    }
    return client;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void BM_RawSelect1M(benchmark::State &state)
{
    TIBCConnection connection;
    connection.SetDatabase(gDatabase);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.Connect();
    qint64 rows = 0;
    for (auto _ : state) {
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral("SELECT * FROM BILLDETAIL"));
        rows = 0;
        double sum = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            for (int i = 0; i < q.FieldCount(); ++i)
                benchmark::DoNotOptimize(q.Field(i).AsString());
            sum += q.FieldByName(QStringLiteral("QTY")).AsFloat();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_ExecuteQuery1M(benchmark::State &state)
{
    const auto q = query();
    if (!q) {
        state.SkipWithError("login failed");
        return;
    }
    qint64 rows = 0;
    QByteArray bytes;
    for (auto _ : state) {
        try {
            qzQueryParamList list;
            const ROBinary stream = q->ExecuteQuery(QStringLiteral("SALECOSTREPORT"), &list);
            rows = TestSupport::ReadTable(stream, QStringLiteral("SALECOSTREPORT"))->RecordCount();
            bytes = stream.Bytes();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_mb"] = peakRssMb();
    // The data stream, and about what travels of it (compressed as the
    // message compresses it), against the 64 MB limit.
    state.counters["stream_mb"] = double(bytes.size()) / (1 << 20);
    state.counters["deflated_mb"] = double(qCompress(bytes, 1).size()) / (1 << 20);
}

// A report through ExecuteQueryBySP with its parameters by name.
void report(benchmark::State &state, const QString &name, const QList<std::pair<QString, QVariant>> &params)
{
    const auto q = query();
    if (!q) {
        state.SkipWithError("login failed");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        qzQueryParamList list;
        for (const auto &[param, value] : params) {
            qzQueryParam *p = list.Add();
            p->ParamName = param;
            p->ParamValue = value;
        }
        try {
            rows = TestSupport::ReadTable(q->ExecuteQueryBySP(name, &list), name)->RecordCount();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["rows"] = double(rows);
}

QVariant daysAgo(int days)
{
    return QVariant::fromValue(RODateTime::fromDateTime(QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0))));
}

void BM_P_REPORT_STOCK(benchmark::State &state)
{
    report(state, QStringLiteral("P_REPORT_STOCK"),
           {{QStringLiteral("ASTOREHOUSE_ID"), 0}, {QStringLiteral("LINEMODE"), 1}, {QStringLiteral("APRICEMODE"), 0}});
}

void BM_P_REPORT_STOCK_HISTORY(benchmark::State &state)
{
    report(state, QStringLiteral("P_REPORT_STOCK_HISTORY"),
           {{QStringLiteral("ASTOREHOUSE_ID"), 0}, {QStringLiteral("LINEMODE"), 1},
            {QStringLiteral("ABEGINDATE"), daysAgo(90)}, {QStringLiteral("AENDDATE"), daysAgo(30)}});
}

void BM_P_REPORT_SALE_GOODS(benchmark::State &state)
{
    report(state, QStringLiteral("P_REPORT_SALE_GOODS"),
           {{QStringLiteral("STARTDATE"), daysAgo(365)}, {QStringLiteral("ENDDATE"), daysAgo(-1)},
            {QStringLiteral("INCLUDESALEBILL"), 1}, {QStringLiteral("INCLUDESALERETURNBILL"), 1},
            {QStringLiteral("LINEMODE"), 1}});
}

void BM_P_REPORT_PARTNERACCOUNT(benchmark::State &state)
{
    report(state, QStringLiteral("P_REPORT_PARTNERACCOUNT"), {{QStringLiteral("LINEMODE"), 1}});
}

void BM_P_REPORT_GOODSIOANALYZE(benchmark::State &state)
{
    report(state, QStringLiteral("P_REPORT_GOODSIOANALYZE"),
           {{QStringLiteral("STARTDATE"), daysAgo(90)}, {QStringLiteral("ENDDATE"), daysAgo(-1)},
            {QStringLiteral("LINEMODE"), 1}});
}

} // namespace

BENCHMARK(BM_RawSelect1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ExecuteQuery1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_P_REPORT_STOCK)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_P_REPORT_STOCK_HISTORY)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_P_REPORT_SALE_GOODS)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_P_REPORT_PARTNERACCOUNT)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_P_REPORT_GOODSIOANALYZE)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, grow);
}
