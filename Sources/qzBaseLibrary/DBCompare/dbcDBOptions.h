#pragma once
// The option objects that travel with every part of the schema comparison:
// how to reach a database (TConnectionOptions), what a Firebird/InterBase
// server and database are like and how to compare them (TIBServerOptions
// with TIBCompareOptions and TIBDatabaseOptions), the same for the other
// database systems, script generation (TScriptOptions) and MySQL table
// options. Every class copies itself wholesale with Assign/AssignTo; owned
// sub-objects are copied with their own Assign, never shared.
//
// TIBServerOptions also writes the statements that open a Firebird script:
// the database information comment, SET NAMES, SET SQL DIALECT, CONNECT and
// CREATE DATABASE. Those statements carry the connection's password as
// given; never log them.

#include "Persistent.h"
#include "dbcTypes.h"
#include "qzSet.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace dbcDBOptions {
Q_NAMESPACE

enum TIBSQLServerVersionType {
    st_InterBase_4x, st_InterBase_5x, st_InterBase_6x, st_FireBird_1x, st_Yaffil_1x,
    st_FireBird_15, st_InterBase_7x, st_FireBird_2x, st_InterBase_75
};
Q_ENUM_NS(TIBSQLServerVersionType)

enum TMSSQLServerVersionType { st_MSSQL2000, st_MSSQL2005 };
Q_ENUM_NS(TMSSQLServerVersionType)

enum TASAServerVersionType { st_ASA5, st_ASA6, st_ASA7, st_ASA8, st_ASA9 };
Q_ENUM_NS(TASAServerVersionType)

enum TASEServerVersionType { st_ASE12 };
Q_ENUM_NS(TASEServerVersionType)

enum TPGSQLServerVersionType { st_PostgreSQL_7x, st_PostgreSQL_8x };
Q_ENUM_NS(TPGSQLServerVersionType)

enum TMySQLServerVersionType { st_MySQL_3x, st_MySQL_4x, st_MySQL_5x };
Q_ENUM_NS(TMySQLServerVersionType)

enum TOracleServerVersionType { st_Oracle_7x, st_Oracle_8x, st_Oracle_9x, st_Oracle_10x };
Q_ENUM_NS(TOracleServerVersionType)

enum TDB2ServerVersionType { st_DB2_8x };
Q_ENUM_NS(TDB2ServerVersionType)

// The database options of Adaptive Server Enterprise.
enum TASEDBOption {
    asedboAbortTranOnLogFull, asedboAllowNullsByDefault, asedboAsyncLogService, asedboAutoIdentity,
    asedboDboUseOnly, asedboDdlInTran, asedboDisableAliasAccess, asedboIdentityInNonUniqueIndex,
    asedboNoChkptOnRecovery, asedboNoFreeSpaceAcctg, asedboReadOnly,
    asedboSelectIntoBulkCopyPllSort, asedboSingleUser, asedboTruncLogOnChkpt,
    asedboUniqueAutoIdentityIndex
};
Q_ENUM_NS(TASEDBOption)

} // namespace dbcDBOptions

using dbcDBOptions::TIBSQLServerVersionType;
using dbcDBOptions::TMSSQLServerVersionType;
using dbcDBOptions::TASAServerVersionType;
using dbcDBOptions::TASEServerVersionType;
using dbcDBOptions::TPGSQLServerVersionType;
using dbcDBOptions::TMySQLServerVersionType;
using dbcDBOptions::TOracleServerVersionType;
using dbcDBOptions::TDB2ServerVersionType;
using dbcDBOptions::TASEDBOption;
using enum dbcDBOptions::TIBSQLServerVersionType;
using enum dbcDBOptions::TMSSQLServerVersionType;
using enum dbcDBOptions::TASAServerVersionType;
using enum dbcDBOptions::TASEServerVersionType;
using enum dbcDBOptions::TPGSQLServerVersionType;
using enum dbcDBOptions::TMySQLServerVersionType;
using enum dbcDBOptions::TOracleServerVersionType;
using enum dbcDBOptions::TDB2ServerVersionType;
using enum dbcDBOptions::TASEDBOption;

