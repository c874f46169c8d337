#pragma once
// The server program qzServer of the build as a child process on a home
// folder of its own, as the tests of the program and of crashes run it.
//
//     TestSupport::ServerHome home;                 // Config/qzServer.xml, the demo profile
//     TestSupport::ServerProcess server(home);      // qzServer --home <home> --service
//     const int tcp = server.Port("TCP");           // the port it listens on
//     ...
//     server.Stop(SIGTERM);

#include "TestFolders.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <utility>

namespace TestSupport {

// A home folder for qzServer: "Config/qzServer.xml" with the ports (0: of
// the system's choice), no automatic backup, and a profile list that
// start-up completes with the demo profile "演示账套" (Data/Demo.WDB, which
// a test may remove).
class ServerHome
{
public:
    explicit ServerHome(int tcpPort = 0, int httpPort = 0);

    // Writes "Config/qzServer.xml" again with these elements after the
    // ports and the backup setting ("<LoginFirstWait>10</LoginFirstWait>").
    void setSettings(const QString &elements);

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;

    // Lists copies of the demo profile under these names (Data/<n>.WDB);
    // start-up adds the demo profile itself after them.
    void listProfiles(const QStringList &names);
    // Lists these definitions (name, connection string) alone.
    void listDefinitions(const QList<std::pair<QString, QString>> &definitions);

private:
    TempDir m_dir{QStringLiteral("program")};
    int m_tcpPort, m_httpPort;
};

// qzServer running on a home folder (offscreen, or with no display at all:
// Display::None), with a lock folder of the database engine of its own
// (FIREBIRD_LOCK), so that killing it stalls no other process; it is
// killed when it is still running at the end. Its output goes to files beside it, not pipes:
// a test that waits on its clients reads nothing for minutes, and a full
// pipe would stop every server thread that logs a line.
class ServerProcess
{
public:
    static constexpr int StopLimitMs = 10000;
    enum class Display { Offscreen, None };

    // With descriptorLimit, the program starts under that limit of open
    // descriptors, soft and hard (as after "ulimit -n"); environment sets
    // variables of its environment (a value appended to LD_PRELOAD is
    // loaded besides the test's own).
    explicit ServerProcess(const ServerHome &home, const QStringList &arguments = {QStringLiteral("--service")},
                           Display display = Display::Offscreen, int descriptorLimit = 0,
                           const QList<std::pair<QString, QString>> &environment = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // The port a line "<what> port N" of the output names; 0 when none
    // came, or the port was not free.
    int Port(const QString &what);
    // The TCP ports the program itself listens on now, from its open
    // sockets: for the window, which prints nothing, and free of the race a
    // port chosen beforehand has with other programs.
    QList<int> ListeningPorts() const;
    // Sends the signal; true when the program then ended within the limit.
    bool Stop(int signal, int limitMs = StopLimitMs);
    bool Finish(int limitMs);
    // Waits for the program's end as long as it works (an upgrade, "/u"):
    // false when it did nothing for the stall limit of WaitWhileWorking
    // (ProcessProgress.h) and is still there.
    bool FinishWhileWorking();
    // SIGKILL: the program ends at once, with nothing put in order.
    void Kill();
    // Milliseconds since the program was started (its exec done).
    qint64 SinceStart() const { return m_started.elapsed(); }
    bool EndedWithZero() const;
    int ExitCode() const { return m_process.exitCode(); }
    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    // The program's resident memory now, in bytes (0 when it has ended).
    qint64 ResidentBytes() const;
    // The processor time (user and system) the program has used so far, in
    // seconds (0 when it has ended).
    double CpuSeconds() const;
    // The descriptors the program has open now.
    int OpenDescriptors() const;
    QString Output() const;
    QString Errors() const;

private:
    TempDir m_logs{QStringLiteral("server-output")};
    QProcess m_process;
    QElapsedTimer m_started;
};

// What the program's HTTP server answers to GetProfileNames, asked by curl
// as an outside client would; "(no answer)" when none came within a minute.
QString HttpProfileNames(int httpPort);

} // namespace TestSupport
