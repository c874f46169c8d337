// The Firebird catalogue extractor on a generated database of 500 tables of
// 20 columns each (a primary key and two indexes per table) and 300
// procedures that each read a table: BM_ExtractDatabase reads the whole
// catalogue into a side of the model and parses every body, as each side
// of a profile upgrade is read. Its yardstick BM_ReadScript reads the
// script the database was made from into the same model with the script
// extractor, without a database.

#include "dbcCompObj.h"
#include "dbcConnection_IBDAC.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBScriptExtract.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCScript.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Builds one schema script in a temporary directory, runs it to make a Firebird database, and
// times two ways of reading that schema back into a model. Both benchmarks reach the files through
// Database(), which makes them on first use, ahead of the timed loop, and keeps them for later
// calls. Each counts the errors its extractor reports and fails the run after the loop if there
// were any. The engine guard in main spans all of this, and the generated files are dropped before
// it goes.
constexpr int kTables = 500;
constexpr int kColumns = 20;
constexpr int kProcedures = 300;

QString SchemaScript()
{
    QStringList lines;
    lines << QStringLiteral("SET SQL DIALECT 3;");
    for (int t = 0; t < kTables; ++t) {
        QStringList cols{QStringLiteral("ID BIGINT NOT NULL")};
        // Starts at 1 because ID is the first column, so a table has ID and C1 to C19, kColumns in
        // all.
        for (int c = 1; c < kColumns; ++c) {
            // The procedures below select C1 into a VARCHAR(60) and C4 into an INTEGER, so a
            // change to this cycle must keep those two types (1 % 4 = 1, 4 % 4 = 0).
            switch (c % 4) {
            case 0: cols << QStringLiteral("C%1 INTEGER").arg(c); break;
            case 1: cols << QStringLiteral("C%1 VARCHAR(60)").arg(c); break;
            case 2: cols << QStringLiteral("C%1 NUMERIC(18,4) DEFAULT 0").arg(c); break;
            default: cols << QStringLiteral("C%1 TIMESTAMP").arg(c); break;
            }
        }
        // The first arg fills both %1 places, the table's name and its key's; the column list then
        // takes %2.
        lines << QStringLiteral("CREATE TABLE T%1 (%2, CONSTRAINT PK_T%1 PRIMARY KEY (ID));")
                     .arg(t)
                     .arg(cols.join(QStringLiteral(", ")));
        lines << QStringLiteral("CREATE INDEX IX_T%1_A ON T%1 (C1);").arg(t);
        lines << QStringLiteral("CREATE DESCENDING INDEX IX_T%1_B ON T%1 (C3, C4);").arg(t);
    }
    // Procedure bodies contain semicolons, so the terminator is ^ while they are read and is set
    // back afterwards.
    lines << QStringLiteral("SET TERM ^ ;");
    // With 300 procedures and 500 tables the modulo changes nothing: P0 reads T0 and P299 reads
    // T299. It keeps the table number valid if there are ever more procedures than tables.
    for (int p = 0; p < kProcedures; ++p)
        lines << QStringLiteral("CREATE PROCEDURE P%1 (AID BIGINT) RETURNS (NAME VARCHAR(60), QTY INTEGER) AS BEGIN "
                                "FOR SELECT C1, C4 FROM T%2 WHERE ID = :AID INTO :NAME, :QTY DO SUSPEND; END^")
                     .arg(p)
                     .arg(p % kTables);
    lines << QStringLiteral("SET TERM ; ^");
    return lines.join(u'\n');
}

// The database and its script, made once per run.
struct Generated
{
    Generated()
    {
        file = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
        script = QDir(dir.path()).filePath(QStringLiteral("bench.sql"));
        // The same text goes to the file and to the engine, so both benchmarks read one schema.
        const QString text = SchemaScript();
        QFile out(script);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
        out.close();
        TIBCConnection make;
        make.SetDatabase(file);
        make.SetUsername(QStringLiteral("SYSDBA"));
        // Making the database is not measured, so it need not wait for each write to reach the
        // disk.
        make.SetForcedWrites(false);
        make.CreateDatabase(16384, QStringLiteral("GBK"));
        TIBCScript run(make);
        run.SetSQL(text);
        if (!run.Execute())
            std::fprintf(stderr, "the bench database was not made: %s\n",
                         run.Errors().isEmpty() ? "" : run.Errors().first().Message.toUtf8().constData());
        make.Disconnect();
    }
    // Owns the directory of both files and deletes it when destroyed, so the two paths hold only
    // as long as this object.
    QTemporaryDir dir;
    QString file;
    QString script;
};

std::unique_ptr<Generated> gGenerated;

Generated &Database()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the database is still made once.
    if (!gGenerated)
        gGenerated = std::make_unique<Generated>();
    return *gGenerated;
}

// Shows beside the times how much was read, so that the two benchmarks can be compared on equal
// content.
void Counters(benchmark::State &state, const TObjs &side)
{
    state.counters["tables"] = side.List(okTables).Count();
    state.counters["indexes"] = side.List(okIndexes).Count();
    state.counters["procedures"] = side.List(okProcedures).Count();
}

void BM_ExtractDatabase(benchmark::State &state)
{
    Generated &db = Database();
    TIBCConnection ib;
    ib.SetDatabase(db.file);
    ib.SetUsername(QStringLiteral("SYSDBA"));
    TDBCConnectionIBDAC connection;
    connection.SetDatabase(&ib);
    TDBStructure side;
    TIBDBExtract extract;
    extract.SetConnection(&connection);
    extract.SetDBStructure(&side);
    extract.ShowFullLog = false;
    int errors = 0;
    extract.OnErrorMessage = [&errors](QObject *, const QString &) { ++errors; };
    for (auto _ : state) {
        if (!extract.ExtractDatabase())
            state.SkipWithError("the extraction failed");
    }
    // The callback's errors count even when ExtractDatabase() returned true.
    if (errors)
        state.SkipWithError("the extraction reported errors");
    Counters(state, *side.GetMetadata());
}
BENCHMARK(BM_ExtractDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadScript(benchmark::State &state)
{
    // Needs only the script, but the first call makes the database as well, since one constructor
    // makes both.
    Generated &db = Database();
    TDBStructure side;
    TIBScriptExtract extract;
    int errors = 0;
    extract.SetOnErrorMessage([&errors](QObject *, const QString &) { ++errors; });
    extract.SetDBStructure(&side);
    extract.SetScriptFileName(db.script);
    for (auto _ : state) {
        if (!extract.ExtractDatabase())
            state.SkipWithError("the script was not read");
    }
    if (errors)
        state.SkipWithError("the script reader reported errors");
    Counters(state, *side.GetMetadata());
}
BENCHMARK(BM_ReadScript)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // A global would otherwise outlive the engine guard, which ends with main.
    gGenerated.reset();
    benchmark::Shutdown();
    return 0;
}
