#pragma once
// What the tests of the base-information service's partner, account and VIP
// operations share: each test works on a fresh copy of the demo profile
// listed under a name of its own, through logged-in clients over
// 127.0.0.1 that hear the server's broadcasts, and checks the database
// through a connection of its own.

#include "BaseInfoClient.h"
#include "DemoProfileRows.h"
#include "RemoteRefusal.h"
#include "ServerEnvironment.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <memory>

namespace PartiesTest {

using Client = ServerTest::BaseInfoClient;

// Deltas in one stream, as a client sends a save.
inline ROBinary Deltas(const QList<TDADelta> &deltas)
{
    return TestSupport::DeltaStream(deltas);
}

// The fields of the partners' deltas.
inline const TDAFieldDef kName(QStringLiteral("NAME_"), TDADataType::String, 200);
inline const TDAFieldDef kCode(QStringLiteral("CODE_"), TDADataType::String, 60);
inline const TDAFieldDef kShopId(QStringLiteral("SHOP_ID"), TDADataType::LargeInt);
inline const TDAFieldDef kPartnerId(QStringLiteral("PARTNER_ID"), TDADataType::LargeInt);
inline const TDAFieldDef kIniRecieve(QStringLiteral("INIRECIEVE"), TDADataType::Float);
inline const TDAFieldDef kIniPay(QStringLiteral("INIPAY"), TDADataType::Float);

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
    QStringList names = TestSupport::DatasetNames(stream);
    for (QString &name : names)
        name = name.toUpper();
    return names;
}

// One dataset of a read's stream.
inline std::unique_ptr<TDADataTable> Table(const ROBinary &stream, const QString &name)
{
    return TestSupport::ReadTable(stream, name);
}

// The values of a column of a dataset of a read's stream, in row order.
inline QVariantList Column(const ROBinary &stream, const QString &dataset, const QString &field)
{
    return TestSupport::Column(*Table(stream, dataset), field);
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
        db = std::make_unique<TestSupport::Database>(file);
        // The demo ships opened for business; the parties' opening amounts
        // are those of a profile not yet opened, as the template leaves it.
        TestSupport::UnopenBusiness(file);
        admin = std::make_unique<Client>(name, 0, QStringLiteral("超级用户"));
        clerk = std::make_unique<Client>(name, 10101, QStringLiteral("张三"));
        for (const Client *c : {admin.get(), clerk.get()})
            ServerTest::IssueFixedIds(c->channel->ClientID(), file);
    }
    void TearDown() override
    {
        admin.reset();
        clerk.reset();
        ServerTest::LogOutEveryone();
        db.reset();
    }

    IqzBaseInfoService &Service() { return *admin->service; }

    // A statement on the test's own connection, committed at once.
    void Exec(const QString &sql, const QVariantList &values = {}) { db->Exec(sql, values); }
    // The first column of the first row; null when there is none.
    QVariant Value(const QString &sql, const QVariantList &values = {}) { return db->Value(sql, values); }
    int Count(const QString &sql, const QVariantList &values = {}) { return Value(sql, values).toInt(); }

    QString name, file;
    std::unique_ptr<TestSupport::Database> db;

protected:
    std::unique_ptr<Client> admin, clerk;
};

} // namespace PartiesTest
