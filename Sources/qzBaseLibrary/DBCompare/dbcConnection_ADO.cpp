/*
 * Opens, closes and queries through an ADO connection that belongs to someone else. SetConnected
 * hands its open and close steps to SwitchConnected, while ReConnect and CreateDatabase work on
 * the ADO connection directly. Its guarded pointer can become null at any time between calls, so
 * the methods test it before use.
 */
#include "dbcConnection_ADO.h"

#include "dbcDB_ADO.h"

#include "ADOError.h"

TDBCConnectionADO::TDBCConnectionADO(QObject *Owner) : TDBCCustomConnection(Owner)
{
    SetDatabaseType(dbMSSQL);
    SetConnectionType(cnADO);
}

TDBCConnectionADO::~TDBCConnectionADO() = default;

bool TDBCConnectionADO::GetConnected()
{
    return m_connection && m_connection->Connected();
}

void TDBCConnectionADO::SetConnected(bool Value)
{
    SwitchConnected(
        Value,
        [this] {
            // Raised inside the step, so that a missing connection takes the same route as a
            // failure of Open.
            if (!m_connection)
                throw EADOError(QLatin1String(ClassName()) + QStringLiteral(" (") + objectName()
                                + QStringLiteral("): Connection not assigned."));
            m_connection->Open();
        },
        [this] {
            // Asks the ADO connection itself, since this class's own InTransaction answers false
            // whatever is open there.
            if (m_connection->InTransaction())
                m_connection->CommitTrans();
            m_connection->Close();
        });
}

TDBCQuery *TDBCConnectionADO::CreateQuery(QObject *Owner)
{
    auto *q = new TDBCADOQuery(Owner, m_connection);
    q->Connection = this;
    return q;
}

bool TDBCConnectionADO::CreateDatabase()
{
    if (!m_connection) {
        DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral("(") + objectName()
                       + QStringLiteral("): Database not assigned."));
        return false;
    }
    if (m_connection->Connected())
        m_connection->Close();
    return true;
}

void TDBCConnectionADO::ReConnect(const QString &)
{
    if (!m_connection)
        return;
    if (m_connection->Connected())
        m_connection->Close();
    // Not run through SwitchConnected: what Open raises goes straight to the caller.
    m_connection->Open();
}

TADOConnection *ADOConnectionOf(TDBCCustomConnection *Connection)
{
    // A null Connection passes through both casts as null and ends at the last return.
    if (auto c = qobject_cast<TDBCConnectionADO *>(Connection))
        return c->Connection();
    if (auto c = qobject_cast<TDBCConnection *>(Connection))
        if (auto db = qobject_cast<TDBCADODatabase *>(c->Database()))
            return db->ADOConnection();
    return nullptr;
}
