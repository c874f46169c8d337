#pragma once

#include <initializer_list>
// One side of a schema comparison: the container that holds the side's
// objects filed by kind under their keys, its dialect, role and options, the
// statement list generated statements go to, the dependency links between
// its objects, and the merging of grants.
//
// Keys compare by UTF-16 code units (case-sensitive, locale-free), as the
// Firebird catalogue orders names. Where the side's server finds a name in
// any case (NameCase) they compare case-folded and keys equal after folding
// are one key (the object filed first stays); the names themselves stay as
// written.

#include "dbcDBOptions.h"
#include "dbcDbObj.h"
#include "dbcTypes.h"

#include <QtCore/QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class TCustomDBStructure;
class TCustomSQLExec;
class TGntData;

// A sorted list of keys, each with its object (not owned).
class TObjList
{
public:
    int Count() const { return int(m_items.size()); }
    const QString &Key(int Index) const { return m_items.at(size_t(Index)).first; }
    TDbObj *Object(int Index) const { return m_items.at(size_t(Index)).second; }
    // Files Obj under Key unless the key is present; answers whether it did.
    bool Add(const QString &Key, TDbObj *Obj);
    // Position of Key, or -1.
    int IndexOf(const QString &Key) const;
    TDbObj *Find(const QString &Key) const;
    void Remove(int Index) { m_items.erase(m_items.begin() + Index); }
    void Clear() { m_items.clear(); }
    Qt::CaseSensitivity CaseSensitivity() const { return m_cs; }
    // Sorts again under the new rule (keys equal under it keep their order).
    void SetCaseSensitivity(Qt::CaseSensitivity cs);
    // Gives every entry its object's current key and sorts again.
    void Rekey();

private:
    void Sort();
    // First position whose key is not below Key.
    size_t LowerBound(const QString &Key) const;

    std::vector<std::pair<QString, TDbObj *>> m_items;
    Qt::CaseSensitivity m_cs = Qt::CaseSensitive;
};

class TCustomObjs
{
public:
    TCustomObjs();
    virtual ~TCustomObjs();
    TCustomObjs(const TCustomObjs &) = delete;
    TCustomObjs &operator=(const TCustomObjs &) = delete;

    // The structure component that owns this container.
    TCustomDBStructure *Structure = nullptr;
    // The other side's container, set when the comparer links the two.
    TCustomObjs *OtherObjs = nullptr;
    // What the DDL export writes after each statement.
    QString Terminator = QStringLiteral(";");
    TCmpObjSetType CompareObjects = AllCmpObjects;
    // The side's connection: user "SYSDBA" and the administrator's password
    // setting.
    TConnectionOptions ConnectionOptions;
    TIBServerOptions IBServerOptions;
    TMSSQLServerOptions MSSQLServerOptions;
    TMySQLServerOptions MySQLServerOptions;
    TASAServerOptions ASAServerOptions;
    TASEServerOptions ASEServerOptions;
    TOracleServerOptions OracleServerOptions;
    TPGSQLServerOptions PGSQLServerOptions;
    TDB2ServerOptions DB2ServerOptions;
    TDatabaseType DatabaseType = dbAbstract;
    TCompareRoleType CompareRole = crUnknownRole;
    // The statement list objects add their statements to.
    TCustomSQLExec *SQLExec = nullptr;
    TLogNextLineEvent OnLogNextLine;
    TIdentQuoteType IdentQuoteType = iqAutoQuote;
    TExtractFromType ExtractFrom = efUnknown;
    // The description of the database itself (MS SQL).
    QString DatabaseDescription;
    // The DDL export.
    QStringList ScriptLines;
    // Script-generation state of DB2.
    QString CurrentSchema;
    QString CurrentFuncPath;
    // The objects of kinds the side's extractor does not read ("materialized
    // view public.mv"), sorted: the comparer reports sides whose lists
    // differ, so that they never compare equal unseen.
    QStringList NotReadObjects;
    // While set, the objects of the side write their names upper-cased
    // (TDbObj::CompareDef).
    bool FoldNames = false;

