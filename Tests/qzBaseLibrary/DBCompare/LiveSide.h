#pragma once
// One side of a comparison read from a database of a live server
// (LiveServer.h): the library's connection over the ADO stand-in, the
// dialect's catalogue extractor and the model they fill, with every error
// message either of them reports kept. Tests and benchmarks use it alike.
//
//     REQUIRE_LIVE_SERVER(server);          // in a test
//     dbcTest::LiveSide<TPGDBExtract> s(server, "PostgreSQL", dbPostgreSQL, db);
//     s.extract.ExtractDatabase();
//     s.Model().List(okTables) ...

#include "LiveServer.h"

#include "dbcConnection_ADO.h"
#include "dbcDBStructure.h"

// In a test (gtest): skips it when the server's package is not installed;
// fails it when the server is there and did not start.
#define REQUIRE_LIVE_SERVER(Server)                                                                                    \
    do {                                                                                                               \
        if (!(Server).Available())                                                                                     \
            GTEST_SKIP() << qPrintable((Server).SkipReason());                                                         \
        ASSERT_TRUE((Server).Failure().isEmpty()) << qPrintable((Server).Failure());                                  \
    } while (false)

namespace dbcTest {

template <class TExtract>
struct LiveSide
{
    LiveSide(LiveServer &Server, const QString &Provider, TDatabaseType Type, const QString &Database)
    {
        ado.ConnectionString = QStringLiteral("Provider=%1;Data Source=127.0.0.1;Port=%2;Location=%3;"
                                              "User ID=%4;Password=%5;")
                                   .arg(Provider)
                                   .arg(Server.Port())
                                   .arg(Database, Server.User(), Server.Password());
        connection.SetConnection(&ado);
        connection.SetDatabaseType(Type);
        connection.ConnectionOptions()->DatabaseName = Database;
        connection.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
    }
    TObjs &Model() { return *side.GetMetadata(); }

    TADOConnection ado;
    TDBCConnectionADO connection;
    TExtract extract;
    TDBStructure side;
    QStringList errors;
};

} // namespace dbcTest
