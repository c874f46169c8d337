#pragma once
// Process-wide switches and small text routines of the schema comparison
// model: the stop flag of its long loops, its log hooks, the split of a
// Firebird database path, the names of object types and the tidying of
// script text.

#include "dbcTypes.h"

#include <QtCore/QString>

// The long loops of extraction, parsing and script execution stop when it
// is set; false at start.
extern bool TerminateRunning;

// A log hook the procedure steps call; does nothing until replaced.
extern void (*AddToLog)(const QString &Text);

// A trace routine of the model; does nothing.
void DebugLogText(const QString &Text);

// Splits a Firebird database path: "host:path" or "host/port:path" (a colon
// that does not follow a drive letter) is TCP, "\\host\path" a named pipe,
// "host@path" SPX, anything else (a file path, "C:\data\a.fdb") local with
// the whole path as the database.
void ParseDbPath(const QString &DbPath, QString &Server, QString &Database, TDBCProtocol &Protocol);

// The name of an object type: Firebird's dependency types (0..15) and the
// model's object codes ("relation", "view" ...); "???" for any other.
QString obj_str(int Code);

// S without blanks directly before a line break and without empty lines
// (CR LF pairs).
QString ClearCrLf(const QString &S);

#include "dbcCustomObjs.h"

class TTblData;
class TViwData;
class TPrcData;
class TTrgData;
class TGnrData;
class TIdxData;
class TCtrData;
class TFldData;
class TRolData;

// One side of a comparison that owns its objects, with the side's look-ups
// and its DDL export.
class TObjs : public TCustomObjs
{
public:
    TObjs();
    ~TObjs() override;

    // The MS SQL settings the export has last written.
    bool ScriptQuotedIdentifier = false;
    bool ScriptAnsiNulls = false;
    TScriptOptions ScriptOptions;

    // Frees every object, then empties the lists.
    void Clear() override;
    // Views, procedures and triggers take their Def as source and current
    // definition.
    void SetSourceDefinition() override;
    // Writes the whole side as a DDL script into ScriptLines.
    void ExtractMetadata() override;
    // The same, appended to Strings.
    void ExtractMetadata(QStringList &Strings) override;
    // Writes one table (found by name, else by its name upper-cased) with
    // the kinds of ObjTypes that belong to it; for a table the side lacks
    // only the comment "/* Table "<name>" not found */".
    void ExtractTable(QStringList &Strings, const QString &TableName, TCmpObjSetType ObjTypes, bool WithHeader);
    // The dialect's opening lines: SET NAMES, SET SQL DIALECT, CREATE
    // DATABASE with the user (never a password) ... for Firebird.
    void ExtractScriptHeader(QStringList &Strings);
    // An object's descriptions (a table's columns, a procedure's
    // parameters), each a statement with Terminator and an empty line.
    void ExtractDescription(TDbObj *Obj, QStringList &Lines);
    // The MS SQL SET lines for settings that differ from the last written.
    void MsCheckOptions(bool QuotedIdentifier, bool AnsiNulls, QStringList &Lines);

    TTblData *GetTable(const QString &Key) const;
    TViwData *GetView(const QString &Key) const;
    TPrcData *GetProcedure(const QString &Key) const;
    TTrgData *GetTrigger(const QString &Key) const;
    TGnrData *GetGenerator(const QString &Key) const;
    TIdxData *GetIndex(const QString &Key) const;
    TCtrData *GetConstraint(const QString &Key) const;
    TDbObj *GetDomain(const QString &Key) const { return FindObj(okDomains, Key); }
    TDbObj *GetException(const QString &Key) const { return FindObj(okExceptions, Key); }
    TDbObj *GetFunction(const QString &Key) const { return FindObj(okFunctions, Key); }
    TDbObj *GetPackage(const QString &Key) const { return FindObj(okPackages, Key); }
    TDbObj *GetPublication(const QString &Key) const { return FindObj(okPublications, Key); }
    TDbObj *GetSchema(const QString &Key) const { return FindObj(okSchemas, Key); }
    TDbObj *GetOperator(const QString &Key) const { return FindObj(okOperators, Key); }
    TDbObj *GetEvent(const QString &Key) const { return FindObj(okEvents, Key); }
    TFldData *GetTableField(const QString &Table, const QString &Field) const;
    TFldData *GetViewField(const QString &View, const QString &Field) const;
    // The input parameter named Param, else the output parameter.
    TFldData *GetProcParam(const QString &Proc, const QString &Param) const;
    // The first role (login, user) that Name names (SameName).
    TRolData *GetRole(const QString &Name) const;
    TRolData *GetLogin(const QString &Name) const;
    TRolData *GetUser(const QString &Name) const;

private:
    TRolData *FindRole(const QString &Name, int UserType) const;
    void ExtractKind(TObjKindList Kind, bool BlankAfter, bool UseCreateDef, bool SetLines);
};

// The database itself as a model object: its Firebird options and its
// connection.
class TDataBaseObj : public TDbObj
{
public:
    explicit TDataBaseObj(TCustomObjs *Objs);
    const char *ClassName() const override { return "TDataBaseObj"; }

    TIBServerOptions IBServerOptions;
    TConnectionOptions ConnectionOptions;

    // The database name, or "Database".
    QString GetCaption() const override;
    // SET NAMES, SET SQL DIALECT, CREATE DATABASE with the user (never the
    // password) and a comment on the server; Firebird only.
    QString Def() const override;
};
