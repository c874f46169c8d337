#pragma once
// What the catalogue extraction benchmarks of the live servers share: one
// database on a server the program starts (the tests' LiveServer.h), made
// once from a script, and the benchmark that reads the whole of it with a
// dialect's extractor as each side of a comparison is read.
//
//     LiveBenchDatabase &Data() { static LiveBenchDatabase d(dbcTest::LiveServer::PostgreSQL, Script()); return d; }
//     void BM_ExtractPostgreSQL(benchmark::State &state)
//     {
//         ExtractWholeDatabase<TPGDBExtract>(state, Data(), QStringLiteral("PostgreSQL"), dbPostgreSQL, kTables);
//     }

#include "LiveServer.h"
#include "LiveSide.h"

#include <benchmark/benchmark.h>

struct LiveBenchDatabase
{
    LiveBenchDatabase(dbcTest::LiveServer::Kind Kind, const QString &Script) : server(Kind)
    {
        if (!server.Available() || !server.Failure().isEmpty()) {
            error = server.Available() ? server.Failure() : server.SkipReason();
            return;
        }
        database = server.CreateDatabase(QStringLiteral("bench"), &error);
        if (!database.isEmpty() && !server.Execute(database, Script, &error))
            database.clear();
    }
    // False, with the run marked as failed, when the database was not made.
    bool ReadyFor(benchmark::State &state) const
    {
        if (database.isEmpty())
            state.SkipWithError(qPrintable(error));
        return !database.isEmpty();
    }

    dbcTest::LiveServer server;
    QString database;
    QString error;
};

// Reads the whole database with a new side each time; the run fails when a
// read fails or does not give all the tables.
template <class TExtract>
void ExtractWholeDatabase(benchmark::State &state, LiveBenchDatabase &Data, const QString &Provider,
                          TDatabaseType Type, int Tables)
{
    if (!Data.ReadyFor(state))
        return;
    for (auto _ : state) {
        dbcTest::LiveSide<TExtract> s(Data.server, Provider, Type, Data.database);
        s.extract.ShowFullLog = false;
        if (!s.extract.ExtractDatabase() || s.Model().Tables().Count() != Tables) {
            state.SkipWithError("extraction failed");
            return;
        }
    }
}
