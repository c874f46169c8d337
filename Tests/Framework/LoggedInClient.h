#pragma once
// A client logged in as the administrator (or another demo user) through
// the framework on the built qzSystem.so, over 127.0.0.1 to the server
// program on a copy of the demo profile (or to a port in front of it), as
// the client program is after its login dialog.

#include "LoginSupport.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"

#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzLogin.h"

#include "fServerDataModule.h"

#include "TROSuperTcpServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace FrameworkTest {

// Who logs in, and at which port of 127.0.0.1: 0 is the server's own, another
// one a relay in front of it.
struct ClientLogin
{
    qint64 user = kAdministrator;
    QString password = kAdministratorPassword;
    quint16 port = 0;
};

class LoggedInClient : public ::testing::Test
{
protected:
    // The database copy is named after the suite; the event sink, when
    // given, is what the framework takes as its own.
    static void LogIn(const QString &databaseName, std::function<IqzClientEventSink *()> sink = nullptr,
                      const ClientLogin &as = {})
    {
        database = ServerTest::CopyDemoProfile(databaseName);
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = NewProgramFolder();
        host = NewSystemModuleHost();
        host->SetMessage(std::make_shared<TROBinMessage>());
        FrameworkHooks().ClientMessageBroker = std::move(sink);
        TqzFramework::InitFramework(host);

        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = as.port ? as.port : ServerTest::DataModule().Server().Port();
        config->ProfileName = ServerTest::kDemoProfile;
        config->UserId = as.user;
        config->SaveXMLConfig();
        LoginObject()->GetLoginInfo()->UserId = as.user;
        LoginObject()->GetLoginInfo()->Password = as.password;
        QString reason;
        ASSERT_TRUE(LoginObject()->TryLogin(reason)) << reason.toStdString();
    }
    static void LogOut()
    {
        if (TqzLoginObject::HasInstance())
            LoginObject()->Logout();
        FreeClientProgram(host, folder);
        ServerTest::LogOutEveryone();
    }

    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
};

} // namespace FrameworkTest
