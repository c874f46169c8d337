#pragma once
// TTableDataComparer compares the rows of one table in two databases, the
// master and the target, and produces the INSERT, UPDATE and DELETE
// statements that make the target's rows equal to the master's. The
// statements go to a script file (BLOB values to a BLOB file beside it that
// the script references as ":h<offset>_<length>"), to an executor, or run at
// once on the target with bound parameters (UpdateImmediately).
//
//     TTableDataComparer c;
//     c.SetDBCConnectionMaster(&master);
//     c.SetDBCConnectionTarget(&target);
//     c.TableNameMaster = c.TableNameTarget = "GOODS";
//     c.SetScriptFileName(dir + "/goods.sql");   // BLOBs go to goods.LOB
//     c.CompareData();                           // errors: c.MsgManager()
//
// Both rows streams are read ordered by the key columns and merged; a row
// only in the master is inserted, one only in the target deleted, a pair
// with equal keys and different values updated. Numbers and dates are
// written without regard to the process's locale: "." as decimal separator,
// dates as "dd.mm.yyyy" (Firebird and the other dialects that take that
// form) or "yyyy-mm-dd".

#include "dbcDBOptions.h"
#include "dbcMsgMngr.h"
#include "dbcTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class TCustomSQLExec;
class TDBCCustomConnection;
class TDBCField;
class TDBCQuery;
class TTableDataComparer;

enum TDataCompareOperation { dcopInsert, dcopUpdate, dcopDelete };
using TDataCompareOperations = TqzSet<TDataCompareOperation>;

// Replaces the value comparison: -1, 0 or 1, master against target.
using TCompareFieldsEvent = std::function<int(QObject *Sender, TDBCField *FieldM, TDBCField *FieldT)>;
// Fills the effective column lists of both sides.
using TGetFieldsEvent = std::function<void(QObject *Sender, QStringList &FieldsM, QStringList &FieldsT)>;
// Supplies the row (or count) query of each side.
using TGetSQLEvent = std::function<void(QObject *Sender, QStringList &SQLM, QStringList &SQLT)>;
// Rewrites the text of a master value.
using TGetDataValueEvent = std::function<void(QObject *Sender, TDBCField *Field, QString &aValue)>;
// Accepts (the default) or refuses a statement.
using TAddResultSQLEvent =
    std::function<void(QObject *Sender, bool &Accept, const QString &aSQL, TStatType aStatType,
                       const QString &aObjName, TDbObject aObjType, TDbOperation opType)>;
using TDataSetNotifyEvent = std::function<void(TDBCQuery *DataSet)>;

// How the comparer reads, compares and writes a field, by its TDBCFieldType.
enum TCmpFieldKind {
    fkCharacter, fkWideCharacter, fkGuid, fkInteger, fkAutoInc, fkBoolean, fkFloat, fkCurrency,
    fkBCD, fkFMTBCD, fkDate, fkTime, fkDateTime, fkTimeStamp, fkBlob, fkBytes, fkOther
};
TCmpFieldKind CmpFieldKind(int FieldType);

// A floating value in the shortened scientific form: the 18-digit form
// ("-1.25000000000000000E+0003") without "+" after "E", leading zeros of the
// exponent, an "E" left without digits and trailing zeros of the mantissa:
// "-1.25E3". When that text does not read back as Value, the full form, a
// blank and the shortened text in a comment.
QString ScientificScriptText(double Value);

// Date/time formatted with a pattern of yyyy, yy, mm (minutes right after
// hh), m, dd, d, hh, h, nn, n, ss, s, zzz, "/" (written as ".") and ":";
// text in quotes and other characters are copied.
QString FormatDateTimePattern(const QString &Pattern, const QDateTime &Value);

// The columns one side of a comparison uses.
class TCmpTableOptions
{
public:
    explicit TCmpTableOptions(TTableDataComparer *Owner = nullptr) : m_owner(Owner) {}

