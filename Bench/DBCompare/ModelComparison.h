#pragma once
// What the comparison benchmarks share: comparer sides filled from a model
// built in memory instead of read from a database, the comparer wired to
// them, and the two measured loops (filling the models alone, the yardstick;
// extraction, pairing, comparison and the script written as text).

#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"

#include <benchmark/benchmark.h>

#include <QtCore/QString>

namespace ModelComparison {

// Fills one side of the model: the master's or the target's.
using FillModel = void (*)(TObjs &side, bool master);

// An extractor that fills its side from the model; the side names the
// database given, as a side read from that database would.
class ModelExtract : public TCustomExtract
{
public:
    ModelExtract(FillModel fill, bool master, const QString &database = QStringLiteral("/srv/profile.fdb"))
        : m_fill(fill), m_master(master), m_database(database)
    {
        DatabaseType = dbInterBase;
    }
    bool ExtractDatabase() override
    {
        TCustomExtract::ExtractDatabase();
        TObjs *side = static_cast<TDBStructure *>(DBStructure())->GetMetadata();
        side->Clear();
        side->SetDatabaseType(dbInterBase);
        side->IBServerOptions.SetDbCharSet(QStringLiteral("GBK"));
        side->ConnectionOptions.DatabaseName = m_database;
        side->ConnectionOptions.UserName = QStringLiteral("SYSDBA");
        m_fill(*side, m_master);
        return true;
    }

private:
    FillModel m_fill;
    bool m_master;
    QString m_database;
};

// The two sides of a comparison of the model, with their extractors.
struct Sides
{
    Sides(FillModel fill, const QString &targetDatabase = QStringLiteral("/srv/profile.fdb"))
        : master(fill, true), target(fill, false, targetDatabase)
    {
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
    }
    TDBStructure masterSide;
    TDBStructure targetSide;
    ModelExtract master;
    ModelExtract target;
};

// Reads both sides, pairs and compares them on a Firebird 2 server,
// leaving the upgrade's statements in exec.
inline void CompareSides(Sides &sides, TCustomSQLExec &exec)
{
    TDBComparer comparer;
    comparer.IBServerOptions.SetServerVersion(st_FireBird_2x);
    comparer.SetDBMaster(&sides.masterSide);
    comparer.SetDBTarget(&sides.targetSide);
    comparer.SetExtractorMaster(&sides.master);
    comparer.SetExtractorTarget(&sides.target);
    comparer.SetSQLExec(&exec);
    comparer.ExtractAndCompareDatabases();
}

// The statements as script text, as the executor writes it.
inline qsizetype WriteScript(const TCustomSQLExec &exec)
{
    QString text;
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        text += st->Lines.join(QStringLiteral("\r\n")) + st->Terminator;
    }
    return text.size();
}

// The yardstick: filling the two models alone.
inline void FillModels(benchmark::State &state, FillModel fill)
{
    for (auto _ : state) {
        TObjs master;
        TObjs target;
        master.SetDatabaseType(dbInterBase);
        target.SetDatabaseType(dbInterBase);
        fill(master, true);
        fill(target, false);
        benchmark::DoNotOptimize(master.Tables().Count() + target.Tables().Count());
    }
}

// Extraction into the model, pairing, comparison and the script as text.
inline void CompareAndWriteScript(benchmark::State &state, FillModel fill)
{
    int statements = 0;
    for (auto _ : state) {
        Sides sides(fill);
        TCustomSQLExec exec;
        CompareSides(sides, exec);
        benchmark::DoNotOptimize(WriteScript(exec));
        statements = exec.GetStatementsCount();
    }
    state.counters["statements"] = statements;
}

} // namespace ModelComparison
