// Reading the Oracle SQL*Plus corpus of the tests fifty times into fresh
// models (statements, model objects, dependencies), beside the yardstick:
// the base tokenizer reading the same text fifty times without a grammar.
// Both report the script text read per second.

#include "dbcCompObj.h"
#include "dbcOracleParser.h"

#include "ScriptCorpus.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int kRounds = 50;

std::vector<QStringList> &OracleCorpus()
{
    static std::vector<QStringList> scripts = dbcBench::LoadScriptCorpus(QStringLiteral(DBC_ORACLE_CORPUS_DIR));
    return scripts;
}

qint64 OracleCorpusBytes()
{
    return dbcBench::ScriptCorpusBytes(OracleCorpus());
}

void BM_TokenizeOracleCorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : OracleCorpus()) {
                TCustomSQLParser reader;
                reader.OnErrorMessage = [](QObject *, const QString &) {};
                reader.ParseScript(script, nullptr);
            }
    state.SetBytesProcessed(state.iterations() * kRounds * OracleCorpusBytes());
}

void BM_ParseOracleCorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : OracleCorpus()) {
                TObjs side;
                TOracleParser parser(&side);
                parser.OnErrorMessage = [](QObject *, const QString &) {};
                parser.ParseScript(script, &side);
                benchmark::DoNotOptimize(side.Tables().Count());
            }
    state.SetBytesProcessed(state.iterations() * kRounds * OracleCorpusBytes());
}

BENCHMARK(BM_TokenizeOracleCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseOracleCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
