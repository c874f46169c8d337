#pragma once
// The ground of the client benchmarks: the server program's data module on
// 127.0.0.1 with a copy of the demo profile that the benchmark prepares, and
// a client's framework on the built qzSystem.so logged in as the clerk
// (张三) with his permits loaded; and the main that makes it once the
// application is there and drops it before the application goes.

#include "LoginSupport.h"
#include "ServerProgram.h"
#include "TestFolders.h"
#include "TestHome.h"

#include "qzActionPermit.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzUtils.h"

#include "IBCEngine.h"
#include "TRORemoteService.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <functional>

struct ClerkClient
{
    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    TestSupport::TempDir program{QStringLiteral("program")};
    std::unique_ptr<TestSupport::ServerProgram> server;
    TqzClientModuleManager host;

    // prepare gets the profile's database file before the server starts.
    ClerkClient(TdxBarManager *barManager, TcxPageControl *pages,
                const std::function<void(ClerkClient &, const QString &database)> &prepare)
    {
        const QString profile = QStringLiteral("性能账套");
        const QString database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        prepare(*this, database);
        server = std::make_unique<TestSupport::ServerProgram>();
        server->ListProfiles({{profile, database}});

        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzSystem.so")),
                              program.filePath(QStringLiteral("qzSystem.so")));
        GlobClientAppPath = program.path() + QLatin1Char('/');
        host.BarManager = barManager;
        host.PageControl = pages;
        host.SetChannel(server->NewChannel());
        host.OnGetROService = [this](const QString &name, std::shared_ptr<TRORemoteService> &service) {
            service = host.GetSystemIntf()->GetROService(name);
        };
        TqzFramework::InitFramework(&host);
        QString error;
        if (!Framework()->GetLoginInterface()->ClientLogin(QString::number(kClerk), kClerkPassword, profile, error))
            qFatal("the login was refused: %s", qPrintable(error));
        PermitController()->InitUser(kClerk);
        PermitController()->Refresh();
    }
    // The framework first, then the host unloads the system module.
    ~ClerkClient() { TqzFramework::DestroyInstance(); }
};

// Runs the benchmarks with the client made after the application.
template <class Client>
int RunClientBenchmarks(int argc, char **argv, std::unique_ptr<Client> &client)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TIBCEngine::Guard engine;
    QApplication app(argc, argv);
    client = std::make_unique<Client>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    client.reset();
    return 0;
}
