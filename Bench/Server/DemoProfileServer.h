#pragma once
// The server's own data module on 127.0.0.1 (a port the system chooses)
// serving a copy of the demo profile of the build, made in a temporary home
// folder. A benchmark grows the copy before the server opens it.

#include "fServerDataModule.h"
#include "qzHomeFolder.h"
#include "qzLibrary_Intf.h"
#include "qzServerObject.h"
#include "qzToolObject.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "TROSuperTcpChannel.h"
#include "duAssistServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

class DemoProfileServer
{
public:
    // grow(database) runs on the copy before the server starts.
    DemoProfileServer(const QString &profile, const std::function<void(const QString &database)> &grow)
        : fProfile(profile)
    {
        SetHomeFolder(fHome.path());
        QDir(fHome.path()).mkpath(QStringLiteral("Data"));
        QDir(fHome.path()).mkpath(QStringLiteral("Config"));
        const QString database = QDir(fHome.path()).filePath(QStringLiteral("Data/Bench.WDB"));
        if (!QFile::copy(QDir(QStringLiteral(QZ_BIN_DIR)).filePath(QStringLiteral("Data/Demo.WDB")), database))
            qFatal("the demo profile cannot be copied");
        QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (grow)
            grow(database);

        TdmAssistServer::SetDefaultPort(0);
        fDataModule = std::make_unique<TServerDataModule>();
        fDataModule->ckSessionTimer().stop();
        fDataModule->Server().SetAddress(QHostAddress::LocalHost);
        fDataModule->Server().SetPort(0);
        fDataModule->Server().SetActive(true);

        TDAConnectionManager definitions;
        definitions.AddConnection(TDAConnectionDefinition(
            profile, TDAConnectionString::Build(QString(), database, QStringLiteral("SYSDBA"),
                                                TqzToolObject::AdminPassword())));
        definitions.SaveToFile(QDir(fHome.path()).filePath(QStringLiteral("Config/Profiles.xml")));
        ServerObject().GetProfileList()->Load();
    }
    ~DemoProfileServer() { fDataModule->Server().SetActive(false); }

    TServerDataModule &DataModule() const { return *fDataModule; }

    // A channel of a client of its own.
    std::shared_ptr<TROSuperTcpChannel> Channel() const
    {
        auto c = std::make_shared<TROSuperTcpChannel>();
        c->SetHost(QStringLiteral("127.0.0.1"));
        c->SetPort(fDataModule->Server().Port());
        c->SetClientID(QUuid::createUuid());
        return c;
    }

    // Logs the channel's client in as 张三 of the demo.
    bool LogIn(const std::shared_ptr<TROSuperTcpChannel> &channel) const
    {
        QString error;
        return CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)
            ->ClientLogin(QStringLiteral("10101"), QStringLiteral("123456"), fProfile, error);
    }

private:
    QTemporaryDir fHome;
    QString fProfile;
    std::unique_ptr<TServerDataModule> fDataModule;
};
