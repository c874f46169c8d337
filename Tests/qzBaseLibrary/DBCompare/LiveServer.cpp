/*
 * Sets up, starts and stops a private MariaDB or PostgreSQL server and runs SQL on it through the
 * server's own command-line client. The constructor checks the binaries, makes the folder, picks
 * the port and calls one of the two start methods; a problem is kept as text in m_skipReason or
 * m_failure, not thrown. CreateDatabase, Execute and Query go through RunClient, which refuses
 * while such a problem stands and otherwise passes the SQL to Run as a child process's standard
 * input. The destructor depends on m_pid and m_folder to stop the server and clean up.
 */
#include "LiveServer.h"

#include "TestRemoting.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtNetwork/QTcpSocket>

#include <memory>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace dbcTest {

namespace {

const char *const MariaServer = "/usr/sbin/mariadbd";
const char *const MariaInstall = "/usr/bin/mariadb-install-db";
const char *const MariaClient = "/usr/bin/mariadb";
const char *const PgBin = "/usr/lib/postgresql/15/bin";

bool IsRoot()
{
    return ::geteuid() == 0;
}

// A server outlives the test program that starts it when that program is
// killed. It must not hold the program's open files meanwhile: the embedded
// Firebird engine locks its machine-wide lock files through them, and a
// lock held by a server's copy of such a file stalls every other program's
// attaches. The program's files are closed at the server's start.
void KeepFilesFromChildren()
{
    // Entries here are named by descriptor number. QDir::System is needed too, because sockets and
    // pipes are not regular files and would be left out.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        // Descriptors 0 to 2 are the standard streams, which children still need.
        if (!ok || fd <= 2)
            continue;
        // The descriptor that read the folder is closed by now, so its number may be stale;
        // F_GETFD then gives -1 and the number is passed over. Close-on-exec is added to the flags
        // already set, and takes effect in the child at exec while the program keeps its files.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

bool ProcessAlive(qint64 Pid)
{
    // Signal 0 delivers nothing and just tests whether the process can be signalled. The test for
    // a positive id also guards the destructor's kills: kill takes 0 as the caller's own process
    // group and -1 as all processes it may signal.
    return Pid > 0 && ::kill(pid_t(Pid), 0) == 0;
}

} // namespace

LiveServer &LiveServer::Shared(Kind Which)
{
    // These statics are destroyed at normal program exit, which runs the destructor of a server
    // that was used. A server that failed to start keeps its slot as well, so later callers see
    // the same failure at once instead of waiting through another start.
    static std::unique_ptr<LiveServer> maria, pg;
    std::unique_ptr<LiveServer> &slot = Which == MariaDB ? maria : pg;
    if (!slot)
        slot = std::make_unique<LiveServer>(Which);
    return *slot;
}

LiveServer::LiveServer(Kind Which) : m_kind(Which)
{
    // Missing binaries end the constructor before a folder or process exists. m_failure stays
    // empty then, so a test can tell a server that is absent from one that is broken.
    if (Which == MariaDB) {
        m_available = QFileInfo::exists(QLatin1String(MariaServer)) && QFileInfo::exists(QLatin1String(MariaInstall))
                      && QFileInfo::exists(QLatin1String(MariaClient));
        if (!m_available) {
            m_skipReason = QStringLiteral("mariadb-server-core and mariadb-client-core are not installed");
            return;
        }
    } else {
        m_available = QFileInfo::exists(QLatin1String(PgBin) + QStringLiteral("/postgres"))
                      && QFileInfo::exists(QLatin1String(PgBin) + QStringLiteral("/initdb"));
        if (!m_available) {
            m_skipReason = QStringLiteral("postgresql (15) is not installed");
            return;
        }
    }
    // A short folder: the server's socket path must fit in 108 bytes.
    char pattern[] = "/tmp/qzlive-XXXXXX";
    // mkdtemp writes the name it chose over the X characters, so the pattern must be a writable
    // array. The folder is open to its owner alone, which is why StartPostgreSQL has to hand it
    // over when another user runs the server.
    if (!::mkdtemp(pattern)) {
        m_failure = QStringLiteral("Cannot make a temporary folder.");
        return;
    }
    m_folder = QString::fromLocal8Bit(pattern);
    m_log = m_folder + QStringLiteral("/server.log");
    m_port = TestSupport::FreeLocalPort();
    // Has to come before the first child process, and marks just the files that are open at this
    // moment.
    KeepFilesFromChildren();
    if (Which == MariaDB)
        StartMariaDB();
    else
        StartPostgreSQL();
}

LiveServer::~LiveServer()
{
    // SIGTERM asks for an orderly shutdown. The server gets 30 s, polled every 50 ms, before
    // SIGKILL, so one that hangs cannot hold up the end of the program for good.
    if (ProcessAlive(m_pid)) {
        ::kill(pid_t(m_pid), SIGTERM);
        const QDeadlineTimer deadline(30000);
        while (ProcessAlive(m_pid) && !deadline.hasExpired())
            QThread::msleep(50);
        if (ProcessAlive(m_pid))
            ::kill(pid_t(m_pid), SIGKILL);
    }
    // Comes after the stop, because a running server still writes into the folder. The test for
    // empty is essential: a QDir on an empty path means the current directory, and that would be
    // deleted with its contents.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

QString LiveServer::User() const
{
    return m_kind == MariaDB ? QStringLiteral("qz") : QStringLiteral("postgres");
}

QString LiveServer::Password() const
{
    return m_kind == MariaDB ? QStringLiteral("qz") : QString();
}

QString LiveServer::OdbcConnectionString(const QString &Database) const
{
    return QStringLiteral("Provider=MSDASQL;Driver={%1};Server=%2;Port=%3;Database=%4;UID=%5;%6")
        .arg(m_kind == MariaDB ? QStringLiteral("MariaDB Unicode") : QStringLiteral("PostgreSQL Unicode"), Host())
        .arg(m_port)
        .arg(Database, User(), Password().isEmpty() ? QString() : QStringLiteral("PWD=") + Password() + u';');
}

QString LiveServer::LogTail() const
{
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The last 3000 bytes, or the whole log when it is shorter, keep a failure message readable.
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(3000));
}

bool LiveServer::Run(const QString &Program, const QStringList &Arguments, QString *Output, const QString &Input)
{
    QProcess p;
    // Error text comes on the same channel as normal output, so a caller's Output explains a
    // failure without a second buffer.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options; without it, runuser would try to read Program's
    // options, such as -D, as its own.
    if (m_asPostgresUser)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                       QStringLiteral("--"), Program} + Arguments);
    else
        p.start(Program, Arguments);
    if (!p.waitForStarted(10000)) {
        if (Output)
            *Output = Program + QStringLiteral(" did not start");
        return false;
    }
    if (!Input.isEmpty())
        p.write(Input.toUtf8());
    // End of input is what makes a client that reads SQL from standard input finish; without it
    // the wait below would run to its limit.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (Output)
        *Output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool LiveServer::WaitForPort(int Seconds)
{
    // Each try uses a fresh socket and waits at most 500 ms, with a pause of 100 ms between tries,
    // as a refused connection returns at once and would otherwise turn this into a busy loop.
    const QDeadlineTimer deadline(Seconds * 1000);
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(500))
            return true;
        QThread::msleep(100);
    }
    return false;
}

