#pragma once
// The server program on 127.0.0.1 (a port the system chooses) serving a copy
// of the demo profile of the build, made in a temporary home folder. A
// benchmark grows the copy before the server opens it.

#include "ServerProgram.h"
#include "TestFolders.h"
#include "TestHome.h"

#include "fServerDataModule.h"
#include "qzLibrary_Intf.h"

#include "IBCEngine.h"
#include "TROSuperTcpChannel.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <mutex>

class DemoProfileServer
{
public:
    // grow(database) runs on the copy before the server starts.
    DemoProfileServer(const QString &profile, const std::function<void(const QString &database)> &grow)
        : fProfile(profile)
    {
        fDatabase = TestSupport::CopyDemoProfile(fHome.File(QStringLiteral("Data/Bench.WDB")));
        if (grow)
            grow(fDatabase);
        fProgram = std::make_unique<TestSupport::ServerProgram>();
        fProgram->ListProfiles({{profile, fDatabase}});
    }

    TServerDataModule &DataModule() const { return fProgram->DataModule(); }
    // The profile's database file, which the server has open.
    QString Database() const { return fDatabase; }

    // A channel of a client of its own.
    std::shared_ptr<TROSuperTcpChannel> Channel() const { return fProgram->NewChannel(); }

    // Logs the channel's client in as 张三 of the demo.
    bool LogIn(const std::shared_ptr<TROSuperTcpChannel> &channel) const
    {
        QString error;
        return CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)
            ->ClientLogin(QStringLiteral("10101"), QStringLiteral("123456"), fProfile, error);
    }

    // The same, one login after the other: benchmark threads that each
    // log in a session of their own at once would all count as attempts
    // under way, which the login's guessing guard holds back.
    bool LogInInTurn(const std::shared_ptr<TROSuperTcpChannel> &channel)
    {
        std::lock_guard<std::mutex> turn(fLoginTurn);
        return LogIn(channel);
    }

private:
    std::mutex fLoginTurn;
    TestSupport::TempHome fHome{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    QString fProfile;
    QString fDatabase;
    std::unique_ptr<TestSupport::ServerProgram> fProgram;
};

// The benchmark program: the server made for the profile is there, in
// server, while the benchmarks run, and gone before the program ends.
inline int RunServerBenchmarks(int argc, char **argv, std::unique_ptr<DemoProfileServer> &server,
                               const QString &profile, const std::function<void(const QString &database)> &grow)
{
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    server = std::make_unique<DemoProfileServer>(profile, grow);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
