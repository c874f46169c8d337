/*
 * Keeps the objects of one side in sorted key lists, one per kind, together with the links between
 * them. AddObj chooses the list from the object's own kind, and lookups are binary searches, so a
 * change of keys or of the case rule has to end in a new sort; SetDatabaseType and SortGrants see
 * to that. The lists hold plain pointers: Clear frees no object, while RemoveObj unlinks and
 * deletes one. A dependency is recorded at both of its ends, so an object must lose its links
 * before it is freed. Messages leave through whichever handler is bound.
 */
#include "dbcCustomObjs.h"

#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Viw.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBStructure.h"
#include "qzAdminPassword.h"

#include <algorithm>

// --- TObjList -------------------------------------------------------------

// Keys compare by UTF-16 code units: the order does not depend on the
// machine's locale, so expected scripts stay the same everywhere, and it is
// the order in which the Firebird catalogue lists names.
size_t TObjList::LowerBound(const QString &Key) const
{
    // The binary search relies on m_items being sorted under the same m_cs that the comparison
    // uses. With keys A and C, looking for B gives 1 and looking for D gives 2, the list's size,
    // so callers test the bound before they read the entry.
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), Key,
                                     [this](const auto &item, const QString &k) {
                                         return item.first.compare(k, m_cs) < 0;
                                     });
    return size_t(it - m_items.begin());
}

int TObjList::IndexOf(const QString &Key) const
{
    const size_t i = LowerBound(Key);
    if (i < m_items.size() && m_items[i].first.compare(Key, m_cs) == 0)
        return int(i);
    return -1;
}

TDbObj *TObjList::Find(const QString &Key) const
{
    const int i = IndexOf(Key);
    return i < 0 ? nullptr : m_items[size_t(i)].second;
}

bool TObjList::Add(const QString &Key, TDbObj *Obj)
{
    const size_t i = LowerBound(Key);
    if (i < m_items.size() && m_items[i].first.compare(Key, m_cs) == 0)
        return false;
    // Inserting at the lower bound keeps the list sorted without another Sort.
    m_items.insert(m_items.begin() + qsizetype(i), {Key, Obj});
    return true;
}

void TObjList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const auto &a, const auto &b) { return a.first.compare(b.first, m_cs) < 0; });
}

void TObjList::SetCaseSensitivity(Qt::CaseSensitivity cs)
{
    if (cs == m_cs)
        return;
    // The new rule has to be in place before Sort, whose comparison reads m_cs. Entries whose keys
    // become equal all stay in the list; only Add refuses duplicates.
    m_cs = cs;
    Sort();
}

void TObjList::Rekey()
{
    // Add stored a copy of the key, so a later change to the object does not reach the list until
    // the key is read again here. Each entry must still point to a living object.
    for (auto &item : m_items)
        item.first = item.second->ObjKeyDef();
    Sort();
}

// --- TCustomObjs ----------------------------------------------------------

TCustomObjs::TCustomObjs()
{
    ConnectionOptions.UserName = QStringLiteral("SYSDBA");
    ConnectionOptions.Password = qzAdminPassword();
}

TCustomObjs::~TCustomObjs()
{
    ConnectionOptions.Password.clear();
    ConnectionOptions.UserName.clear();
    // The derived part of the object is already gone in this destructor, so the call names this
    // class's own Clear; an override does not run from here.
    TCustomObjs::Clear();
}

void TCustomObjs::Clear()
{
    ScriptLines.clear();
    for (auto &list : m_lists)
        list.Clear();
    // DatabaseType, CompareRole, OtherObjs and the lists' case rule are not touched, so the
    // container can be filled again for the same side.
    IBServerOptions.DatabaseOptions()->Clear();
    MSSQLServerOptions.DatabaseOptions()->Clear();
    ASAServerOptions.DatabaseOptions()->Clear();
    DatabaseDescription.clear();
    Terminator = QStringLiteral(";");
    CurrentSchema.clear();
    CurrentFuncPath.clear();
    NotReadObjects.clear();
}

bool TCustomObjs::AddObj(TDbObj *Obj, bool FreeIfNotFiled)
{
    if (!Obj)
        return false;
    const TObjKindList kind = Obj->KindList();
    // FreeIfNotFiled acts only on an object of no kind. A key that is already present also answers
    // false, but then Obj stays alive and remains the caller's.
    if (kind == okNone) {
        ErrMsg(QStringLiteral("Unknown DbObject to add (") + QLatin1String(Obj->ClassName()) + u')');
        if (FreeIfNotFiled)
            delete Obj;
        return false;
    }
    return List(kind).Add(Obj->ObjKeyDef(), Obj);
}

