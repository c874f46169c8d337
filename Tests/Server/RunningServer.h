#pragma once
// The server program as a child process on a home of the test's own,
// listening on a TCP port of the system's choice, reached as its clients
// reach it; stopped with SIGTERM at the end, which it must survive.

#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestRemoting.h"

#include <gtest/gtest.h>

#include <csignal>

inline const QString kDemoProfile = QStringLiteral("演示账套");

struct RunningServer
{
    explicit RunningServer(TestSupport::ServerHome &home, const QList<std::pair<QString, QString>> &environment = {})
        : server(home, {QStringLiteral("--service")}, TestSupport::ServerProcess::Display::Offscreen, 0, environment),
          tcp(server.Port(QStringLiteral("TCP")))
    {
    }
    ~RunningServer()
    {
        if (server.Running()) {
            EXPECT_TRUE(server.Stop(SIGTERM));
            EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
        }
    }
    std::shared_ptr<TROSuperTcpChannel> Channel() const { return TestSupport::LocalChannel(quint16(tcp)); }
    // A channel logged in as the user.
    std::shared_ptr<TROSuperTcpChannel> LoggedIn(qint64 user, const QString &password) const
    {
        auto channel = Channel();
        QString refusal;
        EXPECT_TRUE(ClientLogin(channel, QString::number(user), password, kDemoProfile, &refusal))
            << refusal.toStdString();
        return channel;
    }

    TestSupport::ServerProcess server;
    const int tcp;
};
