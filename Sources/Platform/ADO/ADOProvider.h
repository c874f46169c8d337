#pragma once
// What an ADO connection string asks for, as Qt SQL can give it. The
// string's "Provider" picks the driver:
//
//   PostgreSQL                      QPSQL
//   MySQLProv, MySQL, MariaDB       QMYSQL
//   MSDASQL or no provider          QODBC, the other keys (and the ones in
//                                   "Extended Properties") as the ODBC string
//   Microsoft.Jet.OLEDB, ...ACE...  QODBC over the MDBTools driver
//   SQLOLEDB, SQLNCLI, ASAProv, OraOLEDB, IBMDADB2, Sybase.ASEOLEDBProvider,
//   PervasiveOLEDB                  QODBC with that system's ODBC driver
//
// For QPSQL and QMYSQL "Data Source" (or "Server") is the host, optionally
// "host:port" or "host,port"; "Location", "Initial Catalog" or "Database"
// the database; "Port", "User ID" and "Password" as named.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

struct TADOSqlSettings
{
    // The Qt SQL driver: "QPSQL", "QMYSQL" or "QODBC".
    QString Driver;
    QString Host;
    int Port = -1;
    // The database; for QODBC the whole ODBC connection string.
    QString Database;
    QString User;
    QString Password;
};

// The string's "key=value" pairs in order; a value may be in double quotes
// (which may hold ";"), keys are trimmed, an empty part is skipped.
QList<QPair<QString, QString>> ADOConnectionStringParts(const QString &ConnectionString);
// The first value of Key (compared without regard to case); empty when the
// key is absent.
QString ADOConnectionStringValue(const QList<QPair<QString, QString>> &Parts, const QString &Key);
TADOSqlSettings ADOSqlSettings(const QString &ConnectionString);
// The string with the values of every password key ("Password", "Pwd")
// replaced by "*******".
QString ADOMaskPassword(const QString &ConnectionString);
