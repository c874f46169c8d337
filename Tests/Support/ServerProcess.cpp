/*
 * Runs qzServer as a child process on a temporary home folder and observes it from outside. A
 * ServerHome has to be filled before a ServerProcess is built on it, since the constructor starts
 * the program at once, and has to stay while the program runs. Port and Output read the file that
 * standard output goes to, while the measuring methods read the process's entries under /proc and
 * so need Linux. Stop and Kill both end in Finish, whose wait also lets QProcess notice that the
 * program has ended.
 */
#include "ServerProcess.h"

#include "ProcessProgress.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QRegularExpression>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {

ServerHome::ServerHome(int tcpPort, int httpPort) : m_tcpPort(tcpPort), m_httpPort(httpPort)
{
    setSettings(QString());
    CopyDemoProfile(file(QStringLiteral("Data/Demo.WDB")));
    // Without names the list is still written, as a file with no definition in it.
    listProfiles({});
}

void ServerHome::setSettings(const QString &elements)
{
    // The whole file is replaced, so elements of an earlier call are gone unless passed again. The
    // elements are filled in last and unescaped: they must be XML already, and a percent sign in
    // them is not taken for a place marker.
    WriteFile(file(QStringLiteral("Config/qzServer.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<qzServer>\r\n"
                             "  <ServerPort>%1</ServerPort>\r\n  <HTTPPort>%2</HTTPPort>\r\n"
                             "  <AutoBackup>False</AutoBackup>\r\n%3</qzServer>\r\n")
                  .arg(m_tcpPort)
                  .arg(m_httpPort)
                  .arg(elements)
                  .toUtf8());
}

QString ServerHome::file(const QString &relative) const
{
    return QDir(path()).filePath(relative);
}

void ServerHome::listProfiles(const QStringList &names)
{
    QList<std::pair<QString, QString>> definitions;
    for (int i = 0; i < names.size(); ++i) {
        // Numbered from 0 by position, not by name: two names give Profile0.WDB and Profile1.WDB.
        const QString data = QStringLiteral("Data/Profile%1.WDB").arg(i);
        CopyDemoProfile(file(data));
        definitions.append({names[i], QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=plumbweed;Dialect=3;"
                                                     "Charset=GB_2312")
                                          .arg(file(data))});
    }
    listDefinitions(definitions);
}