using TASEDBOptions = TqzSet<TASEDBOption>;
// SQL dialect of Firebird/InterBase: 1..3.
using TIBSQLDialectType = int;

// How to reach one database.
class TConnectionOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName MEMBER DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString UserName MEMBER UserName)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(QString RoleName MEMBER RoleName)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString HostName MEMBER HostName)
    Q_PROPERTY(bool UseWindowsAuthentication MEMBER UseWindowsAuthentication)
    Q_PROPERTY(QString ConnectionString MEMBER ConnectionString)
    Q_PROPERTY(dbcTypes::TDBCProtocol Protocol MEMBER Protocol)
    Q_PROPERTY(QString ClientLibrary MEMBER ClientLibrary)

public:
    Q_INVOKABLE explicit TConnectionOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    QString DatabaseName;
    QString UserName;
    QString Password;
    QString RoleName;
    int Port = 0;
    QString HostName;
    bool UseWindowsAuthentication = false;
    QString ConnectionString;
    // ptTCP in a new object, ptLocal after Clear.
    TDBCProtocol Protocol = ptTCP;
    QString ClientLibrary;

    void SetDatabaseName(const QString &Value) { DatabaseName = Value; }
    QString GetClientLibrary() const { return ClientLibrary; }
    void Clear();

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

// How two Firebird/InterBase databases are compared.
class TIBCompareOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool DbCharsetCompare MEMBER DbCharsetCompare)
    Q_PROPERTY(bool FldCharsetCompare MEMBER FldCharsetCompare)
    Q_PROPERTY(dbcTypes::TUpdateDescriptionType UpdateDescriptionMode MEMBER UpdateDescriptionMode)
    Q_PROPERTY(bool ModifySystemTables MEMBER ModifySystemTables)
    Q_PROPERTY(bool GenerateCOMMIT MEMBER GenerateCOMMIT)
    Q_PROPERTY(bool UseRECONNECT MEMBER UseRECONNECT)
    Q_PROPERTY(bool AllowDataTypeConversion MEMBER AllowDataTypeConversion)
    Q_PROPERTY(bool UpdateFieldPosition MEMBER UpdateFieldPosition)
    Q_PROPERTY(bool ExtractOnlyComparedObjects MEMBER ExtractOnlyComparedObjects)
    Q_PROPERTY(bool IgnoreZAZObjects MEMBER IgnoreZAZObjects)

public:
    Q_INVOKABLE explicit TIBCompareOptions(QObject *parent = nullptr);

    // Compare the databases' default character sets and emit the change.
    bool DbCharsetCompare = false;
    // Differing character sets and collations of columns and domains are
    // differences.
    bool FldCharsetCompare = false;
    TUpdateDescriptionType UpdateDescriptionMode = udSysTables;
    // Kept and copied; no step of the comparison reads it.
    bool ModifySystemTables = false;
    // A commit after each statement, procedure, trigger and description.
    bool GenerateCOMMIT = false;
    // A reconnection is written "RECONNECT" instead of a full CONNECT.
    // Assign leaves the destination's own value.
    bool UseRECONNECT = true;
    // Column type changes that need a data conversion are allowed.
    bool AllowDataTypeConversion = false;
    // Column positions are brought into the master's order.
    bool UpdateFieldPosition = true;
    // Extractors read only the object kinds selected for comparison.
    bool ExtractOnlyComparedObjects = true;
    // The Firebird extractor skips objects whose names begin with "ZAZ$".
    bool IgnoreZAZObjects = true;

    // The defaults again, except ModifySystemTables, GenerateCOMMIT and
    // AllowDataTypeConversion, which stay.
    void Clear();

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