// A dependency on one column of a table or view is a link to that column;
// a table's dependency on a constraint or domain through one of its columns
// also binds that column; a procedure has no columns to depend on.
void TCustomObjs::LinkDepend(TDbObj *Obj, TDbObj *DependOn, const QString &FieldName, int PosX, int PosY)
{
    if (!Obj || !DependOn)
        return;
    QString field = FieldName;
    if (!field.isEmpty()) {
        if (const TFldList *cols = ColumnsOf(DependOn)) {
            if (TFldData *col = cols->Find(field)) {
                // The link now leads to the column itself, and the emptied field tells the steps
                // below that nothing is left to resolve.
                DependOn = col;
                field.clear();
            }
        } else if (dynamic_cast<TTblData *>(Obj) &&
                   (DependOn->KindList() == okConstraints || DependOn->KindList() == okDomains)) {
            // The link of the whole table is recorded first, then Obj moves on to the column for
            // the second one. Table T that depends on domain D through its column C ends with two
            // links, T to D and C to D. If T has no such column, the field stays set and only the
            // first link is made.
            LinkDepend(Obj, DependOn, QString(), PosX, PosY);
            if (TFldData *col = static_cast<TTblData *>(Obj)->Fields.Find(field)) {
                Obj = col;
                field.clear();
            }
        } else if (dynamic_cast<TPrcData *>(DependOn)) {
            field.clear();
        }
    }
    // The same dependency may be reported more than once; this test keeps a single pair of links
    // for it.
    if (Obj->FindDependsOn(DependOn, field))
        return;
    InternalLinkDepend(Obj, DependOn, field, PosX, PosY);
}

void TCustomObjs::InternalLinkDepend(TDbObj *Obj, TDbObj *DependOn, const QString &FieldName, int PosX, int PosY)
{
    // With a field name still set, a link is made only if DependOn has that column, and it goes
    // back through LinkDepend so that the duplicate test applies to the column too. The second
    // pass carries no field name, so the recursion ends there.
    if (!FieldName.isEmpty()) {
        if (const TFldList *cols = ColumnsOf(DependOn))
            if (TFldData *col = cols->Find(FieldName))
                LinkDepend(Obj, col, QString(), PosX, PosY);
        return;
    }
    // The list owns the link record but not the object it points to; that is why RemoveDepend must
    // run before an object is deleted.
    const auto link = [&](TDependList &list, TDbObj *to) {
        auto l = std::make_unique<TDependObj>(this);
        l->ObjName = to->ObjName;
        l->ObjCode = to->ObjCode;
        l->DependObj = to;
        l->PosX = PosX;
        l->PosY = PosY;
        list.push_back(std::move(l));
    };
    // Both directions are written with the same position, so dependencies can be followed from
    // either end. Code that removes a link has to clear both.
    link(Obj->DependsOn, DependOn);
    link(DependOn->UsedBy, Obj);
}

void TCustomObjs::ClearDepend(TDbObj *Obj, const TDbObj *Other)
{
    if (!Obj)
        return;
    // Going from the last entry to the first keeps the remaining indexes valid while entries are
    // erased.
    for (TDependList *list : {&Obj->DependsOn, &Obj->UsedBy})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i]->DependObj == Other)
                list->erase(list->begin() + qsizetype(i));
}

bool TCustomObjs::RemoveObj(TObjKindList Kind, std::initializer_list<QString> Keys)
{
    TObjList &list = List(Kind);
    // Keys are alternatives tried in order: the first one found ends the search, and objects filed
    // under later keys stay.
    for (const QString &key : Keys) {
        const int at = list.IndexOf(key);
        if (at < 0)
            continue;
        TDbObj *obj = list.Object(at);
        // The links go first, while obj still exists, then the list entry, then the object. In
        // another order a link or an entry could point to freed memory.
        RemoveDepend(obj);
        list.Remove(at);
        delete obj;
        return true;
    }
    return false;
}

void TCustomObjs::RemoveDepend(const TDbObj *Obj)
{
    for (auto &list : m_lists) {
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            ClearDepend(o, Obj);
            // Columns are not filed in the kind lists but carry links of their own, made by
            // LinkDepend, so they are visited through their table or view.
            if (const TFldList *cols = ColumnsOf(o))
                for (const auto &c : *cols)
                    ClearDepend(c.get(), Obj);
        }
    }
}

