/*
 * Opens administrator connections to database files and runs statements or reads values through
 * them. The Database class holds one connection for several calls; the free functions that take a
 * file name build a Database for a single call, while RowsOf and ExecOn work on a connection the
 * caller already has. MakeScratchDatabase supplies empty files by copying a seed built on first
 * use.
 */
#include "TestDatabase.h"

#include "TestFolders.h"

#include "IBCQuery.h"

#include <QtCore/QDir>

namespace TestSupport {

Database::Database(const QString &file, const QString &password)
{
    m_connection.SetDatabase(file);
    m_connection.SetUsername(QStringLiteral("SYSDBA"));
    m_connection.SetPassword(password);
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
    // Parameters count from 0 in the order of the list: the values 7 and "x" go to Param(0) and
    // Param(1).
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
    // The invalid value for an empty result becomes 0 in Count, which converts it with toLongLong.
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

QString MakeScratchDatabase(const QString &file)
{
    // Made once, kept to the end of the process; no connection holds it.
    static const TempDir seedDir(QStringLiteral("scratch-seed"));
    // A static initializer runs once even when several threads arrive together. The seed's folder
    // is declared before it, since the path is built inside that folder.
    static const QString seed = [] {
        const QString made = QDir(seedDir.path()).filePath(QStringLiteral("seed.fdb"));
        TIBCConnection create;
        create.SetDatabase(made);
        create.SetUsername(QStringLiteral("SYSDBA"));
        create.SetForcedWrites(false);
        create.CreateDatabase(16384, QStringLiteral("GBK"));
        // Detached before the file is first copied, so that the copy is taken from a database at
        // rest.
        create.Disconnect();
        return made;
    }();
    return CopyFile(seed, file);
}

QList<QVariantList> RowsOf(TIBCConnection &connection, const QString &sql, const QVariantList &values)
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.Open();
    QList<QVariantList> rows;
    for (; !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row << query.Field(i).Value();
        rows << row;
    }
    query.Close();
    return rows;
}

void ExecOn(TIBCConnection &connection, const QString &sql, const QVariantList &values)
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.ExecSQL();
}

void Exec(const QString &databaseFile, const QString &sql)
{
    // The temporary Database lasts to the end of this statement, so each call pays for a
    // connection of its own.
    Database(databaseFile).Exec(sql);
}

QVariant Value(const QString &databaseFile, const QString &sql, const QVariantList &values)
{
    return Database(databaseFile).Value(sql, values);
}

QStringList Lines(const QString &databaseFile, const QString &sql)
{
    Database db(databaseFile);
    TIBCQuery query(db.Connection());
    query.SetSQL(sql);
    QStringList lines;
    for (query.Open(); !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).AsString();
        // The separator is not escaped: a row of 1 and "A" gives "1|A", and a value holding "|"
        // reads like two columns.
        lines << values.join(u'|');
    }
    return lines;
}

} // namespace TestSupport