// Facts read from one Firebird/InterBase database (filled by the extractor).
class TIBDatabaseOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIBDatabaseOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    QString ServerVersion;
    QString ServerImplementation;
    // 0 when the server did not report it.
    int ODSMajorVersion = 0;
    int ODSMinorVersion = 0;
    int PageSize = 0;
    bool ForcedWrites = false;
    int SweepInterval = 0;
    bool ReadOnly = false;
    int CachePages = 0;
    // Free for the back ends: copied and cleared with the rest.
    int SpareInt1 = 0;
    int SpareInt2 = 0;
    int SQLDialect = 0;

    // The database information comment "/* Server version: ... */"; empty
    // when neither a version text nor an ODS version is known.
    QString Def() const;
    void Clear();

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

// One Firebird/InterBase server and database. Publishes nothing itself; the
// descendants below publish chosen fields for the components that own them.
class TIBServerOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIBServerOptions(QObject *parent = nullptr);
    ~TIBServerOptions() override;

    TIBSQLServerVersionType GetServerVersion() const { return m_serverVersion; }
    void SetServerVersion(TIBSQLServerVersionType Value) { m_serverVersion = Value; }
    TIBSQLDialectType SQLDialect() const { return m_sqlDialect; }
    void SetSQLDialect(TIBSQLDialectType Value) { m_sqlDialect = Value; }
    // Always held in upper case.
    QString DBCharSet() const { return m_dbCharSet; }
    void SetDbCharSet(const QString &Value);
    TIBCompareOptions *IBCompareOptions() const { return m_compareOptions; }
    void SetCompareOptions(TIBCompareOptions *Value);
    TIBDatabaseOptions *DatabaseOptions() const { return m_databaseOptions; }
    void SetDatabaseOptions(TIBDatabaseOptions *Value);

    // True for an on-disk structure of major version 10 or more; without one
    // (0 or below 10), true for InterBase 6 and every later server version.
    bool ODS_GE10() const;
    // "SET NAMES <charset>"; empty for no character set or "NONE".
    QString DBCharSetDef() const;
    // "SET SQL DIALECT 3" in dialect 3; empty otherwise.
    QString SQLDialectDef() const;
    // "CONNECT '<db>' USER '<user>' PASSWORD '<pw>' ROLE '<role>'" with the
    // parts that are set; empty without a database name.
    QString ConnectDatabaseDef(const TConnectionOptions &Conn) const;
    // "CREATE DATABASE '<db>'" with user, password, page size and default
    // character set where given; empty without a database name.
    QString CreateDatabaseDef(const TConnectionOptions &Conn) const;
    QString DBInfoDef() const;
    // DBInfoDef, then each non-empty one of SET NAMES, SET SQL DIALECT and
    // CONNECT on a line of its own with ";".
    QString ConnectHeaderDef(const TConnectionOptions &Conn) const;
    // Clears Conn, then reads "name=value" lines: USER_NAME, PASSWORD,
    // SQL_ROLE_NAME into Conn and LC_CTYPE into this object's character
    // set; names in any case, other names ignored.
    void ExtractDatabaseParams(const QStringList &Params, TConnectionOptions &Conn);

    // Dialect 3, no character set, database and compare options cleared;
    // the server version stays.
    void Clear();

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;

private:
    static void Copy(const TIBServerOptions &from, TIBServerOptions &to);

    TIBSQLServerVersionType m_serverVersion = st_FireBird_15;
    TIBSQLDialectType m_sqlDialect = 3;
    QString m_dbCharSet;
    TIBCompareOptions *m_compareOptions;
    TIBDatabaseOptions *m_databaseOptions;
};

// Published by the comparer.
class TIBComparerOptions : public TIBServerOptions
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TIBSQLServerVersionType SQLServerVersion READ GetServerVersion WRITE SetServerVersion)
    Q_PROPERTY(TIBCompareOptions *IBCompareOptions READ IBCompareOptions WRITE SetCompareOptions)
public:
    Q_INVOKABLE explicit TIBComparerOptions(QObject *parent = nullptr) : TIBServerOptions(parent) {}
};

