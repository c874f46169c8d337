#include "qzServerAppInit.h"

#include "fServerDataModule.h"
#include "fServerForm.h"

#include "MessageDlg.h"
#include "ExceptionText.h"
#include "qzDBCompare.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzLibrary_Intf.h"
#include "qzProfileManager.h"
#include "qzProfileRecovery.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzServerUtils.h"
#include "qzStopSignals.h"
#include "qzToolObject.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "duAssistServer.h"
#include "TRtcHttpServer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSaveFile>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtWidgets/QApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzServerAppInit {

namespace {

const QString kDemoProfileName = QStringLiteral("演示账套");

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    std::fflush(stream);
}

// A stop ends the program within StopLimitMs of its signal, whatever the
// database engine does. The stop's own steps are bounded (calls get
// ShutdownGraceMs, their cancel CancelWaitMs, the engine's shutdown of
// abandoned calls 2 s), but the engine's detach and shutdown are not: on a
// database it stopped work on (a consistency check), or with a call stuck
// inside it, they may wait for ever. Past the limit the program says so and
// ends at once with 1; the engine rolls back what was left open when the
// database is next opened.
constexpr int StopLimitMs = 9500;

void endAtStopLimit()
{
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(StopLimitMs));
            std::fprintf(stderr,
                         "qzServer did not stop within %d ms of %s: it ends now without waiting for the database "
                         "engine\n",
                         StopLimitMs, qzStopSignals::StopSignalName());
            std::fflush(nullptr);
            std::_Exit(1);
        }).detach();
    });
}