void LiveServer::StartMariaDB()
{
    const QString data = m_folder + QStringLiteral("/data");
    // Temporary tables go into the server's own folder: in the shared /tmp,
    // names a concurrent installation or server also uses can be removed
    // from under it.
    const QString tmp = m_folder + QStringLiteral("/tmp");
    // The server does not create its --tmpdir, so the folder must exist before the installer runs.
    QDir().mkpath(tmp);
    // --no-defaults has to be the first option, here and in the calls below, and keeps the
    // machine's own configuration files out. The "normal" root login lets root in without a
    // password, which the grant at the end of this method relies on.
    QStringList install{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                        QStringLiteral("--tmpdir=") + tmp,
                        QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
    if (IsRoot())
        install << QStringLiteral("--user=root");
    QString output;
    if (!Run(QLatin1String(MariaInstall), install, &output)) {
        m_failure = QStringLiteral("mariadb-install-db failed:\n") + output;
        return;
    }
    // The server listens on the loopback address alone. A commit does not wait for the log to
    // reach the disk, which is acceptable because the data is thrown away with the folder.
    QStringList args{QStringLiteral("--no-defaults"),
                     QStringLiteral("--datadir=") + data,
                     QStringLiteral("--tmpdir=") + tmp,
                     QStringLiteral("--port=%1").arg(m_port),
                     QStringLiteral("--bind-address=127.0.0.1"),
                     QStringLiteral("--socket=") + m_folder + QStringLiteral("/sock"),
                     QStringLiteral("--pid-file=") + m_folder + QStringLiteral("/pid"),
                     QStringLiteral("--log-error=") + m_log,
                     QStringLiteral("--skip-log-bin"),
                     QStringLiteral("--innodb-buffer-pool-size=32M"),
                     QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
                     QStringLiteral("--lower-case-table-names=0"),
                     QStringLiteral("--open-files-limit=4096"),
                     QStringLiteral("--character-set-server=utf8mb4"),
                     QStringLiteral("--collation-server=utf8mb4_general_ci")};
    if (IsRoot())
        args << QStringLiteral("--user=root");
    // Its early warnings go to the folder too, not into the test's output.
    QProcess starter;
    starter.setProgram(QLatin1String(MariaServer));
    starter.setArguments(args);
    starter.setWorkingDirectory(m_folder);
    // The error file is opened for appending because both streams share one file; a second
    // truncating open would let them overwrite each other.
    starter.setStandardOutputFile(m_folder + QStringLiteral("/server.out"));
    starter.setStandardErrorFile(m_folder + QStringLiteral("/server.out"), QIODevice::Append);
    // The process id lands in m_pid right away, so the destructor also stops a server that starts
    // but fails one of the steps below.
    if (!starter.startDetached(&m_pid)) {
        m_failure = QStringLiteral("mariadbd did not start");
        return;
    }
    if (!WaitForPort(30)) {
        m_failure = QStringLiteral("MariaDB did not listen on port %1 within 30 s:\n").arg(m_port) + LogTail();
        return;
    }
    // The test user does not exist yet, so this one call goes in as root through the socket;
    // RunClient uses the new user over TCP afterwards.
    const QString grant = QStringLiteral("CREATE USER 'qz'@'%' IDENTIFIED BY 'qz';"
                                         "GRANT ALL ON *.* TO 'qz'@'%' WITH GRANT OPTION;");
    if (!Run(QLatin1String(MariaClient),
             {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_folder + QStringLiteral("/sock"),
              QStringLiteral("-uroot"), QStringLiteral("-e"), grant},
             &output))
        m_failure = QStringLiteral("MariaDB refused the test user:\n") + output;
}

void LiveServer::StartPostgreSQL()
{
    const QString data = m_folder + QStringLiteral("/data");
    // Set before the first Run, which reads it to decide whether to go through runuser.
    m_asPostgresUser = IsRoot();
    if (m_asPostgresUser) {
        // Started directly and not through Run, which would already switch to the postgres user,
        // and that user may not change the folder's owner.
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_folder});
        if (!chown.waitForFinished(10000) || chown.exitCode() != 0) {
            m_failure = QStringLiteral("Cannot hand the folder to the postgres user.");
            return;
        }
    }
    QString output;
    // "trust" means that no password is asked, which matches the empty Password(). --no-locale
    // gives the C locale, so sorting does not depend on the machine's settings.
    if (!Run(QLatin1String(PgBin) + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync"),
              QStringLiteral("--no-locale")},
             &output)) {
        m_failure = QStringLiteral("initdb failed:\n") + output;
        return;
    }
    QString program = QLatin1String(PgBin) + QStringLiteral("/postgres");
    // -k puts the socket into the server's own folder. With the logging collector off the server
    // logs to its standard error, which goes to m_log below, where LogTail reads it.
    QStringList args{QStringLiteral("-D"), data,
                     QStringLiteral("-p"), QString::number(m_port),
                     QStringLiteral("-k"), m_folder,
                     QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                     QStringLiteral("-c"), QStringLiteral("fsync=off"),
                     QStringLiteral("-c"), QStringLiteral("logging_collector=off")};
    qint64 launcher = 0;
    if (m_asPostgresUser) {
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess starter;
    starter.setProgram(program);
    starter.setArguments(args);
    starter.setStandardOutputFile(m_log);
    starter.setStandardErrorFile(m_log, QIODevice::Append);
    if (!starter.startDetached(&launcher)) {
        m_failure = QStringLiteral("postgres did not start");
        return;
    }
    // Under runuser this is the id of runuser, kept for now so that the destructor has a process
    // to stop if a step below fails.
    m_pid = launcher;
    if (!WaitForPort(30)) {
        m_failure = QStringLiteral("PostgreSQL did not listen on port %1 within 30 s:\n").arg(m_port) + LogTail();
        return;
    }
    // The port opens while the server still replays its start; until it
    // says it accepts, a connection is refused with "starting up".
    const QDeadlineTimer ready(30000);
    QString answer;
    while (!Run(QLatin1String(PgBin) + QStringLiteral("/pg_isready"),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                 QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("postgres")},
                &answer)) {
        // Checked after a failed try, so pg_isready runs at least once.
        if (ready.hasExpired()) {
            m_failure = QStringLiteral("PostgreSQL did not accept connections within 30 s:\n") + answer + LogTail();
            return;
        }
        QThread::msleep(100);
    }
    // The server itself, not runuser, is the one to stop.
    QFile pidFile(data + QStringLiteral("/postmaster.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const qint64 pid = pidFile.readLine().trimmed().toLongLong();
        if (pid > 0)
            m_pid = pid;
    }
}

