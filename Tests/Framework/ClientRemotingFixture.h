#pragma once
// A client of the test server (ServerEnvironment) on a copy of the demo
// profile: its channel over 127.0.0.1, the framework's remote services and
// the typed proxies of ServiceProxy on it, and a count of the requests that
// went out.

#include "LoginSupport.h"
#include "ServerEnvironment.h"

#include "qzRemoteServiceProvider.h"
#include "qzServiceProxy.h"

#include "TRORemoteService.h"

#include <gtest/gtest.h>

// The main library's definition, read once for the process.
inline std::shared_ptr<const TRODefinition> LibraryDefinition()
{
    return TRODefinition::Parse(qzLibrary::Definition());
}

// Passes every request to the channel beneath and counts them.
class CountingChannel : public TROTransportChannel
{
public:
    explicit CountingChannel(std::shared_ptr<TROTransportChannel> channel) : inner(std::move(channel))
    {
        SetClientID(inner->ClientID());
    }
    void Dispatch(TROBinMessage &message) override
    {
        ++sent;
        inner->Dispatch(message);
    }

    std::shared_ptr<TROTransportChannel> inner;
    int sent = 0;
};

// Points the framework's remote services and ServiceProxy at a channel.
inline void UseChannel(const std::shared_ptr<TROTransportChannel> &channel)
{
    SetRemoteServiceProvider([channel](const QString &name) {
        return std::make_shared<TRORemoteService>(name, channel, LibraryDefinition());
    });
    ServiceProxy().SetChannel(channel);
}

// Leaves the framework and ServiceProxy without a channel.
inline void ForgetChannel()
{
    SetRemoteServiceProvider(nullptr);
    ServiceProxy().SetChannel(nullptr);
}

class ClientRemotingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        demo = ServerTest::CopyDemoProfile(QStringLiteral("ClientRemoting.WDB"));
        ServerTest::ListProfiles({{kProfile, demo}});
    }
    void SetUp() override
    {
        channel = ServerTest::NewChannel();
        counting = std::make_shared<CountingChannel>(channel);
        UseChannel(counting);
    }
    void TearDown() override
    {
        ForgetChannel();
        ServerTest::LogOutEveryone();
    }

    // Logs the client in as the administrator, as the login dialog does.
    void LogIn() { LogInAs(channel, kAdministrator, kAdministratorPassword, kProfile); }

    static inline const QString kProfile = QStringLiteral("演示账套");
    static inline QString demo;
    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<CountingChannel> counting;
};
