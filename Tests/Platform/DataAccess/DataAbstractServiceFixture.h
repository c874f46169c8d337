#pragma once
// The data-access service of the test schema served over 127.0.0.1 on the
// test database, and a client's proxy of it: for the tests of the service
// and of the client's data adapter.

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DataAbstractService.h"
#include "DataAbstract_Invk.h"
#include "DataAccessFixture.h"
#include "TROClassFactory.h"
#include "TROSuperTcpServer.h"
#include "TestRemoting.h"
#include "TestStreams.h"

struct ServiceSettings
{
    bool sql = true, where = true, commands = true, autoProcessors = true;
};

class ServiceTest : public DataAccessTest
{
protected:
    void SetUp() override
    {
        DataAccessTest::SetUp();
        connections.AddConnection({QStringLiteral("Test"),
                                   TDAConnectionString::Build(QString(), path(QStringLiteral("test.fdb")),
                                                              QStringLiteral("SYSDBA"), QString()),
                                   true});
        shared = std::make_shared<TDASchema>(schema);
        TestSupport::ListenLocally(server);
    }

    std::unique_ptr<TROService> newService()
    {
        auto s = std::make_unique<TDataAbstractService>();
        s->SetSchema(shared);
        s->SetConnectionManager(&connections);
        s->SetAllowExecuteSQL(settings.sql);
        s->SetAllowWhereSQL(settings.where);
        s->SetAllowExecuteCommands(settings.commands);
        s->SetAutoCreateBusinessProcessors(settings.autoProcessors);
        return s;
    }

    std::shared_ptr<TROSuperTcpChannel> newChannel() const
    {
        return TestSupport::LocalChannel(server.Port());
    }
    std::shared_ptr<TDataAbstractService_Proxy> newProxy(std::shared_ptr<TROSuperTcpChannel> channel = nullptr)
    {
        return std::make_shared<TDataAbstractService_Proxy>(std::make_shared<TROBinMessage>(),
                                                            channel ? channel : newChannel());
    }


    static std::unique_ptr<TDADataTable> read(const ROBinary &stream, const QString &name)
    {
        return TestSupport::ReadTable(stream, name);
    }
    static QStringList column(TDADataTable &table, const QString &field)
    {
        return TestSupport::ColumnTexts(table, field);
    }
    static ROBinary deltaStream(const TDADataTable &table) { return TestSupport::DeltaStream(table); }

    ServiceSettings settings;
    TDAConnectionManager connections;
    std::shared_ptr<const TDASchema> shared;
    TROPooledClassFactory factory{QStringLiteral("DataAbstractService"), [this] { return newService(); },
                                  TDataAbstractService_Invoker::ServiceInfo()};
    TROSuperTcpServer server;
};

inline std::unique_ptr<StringArray> names(std::initializer_list<const char *> list)
{
    auto a = std::make_unique<StringArray>();
    for (const char *n : list)
        a->Add(QString::fromUtf8(n));
    return a;
}

inline DataParameter *param(DataParameterArray &params, const char *name, const QVariant &value)
{
    DataParameter *p = params.Add();
    p->Name = QString::fromLatin1(name);
    p->Value = value;
    return p;
}