    // The kind lists.
    TObjList &List(TObjKindList Kind) { return m_lists[size_t(Kind)]; }
    const TObjList &List(TObjKindList Kind) const { return m_lists[size_t(Kind)]; }
    TObjList &Tables() { return List(okTables); }
    TObjList &Views() { return List(okViews); }
    TObjList &Procedures() { return List(okProcedures); }
    TObjList &Triggers() { return List(okTriggers); }
    TObjList &Indexes() { return List(okIndexes); }
    TObjList &Constraints() { return List(okConstraints); }
    TObjList &Generators() { return List(okGenerators); }
    TObjList &Grants() { return List(okGrants); }
    TObjList &Roles() { return List(okRoles); }
    // The object filed under Key in a kind list; none when absent.
    TDbObj *FindObj(TObjKindList Kind, const QString &Key) const { return List(Kind).Find(Key); }

    // Empties the lists (the objects are not freed here) and ScriptLines,
    // clears the database options, resets Terminator and the script state.
    virtual void Clear();
    virtual void SetSourceDefinition() {}
    virtual void ExtractMetadata() {}
    virtual void ExtractMetadata(QStringList &Strings) {}

    // Files Obj in its kind's list under its key; a key already present
    // leaves the list as it was. An object of no kind is reported through
    // the bound extractor ("Unknown DbObject to add (<class>)") and freed
    // when FreeIfNotFiled. Answers whether the object was filed (the caller
    // still owns an object that was not).
    bool AddObj(TDbObj *Obj, bool FreeIfNotFiled);
    // Records once that Obj depends on DependOn (on its column FieldName
    // when it is a table or view with that column).
    void LinkDepend(TDbObj *Obj, TDbObj *DependOn, const QString &FieldName = QString(), int PosX = -1,
                    int PosY = -1);
    // Removes every link of Obj that leads to Other.
    void ClearDepend(TDbObj *Obj, const TDbObj *Other);
    // Removes every link to Obj from the objects of the side.
    void RemoveDepend(const TDbObj *Obj);
    // Takes the object of Kind filed under the first of Keys that has one
    // out of its list, with its links, and frees it; false when none has.
    bool RemoveObj(TObjKindList Kind, std::initializer_list<QString> Keys);
    // Files the grant, or merges it into a grant of the same object, grantee
    // and option and answers none: then the caller frees its grant.
    TGntData *AddGrant(TGntData *Grant);
    // Keys every grant again and sorts the list.
    void SortGrants();

    // Sets the dialect and the lists' case rule (NameCase).
    void SetDatabaseType(TDatabaseType Type);
    // How the side's server tells two names apart: SQL Anywhere and SQL
    // Server (by their default collations) ignore case, a SQL Server
    // database of a case-sensitive collation (its compare option
    // CaseSensitiveIdentifiers) does not; ASE's default sort order (binary)
    // tells them apart unless the ASE compare options say otherwise (a
    // case-insensitive sort order); the other dialects compare names as they
    // are kept, in the case their servers give them.
    Qt::CaseSensitivity NameCase() const;
    // A and B name the same object on the side's server.
    bool SameName(const QString &A, const QString &B) const { return A.compare(B, NameCase()) == 0; }
    // A key of Name that is the same for the names SameName takes for one.
    QString NameKey(const QString &Name) const { return NameCase() == Qt::CaseSensitive ? Name : Name.toUpper(); }
    void SetCompareRole(TCompareRoleType Role) { CompareRole = Role; }
    TCustomObjs *GetObjsMaster();
    TCustomObjs *GetObjsTarget();
    // The ODS major version of the target side's database, 0 for none.
    int ODSMajorVersionOfTarget() const;
    // The CONNECT statement of a Firebird side; empty for other dialects.
    QString DbConnectStr() const;
    // The container's log handler, else the bound extractor's, else the
    // statement list's; Sender is none (a container is no QObject).
    void DoLogNextLine(const QString &Text);
    // Hands Text to the bound extractor's error report.
    void ErrMsg(const QString &Text);

protected:
    void InternalLinkDepend(TDbObj *Obj, TDbObj *DependOn, const QString &FieldName, int PosX, int PosY);

private:
    std::array<TObjList, okKindListCount> m_lists;
};

// Calls F with every object of the kind list Kind of Side, in list order, as
// a T; nothing without a side.
template <typename T = TDbObj, typename F>
void ForEachObjOf(TCustomObjs *Side, TObjKindList Kind, F f)
{
    if (!Side)
        return;
    const TObjList &list = Side->List(Kind);
    for (int i = 0; i < list.Count(); ++i)
        f(static_cast<T *>(list.Object(i)));
}
