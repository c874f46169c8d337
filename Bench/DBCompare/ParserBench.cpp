// The Firebird script parser over the project's own scripts (Template/
// Scripts and the demo company, some 600 kB, read twenty times per run):
// BM_ParseScriptsWithBodies reads them with the body parser, which links
// what every procedure, function, trigger and expression uses, as the
// executor does when it loads a script; its yardstick BM_ParseScriptsDdlOnly
// reads the same text with the DDL grammar alone, bodies copied as text.
// Then the bodies of all the template's procedures and functions one by one,
// as the catalogue extractor hands them over (BM_ParseBodies), beside the
// same bodies only cut into symbols (BM_TokenizeBodies).

#include "dbcCompObj.h"
#include "dbcComp_Prc.h"
#include "dbcIbExParser.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 20;

struct Script
{
    QString name;
    QStringList lines;
    qint64 bytes = 0;
};

const std::vector<Script> &Scripts()
{
    static const std::vector<Script> scripts = [] {
        std::vector<Script> out;
        QStringList files;
        const QDir dir(QStringLiteral(QZ_TEMPLATE_DIR "/Scripts"));
        for (const QString &f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            files << dir.filePath(f);
        files << QStringLiteral(QZ_TEMPLATE_DIR "/Demo/Demo.sql");
        for (const QString &f : files) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            out.push_back({f, QString::fromUtf8(bytes).split(u'\n'), bytes.size()});
        }
        return out;
    }();
    return scripts;
}

qint64 ScriptBytes()
{
    qint64 n = 0;
    for (const Script &s : Scripts())
        n += s.bytes;
    return n;
}

// Parses every script into one model; answers the errors.
int ParseAll(TIbParser &parser, TObjs &model)
{
    for (const Script &s : Scripts()) {
        parser.ScriptName = s.name;
        parser.SetTermStr(QStringLiteral(";"));
        parser.ParseScript(s.lines, &model);
    }
    parser.Link_Depend();
    return parser.MsgManager().GetErrCount();
}

template <typename Parser>
void ParseScripts(benchmark::State &state)
{
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            TObjs model;
            model.SetDatabaseType(dbInterBase);
            Parser parser(&model);
            parser.IBServerOptions()->SetServerVersion(st_FireBird_2x);
            parser.OnErrorMessage = [](QObject *, const QString &) {};
            if (ParseAll(parser, model) != 0) {
                state.SkipWithError("the scripts do not parse cleanly");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kRounds * ScriptBytes());
}

void BM_ParseScriptsDdlOnly(benchmark::State &state)
{
    ParseScripts<TIbParser>(state);
}
BENCHMARK(BM_ParseScriptsDdlOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseScriptsWithBodies(benchmark::State &state)
{
    ParseScripts<TIbExParser>(state);
}
BENCHMARK(BM_ParseScriptsWithBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

// The template's model with every routine's body as the catalogue would
// hold it, read once.
struct Routines
{
    Routines()
    {
        model.SetDatabaseType(dbInterBase);
        TIbParser parser(&model);
        parser.IBServerOptions()->SetServerVersion(st_FireBird_2x);
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        ParseAll(parser, model);
        ForEachObjOf<TPrcData>(&model, okProcedures, [this](TPrcData *p) {
            routines.push_back(p);
            bytes += p->Body.toUtf8().size();
        });
    }
    TObjs model;
    std::vector<TPrcData *> routines;
    qint64 bytes = 0;
};

Routines &TemplateRoutines()
{
    static Routines r;
    return r;
}

void BM_TokenizeBodies(benchmark::State &state)
{
    Routines &r = TemplateRoutines();
    TIbParser parser;
    parser.IBServerOptions()->SetServerVersion(st_FireBird_2x);
    parser.SetTermStr(QStringLiteral("^"));
    qint64 symbols = 0;
    for (auto _ : state) {
        for (TPrcData *p : r.routines) {
            parser.AssignTxt(p->Body);
            do {
                parser.GetSy();
                ++symbols;
            } while (parser.Sy != sy_EOF);
        }
    }
    benchmark::DoNotOptimize(symbols);
    state.SetBytesProcessed(state.iterations() * r.bytes);
    state.counters["routines"] = double(r.routines.size());
}
BENCHMARK(BM_TokenizeBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseBodies(benchmark::State &state)
{
    Routines &r = TemplateRoutines();
    for (auto _ : state) {
        TIbExParser parser(&r.model);
        parser.IBServerOptions()->SetServerVersion(st_FireBird_2x);
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        for (TPrcData *p : r.routines)
            parser.ParseObjBody(p);
        if (parser.MsgManager().GetErrCount() != 0) {
            state.SkipWithError("a body does not parse cleanly");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * r.bytes);
    state.counters["routines"] = double(r.routines.size());
}
BENCHMARK(BM_ParseBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
