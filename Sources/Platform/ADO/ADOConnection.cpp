/*
 * Wraps one named Qt SQL connection described by an ADO connection string. Open turns the string
 * into driver settings and registers the connection under m_name; Close unregisters it and emits
 * AfterDisconnect. Database looks the connection up by that name, and m_inTransaction, reset on
 * opening and closing, decides whether a commit or rollback reaches the driver.
 */
#include "ADOConnection.h"

#include "ADOError.h"
#include "ADOProvider.h"

#include <QtCore/QAtomicInt>
#include <QtSql/QSqlError>

namespace {

QString NewConnectionName()
{
    // Atomic, so objects made in different threads still get distinct names: qz-ado-0, qz-ado-1
    // and so on.
    static QAtomicInt counter;
    return QStringLiteral("qz-ado-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TADOConnection::TADOConnection(QObject *Owner) : QObject(Owner), m_name(NewConnectionName()) {}

TADOConnection::~TADOConnection()
{
    Close();
}

bool TADOConnection::Connected() const
{
    // The false matters: by default database() would try to open a closed connection.
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void TADOConnection::SetConnected(bool Value)
{
    if (Value)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    const TADOSqlSettings s = ADOSqlSettings(ConnectionString);
    if (!QSqlDatabase::isDriverAvailable(s.Driver))
        throw EADOError(QStringLiteral("Provider cannot be found. It may not be properly installed (Qt SQL driver %1).")
                            .arg(s.Driver));
    // Drops a registration that is no longer open, so the name can be added afresh.
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    m_driver = s.Driver;
    QSqlDatabase db = QSqlDatabase::addDatabase(s.Driver, m_name);
    db.setDatabaseName(s.Database);
    if (s.Driver != QLatin1String("QODBC")) {
        db.setHostName(s.Host);
        if (s.Port > 0)
            db.setPort(s.Port);
        db.setUserName(s.User);
        db.setPassword(s.Password);
    }
    // A CommandTimeout of 30 sets both the read and the write timeout to 30 seconds.
    if (CommandTimeout > 0 && s.Driver == QLatin1String("QMYSQL"))
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1").arg(CommandTimeout));
    if (!db.open()) {
        const QString text = db.lastError().text();
        // Qt wants no handle in use when a connection is removed, so db is emptied first, after
        // its error text was read.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw EADOError(text);
    }
    m_inTransaction = false;
}

void TADOConnection::Close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // The block ends this handle's life before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_inTransaction = false;
    Q_EMIT AfterDisconnect();
}

QSqlDatabase TADOConnection::Database() const
{
    if (!QSqlDatabase::contains(m_name))
        return QSqlDatabase();
    return QSqlDatabase::database(m_name, false);
}

void TADOConnection::BeginTrans()
{
    if (!Connected())
        throw EADOError(QStringLiteral("Connection is closed."));
    QSqlDatabase db = Database();
    if (!db.transaction())
        throw EADOError(db.lastError().text());
    m_inTransaction = true;
}

void TADOConnection::CommitTrans()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Database();
    // Cleared before the commit, so after a failure the object counts as outside a transaction.
    m_inTransaction = false;
    if (!db.commit())
        throw EADOError(db.lastError().text());
}

void TADOConnection::RollbackTrans()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Database();
    m_inTransaction = false;
    if (!db.rollback())
        throw EADOError(db.lastError().text());
}