    // Column names given by the user; empty lists take the comparer's
    // custom lists, then the catalog.
    QStringList KeyFields;
    QStringList DataFields;
    QStringList ExcludeFields;
    // Kept with the options; the comparer does not consult it.
    bool AllowSystemTables = false;

    // Table name, catalog, data and key lists, the three user lists, the
    // primary-key and unique lists.
    void Assign(const TCmpTableOptions &Source);
    void Clear();

    QString TableName() const { return m_tableName; }
    TDBCCustomConnection *Connection() const { return m_connection; }
    // The columns of one comparison.
    const QStringList &DBFields() const { return m_dbFields; }
    const QStringList &FldsData() const { return m_fldsData; }
    const QStringList &FldsKey() const { return m_fldsKey; }
    const QStringList &FldsExclude() const { return m_fldsExclude; }
    const QStringList &BlobParams() const { return m_blobParams; }

    // The quoted names of List joined by ", ".
    QString FldsSeq(const QStringList &List) const;
    // Paradox and dBASE: the name, or table + "." + the name in double
    // quotes when it is a local-SQL word; other dialects: QuoteIdent.
    QString QuoteField(const QString &Name) const;
    // The name quoted for the side's connection; unchanged without one.
    QString QuoteIdent(const QString &Name) const;
    // The value text of a field of this side's row.
    QString FldValue(TDBCField *Field);
    // The value texts of all of Query's fields joined by ", ".
    QString FldsSeqValue(TDBCQuery *Query);
    // The row query of this side.
    QString SelectSQL() const;

private:
    friend class TTableDataComparer;

    TTableDataComparer *m_owner;
    QPointer<TDBCCustomConnection> m_connection;
    QString m_tableName;
    QStringList m_dbFields;
    QStringList m_fldsData;
    QStringList m_fldsKey;
    QStringList m_fldsExclude;
    QStringList m_blobParams;
    QStringList m_pkFields;
    QStringList m_uniqueFields;
};

class TTableDataComparer : public QObject
{
    Q_OBJECT
public:
    explicit TTableDataComparer(QObject *Owner = nullptr);
    ~TTableDataComparer() override;

    QString TableNameMaster;
    QString TableNameTarget;
    // Fallback key, data and excluded columns of both sides.
    QStringList CustomKeyFields;
    QStringList CustomDataFields;
    QStringList ExcludeDataFields;
    TDataCompareOperations AllowedOperations{dcopInsert, dcopUpdate, dcopDelete};
    // Compare BLOB columns when ordering and matching rows.
    bool CompareBlobs = true;
    // Keep BLOB columns in the column lists.
    bool IncludeBlobs = true;
    bool TrimCharFields = false;
    // Leave computed columns out (Firebird).
    bool IgnoreComputedFields = true;
    // GenerateScript, Connect, SQLDialect and DBCharSet on, LocalSQL off.
    TScriptOptions ScriptOptions;

    TLogNextLineEvent OnLogNextLine;
    TErrorMessageEvent OnErrorMessage;
    // Value: rows reached; MaxValue: the row count (1 when not counted).
    TProgressUpdateEvent OnProgressUpdateMaster;
    TProgressUpdateEvent OnProgressUpdateTarget;
    TCompareFieldsEvent OnCompareFields;
    TGetFieldsEvent OnGetKeyFields;
    TGetFieldsEvent OnGetDataFields;
    TGetFieldsEvent OnGetExcludeFields;
    TGetSQLEvent OnGetSelectSQL;
    TGetSQLEvent OnGetCountSQL;
    TGetDataValueEvent OnGetDataValue;
    TAddResultSQLEvent OnAddResultSQL;
    // Raised with the execution query before an immediate statement runs.
    TDataSetNotifyEvent BeforeOpen;

