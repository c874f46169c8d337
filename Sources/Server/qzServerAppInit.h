#pragma once
// The start-up of the application server program qzServer, in this order:
//
// 1. The database engine must load and answer its version (what the Windows
//    build checked of the Firebird services); otherwise the program ends
//    with "数据库服务没有安装，系统不能运行！" or "启动数据库服务失败，系统不能
//    运行！".
// 2. One instance per home folder: the first takes the lock file
//    "Config/qzServer.lock" of its home folder and listens on a local
//    socket named after the folder (InstanceName); a second start on the
//    same home folder, whatever its environment, asks the first through the
//    socket to show its window, and ends. A server on another home folder
//    (its own profiles and ports) runs beside it. What a killed server
//    left (its lock file) is taken over at the next start.
// 3. The demo profile's entry "演示账套" in "Config/Profiles.xml" is made to
//    point to "Data/Demo.WDB" under the home folder (when the file exists).
// 4. With "--service" the server runs without a window, listening, until
//    SIGINT or SIGTERM (the systemd unit qzServer.service starts it so).
//    "/u" as the first argument upgrades the demo profile's database and
//    ends, with no window and no display needed, listening on no port: its
//    notices and errors go to stderr and the log, the exit code tells the
//    result (0: the profile is at the template's version). The upgrade
//    works on a copy that one rename puts in the profile's place: SIGINT or
//    SIGTERM stop it, and any stop leaves the profile as it was
//    (qzProfileRecovery.h). A server running on the same home folder, or a
//    copy an earlier build left beside the profile, makes it end with 1 at
//    once.
//    Otherwise the server window runs the program until SIGINT, SIGTERM or
//    its exit command. A stop signal at any step of the start ends it there,
//    in order and with 0 (qzStopSignals.h); SIGHUP changes nothing.
// 5. The server then stops in order (TServerDataModule::
//    Shutdown) and ends with 0; the caller of Run shuts the database engine
//    down after it (IBCEngine.h).
//
// "--home DIR" names the home folder (qzHomeFolder.h) in either mode.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class TqzSingleInstance;

namespace qzServerAppInit {

inline const QString MutexName = QStringLiteral("ruZedivUzuvir.Mutex");
// The single-instance lock of a home folder, under it.
inline const QString LockFileName = QStringLiteral("Config/qzServer.lock");
inline const QString ServiceName = QStringLiteral("qzServer");
inline const QString ServiceArgument = QStringLiteral("--service");
inline const QString UpgradeArgument = QStringLiteral("/u");
// What the second instance sends the first.
inline constexpr char ShowRequest[] = "WM_SHOW_SERVER\n";

// Step 1. Answers false after handing the failure's text to report (the
// engine's own failure to load stays silent, as the function library's check
// did).
bool CheckDatabaseServer(const std::function<void(const QString &)> &report);

// Step 3. Nothing when the file does not exist, when the demo database
// "Data/Demo.WDB" does not exist, when its root has no "Definitions", or
// when an entry named "演示账套" (any case) names a database on a Firebird
// server (the demo profile was moved there); otherwise every entry named
// "演示账套" goes, an entry named "Nolvo" (any case) and every other stays
// as it is, and the demo entry is appended last; the file is written as XML
// 1.0 in UTF-8. Raises the XML reader's error for a file that cannot be
// read.
void RepairDemoProfile();

// A show request of a second start reaches the server window as
// WM_SHOW_SERVER (nothing while there is no window).
void ShowServerOnRequest(TqzSingleInstance &instance);

// The name of the single-instance lock and socket of a home folder: the
// mutex's name followed by a digest of the folder's canonical path.
QString InstanceName(const QString &homeFolder);

// The arguments after the program's name, without "--home DIR".
bool IsServiceRequest(const QStringList &arguments);
// The first argument is exactly "/u" (case counts).
bool IsUpgradeRequest(const QStringList &arguments);

// What a second start on a home prints before it ends with 1: the home
// folder and the running server's process id (when known).
QString AlreadyRunningText(const QString &homeFolder, qint64 pid);

// Raises the process's soft limit of open descriptors to its hard limit.
void RaiseDescriptorLimit();

// The program: the steps above; answers the exit code.
int Run(int argc, char **argv);

} // namespace qzServerAppInit

// The single-instance guard of step 2: a lock file, locked until the guard
// goes (and removed then), and a local socket of the abstract namespace (no
// file) for the show requests. The file a killed process left is locked
// anew; the lock file and the socket file that an earlier build kept under
// the name in the folder of temporary files are removed when no process
// holds them.
class TqzSingleInstance : public QObject
{
    Q_OBJECT
public:
    TqzSingleInstance(const QString &name, const QString &lockFile, QObject *parent = nullptr);
    ~TqzSingleInstance() override;

    // True for the first instance, which then listens for requests; false
    // when another process holds the lock, or when the lock file cannot be
    // made (Problem tells why).
    bool Acquire();
    bool Acquired() const { return m_lockFd >= 0; }
    // Why the lock could not be tried; empty when another process holds it.
    const QString &Problem() const { return m_problem; }
    // As a second instance: asks the first to show its window. False when
    // no first instance took the request.
    bool RequestShow(int timeoutMs = 3000) const;
    // As a second instance: the process id of the instance that holds the
    // lock; 0 when it is not known.
    qint64 HolderPid() const;

Q_SIGNALS:
    // A second instance asked to show the window.
    void ShowRequested();

private:
    void readRequest();

    QString m_name, m_lockFile, m_problem;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
};