QString LiveServer::CreateDatabase(const QString &Prefix, QString *Error)
{
    // The counter goes up even when the server refuses, so a number is not used twice: prefix
    // "case" gives case_1, then case_2, and another prefix continues with 3.
    const QString name = QStringLiteral("%1_%2").arg(Prefix).arg(++m_databases);
    const QString sql = m_kind == MariaDB ? QStringLiteral("CREATE DATABASE `%1`").arg(name)
                                          : QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
    // The empty database name matters, as the new database cannot be connected to yet: MariaDB's
    // client then selects none, psql uses "postgres".
    return Execute(QString(), sql, Error) ? name : QString();
}

bool LiveServer::Execute(const QString &Database, const QString &Sql, QString *Error)
{
    QString output;
    const bool ok = RunClient(Database, Sql, false, &output);
    if (!ok && Error)
        *Error = output;
    return ok;
}

QString LiveServer::Query(const QString &Database, const QString &Sql, QString *Error)
{
    QString output;
    // An empty answer can also mean a query without rows. Error is written on failure alone, so a
    // caller who must tell the two apart should pass an empty string and look at it afterwards.
    if (!RunClient(Database, Sql, true, &output)) {
        if (Error)
            *Error = output;
        return QString();
    }
    return output.trimmed();
}