// A stop signal ends the event loop (qzStopSignals.h); it is posted, so
// that one that comes before the loop runs ends it as soon as it runs.
void quitOnStop()
{
    qzStopSignals::OnStop([application = QCoreApplication::instance()] {
        endAtStopLimit();
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

// The start ends at a stop signal that came before its next step: what it
// has taken goes as the steps unwind, and the program ends with 0.
bool stoppedDuringStart()
{
    if (!qzStopSignals::StopRequested())
        return false;
    endAtStopLimit();
    printLine(stdout, QStringLiteral("qzServer 启动时收到 %1，停止启动").arg(QLatin1String(qzStopSignals::StopSignalName())));
    return true;
}

// The stop gave up on calls that do not end: the program ends now, with
// its code, while they run; the engine closes their attachments and rolls
// their transactions back. Nothing else is torn down, since they use it.
[[noreturn]] void endAbandoningCalls(int code)
{
    TIBCEngine::ShutdownAbandoning(2000);
    printLine(stdout, QStringLiteral("qzServer stopped"));
    std::fflush(nullptr);
    std::_Exit(code);
}

// A profile whose database file the program cannot write (the file, its
// folder or its disk read-only): the engine opens it read-only and refuses
// every login to it. Said at the start, before any client meets it.
void reportUnwritableProfiles()
{
    IqzProfileList *list = ServerObject().GetProfileList();
    if (!list)
        return;
    for (const TqzProfilePtr &profile : list->GetInternalProfileList()) {
        if (profile->OnServer() || !profile->DatabaseExists())
            continue;
        const QString file = profile->GetFullDBName();
        if (::access(QFile::encodeName(file).constData(), W_OK) == 0)
            continue;
        const int error = errno;
        printLine(stderr, QStringLiteral("账套“%1”的数据库文件 %2 不能写入（%3）：该账套的登录和保存都会失败，"
                                         "请检查文件、所在文件夹和磁盘的写入权限")
                              .arg(profile->Name(), file, QString::fromLocal8Bit(std::strerror(error))));
    }
}

int runService()
{
    TServerDataModule dataModule;
    if (stoppedDuringStart()) {
        dataModule.Shutdown();
        printLine(stdout, QStringLiteral("qzServer stopped"));
        return 0;
    }
    // The service framework of the Windows build activated the server of
    // the data module it made; here the start-up does.
    try {
        dataModule.Server().SetActive(true);
    } catch (const std::exception &e) {
        printLine(stderr, ExceptionText(e));
        return 1;
    }
    const auto *assist = qobject_cast<TdmAssistServer *>(ServerFramework().Module(QStringLiteral("TdmAssistServer")));
    reportUnwritableProfiles();
    printLine(stdout, QStringLiteral("服务器已启动，正在监听端口：%1").arg(dataModule.Server().Port()));
    printLine(stdout, QStringLiteral("TCP port %1").arg(dataModule.Server().Port()));
    if (assist && assist->HttpServer().isListening())
        printLine(stdout, QStringLiteral("HTTP port %1").arg(assist->HttpServer().ListeningPort()));
    else if (assist)
        printLine(stdout, QStringLiteral("HTTP port %1 is not free, trying again: %2")
                              .arg(assist->HttpServer().ServerPort())
                              .arg(assist->HttpServer().LastError()));
    quitOnStop();
    const int code = QCoreApplication::exec();
    qzStopSignals::OnStop({});
    dataModule.Shutdown();
    if (dataModule.CallsAbandoned())
        endAbandoningCalls(code);
    printLine(stdout, QStringLiteral("qzServer stopped"));
    return code;
}

// Whether the demo profile's definition puts it on a Firebird server is read
// from the profile file without opening a database: the list would open
// every database to read its version, and the engine writes to a file it
// opens, while a failed upgrade of the file puts back the copy that it makes
// before anything opens it, byte for byte.
bool demoProfileOnServer()
{
    const QString fileName = HomeFilePath(QStringLiteral("Config/Profiles.xml"));
    if (!QFile::exists(fileName))
        return false;
    TDAConnectionManager definitions;
    definitions.LoadFromFile(fileName);
    for (const TDAConnectionDefinition &definition : definitions.Connections()) {
        if (definition.Name.compare(kDemoProfileName, Qt::CaseInsensitive) != 0)
            continue;
        TIBCConnection connection;
        connection.SetConnectString(definition.ConnectionString);
        return !connection.IsEmbedded();
    }
    return false;
}

// "/u": the demo profile's database brought up to the template's structure,
// through the profile manager; its refusals and errors end the program with
// a failure. A demo profile that was moved to a Firebird server is upgraded
// there.
int upgradeDemoProfile()
{
    auto *manager = dynamic_cast<TqzProfileManager *>(ServerObject().GetProfileManager());
    if (!manager)
        throw EqzError(QStringLiteral("账套管理没有载入！"));
    if (const TqzProfilePtr demo =
            demoProfileOnServer() ? ServerObject().GetProfileList()->FindProfile(kDemoProfileName) : nullptr;
        demo && demo->OnServer()) {
        manager->UpgradeProfile(demo->Name(), false);
        demo->Refresh();
        return demo->ProfileVersion().compare(TqzSysUtils::GetTemplateVersion(), Qt::CaseInsensitive) == 0 ? 0 : 1;
    }
    // What an upgrade of the demo profile left when it stopped is put in
    // order first (a copy an earlier build kept of it refuses the upgrade).
    const QString demoFile = HomeFilePath(QStringLiteral("Data/Demo.WDB"));
    TqzProfileRecovery::RecoverFile(demoFile, {kDemoProfileName});
    // A refusal is shown without an error: success is the profile at the
    // template's version.
    return manager->UpgradeProfileFile(demoFile, false) ? 0 : 1;
}

// "/u" without anyone at the keyboard: the profile manager's notices go to
// stderr and the log instead of a box, nothing listens, and a stop signal
// ends the upgrade with the profile as it was.
int runUpgrade()
{
    // A stop signal during "/u": the upgrade stops at its next step and the
    // profile's copy is put back.
    qzStopSignals::OnStop(RequestUpgradeStop);
    const auto previous = TqzProfileManager::SetInformationBox([](const QString &text, const QString &) {
        printLine(stderr, text);
        LogIt(text);
    });
    int code = 1;
    try {
        code = upgradeDemoProfile();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("升级演示账套失败：") + ExceptionText(e);
        printLine(stderr, text);
        LogIt(text);
    }
    qzStopSignals::OnStop({});
    TqzProfileManager::SetInformationBox(previous);
    if (code == 0)
        printLine(stdout, QStringLiteral("演示账套已是账套模板的版本%1").arg(TqzSysUtils::GetTemplateVersion()));
    return code;
}

int runWindowed(TqzSingleInstance &instance)
{
    QApplication::setApplicationDisplayName(ServiceName);
    // The window lives in the tray: closing a message box while it hides
    // there must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    TServerDataModule dataModule;
    TServerForm form(dataModule);
    ServerObject().SetServerWindowHandle(&form);
    if (stoppedDuringStart()) {
        ServerObject().SetServerWindowHandle(nullptr);
        dataModule.Shutdown();
        return 0;
    }
    ShowServerOnRequest(instance);
    reportUnwritableProfiles();
    quitOnStop();
    const int code = QApplication::exec();
    qzStopSignals::OnStop({});
    dataModule.Shutdown();
    if (dataModule.CallsAbandoned())
        endAbandoningCalls(code);
    return code;
}

} // namespace

bool CheckDatabaseServer(const std::function<void(const QString &)> &report)
{
    if (!TqzServerDBUtils::FirebirdInstalled()) {
        report(QStringLiteral("数据库服务没有安装，系统不能运行！"));
        return false;
    }
    if (!TqzServerDBUtils::StartFBService(600)) {
        report(QStringLiteral("启动数据库服务失败，系统不能运行！"));
        return false;
    }
    return TqzServerUtils::CheckUDF();
}

void RepairDemoProfile()
{
    const QString fileName = HomeFilePath(QStringLiteral("Config/Profiles.xml"));
    QFile file(fileName);
    // Without its file the demo profile is not listed: a home whose
    // profiles moved to a Firebird server has none.
    if (!file.exists() || !QFile::exists(HomeFilePath(QStringLiteral("Data/Demo.WDB"))))
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能读取文件%1：%2").arg(fileName, file.errorString()));
    QDomDocument document = qzXml::XmlFromBytes(file.readAll());
    file.close();
    QDomElement definitions = document.documentElement().firstChildElement(QStringLiteral("Definitions"));
    if (definitions.isNull())
        return;

    // A demo profile that was moved to a Firebird server stays where it
    // was put, and no second one is added beside it.
    const QDomNodeList children = definitions.childNodes();
    for (int i = 0; i < children.size(); ++i) {
        const QDomElement child = children.at(i).toElement();
        if (child.isNull()
            || child.firstChildElement(QStringLiteral("Name")).text().compare(kDemoProfileName, Qt::CaseInsensitive) != 0)
            continue;
        TIBCConnection connection;
        connection.SetConnectString(child.firstChildElement(QStringLiteral("ConnectionString")).text());
        if (!connection.IsEmbedded())
            return;
    }

    // From the last entry to the first: every demo entry goes, "Nolvo" and
    // the others stay.
    for (int i = children.size() - 1; i >= 0; --i) {
        const QDomElement child = children.at(i).toElement();
        if (child.isNull())
            continue;
        const QString name = child.firstChildElement(QStringLiteral("Name")).text();
        if (name.compare(QStringLiteral("Nolvo"), Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare(kDemoProfileName, Qt::CaseInsensitive) == 0)
            definitions.removeChild(child);
    }

    QDomElement demo = document.createElement(QStringLiteral("Definition"));
    const auto add = [&](const QString &element, const QString &text) {
        QDomElement e = document.createElement(element);
        if (!text.isEmpty())
            e.appendChild(document.createTextNode(text));
        demo.appendChild(e);
    };
    add(QStringLiteral("Name"), kDemoProfileName);
    add(QStringLiteral("ConnectionString"),
        TDAConnectionString::Build(QString(), HomeFilePath(QStringLiteral("Data/Demo.WDB")), QStringLiteral("SYSDBA"),
                                   TqzToolObject::AdminPassword()));
    add(QStringLiteral("Default"), QStringLiteral("False"));
    add(QStringLiteral("Description"), QString());
    add(QStringLiteral("ConnectionType"), QString());
    definitions.appendChild(demo);

    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(qzXml::XmlToBytes(document, qzXml::EncodingUTF8)) < 0 ||
        !out.commit())
        throw EqzError(QStringLiteral("不能写入文件%1：%2").arg(fileName, out.errorString()));
}

void ShowServerOnRequest(TqzSingleInstance &instance)
{
    QObject::connect(&instance, &TqzSingleInstance::ShowRequested,
                     [] { PostMessage(ServerObject().ServerWindowHandle(), WM_SHOW_SERVER, 0, 0); });
}

// The mutex of the Windows build was one per desktop session, which let a
// service and a desktop server run side by side; here the home folder
// scopes it, so that servers of different homes can share a machine while
// two starts on one home (one set of profiles and settings) cannot.
QString InstanceName(const QString &homeFolder)
{
    const QString folder = QDir(homeFolder).canonicalPath();
    const QByteArray digest =
        QCryptographicHash::hash((folder.isEmpty() ? homeFolder : folder).toUtf8(), QCryptographicHash::Sha1);
    return MutexName + QLatin1Char('.') + QString::fromLatin1(digest.toHex().left(16));
}

QString AlreadyRunningText(const QString &homeFolder, qint64 pid)
{
    const QString folder = QDir::toNativeSeparators(homeFolder);
    return pid > 0 ? QStringLiteral("qzServer 已在运行（主目录 %1，进程号 %2），本次启动退出。").arg(folder).arg(pid)
                   : QStringLiteral("qzServer 已在运行（主目录 %1），本次启动退出。").arg(folder);
}

bool IsServiceRequest(const QStringList &arguments)
{
    return arguments.contains(ServiceArgument);
}

bool IsUpgradeRequest(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == UpgradeArgument;
}

void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int Run(int argc, char **argv)
{
    // Every connection, database file and log takes a descriptor: the
    // server may open as many as the system lets it.
    RaiseDescriptorLimit();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        arguments = SetHomeFolderFromArguments(arguments);
    } catch (const std::exception &e) {
        printLine(stderr, ExceptionText(e));
        return 2;
    }
    // A stop signal that came before a step of the start ends it there,
    // with 0 (qzStopSignals.h).
    if (stoppedDuringStart())
        return 0;
    const bool service = IsServiceRequest(arguments);
    // The upgrade shows nothing: it needs no display.
    const bool upgrade = !service && IsUpgradeRequest(arguments);
    const bool windowed = !service && !upgrade;
    std::unique_ptr<QCoreApplication> application;
    if (windowed)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(ServiceName);

    const auto report = [windowed](const QString &text) {
        printLine(stderr, text);
        if (windowed && !qzStopSignals::StopRequested())
            MessageDialog(text, QStringLiteral("错误"), TMsgDlgType::mtError, {QStringLiteral("确定")});
    };
    if (stoppedDuringStart())
        return 0;
    if (!CheckDatabaseServer(report))
        return stoppedDuringStart() ? 0 : 1;
    if (stoppedDuringStart())
        return 0;

    // A second start on the same home ends with the reason on stderr and a
    // failure, in every mode (a service manager or a script sees why);
    // with a window, the first server's window is shown as well.
    TqzSingleInstance instance(InstanceName(HomeFolder()), HomeFilePath(LockFileName));
    if (!instance.Acquire()) {
        if (!instance.Problem().isEmpty()) {
            report(instance.Problem());
            return 1;
        }
        // The running server serves the demo profile: it is not changed
        // under it.
        if (upgrade)
            printLine(stderr, QStringLiteral("服务器正在运行，不能升级演示账套！"));
        else if (windowed)
            instance.RequestShow();
        printLine(stderr, AlreadyRunningText(HomeFolder(), instance.HolderPid()));
        return 1;
    }

    try {
        RepairDemoProfile();
        // Clients that ask the HTTP server for the service definition get
        // the main library's.
        TdmAssistServer::SetServerRODL(qzLibrary::Definition());
        if (stoppedDuringStart())
            return 0;
        if (upgrade)
            return runUpgrade();
        return service ? runService() : runWindowed(instance);
    } catch (const std::exception &e) {
        report(ExceptionText(e));
        return 1;
    }
}

} // namespace qzServerAppInit

