#pragma once
// What the tests of the goods operations share: a copy of the demo profile
// listed under a profile name of the suite's own, the database reached
// directly for a test's own rows and for checks, logged-in clients, and the
// data streams a client reads and sends.

#include "ServerEnvironment.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "ROTypes.h"

#include <gtest/gtest.h>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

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
        return ServerTest::NewChannel(client);
    }

    // The first column of the first row; an invalid value when there is none.
    static QVariant Scalar(const QString &sql)
    {
        TIBCConnection connection;
        connect(connection);
        TIBCQuery query(connection);
        query.SetSQL(sql);
        query.Open();
        return query.Eof() ? QVariant() : query.Field(0).Value();
    }
    static qint64 Count(const QString &sql) { return Scalar(sql).toLongLong(); }
    // Statements, each committed.
    static void Exec(const QStringList &statements)
    {
        TIBCConnection connection;
        connect(connection);
        for (const QString &sql : statements)
            connection.ExecSQL(sql);
    }

    static std::unique_ptr<TDADataTable> Table(const ROBinary &stream, const QString &dataset)
    {
        TDADataStreamer reader;
        reader.Initialize(stream.Bytes(), TDAStreamerInitialization::ReadAccess);
        auto table = std::make_unique<TDADataTable>();
        reader.ReadDataset(dataset, *table);
        return table;
    }
    static QStringList DatasetNames(const ROBinary &stream)
    {
        TDADataStreamer reader;
        reader.Initialize(stream.Bytes(), TDAStreamerInitialization::ReadAccess);
        return reader.DatasetNames();
    }
    // A column of every row, as texts.
    static QStringList Column(TDADataTable &table, const QString &field)
    {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(field).AsString();
        return values;
    }
    static QStringList Column(const ROBinary &stream, const QString &dataset, const QString &field)
    {
        return Column(*Table(stream, dataset), field);
    }
    static ROBinary DeltaStream(const QList<TDADelta> &deltas)
    {
        QByteArray bytes;
        TDADataStreamer writer;
        writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        for (const TDADelta &delta : deltas)
            writer.WriteDelta(delta);
        writer.Finalize();
        return ROBinary(bytes);
    }

    static inline QString Profile;
    static inline QString Database;
    std::shared_ptr<TROBinMessage> message = std::make_shared<TROBinMessage>();

private:
    static void connect(TIBCConnection &connection)
    {
        connection.SetDatabase(Database);
        connection.SetUsername(QStringLiteral("SYSDBA"));
        connection.Connect();
    }
};
