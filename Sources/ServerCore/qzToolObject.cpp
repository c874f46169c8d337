#include "qzToolObject.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzAdminPassword.h"
#include "qzNewId.h"
#include "qzUtils.h"

// Every tool has a connection of its own, so two tools never disturb each
// other's open datasets or transactions.
TqzToolObject::TqzToolObject()
    : m_database(std::make_unique<TIBCConnection>())
    , m_general(std::make_unique<TIBCQuery>(*m_database))
    , m_command(std::make_unique<TIBCQuery>(*m_database))
{
}

TqzToolObject::~TqzToolObject()
{
    m_command.reset();
    m_general.reset();
    Disconnect();
}

QString TqzToolObject::AdminPassword()
{
    return qzAdminPassword();
}

void TqzToolObject::SetAdminPassword(const QString &password)
{
    qzSetAdminPassword(password);
}

// File names are compared exactly: on this system two spellings that differ
// in case are two files.
void TqzToolObject::SetDBFileName(const QString &fileName)
{
    if (fileName == m_dbFileName && m_database->Connected())
        return;
    m_dbFileName = fileName;
    Disconnect();
    Database();
}

TIBCConnection &TqzToolObject::Database()
{
    if (!m_database->Connected()) {
        m_database->SetSQLDialect(3);
        m_database->SetDatabase(m_dbFileName);
        m_database->SetUsername(QStringLiteral("SYSDBA"));
        m_database->SetPassword(AdminPassword());
        m_database->SetCharSet(QStringLiteral("GB_2312"));
        m_database->Connect();
    }
    return *m_database;
}

void TqzToolObject::Disconnect()
{
    if (m_database->Connected())
        m_database->Disconnect();
}

void TqzToolObject::ExecuteCommand(const QString &sql)
{
    Database();
    m_command->Close();
    m_command->SetSQL(sql);
    m_command->ExecSQL();
}

qint64 TqzToolObject::GetId()
{
    return qzNewId(Database());
}

qint64 TqzToolObject::GetUniqueId()
{
    return ::GetUniqueId();
}

std::unique_ptr<TIBCQuery> TqzToolObject::NewDataSet(const QString &sql)
{
    auto query = std::make_unique<TIBCQuery>(Database());
    query->SetSQL(sql);
    return query;
}
