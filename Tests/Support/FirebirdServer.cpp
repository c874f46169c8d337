/*
 * Runs a private Firebird server as a child process and keeps its whole state in one temporary
 * folder. The constructor checks the installation, makes the folder and passwords, then start()
 * writes the settings, has isql create the security database and launches the server until it
 * listens on a port of its own. Errors on that path are kept in m_failure instead of being thrown.
 * Stop and Start reuse the port, folder and environment of the first start, so database names
 * given out earlier stay valid. The destructor ends the process before it removes the folder.
 */
#include "FirebirdServer.h"

#include "ProcessProgress.h"
#include "TestRemoting.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace TestSupport {

namespace {

const char *const ServerBinary = "/usr/sbin/firebird";
const char *const SecurityScript = "/usr/share/firebird/3.0/security.sql";
const char *const Isql = "/usr/bin/isql-fb";

// The installed engine's root folder (firebird.msg, intl/).
QString installRoot()
{
    // The first folder that has the character set module wins; with none the answer is empty, and
    // the constructor then counts the server as not installed.
    for (const char *root : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                             "/usr/lib/firebird/3.0"})
        if (QFileInfo::exists(QLatin1String(root) + QStringLiteral("/intl/libfbintl.so")))
            return QLatin1String(root);
    return QString();
}

QString password()
{
    // At most 16 characters of 0-9 and a-f, so the text can stand between quotes in the isql
    // script without escaping.
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    // A short write counts as a failure too, and truncating lets a later attempt replace the
    // settings in place.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool alive(qint64 pid)
{
    int status = 0;
    // waitpid answers 0 just while the child runs. Once it has ended, the first call reaps it and
    // answers its pid, later calls answer -1, and both read as not alive. A pid of 0 must not get
    // through, because waitpid would take it as any child of the process group.
    return pid > 0 && ::waitpid(pid_t(pid), &status, WNOHANG) == 0;
}

// The inodes of the sockets listening on the port of 127.0.0.1 or of
// every address, from the kernel's table.
QList<QByteArray> listeners(int port)
{
    QList<QByteArray> inodes;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    // The table writes ports as four upper-case hex digits: 3050 becomes 0BEA.
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    // The first line holds the column titles.
    table.readLine();
    while (!table.atEnd()) {
        // Lines are padded with blanks, so they are simplified before the split; field 1 is then
        // the local address, field 3 the state and field 9 the inode.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 9 && fields.at(3) == "0A"
            && (fields.at(1) == "0100007F:" + portHex || fields.at(1) == "00000000:" + portHex))
            inodes << fields.at(9);
    }
    return inodes;
}

// Whether the process holds one of the sockets.
bool holds(qint64 pid, const QList<QByteArray> &inodes)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because a socket's entry is a link to no real path, which QDir
    // otherwise leaves out. For a process that has ended the list is empty and the answer is
    // false.
    const QStringList fds = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[64] = {};
        const ssize_t length = ::readlink((folder + u'/' + fd).toLocal8Bit().constData(), target, sizeof target - 1);
        // The process may close a descriptor between the listing and this call; such an entry is
        // passed over.
        if (length <= 0)
            continue;
        // readlink adds no terminating zero, so the length it answered bounds the text.
        const QByteArray link(target, int(length));
        for (const QByteArray &inode : inodes)
            if (link == "socket:[" + inode + ']')
                return true;
    }
    return false;
}

} // namespace

FirebirdServer &FirebirdServer::Shared()
{
    static const std::unique_ptr<FirebirdServer> server = std::make_unique<FirebirdServer>();
    return *server;
}

FirebirdServer::FirebirdServer()
{
    // A missing package sets the skip reason; whatever goes wrong after this check sets m_failure,
    // so a test can tell a skip from a failure.
    m_available = QFileInfo::exists(QLatin1String(ServerBinary)) && QFileInfo::exists(QLatin1String(SecurityScript))
                  && QFileInfo::exists(QLatin1String(Isql)) && !installRoot().isEmpty();
    if (!m_available) {
        m_skipReason = QStringLiteral("firebird3.0-server (with firebird3.0-utils) is not installed");
        return;
    }
    // A short folder: the server keeps its lock files in it.
    char pattern[] = "/tmp/qzfb-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern holds the real folder afterwards.
    if (!::mkdtemp(pattern)) {
        m_failure = QStringLiteral("Cannot make a temporary folder.");
        return;
    }
    m_folder = QString::fromLocal8Bit(pattern);
    m_adminPassword = password();
    m_clientPassword = password();
    // start() leaves m_failure empty when the server ended or never listened; its own output is
    // then the explanation.
    if (!start() && m_failure.isEmpty())
        m_failure = QStringLiteral("The Firebird server did not start:\n") + output();
}