// --- TqzSingleInstance ----------------------------------------------------------

TqzSingleInstance::TqzSingleInstance(const QString &name, const QString &lockFile, QObject *parent)
    : QObject(parent), m_name(name), m_lockFile(lockFile)
{
}

// The file goes with the lock; a killed server's stays, unlocked, and the
// next start takes it.
TqzSingleInstance::~TqzSingleInstance()
{
    m_server.reset();
    if (m_lockFd >= 0) {
        QFile::remove(m_lockFile);
        ::close(m_lockFd);
    }
}

namespace {

// The lock file and the local socket an earlier build of the program kept
// in the folder of temporary files, under the instance's name, go when
// no process holds them; false while one does (that program runs on the
// home).
bool releaseEarlierFiles(const QString &name)
{
    QLockFile earlier(QDir::temp().filePath(name + QStringLiteral(".lock")));
    earlier.setStaleLockTime(0);
    if (!earlier.tryLock(0))
        return earlier.error() != QLockFile::LockFailedError;
    earlier.unlock();
    QFile::remove(QDir::temp().filePath(name));
    return true;
}

} // namespace

// The lock is the system's lock of the open file (flock): it goes with the
// process however that ends, so a killed server leaves nothing locked, and
// nothing has to guess whether a process named in a file still runs. The
// file holds the process id for the message of a second start.
bool TqzSingleInstance::Acquire()
{
    if (m_lockFd >= 0)
        return true;
    m_problem.clear();
    const QString folder = QFileInfo(m_lockFile).absolutePath();
    const QByteArray path = QFile::encodeName(m_lockFile);
    const auto cannot = [&](const QString &what) {
        m_problem = QStringLiteral("不能%1锁文件%2（%3），无法确认本主目录没有别的服务器在运行！")
                        .arg(what, m_lockFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    if (!QDir().mkpath(folder))
        return cannot(QStringLiteral("建立"));
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return cannot(QStringLiteral("建立"));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? false : cannot(QStringLiteral("锁定"));
        }
        // The file may have gone between the open and the lock (the server
        // that held it stopped and removed it): the lock must be on the
        // file the path names now.
        struct stat locked{}, named{};
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino) {
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
                // The lock holds all the same; only the message of a second
                // start lacks the process id.
            }
            m_lockFd = fd;
            break;
        }
        ::close(fd);
    }
    if (!releaseEarlierFiles(m_name)) {
        ::close(std::exchange(m_lockFd, -1));
        return false;
    }
    // The show requests come through a socket of the abstract namespace:
    // it leaves no file behind, whatever ends the process. Someone else's
    // socket under the name only costs the show requests: the lock decides.
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (server->listen(m_name)) {
        connect(server.get(), &QLocalServer::newConnection, this, &TqzSingleInstance::readRequest);
        m_server = std::move(server);
    } else {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("不能监听本地套接字%1（%2），另一次启动不能请求显示窗口")
                         .arg(m_name, server->errorString())
                         .toUtf8()
                         .constData());
    }
    return true;
}

qint64 TqzSingleInstance::HolderPid() const
{
    QFile file(m_lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

void TqzSingleInstance::readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One request per connection, a line.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(256);
            if (line == qzServerAppInit::ShowRequest) {
                socket->write("OK\n");
                socket->flush();
                emit ShowRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

bool TqzSingleInstance::RequestShow(int timeoutMs) const
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(qzServerAppInit::ShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == "OK\n";
}
