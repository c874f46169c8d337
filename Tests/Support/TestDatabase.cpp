#include "TestDatabase.h"

#include "IBCQuery.h"

namespace TestSupport {

Database::Database(const QString &file)
{
    m_connection.SetDatabase(file);
    m_connection.SetUsername(QStringLiteral("SYSDBA"));
    m_connection.Connect();
}

Database::~Database() = default;

void Database::Exec(const QString &sql, const QVariantList &values)
{
    if (values.isEmpty()) {
        m_connection.ExecSQL(sql);
        return;
    }
    TIBCQuery query(m_connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.ExecSQL();
}

QVariant Database::Value(const QString &sql, const QVariantList &values)
{
    TIBCQuery query(m_connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.Open();
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

void Exec(const QString &databaseFile, const QString &sql)
{
    Database(databaseFile).Exec(sql);
}

QVariant Value(const QString &databaseFile, const QString &sql, const QVariantList &values)
{
    return Database(databaseFile).Value(sql, values);
}

} // namespace TestSupport
