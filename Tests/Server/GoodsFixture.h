#pragma once
// What the tests of the goods operations share: a copy of the demo profile
// listed under a profile name of the suite's own, the database reached
// directly for a test's own rows and for checks, logged-in clients, and the
// data streams a client reads and sends.

#include "ServerEnvironment.h"
#include "TestDatabase.h"
#include "TestStreams.h"
#include "TestText.h"

#include "ROTypes.h"

#include <gtest/gtest.h>

class GoodsFixture : public ::testing::Test
{
protected:
    // Lists a fresh copy of the demo profile as `profile`.
    static void UseProfile(const QString &profile, const QString &fileName)
    {
        Profile = profile;
        Database = ServerTest::CopyDemoProfile(fileName);
        ServerTest::ListProfiles({{profile, Database}});
    }
    void TearDown() override { ServerTest::LogOutEveryone(); }

    // A channel of a client that has logged in to the suite's profile.
    static std::shared_ptr<TROSuperTcpChannel> LogIn(qint64 userId = 0,
                                                     const QString &userName = QStringLiteral("超级用户"))
    {
        const QUuid client = QUuid::createUuid();
        ServerTest::LogIn(client, userId, Profile, userName);
        ServerTest::IssueFixedIds(client, Database);
        return ServerTest::NewChannel(client);
    }

    // The first column of the first row; an invalid value when there is none.
    static QVariant Scalar(const QString &sql) { return TestSupport::Value(Database, sql); }
    static qint64 Count(const QString &sql) { return Scalar(sql).toLongLong(); }
    // Statements, each committed.
    static void Exec(const QStringList &statements)
    {
        TestSupport::Database db(Database);
        for (const QString &sql : statements)
            db.Exec(sql);
    }

    static std::unique_ptr<TDADataTable> Table(const ROBinary &stream, const QString &dataset)
    {
        return TestSupport::ReadTable(stream, dataset);
    }
    static QStringList DatasetNames(const ROBinary &stream) { return TestSupport::DatasetNames(stream); }
    // A column of every row, as texts.
    static QStringList Column(TDADataTable &table, const QString &field)
    {
        return TestSupport::ColumnTexts(table, field);
    }
    static QStringList Column(const ROBinary &stream, const QString &dataset, const QString &field)
    {
        return Column(*Table(stream, dataset), field);
    }
    static ROBinary DeltaStream(const QList<TDADelta> &deltas) { return TestSupport::DeltaStream(deltas); }

    static inline QString Profile;
    static inline QString Database;
    std::shared_ptr<TROBinMessage> message = std::make_shared<TROBinMessage>();
};
