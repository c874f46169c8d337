// Reading the SQL Anywhere script corpus of the tests fifty times into
// fresh models (statements, model objects, publication links), beside the
// yardstick: the base tokenizer reading the same text fifty times without a
// grammar. Both report the script text read per second.

#include "dbcASAParser.h"
#include "dbcCompObj.h"

#include "ScriptCorpus.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRounds = 50;

const std::vector<QStringList> &AsaCorpus()
{
    static const std::vector<QStringList> scripts = dbcBench::LoadScriptCorpus(QStringLiteral(DBC_ASA_CORPUS_DIR));
    return scripts;
}

void BM_TokenizeASACorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : AsaCorpus()) {
                TCustomSQLParser reader;
                reader.OnErrorMessage = [](QObject *, const QString &) {};
                reader.ParseScript(script, nullptr);
            }
    state.SetBytesProcessed(state.iterations() * kRounds * dbcBench::ScriptCorpusBytes(AsaCorpus()));
}

void BM_ParseASACorpus(benchmark::State &state)
{
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r)
            for (const QStringList &script : AsaCorpus()) {
                TObjs side;
                side.SetDatabaseType(dbSybaseASA);
                TASAParser parser(&side);
                parser.OnErrorMessage = [](QObject *, const QString &) {};
                parser.ParseScript(script, &side);
                parser.Link_Depend();
                benchmark::DoNotOptimize(side.Tables().Count());
            }
    state.SetBytesProcessed(state.iterations() * kRounds * dbcBench::ScriptCorpusBytes(AsaCorpus()));
}

BENCHMARK(BM_TokenizeASACorpus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseASACorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