void ServerHome::listDefinitions(const QList<std::pair<QString, QString>> &definitions)
{
    QString text;
    // Escaped because names and connection strings may hold characters that XML reserves. The arg
    // with two values fills both places at once, so a "%2" within a name stays text.
    for (const auto &[name, connection] : definitions)
        text += QStringLiteral("<Definition><Name>%1</Name><ConnectionString>%2</ConnectionString>"
                               "<Default>False</Default></Definition>")
                    .arg(name.toHtmlEscaped(), connection.toHtmlEscaped());
    WriteFile(file(QStringLiteral("Config/Profiles.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager>"
                             "<Definitions>%1</Definitions></ConnectionManager>\n")
                  .arg(text)
                  .toUtf8());
}

ServerProcess::ServerProcess(const ServerHome &home, const QStringList &arguments, Display display,
                             int descriptorLimit, const QList<std::pair<QString, QString>> &variables)
{
    // The modifier runs in the child between fork and exec, so the limit binds the program and not
    // the test. Only async-signal-safe calls may stand in it.
    if (descriptorLimit > 0)
        m_process.setChildProcessModifier([descriptorLimit] {
            const rlimit limit{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test's own environment may name a platform or a display, which the program would inherit
    // if these stayed.
    if (display == Display::None) {
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // The engine's lock folder of the program's own. A program killed in
    // the middle of the engine's work (as the tests of crashes kill it)
    // leaves the locks it held there held for good, and in the machine's
    // default folder they would stall every process of every test program
    // that attaches a database. Programs need not share it: the engine
    // opens a database file for one process at a time, and another that
    // tries is refused by the file's own lock.
    const QString engineLocks = QDir(m_logs.path()).filePath(QStringLiteral("engine-locks"));
    QDir().mkpath(engineLocks);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), engineLocks);
    // These come last and so override the settings above. Only LD_PRELOAD is extended: "a.so"
    // inherited and "b.so" given make "a.so:b.so".
    for (const auto &[name, value] : variables) {
        const QString preload = environment.value(name);
        environment.insert(name, name == QLatin1String("LD_PRELOAD") && !preload.isEmpty()
                                     ? preload + QLatin1Char(':') + value
                                     : value);
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(BinFile(QStringLiteral("qzServer")));
    m_process.setArguments(QStringList{QStringLiteral("--home"), home.path()} + arguments);
    m_process.setStandardOutputFile(QDir(m_logs.path()).filePath(QStringLiteral("stdout")));
    m_process.setStandardErrorFile(QDir(m_logs.path()).filePath(QStringLiteral("stderr")));
    m_process.start();
    // Waits for the launch, so that SinceStart does not count it. A failed start shows later as a
    // process that is not running, for which Port answers 0.
    m_process.waitForStarted();
    m_started.start();
}

// The wait lets the killed program be gone before its log folder, which is declared first and
// therefore destroyed last.
ServerProcess::~ServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int ServerProcess::Port(const QString &what)
{
    // The line must be complete up to its newline, so a number half written is not taken. "TCP
    // port 8090" gives 8090; with further text after the number the answer is 0.
    const QRegularExpression line(what + QStringLiteral(" port (\\d+)(.*)\n"));
    for (int i = 0; i < 300; ++i) {
        // Taken before the output is read: if the program ends in between, one more round still
        // sees its last lines.
        const bool ended = m_process.state() == QProcess::NotRunning;
        const QRegularExpressionMatch m = line.match(Output());
        if (m.hasMatch())
            return m.captured(2).isEmpty() ? m.captured(1).toInt() : 0;
        if (ended)
            break;
        // Serves as the pause between looks, 300 times 100 ms or about 30 seconds in all, and is
        // cut short when the program ends.
        m_process.waitForFinished(100);
    }
    return 0;
}

QList<int> ServerProcess::ListeningPorts() const
{
    // The socket inodes among the process's open files ...
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
    // QDir::System is needed because links to sockets and pipes have targets that do not exist as
    // paths.
    for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(name));
        const QString prefix = QStringLiteral("socket:[");
        // Qt answers the link's target as an absolute path, so the prefix is searched for rather
        // than expected at the start: "/proc/7/fd/socket:[4711]" gives "4711".
        const int at = target.lastIndexOf(prefix);
        if (at >= 0)
            inodes.insert(target.mid(at + prefix.size()).chopped(1));
    }
    // ... that the kernel's tables show listening (state 0A).
    QList<int> ports;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Skips the table's heading line.
        file.readLine();
        while (!file.atEnd()) {
            const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
            // Field 3 is the state and field 9 the inode. The tables list the sockets of other
            // processes too, which the inode test leaves out.
            if (fields.size() < 10 || fields.at(3) != QLatin1String("0A") || !inodes.contains(fields.at(9)))
                continue;
            // Address and port are in hexadecimal: "0100007F:1F90" gives 8080. A port bound on
            // several addresses, or in both tables, is listed once.
            const int port = fields.at(1).section(QLatin1Char(':'), -1).toInt(nullptr, 16);
            if (!ports.contains(port))
                ports.append(port);
        }
    }
    return ports;
}

double ServerProcess::CpuSeconds() const
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (m_process.state() != QProcess::Running || !file.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, which is in brackets: utime and
    // stime are the 12th and 13th of them, in clock ticks.
    const QByteArray text = file.readAll();
    // The name may itself hold spaces and brackets, so the last closing bracket counts; 2 skips it
    // and the space after it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // With 100 ticks a second, 150 user and 50 system ticks give 2.0 seconds.
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

int ServerProcess::OpenDescriptors() const
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(m_process.processId())).entryList(QDir::Files | QDir::System).size());
}

bool ServerProcess::Stop(int signal, int limitMs)
{
    ::kill(pid_t(m_process.processId()), signal);
    return Finish(limitMs);
}

bool ServerProcess::FinishWhileWorking()
{
    return WaitWhileWorking(m_process);
}

bool ServerProcess::Finish(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // An end that is noticed only after the limit counts as a miss. waitForFinished also answers
    // false for a process already known to have ended, so a second Finish is false too.
    return m_process.waitForFinished(limitMs) && timer.elapsed() <= limitMs;
}

void ServerProcess::Kill()
{
    m_process.kill();
    Finish(StopLimitMs);
}

QString ServerProcess::Output() const
{
    return QString::fromUtf8(ReadFile(QDir(m_logs.path()).filePath(QStringLiteral("stdout"))));
}

QString ServerProcess::Errors() const
{
    return QString::fromUtf8(ReadFile(QDir(m_logs.path()).filePath(QStringLiteral("stderr"))));
}

QString HttpProfileNames(int httpPort)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("http://127.0.0.1:%1/RODL/GetProfileNames").arg(httpPort)});
    // Generous: on a machine busy with other builds the first answer can take
    // well over ten seconds.
    if (!curl.waitForFinished(60000))
        return QStringLiteral("(no answer)");
    // Empty when curl ended without an answer, as on a refused connection; "(no answer)" means
    // that curl did not start or did not end in time.
    return QString::fromUtf8(curl.readAllStandardOutput());
}

qint64 ServerProcess::ResidentBytes() const
{
    const QByteArray status = ReadFile(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Holds meaning only after the end has been waited for. A program ended by an unhandled signal
// counts as crashed and gives false, whatever its exit code.
bool ServerProcess::EndedWithZero() const
{
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

} // namespace TestSupport