TGntData *TCustomObjs::AddGrant(TGntData *Grant)
{
    if (!Grant)
        return nullptr;
    TObjList &grants = Grants();
    for (int i = 0; i < grants.Count(); ++i) {
        auto g = static_cast<TGntData *>(grants.Object(i));
        if (!SameName(g->ObjectName, Grant->ObjectName) || !SameName(g->Grantee, Grant->Grantee) ||
            g->GrantOption != Grant->GrantOption)
            continue;
        // Two grants on the whole object unite their privileges: SELECT on T to U followed by
        // INSERT on T to U leaves one grant with both.
        if (g->Columns.isEmpty() && Grant->Columns.isEmpty()) {
            g->Privileges = g->Privileges + Grant->Privileges;
            return nullptr;
        }
        // Column grants merge only when their privileges are equal: UPDATE on column A and UPDATE
        // on column B become UPDATE on A and B. With different privileges, uniting the columns
        // would grant more than either statement did. A grant with columns and one without are
        // kept apart.
        if (!g->Columns.isEmpty() && !Grant->Columns.isEmpty() && g->Privileges == Grant->Privileges) {
            for (const QString &c : Grant->Columns)
                if (!g->Columns.contains(c, NameCase()))
                    g->Columns << c;
            return nullptr;
        }
    }
    if (!grants.Add(Grant->ObjKeyDef(), Grant))
        return nullptr;
    return Grant;
}

void TCustomObjs::SortGrants()
{
    // AddGrant changes privileges and columns inside grants that are already filed, so their keys
    // are read again before sorting.
    Grants().Rekey();
}

void TCustomObjs::SetDatabaseType(TDatabaseType Type)
{
    DatabaseType = Type;
    // NameCase reads DatabaseType, so the type is assigned first. For SQL Server and ASE it also
    // reads CaseSensitiveIdentifiers; a change of that option, or a direct assignment to
    // DatabaseType, reaches the lists only through another call of this method.
    const Qt::CaseSensitivity cs = NameCase();
    for (int k = okDomains; k <= okPublications; ++k)
        m_lists[size_t(k)].SetCaseSensitivity(cs);
}

Qt::CaseSensitivity TCustomObjs::NameCase() const
{
    switch (DatabaseType) {
    case dbSybaseASA: return Qt::CaseInsensitive;
    case dbMSSQL:
        return MSSQLServerOptions.MSSQLCompareOptions()->CaseSensitiveIdentifiers ? Qt::CaseSensitive
                                                                                   : Qt::CaseInsensitive;
    case dbSybaseASE:
        return ASEServerOptions.ASECompareOptions()->CaseSensitiveIdentifiers ? Qt::CaseSensitive
                                                                               : Qt::CaseInsensitive;
    default: return Qt::CaseSensitive;
    }
}

TCustomObjs *TCustomObjs::GetObjsMaster()
{
    // A side whose role is still crUnknownRole answers OtherObjs as well, and that is null until
    // the two sides are linked, so callers must be ready for null.
    return CompareRole == crMasterRole ? this : OtherObjs;
}

TCustomObjs *TCustomObjs::GetObjsTarget()
{
    return CompareRole == crTargetRole ? this : OtherObjs;
}

int TCustomObjs::ODSMajorVersionOfTarget() const
{
    if (CompareRole == crTargetRole)
        return IBServerOptions.DatabaseOptions()->ODSMajorVersion;
    // Unlike GetObjsTarget, this checks the other side's role too, so an unlinked pair or one
    // without a target gives 0.
    if (OtherObjs && OtherObjs->CompareRole == crTargetRole)
        return OtherObjs->IBServerOptions.DatabaseOptions()->ODSMajorVersion;
    return 0;
}

QString TCustomObjs::DbConnectStr() const
{
    if (DatabaseType != dbInterBase)
        return QString();
    return IBServerOptions.ConnectDatabaseDef(ConnectionOptions);
}

void TCustomObjs::DoLogNextLine(const QString &Text)
{
    // Only the first handler found receives the line, so it is not logged twice; with none bound
    // the text is dropped.
    if (OnLogNextLine) {
        OnLogNextLine(nullptr, Text);
        return;
    }
    TCustomExtract *extractor = Structure ? Structure->Extractor() : nullptr;
    if (extractor && extractor->OnLogNextLine) {
        extractor->OnLogNextLine(nullptr, Text);
        return;
    }
    if (SQLExec && SQLExec->OnLogNextLine)
        SQLExec->OnLogNextLine(nullptr, Text);
}

void TCustomObjs::ErrMsg(const QString &Text)
{
    if (TCustomExtract *extractor = Structure ? Structure->Extractor() : nullptr)
        extractor->DoErrorMessage(Text);
}
