#pragma once
// The base of every object of the schema comparison model, the dependency
// link between two objects, and the library's identifier quoting.
//
// An object belongs to one side's container, knows its counterpart on the
// other side, the objects it depends on and those that depend on it, and
// whether it exists in the database state the script being generated has
// reached ("created"). Creating and dropping follow the links so that the
// statements go into the container's statement list in an order the
// database accepts.

#include "dbcDBOptions.h"
#include "dbcTypes.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class TCustomObjs;
class TCustomSQLExec;
class TDependObj;

// The kind list of a side that an object is filed in; okNone for objects
// that are no kind of their own (columns, links, the base class).
enum TObjKindList {
    okNone = -1,
    okSchemas, okDomains, okFunctions, okTriggers, okProcedures, okTables, okExceptions,
    okGenerators, okIndexes, okViews, okRoles, okGrants, okConstraints, okRules, okDefaults,
    okPackages, okPublications, okOperators, okOperatorClasses, okConversions, okEvents,
    okKindListCount
};

// Object codes of the model's kinds.
enum : int {
    ocDomain = 100, ocTable = 101, ocField = 102, ocView = 103, ocIndex = 104, ocProcedure = 105,
    ocTrigger = 106, ocGenerator = 107, ocException = 108, ocFunction = 109, ocRole = 110,
    ocGrant = 111, ocDependObj = 112, ocPKey = 113, ocFKey = 114, ocUnique = 115, ocCheck = 116,
    ocRule = 117, ocDefault = 118, ocCtrDefault = 119, ocPackage = 120, ocConstraint = 121,
    ocReferences = 122, ocPublication = 123, ocOperator = 125, ocOperatorClass = 126,
    ocConversion = 127, ocEvent = 128, ocBase = 150, ocDatabase = 250
};

using TDependList = std::vector<std::unique_ptr<TDependObj>>;

class TDbObj
{
public:
    explicit TDbObj(TCustomObjs *Objs);
    virtual ~TDbObj();
    TDbObj(const TDbObj &) = delete;
    TDbObj &operator=(const TDbObj &) = delete;

    // The class's name as scripts and messages show it ("TTblData").
    virtual const char *ClassName() const { return "TDbObj"; }
    // The kind list the container files the object in.
    virtual TObjKindList KindList() const { return okNone; }

    // The counterpart on the other side (not owned).
    TDbObj *RefObj = nullptr;
    // The container the object belongs to; may be none.
    TCustomObjs *Objs;
    QString Description;
    // The object exists in the database state the script has reached.
    bool ObjCreated = true;
    // Links to the objects that depend on this one, and to those it depends
    // on, in the order they were made; the object owns them.
    TDependList UsedBy;
    TDependList DependsOn;
    // The definition as read, and as the generated script leaves it.
    QString SourceDefinition;
    QString CurrentDefinition;
    // Source of a procedure or trigger, expression of a computed column or
    // an expression index, query of a view.
    QString Body;
    QString ObjName;
    QString Schema;
    int ImageIndex = -1;
    // The server-generated name of an object whose ObjName is empty.
    QString SysName;
    int ObjCode = ocBase;
    int ObjId = 0;
    QString ObjText;
    QString OwnerName;
    QString FuncPath;
    bool QuotedIdentifier = false;
    bool AnsiNulls = false;
    // No create, no description; the script steps leave the object alone.
    bool NoDDL = false;
    // The privileges a SQL Anywhere script granted last on the table, view
    // or procedure.
    TGrantPrivilegeSet GrantedPrivileges;

    QString GetObjName() const { return ObjName; }
    void SetObjName(const QString &Name);
    void SetSchema(const QString &Name);
    void SetDescription(const QString &Value) { Description = Value; }
    void SetBody(const QString &Value) { Body = Value; }
    void SetRefObj(TDbObj *Value) { RefObj = Value; }

    // The container's dialect (dbAbstract without one).
    TDatabaseType GetDatabaseType() const;
    // The container's selected kinds (all without one).
    TCmpObjSetType GetCompareObjects() const;
    // The statement list the container writes to; may be none.
    TCustomSQLExec *GetSQLExec() const;
    TIBServerOptions *GetIBServerOptions() const;
    // The Firebird description mode of a Firebird side, udDescribe otherwise.
    TUpdateDescriptionType GetUpdateDescriptionType() const;