// Published by the executors.
class TIBSQLExecOptions : public TIBServerOptions
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TIBSQLServerVersionType SQLServerVersion READ GetServerVersion WRITE SetServerVersion)
    Q_PROPERTY(TIBCompareOptions *IBCompareOptions READ IBCompareOptions WRITE SetCompareOptions)
public:
    Q_INVOKABLE explicit TIBSQLExecOptions(QObject *parent = nullptr) : TIBServerOptions(parent) {}
};

// Published by the extractors.
class TIBExtractOptions : public TIBServerOptions
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TIBSQLServerVersionType SQLServerVersion READ GetServerVersion WRITE SetServerVersion)
public:
    Q_INVOKABLE explicit TIBExtractOptions(QObject *parent = nullptr) : TIBServerOptions(parent) {}
};

// Published by the table-data comparer.
class TIBTableDataComparerOptions : public TIBServerOptions
{
    Q_OBJECT
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE SetSQLDialect)
    Q_PROPERTY(dbcDBOptions::TIBSQLServerVersionType SQLServerVersion READ GetServerVersion WRITE SetServerVersion)
public:
    Q_INVOKABLE explicit TIBTableDataComparerOptions(QObject *parent = nullptr) : TIBServerOptions(parent) {}
};

// Published by the connections.
class TIBEngineOptions : public TIBServerOptions
{
    Q_OBJECT
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE SetSQLDialect)
    Q_PROPERTY(dbcDBOptions::TIBSQLServerVersionType SQLServerVersion READ GetServerVersion WRITE SetServerVersion)
    Q_PROPERTY(QString DBCharSet READ DBCharSet WRITE SetDbCharSet)
public:
    Q_INVOKABLE explicit TIBEngineOptions(QObject *parent = nullptr) : TIBServerOptions(parent) {}
};

class TMSSQLCompareOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool IgnoreFileGroup MEMBER IgnoreFileGroup)
    Q_PROPERTY(bool IgnoreSysName MEMBER IgnoreSysName)
    Q_PROPERTY(bool CaseSensitiveIdentifiers MEMBER CaseSensitiveIdentifiers)
    Q_PROPERTY(bool UpdateColumnPosition MEMBER UpdateColumnPosition)
public:
    Q_INVOKABLE explicit TMSSQLCompareOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    bool IgnoreFileGroup = false;
    bool IgnoreSysName = true;
    // The database's collation tells names apart by their case; off for the
    // default (case-insensitive) collations, whose names are found and
    // compared in any case (TCustomObjs::NameCase). Names are kept as
    // written either way.
    bool CaseSensitiveIdentifiers = false;
    // Not touched by Clear.
    bool UpdateColumnPosition = false;

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TMSSQLDatabaseOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMSSQLDatabaseOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    QString Collation;
    bool AnsiNullDefault = false;
    bool AnsiNullsEnabled = false;
    bool QuotedIdentifierEnabled = false;
    bool RecursiveTriggersEnabled = false;
    int Version = 0;
    // Not touched by Clear.
    int CompatibilityLevel = 0;

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TMSSQLServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TMSSQLServerVersionType SQLServerVersion MEMBER SQLServerVersion)
    Q_PROPERTY(QString Collation MEMBER Collation)
    Q_PROPERTY(QString DBCharSet MEMBER DBCharSet)
    Q_PROPERTY(TMSSQLCompareOptions *MSSQLCompareOptions READ MSSQLCompareOptions WRITE SetMSSQLCompareOptions)
public:
    Q_INVOKABLE explicit TMSSQLServerOptions(QObject *parent = nullptr);

    TMSSQLServerVersionType SQLServerVersion = st_MSSQL2000;
    QString Collation;
    QString DBCharSet;

    TMSSQLCompareOptions *MSSQLCompareOptions() const { return m_compareOptions; }
    void SetMSSQLCompareOptions(TMSSQLCompareOptions *Value);
    TMSSQLDatabaseOptions *DatabaseOptions() const { return m_databaseOptions; }
    void SetDatabaseOptions(TMSSQLDatabaseOptions *Value);

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;