FirebirdServer::~FirebirdServer()
{
    stop();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void FirebirdServer::stop()
{
    // Also called between port attempts, when the child may have ended already. SIGTERM gets 30
    // seconds, and polling with alive() reaps the child as soon as it ends. After SIGKILL the
    // blocking waitpid does the reaping, so no zombie stays behind.
    if (alive(m_pid)) {
        ::kill(pid_t(m_pid), SIGTERM);
        const QDeadlineTimer deadline(30000);
        while (alive(m_pid) && !deadline.hasExpired())
            QThread::msleep(50);
        if (alive(m_pid)) {
            ::kill(pid_t(m_pid), SIGKILL);
            ::waitpid(pid_t(m_pid), nullptr, 0);
        }
    }
    // Forgetting the pid keeps a later call from signalling a process that was given the same
    // number.
    m_pid = 0;
}

void FirebirdServer::Stop()
{
    stop();
}

bool FirebirdServer::Start()
{
    // A running server is left as it is.
    if (alive(m_pid))
        return true;
    // Start relies on the port and environment that start() stored, and on the settings file still
    // in the folder.
    if (!m_available || m_port == 0 || !launch(m_environment))
        return false;
    // Unlike the first start, there is no move to another port: the names that tests hold contain
    // this one.
    if (waitForPort(30) == 1)
        return true;
    m_failure = QStringLiteral("The Firebird server did not start again on port %1:\n").arg(m_port) + output();
    return false;
}

QString FirebirdServer::Address() const
{
    return Host() + u'/' + QString::number(m_port);
}

QString FirebirdServer::DataFolder() const
{
    return m_folder + QStringLiteral("/data");
}

QString FirebirdServer::DatabaseName(const QString &fileName) const
{
    return Address() + u':' + DataFolder() + u'/' + fileName;
}

QString FirebirdServer::PutDatabase(const QString &localFile, const QString &fileName)
{
    const QString target = DataFolder() + u'/' + fileName;
    // QFile::copy does not overwrite, so a file of that name has to go first.
    QFile::remove(target);
    if (!QFile::copy(localFile, target))
        throw std::runtime_error(("cannot copy " + localFile + " to the Firebird server's folder").toStdString());
    // The copy takes over the source's permissions, and a read-only source would give a database
    // that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return DatabaseName(fileName);
}

int FirebirdServer::UserAttachments(const QString &fileName) const
{
    // The monitoring tables show an ordinary user just his own attachments, hence SYSDBA. With two
    // test connections open the answer is 2, as the query leaves out its own.
    TIBCConnection connection;
    connection.SetDatabase(DatabaseName(fileName));
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.SetPassword(m_adminPassword);
    connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("select count(*) from mon$attachments "
                                "where mon$attachment_id <> current_connection and mon$system_flag = 0"));
    query.Open();
    const int count = query.Field(0).AsInteger();
    query.Close();
    connection.Disconnect();
    return count;
}

QString FirebirdServer::output() const
{
    QFile file(m_folder + QStringLiteral("/server.out"));
    // The last 3000 bytes are enough for a failure message; before the first launch there is no
    // file and the text is empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(3000)) : QString();
}

// Waits until the server listens on its port: 1 when it does, 0 when it
// ended or the time ran out, -1 when another process listens there (the
// port, free when it was chosen, was taken before the server bound it: a
// connection there would reach that process, not the server).
int FirebirdServer::waitForPort(int seconds) const
{
    const QDeadlineTimer deadline(seconds * 1000);
    // Checking the process each round ends the wait early when the server fails at startup,
    // instead of using up the whole time.
    while (!deadline.hasExpired() && alive(m_pid)) {
        const QList<QByteArray> inodes = listeners(m_port);
        if (!inodes.isEmpty())
            return holds(m_pid, inodes) ? 1 : -1;
        QThread::msleep(100);
    }
    return 0;
}

// The settings are the server's alone: its port on 127.0.0.1 and its
// security database.
bool FirebirdServer::writeSettings() const
{
    // Written again whenever the port changes, since the server reads its port from here at
    // launch.
    return writeFile(m_folder + QStringLiteral("/firebird.conf"),
                     QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n"
                                    "ServerMode = Super\nDefaultDbCachePages = 1024\n")
                         .arg(m_port)
                         .arg(m_folder + QStringLiteral("/security3.fdb"))
                         .toUtf8());
}