    virtual bool GetObjCreated() const { return ObjCreated; }
    // Also sets the counterpart's flag.
    virtual void SetObjCreated(bool Value);
    virtual QString GetCaption() const;
    virtual int GetImageIndex() const { return ImageIndex; }
    // The full DDL definition; empty in the base.
    virtual QString Def() const;
    // Def as the side's server tells two definitions apart: where it finds
    // a name in any case (TCustomObjs::NameCase), the names are written in
    // upper case, so that definitions differing in their names' case alone
    // are the same.
    QString CompareDef() const;
    // Other (of this side or the other one) defines what this object does.
    bool SameDef(const TDbObj &Other) const { return CompareDef() == Other.CompareDef(); }
    // A and B name one object on the side's server (exactly equal without a
    // side).
    bool SameName(const QString &A, const QString &B) const;
    // Adds the statements that create the object, after creating what it
    // depends on.
    virtual void CreateDependDef();
    // Adds the statements that drop the object, after dropping or emptying
    // what depends on it. A table or generator that the master side also has
    // is never dropped here.
    virtual void DropDependDef();
    virtual void DoBeforeDrop();
    virtual void DoAfterDrop();
    virtual void DoBeforeCreate();
    virtual void DoAfterCreate();
    // Def, or empty with NoDDL.
    virtual QString CreateDef() const;
    virtual QString DropDef() const;
    virtual QString AlterDef() const;
    virtual QString SourceDef() const;
    // A script comment in the side's dialect.
    virtual QString GenComment(const QString &Text) const;
    // Name quoted as an identifier of the side's dialect.
    virtual QString QuoteIdent(const QString &Name) const;
    // A name that may carry its schema ("SCOTT.ADDRESS_T"), each part
    // quoted as QuoteIdent quotes it.
    QString QuoteDottedIdent(const QString &Name) const;
    // The statement that sets the description; empty with NoDDL, without
    // coDescription or for a dialect that has none.
    virtual QString DescriptionDef() const;
    // The key under which the container files the object.
    virtual QString ObjKeyDef() const;

    // The quoted, qualified name.
    QString GetObjFullName() const;
    QString IBDescriptionDef() const;
    QString ASADescriptionDef() const;
    QString MySQLDescriptionDef() const;
    QString OracleDescriptionDef() const;
    QString MSSQLDescriptionDef() const;
    QString PGSQLDescriptionDef() const;

    // Some active DependsOn link leads to another object that is not created.
    bool UseOfActive() const;
    // Some active UsedBy link leads to another object that is created.
    bool UseInActive() const;

    // The statement object kind of the object's code.
    virtual TDbObject StatementObjType() const;
    // For a column: its table's (or view's, procedure's) name; else empty.
    virtual QString OwnerObjName() const { return QString(); }
    // For a column: the object it belongs to; else none.
    virtual TDbObj *OwnerObj() const { return nullptr; }

    // The link of this object's DependsOn (or UsedBy) that leads to Obj with
    // FieldName; none when there is none.
    TDependObj *FindDependsOn(const TDbObj *Obj, const QString &FieldName) const;

    // The master side's object filed under Key in a kind list; none without
    // a master side.
    TDbObj *FindInMaster(TObjKindList Kind, const QString &Key) const;

protected:
    // Def written with unquoted names (the Firebird options in SQL dialect 1
    // while it is built): the key of objects that have no name of their own.
    QString DefWithUnquotedNames() const;
    // The kind word of the description statements of SQL Anywhere and
    // Oracle; empty for kinds that have none.
    QString CommentKindWord(bool oracle) const;
};

// A dependency link. Linking gives it the linked object's name and code.
class TDependObj : public TDbObj
{
public:
    explicit TDependObj(TCustomObjs *Objs);
    const char *ClassName() const override { return "TDependObj"; }

    // The column of the linked table or view; empty for the whole object.
    QString FieldName;
    // The linked object (not owned).
    TDbObj *DependObj = nullptr;
    // Still to be honoured by the next create or drop.
    bool Active = true;
    // Column (zero-based) and line of the script where the dependency was
    // found; -1 or 0 from a catalog.
    int PosX = -1;
    int PosY = -1;

    QString GetCaption() const override;
};

// Ident quoted as the dialect requires. Firebird quotes in SQL dialect 3
// only, when IdentDialect3 says so for ServerVersion, doubling inner double
// quotes; the dialects without a rule leave the name unchanged.
QString Quote_Ident(const QString &Ident, TDatabaseType DatabaseType, TIBSQLServerVersionType ServerVersion,
                    quint8 SQLDialect);