private:
    static void Copy(const TMSSQLServerOptions &from, TMSSQLServerOptions &to);
    TMSSQLCompareOptions *m_compareOptions;
    TMSSQLDatabaseOptions *m_databaseOptions;
};

class TMySQLCompareOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool CaseSensitiveIdentifiers MEMBER CaseSensitiveIdentifiers)
public:
    Q_INVOKABLE explicit TMySQLCompareOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    bool CaseSensitiveIdentifiers = true;

    void Clear() { CaseSensitiveIdentifiers = true; }
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TMySQLServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TMySQLServerVersionType SQLServerVersion MEMBER SQLServerVersion)
    Q_PROPERTY(QString CharSet MEMBER CharSet)
    Q_PROPERTY(QString Names MEMBER Names)
    Q_PROPERTY(TMySQLCompareOptions *MySQLCompareOptions READ MySQLCompareOptions WRITE SetMySQLCompareOptions)
public:
    Q_INVOKABLE explicit TMySQLServerOptions(QObject *parent = nullptr);

    TMySQLServerVersionType SQLServerVersion = st_MySQL_5x;
    QString CharSet;
    QString Names;

    TMySQLCompareOptions *MySQLCompareOptions() const { return m_compareOptions; }
    void SetMySQLCompareOptions(TMySQLCompareOptions *Value);

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;

private:
    static void Copy(const TMySQLServerOptions &from, TMySQLServerOptions &to);
    TMySQLCompareOptions *m_compareOptions;
};

class TASACompareOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool CaseSensitiveIdentifiers MEMBER CaseSensitiveIdentifiers)
public:
    Q_INVOKABLE explicit TASACompareOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    bool CaseSensitiveIdentifiers = false;

    void Clear() { CaseSensitiveIdentifiers = false; }
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TASADatabaseOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TASADatabaseOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    bool QuotedIdentifier = true;
    bool AnsiNulls = true;
    QString DefaultCollation;
    // Set by the SQL Anywhere parser from SET OPTION STATISTICS and
    // DATE_ORDER.
    int Statistics = 0;
    QString DateOrder;

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TASAServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TASAServerVersionType SQLServerVersion MEMBER SQLServerVersion)
    Q_PROPERTY(TASACompareOptions *ASACompareOptions READ ASACompareOptions WRITE SetASACompareOptions)
public:
    Q_INVOKABLE explicit TASAServerOptions(QObject *parent = nullptr);

    TASAServerVersionType SQLServerVersion = st_ASA9;

    TASACompareOptions *ASACompareOptions() const { return m_compareOptions; }
    void SetASACompareOptions(TASACompareOptions *Value);
    TASADatabaseOptions *DatabaseOptions() const { return m_databaseOptions; }
    void SetDatabaseOptions(TASADatabaseOptions *Value);

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;

private:
    static void Copy(const TASAServerOptions &from, TASAServerOptions &to);
    TASACompareOptions *m_compareOptions;
    TASADatabaseOptions *m_databaseOptions;
};

class TASECompareOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool IgnoreFileGroup MEMBER IgnoreFileGroup)
    Q_PROPERTY(bool IgnoreSysName MEMBER IgnoreSysName)
    Q_PROPERTY(bool CaseSensitiveIdentifiers MEMBER CaseSensitiveIdentifiers)
    Q_PROPERTY(bool CompareDBOptions MEMBER CompareDBOptions)
