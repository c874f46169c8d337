#include "IBCServices.h"

#include "IBCSQLMonitor.h"
#include "IBC_p.h"

using namespace Firebird;
using IBCApi::Ref;

namespace {

// Attaches to the service manager of the embedded engine or of a server.
Ref<IService> attachService(IBCApi::Status &status, const IBCApi::DatabaseName &name, const QString &user,
                            const QString &password)
{
    IBCApi::checkEngineUp();
    IBCApi::Xpb spb(IXpbBuilder::SPB_ATTACH);
    spb.tag(isc_spb_utf8_filename); // file names travel as UTF-8
    if (!user.isEmpty())
        spb.string(isc_spb_user_name, user);
    if (!password.isEmpty())
        spb.string(isc_spb_password, password);
    spb.string(isc_spb_config, IBCApi::providersConfig(name.embedded()));
    IService *s = IBCApi::dispatcher()->attachServiceManager(status.get(), name.serviceManager().toUtf8().constData(),
                                                            spb.length(), spb.buffer());
    if (status.failed()) {
        if (s)
            s->release();
        status.raise();
    }
    return Ref<IService>(s);
}

void detachService(IBCApi::Status &status, Ref<IService> &service)
{
    service->detach(status.get());
    if (status.failed()) {
        status.get()->init();
        service.reset();
    } else {
        service.forget();
    }
}

int readLength(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

namespace IBCInternal {

QString serviceServerVersion(const QString &host, const QString &user, const QString &password)
{
    IBCApi::Status status;
    Ref<IService> service = attachService(status, IBCApi::DatabaseName::parse(host, QString(), QStringLiteral("x")),
                                          user, password);
    const unsigned char items[] = {isc_info_svc_server_version};
    unsigned char buffer[1024] = {};
    service->query(status.get(), 0, nullptr, sizeof items, items, sizeof buffer, buffer);
    if (status.failed()) {
        EIBCError e = IBCApi::makeError(status.get());
        status.get()->init();
        detachService(status, service);
        throw e;
    }
    QString version;
    if (buffer[0] == isc_info_svc_server_version) {
        const int n = readLength(buffer + 1);
        version = QString::fromUtf8(reinterpret_cast<const char *>(buffer + 3), n);
    }
    detachService(status, service);
    return version;
}

} // namespace IBCInternal

struct TIBCService::Private
{
    QString server, port, user, password, database;
    bool verbose = false;
    std::function<void(const QString &)> onLine;
    IBCApi::DatabaseName name() const { return IBCApi::DatabaseName::parse(server, port, database); }
};

TIBCService::TIBCService(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}
TIBCService::~TIBCService() = default;

QString TIBCService::Server() const { return d->server; }
void TIBCService::SetServer(const QString &server) { d->server = server; }
QString TIBCService::Port() const { return d->port; }
void TIBCService::SetPort(const QString &port) { d->port = port; }
QString TIBCService::Username() const { return d->user; }
void TIBCService::SetUsername(const QString &user) { d->user = user; }
QString TIBCService::Password() const { return d->password; }
void TIBCService::SetPassword(const QString &password) { d->password = password; }
QString TIBCService::Database() const { return d->database; }
void TIBCService::SetDatabase(const QString &database) { d->database = database; }
bool TIBCService::Verbose() const { return d->verbose; }
void TIBCService::SetVerbose(bool verbose) { d->verbose = verbose; }
void TIBCService::SetOnLine(std::function<void(const QString &)> onLine) { d->onLine = std::move(onLine); }

void TIBCService::Execute()
{
    const IBCApi::DatabaseName name = d->name();
    if (name.path.isEmpty())
        throw EIBCError(QStringLiteral("No database name given"));
    IBCApi::Status status;
    TIBCSQLMonitor::Trace(Description(), TIBCSQLMonitor::tfService);
    Ref<IService> service = attachService(status, name, d->user, d->password);
    auto fail = [&]() {
        EIBCError e = IBCApi::makeError(status.get());
        status.get()->init();
        detachService(status, service);
        TIBCSQLMonitor::Trace(e.Message(), TIBCSQLMonitor::tfError);
        throw e;
    };

    const QByteArray start = StartBlock();
    service->start(status.get(), unsigned(start.size()), reinterpret_cast<const unsigned char *>(start.constData()));
    if (status.failed())
        fail();

    // Read the output a line at a time until the service says it is done
    // (an empty line that is not merely "no data yet"). A failure of the
    // service itself is reported by the query that meets its end.
    const unsigned char items[] = {isc_info_svc_line};
    QByteArray buffer(32000, '\0'); // the service manager answers "truncated" to 64K buffers
    for (;;) {
        service->query(status.get(), 0, nullptr, sizeof items, items, unsigned(buffer.size()),
                       reinterpret_cast<unsigned char *>(buffer.data()));
        if (status.failed())
            fail();
        const auto *p = reinterpret_cast<const unsigned char *>(buffer.constData());
        if (p[0] != isc_info_svc_line) {
            // Never take an answer we cannot read for the end of the run.
            detachService(status, service);
            throw EIBCError(QStringLiteral("Unexpected answer %1 from the service manager").arg(p[0]));
        }
        const int n = readLength(p + 1);
        const unsigned char after = p[3 + n];
        if (n == 0) {
            if (after == isc_info_data_not_ready)
                continue;
            break;
        }
        OutputLine(QString::fromUtf8(reinterpret_cast<const char *>(p + 3), n));
    }
    detachService(status, service);
    Finished();
}

void TIBCService::OutputLine(const QString &line)
{
    if (d->onLine)
        d->onLine(line);
}

void TIBCService::Finished()
{
}

TIBCBackupService::TIBCBackupService(QObject *parent) : TIBCService(parent) {}
QString TIBCBackupService::BackupFile() const { return m_backupFile; }
void TIBCBackupService::SetBackupFile(const QString &file) { m_backupFile = file; }

QByteArray TIBCBackupService::StartBlock() const
{
    if (m_backupFile.isEmpty())
        throw EIBCError(QStringLiteral("No backup file given"));
    IBCApi::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, d->name().path);
    spb.string(isc_spb_bkp_file, m_backupFile);
    if (d->verbose)
        spb.tag(isc_spb_verbose);
    return QByteArray(reinterpret_cast<const char *>(spb.buffer()), int(spb.length()));
}

QString TIBCBackupService::Description() const
{
    return QStringLiteral("Backup %1 to %2").arg(d->database, m_backupFile);
}

TIBCRestoreService::TIBCRestoreService(QObject *parent) : TIBCService(parent) {}
QString TIBCRestoreService::BackupFile() const { return m_backupFile; }
void TIBCRestoreService::SetBackupFile(const QString &file) { m_backupFile = file; }
int TIBCRestoreService::PageSize() const { return m_pageSize; }
void TIBCRestoreService::SetPageSize(int pageSize) { m_pageSize = pageSize; }
bool TIBCRestoreService::Replace() const { return m_replace; }
void TIBCRestoreService::SetReplace(bool replace) { m_replace = replace; }

QByteArray TIBCRestoreService::StartBlock() const
{
    if (m_backupFile.isEmpty())
        throw EIBCError(QStringLiteral("No backup file given"));
    IBCApi::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, m_backupFile);
    spb.string(isc_spb_dbname, d->name().path);
    if (m_pageSize > 0)
        spb.integer(isc_spb_res_page_size, m_pageSize);
    spb.integer(isc_spb_options, m_replace ? isc_spb_res_replace : isc_spb_res_create);
    spb.tag(isc_spb_verbose); // always: Finished needs the closing line
    m_completed = false;
    return QByteArray(reinterpret_cast<const char *>(spb.buffer()), int(spb.length()));
}

// A backup file that ends early makes gbak ask for the next volume, which a
// service cannot answer: it gives up, prints "Backup incomplete" on the
// process's console and ends the service without an error status, leaving
// a half-restored database. Only a restore that ran to its end prints
// "finishing, closing, and going home", so a run without it failed.
void TIBCRestoreService::OutputLine(const QString &line)
{
    if (line.contains(QLatin1String("finishing, closing, and going home")))
        m_completed = true;
    if (d->verbose)
        TIBCService::OutputLine(line);
}

void TIBCRestoreService::Finished()
{
    if (m_completed)
        return;
    const QString message = QStringLiteral("Backup incomplete: the restore of %1 did not run to its end").arg(m_backupFile);
    TIBCSQLMonitor::Trace(message, TIBCSQLMonitor::tfError);
    throw EIBCError(message);
}

QString TIBCRestoreService::Description() const
{
    return QStringLiteral("Restore %1 from %2").arg(d->database, m_backupFile);
}
