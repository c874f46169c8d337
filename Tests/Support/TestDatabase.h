#pragma once
// A test's own way into a database file, beside the program under test: a
// connection as the administrator (the embedded engine takes no password),
// statements committed at once, single values read back.

#include "IBCConnection.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace TestSupport {

class Database
{
public:
    // Connects at once; raises the engine's error when it cannot. A
    // database on a Firebird server ("host/port:path") needs the password
    // of its administrator.
    explicit Database(const QString &file, const QString &password = QString());
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    TIBCConnection &Connection() { return m_connection; }

    // Runs a statement and commits it. Without values the text goes to the
    // engine as it is (a ":NAME" in it is no parameter: EXECUTE BLOCK);
    // with values they are bound to its parameters in order.
    void Exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; an invalid value when there is no
    // row.
    QVariant Value(const QString &sql, const QVariantList &values = {});
    qint64 Count(const QString &sql, const QVariantList &values = {}) { return Value(sql, values).toLongLong(); }

private:
    TIBCConnection m_connection;
};

// An empty database at the file (page size 16384, character set GBK, no
// forced writes), as CreateDatabase would make it: a copy of one the process
// made the first time. Making a database costs the engine several times what
// copying its file costs. Raises when the file cannot be written.
QString MakeScratchDatabase(const QString &file);

// A statement through a connection, in its open transaction (nothing
// committed), values bound in order: every row it answers, or none.
QList<QVariantList> RowsOf(TIBCConnection &connection, const QString &sql, const QVariantList &values = {});
void ExecOn(TIBCConnection &connection, const QString &sql, const QVariantList &values = {});

// One statement on a file, committed; one value of a file; the rows of a
// query on a file, each as its values' texts joined by "|", in the query's
// order.
void Exec(const QString &databaseFile, const QString &sql);
QVariant Value(const QString &databaseFile, const QString &sql, const QVariantList &values = {});
QStringList Lines(const QString &databaseFile, const QString &sql);

} // namespace TestSupport
