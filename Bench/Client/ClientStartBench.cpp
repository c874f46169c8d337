// What the client program's start costs, from the process's start to the
// user logged in, against the qzServer program on 127.0.0.1 (a home of its
// own with the demo profile), beside its yardstick in the same run:
//
// - the start: a child process runs the client's start-up steps (splash,
//   data module, main window, the framework on qzSystem.so with its
//   channel, the modules that load at start) with the silent login: the
//   remembered password through TryLogin, the login dialog's own call, and
//   the base information that follows it; then the main window is filled
//   and the child says so on its output;
// - the yardstick: a child process that makes its application object and
//   says so at once (the cost of starting a Qt program with these
//   libraries).
//
// Each repetition is one start; the median of 10 is the figure.

#include "ServerProcess.h"
#include "TestFolders.h"

#include "duMain.h"
#include "fMain.h"
#include "qzClientAppInit.h"

#include "qzClientClasses.h"
#include "qzClientMessageBroker.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzUtils.h"

#include "qzHomeFolder.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kStarted[] = "STARTED";

// The child: the client's start with a silent login, or (bare) the
// application object alone.
int runChild(int argc, char **argv, bool bare, const QString &home)
{
    QApplication application(argc, argv);
    if (!bare) {
        SetHomeFolder(home);
        GlobClientAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
        // A warning of a module the build lacks must not wait for a user.
        QTimer dismiss;
        QObject::connect(&dismiss, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        dismiss.start(50);
        if (!qzClientAppInit::StartUp(qzClientAppInit::TLoginMode::Silent))
            return 1;
    }
    std::printf("%s\n", kStarted);
    std::fflush(stdout);
    if (!bare)
        qzClientAppInit::Shutdown();
    return 0;
}

// The server and the client's home: the last login was the administrator's
// with the password remembered.
struct Setup
{
    TestSupport::ServerHome serverHome;
    std::unique_ptr<TestSupport::ServerProcess> server;
    TestSupport::TempDir clientHome{QStringLiteral("client")};

    Setup()
    {
        server = std::make_unique<TestSupport::ServerProcess>(serverHome);
        QDir(clientHome.path()).mkpath(QStringLiteral("Config"));
        SetHomeFolder(clientHome.path());
        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = server->Port(QStringLiteral("TCP"));
        config->ProfileName = QStringLiteral("演示账套");
        config->UserId = 0;
        config->StorePassword = true;
        config->Password = QStringLiteral("888888");
        config->SaveXMLConfig();
        TqzClientConfig::DestroyInstance();
    }
};

Setup *theSetup = nullptr;

// One start of the child, until it says it has started.
void startChild(benchmark::State &state, const char *mode)
{
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(mode), theSetup->clientHome.path()});
        bool started = false;
        while (!started && child.waitForReadyRead(60000))
            started = child.readAll().contains(kStarted);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!started) {
            state.SkipWithError(child.readAllStandardError().constData());
            break;
        }
        child.waitForFinished(60000);
    }
}

void BM_ClientStartToLoggedIn(benchmark::State &state)
{
    startChild(state, "--child-start");
}
BENCHMARK(BM_ClientStartToLoggedIn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(false);

void BM_BareQtProcessStart(benchmark::State &state)
{
    startChild(state, "--child-bare");
}
BENCHMARK(BM_BareQtProcessStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--child-start") == 0 || std::strcmp(argv[1], "--child-bare") == 0))
        return runChild(argc, argv, std::strcmp(argv[1], "--child-bare") == 0, QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    Setup setup;
    theSetup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSetup = nullptr;
    return 0;
}
