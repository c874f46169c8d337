#pragma once
// Triggers of the schema comparison model: their headers per dialect, the
// empty body that lets the objects they use be changed, and the trigger
// steps of the upgrade script.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

class TCustomDBComparer;

enum TBefAftType { baUnknown, baBefore, baAfter, baResolve, baFor, baInsteadOf };
enum TInsUpdDelType { iudUnknown, iudInsert, iudUpdate, iudDelete, iudInsUpd };
using TInsUpdDelSet = TqzSet<TInsUpdDelType>;

// A Firebird trigger type code with its time, events and header phrase.
struct TTrgType
{
    qint32 Code;
    TBefAftType Time;
    TInsUpdDelSet Events;
    const char *Text;
};

// The 14 table trigger types of Firebird.
extern const TTrgType TrgTypes[14];

class TTrgData : public TDbObj
{
public:
    explicit TTrgData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TTrgData"; }
    TObjKindList KindList() const override { return okTriggers; }

    // The table or view the trigger belongs to; "DATABASE" for a database
    // trigger ("ALL SERVER" on MS SQL Server), and that object found on the
    // trigger's side.
    QString OwnName;
    TDbObj *OwnObj = nullptr;
    // The body was emptied in this script and must be written back.
    bool RestoreBody = false;
    // The body as read from the database.
    QString SourceBody;
    // The body as last written by a create.
    QString CreatedBody;
    bool Active = true;
    TBefAftType TrgTime = baUnknown;
    TInsUpdDelSet TrgEvents;
    // Firebird POSITION, SQL Anywhere ORDER, MySQL's order among the
    // triggers of its table, time and event (ACTION_ORDER).
    qint32 Position = 0;
    // MySQL: "FOLLOWS `name`" of the trigger before it in its group; empty
    // for the first (AssignMySQLTriggerOrder).
    QString OrderClause;
    // Firebird trigger type code: odd before, even after; events in the bit
    // pairs of TrgType + 1.
    qint32 TrgType = 1;
    // Columns of UPDATE OF.
    QStringList UpdCols;
    QString NewAlias;
    QString OldAlias;
    // SQL Anywhere REMOTE AS.
    QString RemoteAlias;
    // DB2 NEW_TABLE AS / OLD_TABLE AS.
    QString NewTableAlias;
    QString OldTableAlias;
    // Oracle PARENT AS.
    QString ParentAlias;
    // Oracle and DB2 WHEN condition.
    QString WhenCond;
    bool ForEachRow = false;
    bool ForEachStatement = false;
    QString Db2Mode;
    // SQL Anywhere: 1 = written as ON table FOR events.
    quint8 TSqlForm = 0;
    bool WithAppend = false;
    bool NotForReplication = false;
    // The event of a database trigger ("CONNECT").
    QString DbEvent;

    // Stores the name and binds the table, else the view, of that name.
    void SetOwnName(const QString &Name);
    // Copies the trigger's definition (not its links).
    void Assign(const TTrgData &Other);
    // "BEFORE INSERT OR UPDATE" and the like; "ON CONNECT" for a database
    // trigger.
    QString TrgTypStr() const;

    QString Ib_HeaderDef() const;
    QString ASAHeaderDef() const;
    QString MSSQLHeaderDef(bool Alter) const;
    QString OracleHeaderDef() const;
    QString PGHeaderDef() const;
    QString DB2HeaderDef() const;
    // The header followed by Body.
    QString Ib_Def(const QString &Body) const;
    QString ASADef(const QString &Body) const;
    QString MSSQLDef(const QString &Body) const;
    QString OracleDef(const QString &Body) const;
    QString PGDef(const QString &Body) const;
    QString DB2Def(const QString &Body) const;

    QString EmptyBody() const;
    // Def with the empty body.
    QString EmptyDef() const;
    // Also on the counterpart.
    void SetRestoreBody(bool Value);
    // For a created trigger whose body is not the empty body: the body
    // becomes the empty body, its DependsOn links are deactivated, the
    // master's trigger of the same name is marked to restore its body, and
    // the ALTER statement is added.
    void AssignEmptyBody();

    QString Def() const override;
    QString DropDef() const override;
    QString AlterDef() const override;
    QString SourceDef() const override;
    // Empties the other triggers of the view it belongs to first.
    void DoBeforeDrop() override;

private:
    QString DefWith(const QString &Body) const;
    QString EventWords(const QString &Separator) const;
};

// The trigger steps of the upgrade script.
namespace dbcTriggers {
// Triggers of views the master lacks get an empty body before they go.
void GenScriptDropTrgEmpty(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptTrigDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptTrigCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
// Changed headers drop and create; changed or emptied bodies are altered
// (Firebird) or dropped and created (other dialects).
void GenScriptTrigAlter(TCustomDBComparer *Comparer);
} // namespace dbcTriggers

// MySQL: the group a trigger fires in, its table, time and event.
QString MySQLTriggerGroup(const TTrgData &Trigger);
// MySQL: each trigger's OrderClause from the order (Position) of the
// triggers of its group on that side.
void AssignMySQLTriggerOrder(TCustomObjs &Side);