bool LiveServer::RunClient(const QString &Database, const QString &Sql, bool Rows, QString *Output)
{
    // Output must not be null here, unlike the optional Error of the public methods, which pass a
    // local string. The start failure or skip reason is returned as if the client had said it.
    if (!m_failure.isEmpty() || !m_available) {
        *Output = m_failure.isEmpty() ? m_skipReason : m_failure;
        return false;
    }
    if (m_kind == MariaDB) {
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                         QStringLiteral("-P%1").arg(m_port), QStringLiteral("-uqz"), QStringLiteral("-pqz"),
                         QStringLiteral("--default-character-set=utf8mb4")};
        // Drops the table frame and the headings, leaving rows with tabs between the values.
        if (Rows)
            args << QStringLiteral("--batch") << QStringLiteral("--skip-column-names");
        if (!Database.isEmpty())
            args << QStringLiteral("-D") << Database;
        return Run(QLatin1String(MariaClient), args, Output, Sql);
    }
    // Without ON_ERROR_STOP psql carries on after a failed statement and still exits with 0, so
    // Run would report success. -q keeps its informational messages out of the rows.
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                     QString::number(m_port), QStringLiteral("-U"), QStringLiteral("postgres"),
                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-q"),
                     QStringLiteral("-d"), Database.isEmpty() ? QStringLiteral("postgres") : Database};
    if (Rows)
        args << QStringLiteral("--no-align") << QStringLiteral("--tuples-only");
    return Run(QLatin1String(PgBin) + QStringLiteral("/psql"), args, Output, Sql);
}

} // namespace dbcTest
