// The table-data comparer on two embedded Firebird databases of 100,000 rows
// each, one row in a hundred differing (a third changed, a third only in
// the master, a third only in the target), with and without a BLOB column:
// the comparison with its script and BLOB file, beside reading both tables
// through the platform's query alone.

#include "dbcConnection_IBDAC.h"
#include "dbcTableDataComparer.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>

namespace {

constexpr int kRows = 100000;

// Rows 1..kRows in the master; the target lacks every 300th row, has
// every 300th row from 100 on changed, and rows kRows + 1.. of its own so
// that 1 % of the rows differ in all.
QString FillBlock(bool master, bool blob)
{
    const QString pic = blob ? QStringLiteral(", PIC") : QString();
    const QString picValue = blob ? QStringLiteral(", CAST(LPAD('', 200 + MOD(:i, 50), 'x') AS BLOB SUB_TYPE 0)") : QString();
    return QStringLiteral(
                       "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                       "IF (%2) THEN INSERT INTO GOODS (ID, CODE, QTY, PRICE, MADE%3) VALUES (:i, 'G' || :i, "
                       "MOD(:i, 97) + 0.25, :i * 1.5 + %4, DATEADD(MOD(:i, 1000) SECOND TO TIMESTAMP '2026-01-01 00:00:00')%5); "
                       "i = i + 1; END END")
                       .arg(kRows)
                       .arg(master ? QStringLiteral("1 = 1") : QStringLiteral("MOD(i, 300) <> 0"))
                       .arg(pic)
                       .arg(master ? QStringLiteral("0") : QStringLiteral("IIF(MOD(:i, 300) = 100, 1, 0)"))
                       .arg(picValue);
}

struct Databases
{
    explicit Databases(bool blob)
    {
        for (bool master : {true, false}) {
            const QString file = QDir(dir.path()).filePath(master ? QStringLiteral("m.fdb") : QStringLiteral("t.fdb"));
            TIBCConnection make;
            make.SetDatabase(file);
            make.SetUsername(QStringLiteral("SYSDBA"));
            make.SetForcedWrites(false);
            make.CreateDatabase(16384, QStringLiteral("GBK"));
            const auto exec = [&](const QString &sql) {
                TIBCQuery q(make);
                // ":i" of the blocks is a variable, not a parameter.
                q.SetParamCheck(false);
                q.SQL() = QStringList{sql};
                q.ExecSQL();
                if (make.InTransaction())
                    make.Commit();
            };
            exec(QStringLiteral("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), "
                                "QTY NUMERIC(15,2), PRICE DOUBLE PRECISION, MADE TIMESTAMP%1)")
                     .arg(blob ? QStringLiteral(", PIC BLOB SUB_TYPE 0") : QString()));
            exec(FillBlock(master, blob));
            if (!master)
                exec(QStringLiteral("INSERT INTO GOODS (ID, CODE) SELECT ID + %1, CODE FROM GOODS WHERE MOD(ID, 300) = 200")
                         .arg(kRows));
            make.Disconnect();
            auto &side = master ? m : t;
            side.ib.SetDatabase(file);
            side.ib.SetUsername(QStringLiteral("SYSDBA"));
            side.binding.SetDatabase(&side.ib);
        }
    }
    struct Side
    {
        TIBCConnection ib;
        TDBCConnectionIBDAC binding;
    };
    QTemporaryDir dir;
    Side m;
    Side t;
};

// Made once per argument; freed before the engine shuts down.
std::map<bool, std::unique_ptr<Databases>> gTableDataDatabases;

Databases &Shared(bool blob)
{
    auto &slot = gTableDataDatabases[blob];
    if (!slot)
        slot = std::make_unique<Databases>(blob);
    return *slot;
}

void RowCounters(benchmark::State &state, int statements)
{
    state.counters["statements"] = statements;
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompareTableData(benchmark::State &state)
{
    Databases &db = Shared(state.range(0) != 0);
    int statements = 0;
    for (auto _ : state) {
        TTableDataComparer c;
        c.SetDBCConnectionMaster(&db.m.binding);
        c.SetDBCConnectionTarget(&db.t.binding);
        c.TableNameMaster = c.TableNameTarget = QStringLiteral("GOODS");
        c.CustomKeyFields = {QStringLiteral("ID")};
        c.SetScriptFileName(QDir(db.dir.path()).filePath(QStringLiteral("goods.sql")));
        QString failure;
        c.OnErrorMessage = [&](QObject *, const QString &t) { failure = t; };
        if (!c.CompareData() || !failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        statements = c.InsertedCount() + c.UpdatedCount() + c.DeletedCount();
    }
    RowCounters(state, statements);
}
BENCHMARK(BM_CompareTableData)->ArgName("blob")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both tables read in key order through the platform's query, every field
// of every row taken as the comparer takes it.
void BM_ReadBothTables(benchmark::State &state)
{
    Databases &db = Shared(state.range(0) != 0);
    qint64 sink = 0;
    for (auto _ : state) {
        for (TIBCConnection *ib : {&db.m.ib, &db.t.ib}) {
            ib->Connect();
            TIBCQuery q(*ib);
            q.SQL() = QStringList{QStringLiteral("select * from GOODS Order by ID")};
            for (q.Open(); !q.Eof(); q.Next())
                for (int i = 0; i < q.FieldCount(); ++i)
                    sink += q.Field(i).IsNull() ? 0
                            : q.Field(i).DataType() == TIBCFieldType::Blob ? q.Field(i).AsBytes().size()
                                                                           : q.Field(i).AsString().size();
            q.Close();
            if (ib->InTransaction())
                ib->Commit();
            ib->Disconnect();
        }
    }
    benchmark::DoNotOptimize(sink);
    RowCounters(state, 0);
}
BENCHMARK(BM_ReadBothTables)->ArgName("blob")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    gTableDataDatabases.clear();
    benchmark::Shutdown();
    return 0;
}