bool FirebirdServer::start()
{
    // The order matters: isql reads the settings written here, and the server needs the security
    // database that isql makes.
    const QString root = installRoot();
    const QString security = m_folder + QStringLiteral("/security3.fdb");
    m_port = FreeLocalPort();
    QDir(m_folder).mkpath(QStringLiteral("data"));
    QDir(m_folder).mkpath(QStringLiteral("lock"));
    QDir(m_folder).mkpath(QStringLiteral("intl"));
    // The character sets' module is copied, not linked (a linked one is
    // loaded, but its character sets are not found).
    const bool written =
        writeSettings()
        && writeFile(m_folder + QStringLiteral("/databases.conf"), ("security.db = " + security + "\n").toUtf8())
        && writeFile(m_folder + QStringLiteral("/plugins.conf"), QByteArray())
        && QFile::copy(root + QStringLiteral("/firebird.msg"), m_folder + QStringLiteral("/firebird.msg"))
        && QFile::copy(root + QStringLiteral("/intl/libfbintl.so"), m_folder + QStringLiteral("/intl/libfbintl.so"))
        && QFile::copy(root + QStringLiteral("/intl/fbintl.conf"), m_folder + QStringLiteral("/intl/fbintl.conf"));
    if (!written || m_port == 0) {
        m_failure = QStringLiteral("Cannot prepare the Firebird server's folder %1.").arg(m_folder);
        return false;
    }

    // A reference to the member, so that Start can launch again later with the same variables.
    // FIREBIRD makes both isql and the server take the folder as their root.
    QProcessEnvironment &environment = m_environment;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), m_folder);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_folder + QStringLiteral("/lock"));
    environment.insert(QStringLiteral("FIREBIRD_TMP"), m_folder);

    // The security database with its users, made by the embedded engine of
    // isql under the server's settings.
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QLatin1String(Isql), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                     QStringLiteral("SYSDBA")});
    if (!isql.waitForStarted(10000)) {
        m_failure = QStringLiteral("isql-fb did not start");
        return false;
    }
    // The database is created first, the installed script then fills it, and the users come last.
    // With -bail isql stops at the first error, which the exit code check below turns into a
    // failure.
    isql.write(QStringLiteral("CREATE DATABASE '%1';\nINPUT '%2';\n"
                              "CREATE USER SYSDBA PASSWORD '%3' USING PLUGIN Srp;\n"
                              "CREATE USER %4 PASSWORD '%5' USING PLUGIN Srp;\nCOMMIT;\n")
                   .arg(security, QLatin1String(SecurityScript), m_adminPassword, ClientUser(), m_clientPassword)
                   .toUtf8());
    // The end of the input is what makes isql finish.
    isql.closeWriteChannel();
    if (!WaitWhileWorking(isql) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        m_failure = QStringLiteral("The Firebird server's security database was not made:\n")
                    + QString::fromLocal8Bit(isql.readAll());
        return false;
    }

    // A port taken by another process before the server bound it is left
    // to that process: the server starts again on another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first round uses the port already written. Later rounds end the server that lost its
        // port before the settings change; the security database does not depend on the port and
        // is kept.
        if (attempt > 0) {
            stop();
            m_port = FreeLocalPort();
            if (m_port == 0 || !writeSettings()) {
                m_failure = QStringLiteral("Cannot prepare the Firebird server's folder %1.").arg(m_folder);
                return false;
            }
        }
        if (!launch(environment))
            return false;
        const int listening = waitForPort(30);
        // Just -1, a port held by another process, leads to another round; 0 goes back as a plain
        // failure.
        if (listening >= 0)
            return listening == 1;
    }
    m_failure = QStringLiteral("Other processes took the Firebird server's port five times.");
    return false;
}

// Starts the server as a child of this process that the kernel ends with it.
bool FirebirdServer::launch(const QProcessEnvironment &environment)
{
    // Everything the child needs is built before the fork, because in a program with threads the
    // child may make just async-signal-safe calls until execve, and allocating memory is not one
    // of them.
    std::vector<QByteArray> variables;
    for (const QString &entry : environment.toStringList())
        variables.push_back(entry.toLocal8Bit());
    // The pointers lead into the variables' own bytes, so that vector must stay unchanged until
    // execve.
    std::vector<char *> envp;
    for (QByteArray &entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray out = (m_folder + QStringLiteral("/server.out")).toLocal8Bit();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_failure = QStringLiteral("Cannot start the Firebird server.");
        return false;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, the signal would never come; a changed
        // parent pid shows this. The signal is tied to the thread that forked, so that thread has
        // to outlive the server.
        if (::getppid() != parent)
            ::_exit(1);
        // Truncated at each launch, so output() shows the latest run alone.
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        char *argv[] = {const_cast<char *>(ServerBinary), nullptr};
        ::execve(ServerBinary, argv, envp.data());
        ::_exit(127);
    }
    // The fork worked, but execve may still fail; the child then exits with 127 and waitForPort
    // sees it as ended.
    m_pid = pid;
    return true;
}

} // namespace TestSupport
