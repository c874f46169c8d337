#pragma once
// What the tests of the base-information service's partner, account and VIP
// operations share: each test works on a fresh copy of the demo profile
// listed under a name of its own, through logged-in clients over
// 127.0.0.1 that hear the server's broadcasts, and checks the database
// through a connection of its own.

#include "ServerEnvironment.h"

#include "qzLibrary_Intf.h"
#include "qzMessageClasses.h"
#include "qzServerCoreLib_Intf.h"
#include "qzToolObject.h"

#include "DADataStreamer.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "RemoteRefusal.h"
#include "TROEventReceiver.h"

#include <gtest/gtest.h>

#include <memory>

namespace PartiesTest {

// A logged-in client of the base-information service that hears the
// server's broadcasts.
class Client : public ISendMessageSink
{
public:
    Client(const QString &profile, qint64 userId, const QString &userName) : channel(ServerTest::NewChannel())
    {
        ServerTest::LogIn(channel->ClientID(), userId, profile, userName);
        receiver.SetChannel(channel);
        receiver.SetServiceName(QStringLiteral("qzMessageService"));
        receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
        service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
    }
    void NotifyMessage(const QString &AMessageXMLString) override { received << AMessageXMLString; }

    // The base-information notices heard since the last look, as
    // "<logical name>:<deleted id>".
    QStringList Notices()
    {
        receiver.CheckEvents();
        QStringList notices;
        TqzMessageBroker reader;
        for (const QString &xml : std::exchange(received, {})) {
            const std::unique_ptr<TqzMessageObject> message = reader.CreatMessageObject(xml);
            if (const auto *info = dynamic_cast<const TqzBaseInfoMessageObject *>(message.get()))
                notices << QStringLiteral("%1:%2").arg(info->LogicalName()).arg(info->DeletedId());
        }
        return notices;
    }

    std::shared_ptr<TROSuperTcpChannel> channel;
    TROEventReceiver receiver;
    QStringList received;
    std::shared_ptr<IqzBaseInfoService> service;
};

// Deltas in one stream, as a client sends a save.
inline ROBinary Deltas(const QList<TDADelta> &deltas)
{
    QByteArray bytes;
    TDADataStreamer writer;
    writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    for (const TDADelta &delta : deltas)
        writer.WriteDelta(delta);
    writer.Finalize();
    return ROBinary(bytes);
}

// A delta with its fields; the first is the 64-bit key ID_.
inline TDADelta NewDelta(const QString &name, const QList<TDAFieldDef> &fields)
{
    TDADelta delta(name, QList<TDAFieldDef>{TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt)} + fields);
    return delta;
}

// The names of the datasets in a read's stream, in order, in upper case
// (clients find them without regard to case).
inline QStringList DatasetNames(const ROBinary &stream)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    QStringList names = reader.DatasetNames();
    for (QString &name : names)
        name = name.toUpper();
    return names;
}

// One dataset of a read's stream.
inline std::unique_ptr<TDADataTable> Table(const ROBinary &stream, const QString &name)
{
    auto table = std::make_unique<TDADataTable>(name);
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    reader.ReadDataset(name, *table);
    return table;
}

// The values of a column of a dataset of a read's stream, in row order.
inline QVariantList Column(const ROBinary &stream, const QString &dataset, const QString &field)
{
    auto table = Table(stream, dataset);
    QVariantList values;
    for (table->First(); !table->Eof(); table->Next())
        values << table->FieldByName(field).Value();
    return values;
}

inline QList<qint64> Ids(const ROBinary &stream, const QString &dataset, const QString &field = QStringLiteral("ID_"))
{
    QList<qint64> ids;
    for (const QVariant &v : Column(stream, dataset, field))
        ids << v.toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Each test gets its own copy of the demo profile, listed under its own
// name, and two clients: the administrator (user 0) and 张三 (10101).
class Profile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int copies = 0;
        ++copies;
        name = QStringLiteral("往来测试%1").arg(copies);
        file = ServerTest::CopyDemoProfile(QStringLiteral("Parties%1.WDB").arg(copies));
        ServerTest::ListProfiles({{name, file}});
        db.SetDatabase(file);
        db.SetUsername(QStringLiteral("SYSDBA"));
        db.SetPassword(TqzToolObject::AdminPassword());
        db.Connect();
        admin = std::make_unique<Client>(name, 0, QStringLiteral("超级用户"));
        clerk = std::make_unique<Client>(name, 10101, QStringLiteral("张三"));
    }
    void TearDown() override
    {
        admin.reset();
        clerk.reset();
        ServerTest::LogOutEveryone();
        db.Disconnect();
    }

    IqzBaseInfoService &Service() { return *admin->service; }

    // A statement on the test's own connection, committed at once.
    void Exec(const QString &sql, const QVariantList &values = {}) { Bound(sql, values)->ExecSQL(); }
    // The first column of the first row; null when there is none.
    QVariant Value(const QString &sql, const QVariantList &values = {})
    {
        const auto query = Bound(sql, values);
        query->Open();
        return query->Eof() ? QVariant() : query->Field(0).Value();
    }
    int Count(const QString &sql, const QVariantList &values = {}) { return Value(sql, values).toInt(); }

    QString name, file;
    TIBCConnection db;

private:
    std::unique_ptr<TIBCQuery> Bound(const QString &sql, const QVariantList &values)
    {
        auto query = std::make_unique<TIBCQuery>(db);
        query->SetSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            query->Param(i).SetValue(values.at(i));
        return query;
    }

protected:
    std::unique_ptr<Client> admin, clerk;
};

} // namespace PartiesTest
