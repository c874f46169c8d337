// The yardstick for server operations: 100,000 rows of a 10-column table
// inserted through one prepared statement in one transaction, and selected
// back, on an embedded database in a temporary folder.

#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "TestFolders.h"

#include <benchmark/benchmark.h>

namespace {

// Times a bulk insert and a full read-back through one shared connection. Both benchmarks use the
// same database, built on first use, and each recreates and fills the same table itself, so either
// can run alone or in any order. Recreating the table is kept out of the insert time, and the
// select benchmark fills its table before its loop starts.
constexpr int kRows = 100000;

struct Database
{
    // Declared before the connection, so it is destroyed after it and the folder object outlives
    // the attachment to the file inside.
    TestSupport::TempDir dir{QStringLiteral("bench")};
    TIBCConnection connection;

    Database()
    {
        connection.SetDatabase(dir.filePath(QStringLiteral("bench.fdb")));
        connection.SetUsername(QStringLiteral("SYSDBA"));
        connection.CreateDatabase(16384, QStringLiteral("GBK"));
    }

    void recreateTable()
    {
        // RECREATE drops an existing table first, so this works on the first call and on repeats,
        // and the ids from 1 can be inserted again without breaking the primary key.
        connection.ExecSQL(QStringLiteral(
            "RECREATE TABLE BILLDETAIL (ID_ BIGINT NOT NULL PRIMARY KEY, BILLID BIGINT, GOODSID BIGINT, "
            "LINENO INTEGER, QTY NUMERIC(18,4), PRICE NUMERIC(18,4), AMOUNT NUMERIC(18,2), "
            "GOODSNAME VARCHAR(60), MEMO VARCHAR(200), MD_ TIMESTAMP)"));
    }

    void insertRows()
    {
        TIBCTransactionGuard guard(connection);
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral("INSERT INTO BILLDETAIL VALUES (:ID, :BILL, :GOODS, :LINE, :QTY, :PRICE, :AMOUNT, "
                                ":NAME, :MEMO, :MD)"));
        q.Prepare();
        // Parameters are looked up by name once here, so the loop pays only for setting values and
        // executing.
        TIBCParam &id = q.ParamByName(QStringLiteral("ID"));
        TIBCParam &bill = q.ParamByName(QStringLiteral("BILL"));
        TIBCParam &goods = q.ParamByName(QStringLiteral("GOODS"));
        TIBCParam &line = q.ParamByName(QStringLiteral("LINE"));
        TIBCParam &qty = q.ParamByName(QStringLiteral("QTY"));
        TIBCParam &price = q.ParamByName(QStringLiteral("PRICE"));
        TIBCParam &amount = q.ParamByName(QStringLiteral("AMOUNT"));
        TIBCParam &name = q.ParamByName(QStringLiteral("NAME"));
        TIBCParam &memo = q.ParamByName(QStringLiteral("MEMO"));
        TIBCParam &md = q.ParamByName(QStringLiteral("MD"));
        const QDateTime now = QDateTime::currentDateTime();
        const QString goodsName = QStringLiteral("镕钢螺丝刀 规格 M6");
        for (int i = 0; i < kRows; ++i) {
            id.SetAsLargeInt(i + 1);
            // Twenty lines to a bill: rows 0 to 19 get bill 1, row 20 starts bill 2, row 99999
            // falls in bill 5000.
            bill.SetAsLargeInt(i / 20 + 1);
            goods.SetAsLargeInt(i % 997);
            line.SetAsInteger(i % 20);
            // Currency values are integers in ten-thousandths: 10000 is 1.0000, and the price
            // 123456 is 12.3456.
            qty.SetAsCurrency(10000LL * (i % 50 + 1));
            price.SetAsCurrency(123456);
            // Uses the price rounded to 12.35, so quantity 50 gives 61750 at scale 2, or 617.50.
            amount.SetAsDecimal(TIBCDecimal{qint64(i % 50 + 1) * 1235, 2});
            name.SetAsString(goodsName);
            memo.SetAsString(i % 3 ? QString() : QStringLiteral("备注"));
            md.SetAsDateTime(now);
            q.ExecSQL();
        }
        guard.Commit();
    }
};

Database &database()
{
    static Database db;
    return db;
}

void BM_Insert100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        state.PauseTiming();
        db.recreateTable();
        state.ResumeTiming();
        db.insertRows();
    }
    // The rate multiplies kRows by the iteration count before dividing by time: three iterations
    // count as 300,000 rows.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Select100k(benchmark::State &state)
{
    Database &db = database();
    db.recreateTable();
    db.insertRows();
    for (auto _ : state) {
        // Made inside the loop, so preparing and opening the query are timed too.
        TIBCQuery q(db.connection);
        q.SetSQL(QStringLiteral("SELECT * FROM BILLDETAIL"));
        qint64 sum = 0;
        int rows = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            // Positions follow the column order of the CREATE statement. The sum only keeps the
            // reads in use.
            sum += q.Field(0).AsLargeInt() + q.Field(4).AsCurrency() + q.Field(7).AsString().size();
            benchmark::DoNotOptimize(q.Field(9).AsDateTime());
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Select100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
