// The comparison of two Firebird models of 500 tables of 20 columns each,
// each table with a primary key, two indexes, a foreign key and a grant,
// one table in ten different in its columns (tables added and dropped,
// columns added, dropped, changed and reordered) and one in ten in its
// keys, indexes or grants; with 300 procedures in call chains five deep,
// 100 views and 200 triggers, one body in ten changed: extraction into the
// model, pairing, script generation and the script written as text. Beside it, the yardstick:
// filling the same two models alone, which every comparison pays before it
// compares. Then the script of the same comparison run on an embedded
// database made from the target side's script, through the executor on the
// Firebird binding, beside the same statements sent straight through the
// engine's connection.

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnection_IBDAC.h"
#include "dbcCustomSQLExec.h"
#include "dbcSQL_Exec.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"
#include "IBCScript.h"

#include "FiveHundredTables.h"
#include "ModelComparison.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

namespace {

using FiveHundredTables::Fill;

void BM_FillModels(benchmark::State &state)
{
    ModelComparison::FillModels(state, Fill);
}
BENCHMARK(BM_FillModels)->Unit(benchmark::kMillisecond);

void BM_CompareAndWriteScript(benchmark::State &state)
{
    ModelComparison::CompareAndWriteScript(state, Fill);
}
BENCHMARK(BM_CompareAndWriteScript)->Unit(benchmark::kMillisecond);

// The upgrade of the 500-table case on the engine: a new embedded database
// made from the target side's own script, and the comparison's statements
// to run on it. Made before the clock starts.
struct EngineRun
{
    explicit EngineRun(bool forcedWrites)
        : file(QDir(dir.path()).filePath(QStringLiteral("profile.fdb"))), sides(Fill, file)
    {
        exec.DatabaseType = dbInterBase;
        ModelComparison::CompareSides(sides, exec);
        QStringList current;
        sides.targetSide.GetMetadata()->ExtractMetadata(current);
        TIBCConnection make;
        make.SetUsername(QStringLiteral("SYSDBA"));
        make.SetForcedWrites(forcedWrites);
        TIBCScript script(make);
        script.SetSQL(current.join(QStringLiteral("\r\n")));
        made = script.Execute();
        make.Disconnect();
        if (!script.Errors().isEmpty())
            failure = script.Errors().first().Statement.left(200) + QStringLiteral(": ")
                      + script.Errors().first().Message;
    }
    QTemporaryDir dir;
    QString file;
    ModelComparison::Sides sides;
    TSQLExec exec;
    bool made = false;
    // The first statement of the target's script that the engine refused.
    QString failure;
};

void StatementCounters(benchmark::State &state, int statements)
{
    state.counters["statements"] = statements;
    state.counters["statements/s"] =
        benchmark::Counter(double(statements) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The number of statements that run on the engine.
int Runnable(const TCustomSQLExec &exec)
{
    int n = 0;
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        n += IsRunnableStatType(exec.GetStatement(i)->StatType) ? 1 : 0;
    return n;
}

void BM_ExecuteScript(benchmark::State &state)
{
    int statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineRun run(state.range(0) != 0);
        TIBCConnection ib;
        ib.SetDatabase(run.file);
        ib.SetUsername(QStringLiteral("SYSDBA"));
        TDBCConnectionIBDAC binding;
        binding.SetDatabase(&ib);
        run.exec.SetConnection(&binding);
        QStringList errors;
        run.exec.OnErrorMessage = [&errors](QObject *, const QString &t) { errors << t; };
        statements = Runnable(run.exec);
        state.ResumeTiming();
        const bool ok = run.exec.ExecuteScript();
        state.PauseTiming();
        if (!run.made || !ok) {
            state.SkipWithError(("the script failed: " + run.failure + errors.join(u'\n').left(400)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    StatementCounters(state, statements);
}
BENCHMARK(BM_ExecuteScript)->ArgName("forced_writes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The yardstick: the same statements straight through the engine's
// connection, each in a transaction of its own as the executor runs them,
// reconnecting where the script does.
void BM_ExecuteScriptDirect(benchmark::State &state)
{
    int statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineRun run(state.range(0) != 0);
        TIBCConnection ib;
        ib.SetDatabase(run.file);
        ib.SetUsername(QStringLiteral("SYSDBA"));
        statements = Runnable(run.exec);
        QString failure;
        state.ResumeTiming();
        try {
            ib.Connect();
            for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
                const TStatement *st = run.exec.GetStatement(i);
                if (st->StatType == stConnect || st->StatType == stReconnect) {
                    ib.Disconnect();
                    ib.Connect();
                    continue;
                }
                if (!IsRunnableStatType(st->StatType))
                    continue;
                ib.StartTransaction();
                TIBCQuery q(ib);
                q.SetParamCheck(false);
                q.SQL() = st->Lines;
                q.ExecSQL();
                ib.Commit();
            }
            ib.Disconnect();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        state.PauseTiming();
        if (!run.made || !failure.isEmpty()) {
            state.SkipWithError(("the script failed: " + run.failure + failure.left(400)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    StatementCounters(state, statements);
}
BENCHMARK(BM_ExecuteScriptDirect)->ArgName("forced_writes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The first models a process builds pay for growing its heap; one round
// before the measurements keeps that out of whichever runs first.
int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    {
        TObjs master;
        TObjs target;
        Fill(master, true);
        Fill(target, false);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
