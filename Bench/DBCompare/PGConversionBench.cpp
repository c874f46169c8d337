// The 500-table model of the comparison benchmarks compared for
// PostgreSQL: a Firebird master compared with a PostgreSQL target, so that
// the comparer converts the master into the PostgreSQL dialect before it
// pairs and compares the sides; the script written as text. The target is
// the same model's target side converted once into PostgreSQL's names,
// schema and types, standing for a PostgreSQL database read. Beside it,
// in the same run: the yardstick, the same model compared Firebird with
// Firebird, and filling and converting the PostgreSQL target alone.

#include "FiveHundredTables.h"
#include "ModelComparison.h"

#include "dbcModelConversion.h"
#include "dbcPGSQLExec.h"

#include <benchmark/benchmark.h>

namespace {

using FiveHundredTables::Fill;

// The target's side as a PostgreSQL database gives it.
void FillPostgreSQLTarget(TObjs &side)
{
    side.Clear();
    side.SetDatabaseType(dbInterBase);
    Fill(side, false);
    ConvertModelToPGSQL(side);
    side.SetDatabaseType(dbPostgreSQL);
}

class PGModelExtract : public TCustomExtract
{
public:
    PGModelExtract() { DatabaseType = dbPostgreSQL; }
    bool ExtractDatabase() override
    {
        TCustomExtract::ExtractDatabase();
        TObjs *side = static_cast<TDBStructure *>(DBStructure())->GetMetadata();
        FillPostgreSQLTarget(*side);
        side->ConnectionOptions.DatabaseName = QStringLiteral("profile");
        return true;
    }
};

void BM_FirebirdCompare(benchmark::State &state)
{
    ModelComparison::CompareAndWriteScript(state, Fill);
}
BENCHMARK(BM_FirebirdCompare)->Unit(benchmark::kMillisecond);

void BM_FillPostgreSQLTarget(benchmark::State &state)
{
    for (auto _ : state) {
        TObjs side;
        FillPostgreSQLTarget(side);
        benchmark::DoNotOptimize(side.Tables().Count());
    }
}
BENCHMARK(BM_FillPostgreSQLTarget)->Unit(benchmark::kMillisecond);

void BM_ConvertAndCompareForPostgreSQL(benchmark::State &state)
{
    int statements = 0;
    int tables = 0;
    for (auto _ : state) {
        TDBStructure masterSide;
        TDBStructure targetSide;
        ModelComparison::ModelExtract master(Fill, true);
        PGModelExtract target;
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        TPGSQLExec exec;
        TDBComparer comparer;
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
        comparer.ExtractAndCompareDatabases();
        benchmark::DoNotOptimize(ModelComparison::WriteScript(exec));
        statements = exec.GetStatementsCount();
        tables = masterSide.GetMetadata()->Tables().Count();
        if (masterSide.GetDatabaseType() != dbPostgreSQL) {
            state.SkipWithError("the master was not converted");
            break;
        }
    }
    state.counters["statements"] = statements;
    state.counters["tables"] = tables;
}
BENCHMARK(BM_ConvertAndCompareForPostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace

// The first models a process builds pay for growing its heap; one round
// before the measurements keeps that out of whichever runs first.
int main(int argc, char **argv)
{
    {
        TObjs master;
        TObjs target;
        FiveHundredTables::Fill(master, true);
        FillPostgreSQLTarget(target);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
