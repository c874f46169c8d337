#include "IBCServices.h"

#include "IBCSQLMonitor.h"
#include "IBC_p.h"

#include <QtCore/QIODevice>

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
    IBCApi::endQuietly(status, service, &IService::detach<Firebird::CheckStatusWrapper>);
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
    // The run of a started service to its end; fail() raises the status.
    static void converse(TIBCService &self, IBCApi::Status &status, IService *service,
                         const std::function<void()> &fail);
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
    try {
        Private::converse(*this, status, service.get(), fail);
    } catch (...) {
        if (service) {
            status.get()->init();
            detachService(status, service);
        }
        throw;
    }
    detachService(status, service);
    Finished();
}

// Reads the service's answers until it says it is done, and sends it the
// data it asks for. An answer is a series of items, each a tag and what
// follows it, ended by isc_info_end:
//   isc_info_svc_line    u16 length, one line of output (empty: no line now)
//   isc_info_svc_to_eof  u16 length, as much raw output as fitted
//   isc_info_svc_stdin   u32, the bytes the service wants to read now
//   isc_info_data_not_ready, isc_info_truncated, isc_info_svc_timeout
// The service is done when an answer brings no output, asks for nothing and
// is not "not ready yet". Data it asked for goes out in the next query as
// isc_info_svc_line items; an empty one tells it the input has ended. A
// failure of the service itself is reported by the query that meets its end.
void TIBCService::Private::converse(TIBCService &self, IBCApi::Status &status, IService *service,
                                     const std::function<void()> &fail)
{
    QIODevice *output = self.DataOutput();
    QIODevice *input = self.DataInput();
    // A service that reads says through isc_info_svc_stdin how much input
    // it wants; a backup's bytes come as raw output.
    QByteArray items;
    if (output) {
        items.append(char(isc_info_svc_to_eof));
    } else {
        items.append(char(isc_info_svc_line));
        if (input)
            items.append(char(isc_info_svc_stdin));
    }
    // The service manager answers "truncated" to 64K buffers; an item's
    // length must fit in 16 bits.
    constexpr int kChunk = 32000;
    QByteArray buffer(kChunk + 64, '\0');
    QByteArray send;
    quint32 wanted = 0;
    for (;;) {
        send.clear();
        if (wanted > 0) {
            const QByteArray data = input->read(qMin<qint64>(wanted, kChunk));
            send.append(char(isc_info_svc_line));
            send.append(char(data.size() & 0xff));
            send.append(char((data.size() >> 8) & 0xff));
            send.append(data);
            send.append(char(isc_info_end));
        }
        service->query(status.get(), unsigned(send.size()), reinterpret_cast<const unsigned char *>(send.constData()),
                       unsigned(items.size()), reinterpret_cast<const unsigned char *>(items.constData()),
                       unsigned(buffer.size()), reinterpret_cast<unsigned char *>(buffer.data()));
        if (status.failed())
            fail();
        const auto *p = reinterpret_cast<const unsigned char *>(buffer.constData());
        const unsigned char *const end = p + buffer.size();
        bool more = false;
        wanted = 0;
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            switch (tag) {
            case isc_info_svc_line:
            case isc_info_svc_to_eof: {
                if (end - p < 2)
                    throw EIBCError(QStringLiteral("Truncated answer from the service manager"));
                const int n = readLength(p);
                p += 2;
                if (end - p < n)
                    throw EIBCError(QStringLiteral("Truncated answer from the service manager"));
                if (n > 0) {
                    more = true;
                    if (tag == isc_info_svc_line) {
                        self.OutputLine(QString::fromUtf8(reinterpret_cast<const char *>(p), n));
                    } else if (output->write(reinterpret_cast<const char *>(p), n) != n) {
                        throw EIBCError(QStringLiteral("Cannot write the backup: %1").arg(output->errorString()));
                    }
                }
                p += n;
                break;
            }
            case isc_info_svc_stdin:
                if (end - p < 4)
                    throw EIBCError(QStringLiteral("Truncated answer from the service manager"));
                wanted = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
                p += 4;
                if (wanted > 0 && !input)
                    throw EIBCError(QStringLiteral("The service asked for input that nobody gives"));
                break;
            case isc_info_data_not_ready:
            case isc_info_truncated:
            case isc_info_svc_timeout:
                more = true;
                break;
            default:
                // Never take an answer we cannot read for the end of the run.
                throw EIBCError(QStringLiteral("Unexpected answer %1 from the service manager").arg(tag));
            }
        }
        if (!more && wanted == 0)
            return;
    }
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
    if (m_backupFile.isEmpty() && !m_output)
        throw EIBCError(QStringLiteral("No backup file given"));
    IBCApi::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, d->name().path);
    // The output of the lines would mix with the bytes of the backup.
    spb.string(isc_spb_bkp_file, m_output ? QStringLiteral("stdout") : m_backupFile);
    if (!m_skipData.isEmpty())
        spb.string(isc_spb_bkp_skip_data, m_skipData);
    if (m_noGarbageCollection)
        spb.integer(isc_spb_options, isc_spb_bkp_no_garbage_collect);
    if (d->verbose && !m_output)
        spb.tag(isc_spb_verbose);
    return QByteArray(reinterpret_cast<const char *>(spb.buffer()), int(spb.length()));
}

QString TIBCBackupService::Description() const
{
    return QStringLiteral("Backup %1 to %2").arg(d->database, m_output ? QStringLiteral("a stream") : m_backupFile);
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
    if (m_backupFile.isEmpty() && !m_input)
        throw EIBCError(QStringLiteral("No backup file given"));
    IBCApi::Xpb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, m_input ? QStringLiteral("stdin") : m_backupFile);
    spb.string(isc_spb_dbname, d->name().path);
    if (m_pageSize > 0)
        spb.integer(isc_spb_res_page_size, m_pageSize);
    if (!m_skipData.isEmpty())
        spb.string(isc_spb_res_skip_data, m_skipData);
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
    const QString message = QStringLiteral("Backup incomplete: the restore of %1 did not run to its end")
                                .arg(m_input ? QStringLiteral("the stream") : m_backupFile);
    TIBCSQLMonitor::Trace(message, TIBCSQLMonitor::tfError);
    throw EIBCError(message);
}

QString TIBCRestoreService::Description() const
{
    return QStringLiteral("Restore %1 from %2").arg(d->database, m_input ? QStringLiteral("a stream") : m_backupFile);
}