    // Not owned; cleared when the connection is destroyed.
    TDBCCustomConnection *DBCConnectionMaster() const { return m_master.m_connection; }
    TDBCCustomConnection *DBCConnectionTarget() const { return m_target.m_connection; }
    void SetDBCConnectionMaster(TDBCCustomConnection *Value) { m_master.m_connection = Value; }
    void SetDBCConnectionTarget(TDBCCustomConnection *Value) { m_target.m_connection = Value; }
    TCmpTableOptions &TableOptionsMaster() { return m_master; }
    TCmpTableOptions &TableOptionsTarget() { return m_target; }
    void SetTableOptionsMaster(const TCmpTableOptions &Value) { m_master.Assign(Value); }
    void SetTableOptionsTarget(const TCmpTableOptions &Value) { m_target.Assign(Value); }
    // Also receives every statement (not owned).
    TCustomSQLExec *SQLExec() const;
    void SetSQLExec(TCustomSQLExec *Value);

    bool UpdateImmediately() const { return m_updateImmediately; }
    // Also sets ScriptOptions.GenerateScript to the negation.
    void SetUpdateImmediately(bool Value);
    // "Result.SQL" in the program's folder at first.
    QString ScriptFileName() const { return m_scriptFileName; }
    // Also sets BlobFileName: the same name with extension ".LOB".
    void SetScriptFileName(const QString &Value);
    QString BlobFileName() const { return m_blobFileName; }
    void SetBlobFileName(const QString &Value) { m_blobFileName = Value; }

    // The whole run. False when it could not start (configuration or
    // connection failure); true when it ran, even with errors inside, which
    // are counted (ErrorCount) and collected (MsgManager).
    bool CompareData();

    int InsertedCount() const { return m_inserted; }
    int UpdatedCount() const { return m_updated; }
    int DeletedCount() const { return m_deleted; }
    int EqualCount() const { return m_equal; }
    int ErrorCount() const { return m_errors; }
    TMsgManager &MsgManager() { return m_msgManager; }

    // The smaller of the two sides' counts.
    int GetKeyFldsCount() const;
    int GetDataFldsCount() const;
    int GetPkFldsCount() const;
    int GetUniqueFldsCount() const;
    // The target connection's dialect, else the master's, else dbAbstract.
    TDatabaseType GetDatabaseType() const;

private:
    friend class TCmpTableOptions;
    struct Run;

    void CompareTableData();
    bool PrepareFields(TCmpTableOptions &Side, TDBCQuery *Query);
    bool GetDBFields(TCmpTableOptions &Side, TDBCQuery *Query);
    bool ListColumns(TCmpTableOptions &Side, TDBCQuery *Query, QString &Name);
    void DropBlobColumns(TCmpTableOptions &Side, TDBCQuery *Query);
    void Compare();
    int CompareRecord();
    int CompareFields(TDBCField *FieldM, TDBCField *FieldT);
    void RecordInsert();
    void RecordUpdate();
    void RecordDelete();
    QString WhereSeq(TDBCQuery *Query, const QStringList &Keys);
    void MakeConnectString();
    void DoAddResultSQL(const QString &Text, TStatType StatType, const QString &ObjName, TDbObject ObjType,
                        TDbOperation Operation);
    void ExecuteImmediately(const QString &Text, TStatType StatType);
    QString SaveBlob(TCmpTableOptions &Side, TDBCField *Field);
    QString DatabaseName(TDBCCustomConnection *Connection) const;
    void Progress();
    void DoLogNextLine(const QString &Text);
    void DoErrMsg(const QString &Text);
    void DoWrnMsg(const QString &Text);

    TCmpTableOptions m_master{this};
    TCmpTableOptions m_target{this};
    QPointer<TCustomSQLExec> m_sqlExec;
    bool m_updateImmediately = false;
    QString m_scriptFileName;
    QString m_blobFileName;
    std::unique_ptr<Run> m_run;
    int m_inserted = 0;
    int m_updated = 0;
    int m_deleted = 0;
    int m_equal = 0;
    int m_errors = 0;
    TConnectionOptions m_connectionOptions;
    TIBTableDataComparerOptions m_ibOptions;
    TMSSQLServerOptions m_mssqlOptions;
    TMySQLServerOptions m_mysqlOptions;
    TMsgManager m_msgManager;
};
