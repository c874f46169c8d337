// Reading the MS SQL script corpus of the tests fifty times into fresh
// models (batches, model objects, dependencies), beside the yardstick: the
// base tokenizer reading the same text fifty times without a grammar.
// Both report the script text read per second.

#include "dbcCompObj.h"
#include "dbcCustomSQLExec.h"
#include "dbcMSSQLParser.h"
#include "ScriptCorpus.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int kRounds = 50;

const std::vector<QStringList> &Corpus()
{
    static const std::vector<QStringList> scripts = dbcBench::LoadScriptCorpus(QStringLiteral(DBC_MSSQL_CORPUS_DIR));
    return scripts;
}

qint64 CorpusBytes()
{
    return dbcBench::ScriptCorpusBytes(Corpus());
}

void BM_TokenizeCorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : Corpus()) {
                TCustomSQLParser reader;
                reader.ParseScript(script, nullptr);
            }
    state.SetBytesProcessed(state.iterations() * kRounds * CorpusBytes());
}

void BM_ParseCorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : Corpus()) {
                TObjs side;
                TMSSQLParser parser(&side);
                parser.OnErrorMessage = [](QObject *, const QString &) {};
                parser.ParseScript(script, &side);
                benchmark::DoNotOptimize(side.Tables().Count());
            }
    state.SetBytesProcessed(state.iterations() * kRounds * CorpusBytes());
}

BENCHMARK(BM_TokenizeCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
