#pragma once
// Utilities of the server program and the server framework: files, dialogs,
// profile names and the public-address lookup (TqzServerUtils); the
// database engine, connection pools and the translation of a client's query
// parameters into a where clause (TqzServerDBUtils). Both are utility
// classes with class-level operations only; ServerUtils() and
// ServerDBUtils() answer one instance of each for callers that want one.
//
// The database engine runs embedded in the process: the checks of the
// Windows database service become "the engine loads and answers its
// version", and the engine starts with the process, so there is nothing to
// start or wait for.

#include "qzUtils.h"

#include <QtCore/QThread>

class IntArray;
class qzQueryParamList;
class TDAConnectionManager;
class TDAWhere;
class TIBCConnection;
class TIBCQuery;
class QWidget;

// The text as a date (see TqzServerUtils::qzStrToDate).
QDate qzStrToDate(const QString &text);
// Folder "Data" under the home folder.
QString DefaultDataFolder();

class TqzServerUtils : public TqzUtils
{
public:
    // The database function library of the system: its functions (DAYSBETWEEN,
    // RUPPER, EXTRACTDATE ...) are routines of every profile database here,
    // so there is no library file to find or copy; always true.
    static bool CheckUDF();
    static int GetCondition(int value) { return value; }
    // Ordinals 1 to 10 unchanged, any other value 0 (equal).
    static int GetDACondition(int condition);
    // Clears the list; then, from a text whose root holds "Profiles", adds
    // the text of each profile's "ProfileName" in document order.
    static void GetProfileNames(const QString &xmlText, QStringList &list);
    static void GetProfileNames(QStringList &list) { list.clear(); }
    // The text equals one of the texts, without regard to case.
    static bool IsBillType(const QString &text, const QStringList &list);
    // The database, user id and password of a data-access connection string.
    static void Parse(const QString &connectionString, QString &database, QString &userId, QString &password);
    // "Config/Profiles.xml" under the home folder.
    static QString ProfileXMLFileName();
    // The file dialogs titled "打开" and "保存": true and the chosen file on
    // OK, false on Cancel. The dialog starts in the initial folder when it
    // exists (the save dialog otherwise in the data folder, when that
    // exists).
    static bool qzGetOpenFileName(const QString &filter, QString &fileName, QWidget *owner = nullptr,
                                  const QString &initialFolder = QString());
    static bool qzGetSaveFileName(const QString &filter, QString &fileName, QWidget *owner = nullptr,
                                  const QString &initialFolder = QString());
    // The text's "-" taken as the date separator, read in the order of day,
    // month and year of the locale's short date format; a text that is no
    // date raises "'<text>' is not a valid date".
    static QDate qzStrToDate(const QString &text);
    // Looks the public address up on a thread of its own (TqzGetPublicIpThread).
    static void RefreshPublicIP();
    // Every connection string of "Config/Profiles.xml" gets the driver
    // "IBDAC", everything else kept; nothing when the file does not exist.
    static void UpgradeProfiles();
};

// The state of the database engine in the terms of a service's status.
struct TqzServiceStatus
{
    enum State { Unknown = 0, Stopped = 1, StartPending = 2, Running = 4 };
    State CurrentState = Unknown;
};

class TqzServerDBUtils : public TqzUtils
{
public:
    // Closes the idle pooled connections of that definition.
    static void ClearConnection(TDAConnectionManager &manager, const QString &connectionName);
    // The query's statement text.
    static void ClearSQLs(TIBCQuery &query);
    // The columns of a table that a row can be written to (not computed
    // ones), in their order.
    static QStringList WritableColumns(TIBCConnection &connection, const QString &table);
    // The version of the file given; without one, of the database client
    // library (the engine's version, "3.0.11.33637").
    static QString FBClientVersion(const QString &fileName = QString());
    // The engine loads and answers its version.
    static bool FirebirdInstalled();
    static bool FirebirdRunning();
    // Running when the engine answers, stopped otherwise.
    static void GetFBStatus(TqzServiceStatus &status);
    // The engine's root folder, ending with "/"; empty when the engine does
    // not load.
    static QString GetFirebirdPath();
    // Its folder of function libraries ("UDF"); empty when not installed.
    static QString GetFbUDFPath();
    // The engine's version ("3.0.11.33637"); empty when not installed.
    static QString FirebirdVersion();
    // Whether the engine runs; it starts with the process, so nothing is
    // waited for. The time-out is in seconds.
    static bool StartFBServer(int timeoutSeconds);
    static bool StartFBService(int timeoutSeconds);
    // When "Config/Profiles.xml" holds the definition "演示账套" whose
    // database file does not exist, points it at "Data/Demo.WDB" under the
    // home folder; writes the file back when it holds the definition.
    static void InitDemoDB();
    // A client's query parameters as conditions of the where clause, item
    // by item in list order (docs of the query service): empty items are
    // skipped; "Order by" sets the order and must come last ("Order by
    // 参数只能在最后！"); a text condition is taken as one condition with its
    // own connective; null tests need no value; an item whose value is
    // null, or a range whose upper bound is null, is skipped; a range is
    // the column >= the first value and < the second; any other item
    // compares the column with the value by its condition. Values are bound
    // (a range bound that comes as a quoted text is taken as that text);
    // columns, orders and condition texts are checked. A clause that took a
    // text condition or an order runs only on a client connection.
    static void ParamListToDAWhere(const qzQueryParamList *params, TDAWhere &where);
};

TqzServerUtils &ServerUtils();
TqzServerDBUtils &ServerDBUtils();

// Gets the public address (TqzUtils::GetPublicIP), stores it in GlobPublicIP
// and, when there is one, posts WM_PUBLIC_IP (0x473) to the server window.
// Frees itself when done.
class TqzGetPublicIpThread : public QThread
{
    Q_OBJECT
public:
    TqzGetPublicIpThread();

protected:
    void run() override;
};
