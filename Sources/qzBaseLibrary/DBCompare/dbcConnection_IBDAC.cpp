#include "dbcConnection_IBDAC.h"

#include "dbcDB_IBDAC.h"

#include "IBCConnection.h"

TDBCConnectionIBDAC::TDBCConnectionIBDAC(QObject *Owner) : TDBCCustomConnection(Owner)
{
    SetDatabaseType(dbInterBase);
    SetConnectionType(cnIBDAC);
}

TDBCConnectionIBDAC::~TDBCConnectionIBDAC() = default;

bool TDBCConnectionIBDAC::HasDatabase()
{
    if (m_database)
        return true;
    DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral(" (") + objectName()
                   + QStringLiteral("): Database property not assigned."));
    return false;
}

bool TDBCConnectionIBDAC::GetConnected()
{
    return m_database && m_database->Connected();
}

void TDBCConnectionIBDAC::SetConnected(bool Value)
{
    if (Value && !HasDatabase())
        return;
    SwitchConnected(
        Value, [this] { m_database->Connect(); },
        [this] {
            // What the caller left uncommitted is kept, not lost with the
            // attachment.
            if (m_database->InTransaction())
                m_database->Commit();
            m_database->Disconnect();
        });
}

TDBCQuery *TDBCConnectionIBDAC::CreateQuery(QObject *Owner)
{
    auto *q = new TDBCIBDACQuery(Owner, m_database);
    q->Connection = this;
    return q;
}

void TDBCConnectionIBDAC::StartTransaction()
{
    if (HasDatabase())
        m_database->StartTransaction();
}

void TDBCConnectionIBDAC::Commit()
{
    if (HasDatabase())
        m_database->Commit();
}

void TDBCConnectionIBDAC::Rollback()
{
    if (HasDatabase())
        m_database->Rollback();
}

bool TDBCConnectionIBDAC::InTransaction()
{
    return m_database && m_database->InTransaction();
}

bool TDBCConnectionIBDAC::CreateDatabase()
{
    DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral(" (") + objectName()
                   + QStringLiteral("): CreateDatabase not supported."));
    return false;
}

// The engine's connection reads every character set into QString through
// UTF8, so exception messages read as stored whatever the database's own
// character set: the one asked for is not needed.
void TDBCConnectionIBDAC::ReConnect(const QString &)
{
    if (!HasDatabase())
        return;
    HoldDatabaseOpen(true);
    if (m_database->Connected())
        m_database->Disconnect();
    try {
        m_database->Connect();
    } catch (...) {
        HoldDatabaseOpen(false);
        throw;
    }
    HoldDatabaseOpen(false);
}

// The embedded engine (and a server for its last attachment) closes a
// database when its last attachment goes: its page and metadata caches are
// dropped and the next attachment reads the database afresh. A script that
// reconnects after each group of drops pays that dozens of times; a second
// attachment held meanwhile keeps the database open, while the reconnected
// attachment still starts without the requests the old one had compiled.
void TDBCConnectionIBDAC::HoldDatabaseOpen(bool Hold)
{
    if (!Hold) {
        m_holder.reset();
        return;
    }
    if (m_holder || !m_database)
        return;
    auto holder = std::make_unique<TIBCConnection>();
    holder->SetServer(m_database->Server());
    holder->SetPort(m_database->Port());
    holder->SetDatabase(m_database->Database());
    holder->SetUsername(m_database->Username());
    holder->SetPassword(m_database->Password());
    holder->SetRole(m_database->Role());
    try {
        holder->Connect();
        m_holder = std::move(holder);
    } catch (const std::exception &) {
        // Without it the reconnection only costs more.
    }
}