public:
    Q_INVOKABLE explicit TASECompareOptions(QObject *parent = nullptr) : TPersistent(parent) { Clear(); }

    bool IgnoreFileGroup = false;
    bool IgnoreSysName = true;
    // ASE's default sort order (binary) tells names apart by their case;
    // cleared for a server of a case-insensitive sort order, whose names
    // are found and compared in any case (TCustomObjs::NameCase). Names
    // are kept as written either way.
    bool CaseSensitiveIdentifiers = true;
    // Assign leaves the destination's own value.
    bool CompareDBOptions = true;

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TASEDatabaseOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TASEDatabaseOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    QString ServerVersion;
    // Free for the back ends: copied and cleared with the rest.
    int SpareInt1 = 0;
    int SpareInt2 = 0;
    QString Status;
    QString Size;
    QString Owner;
    QString Created;
    QString Collation;
    bool SpareFlag1 = false;
    bool SpareFlag2 = false;
    bool SpareFlag3 = false;
    bool SpareFlag4 = false;
    TASEDBOptions DBOptions;

    // The option's text ("abort tran on log full" ...); empty for a value
    // that is no option.
    static QString DBOptionStr(TASEDBOption Option);

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TASEServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TASEServerVersionType SQLServerVersion MEMBER SQLServerVersion)
    Q_PROPERTY(TASECompareOptions *ASECompareOptions READ ASECompareOptions WRITE SetASECompareOptions)
public:
    Q_INVOKABLE explicit TASEServerOptions(QObject *parent = nullptr);

    TASEServerVersionType SQLServerVersion = st_ASE12;

    TASECompareOptions *ASECompareOptions() const { return m_compareOptions; }
    void SetASECompareOptions(TASECompareOptions *Value);
    TASEDatabaseOptions *DatabaseOptions() const { return m_databaseOptions; }
    void SetDatabaseOptions(TASEDatabaseOptions *Value);

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;

private:
    static void Copy(const TASEServerOptions &from, TASEServerOptions &to);
    TASECompareOptions *m_compareOptions;
    TASEDatabaseOptions *m_databaseOptions;
};

class TOracleServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TOracleServerVersionType SQLServerVersion MEMBER SQLServerVersion)
public:
    Q_INVOKABLE explicit TOracleServerOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    TOracleServerVersionType SQLServerVersion = st_Oracle_10x;

    void Clear() { SQLServerVersion = st_Oracle_10x; }
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TPGSQLServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TPGSQLServerVersionType SQLServerVersion MEMBER SQLServerVersion)
public:
    Q_INVOKABLE explicit TPGSQLServerOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    TPGSQLServerVersionType SQLServerVersion = st_PostgreSQL_8x;

    void Clear() { SQLServerVersion = st_PostgreSQL_8x; }
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

class TDB2ServerOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(dbcDBOptions::TDB2ServerVersionType SQLServerVersion MEMBER SQLServerVersion)
public:
    Q_INVOKABLE explicit TDB2ServerOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    TDB2ServerVersionType SQLServerVersion = st_DB2_8x;

    void Clear() { SQLServerVersion = st_DB2_8x; }
    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

// Table options of a MySQL table, owned by its table object.
class TMySQLTableOptions : public TPersistent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMySQLTableOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    QString Engine;
    QString PackKeys;
    QString DefaultCharset;
    QString Collation;

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};

// Options of script generation (the table-data comparer).
class TScriptOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool GenerateScript MEMBER GenerateScript)
    Q_PROPERTY(bool Connect MEMBER Connect)
    Q_PROPERTY(bool SQLDialect MEMBER SQLDialect)
    Q_PROPERTY(bool DBCharSet MEMBER DBCharSet)
    Q_PROPERTY(bool LocalSQL MEMBER LocalSQL)
    Q_PROPERTY(QString FloatFormat MEMBER FloatFormat)
    Q_PROPERTY(QString DateFormat MEMBER DateFormat)
    Q_PROPERTY(QString TimeFormat MEMBER TimeFormat)
    Q_PROPERTY(QString DateTimeFormat MEMBER DateTimeFormat)
public:
    Q_INVOKABLE explicit TScriptOptions(QObject *parent = nullptr) : TPersistent(parent) {}

    bool GenerateScript = true;
    bool Connect = true;
    bool SQLDialect = true;
    bool DBCharSet = true;
    bool LocalSQL = false;
    QString FloatFormat;
    QString DateFormat;
    QString TimeFormat;
    QString DateTimeFormat;

    void Assign(const TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) const override;
};
