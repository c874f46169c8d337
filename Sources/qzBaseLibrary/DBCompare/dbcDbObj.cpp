/*
 * Gives the objects of a database comparison their shared behaviour: naming and quoting, writing
 * create and drop statements in dependency order, and wording descriptions for each database
 * system. Creating follows the DependsOn links so that what an object needs comes first; dropping
 * follows UsedBy and drops or empties what still uses it. Both switch links off as they deal with
 * them and rely on the ObjCreated flag to keep an object from being written twice. Statements go
 * to the SQLExec of the owning TCustomObjs, which also supplies database type and options; without
 * it the flags still change but no statement is added.
 */
#include "dbcDbObj.h"

#include "dbcMSSQLParser.h"

#include "dbcASAParser.h"
#include "dbcComp_Pbl.h"

#include "dbcCompObj.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"
#include "dbcIBParser.h"
#include "dbcLocalSQLParser.h"
#include "dbcMySQLParser.h"
#include "dbcOracleParser.h"
#include "dbcPGSQLParser.h"
#include "dbcDB2Parser.h"

#include <QtCore/QScopeGuard>

namespace {

// Procedure parameters are TFldData as well as table columns, so code that needs a real table
// column also checks the Owner.
bool IsColumn(const TDbObj *o) { return dynamic_cast<const TFldData *>(o) != nullptr; }
bool IsTable(const TDbObj *o) { return dynamic_cast<const TTblData *>(o) != nullptr; }
bool IsView(const TDbObj *o) { return dynamic_cast<const TViwData *>(o) != nullptr; }

} // namespace

// --- TDbObj ---------------------------------------------------------------

TDbObj::TDbObj(TCustomObjs *Objs) : Objs(Objs) {}

TDbObj::~TDbObj() = default;

void TDbObj::SetObjName(const QString &Name)
{
    ObjName = Name;
}

void TDbObj::SetSchema(const QString &Name)
{
    Schema = Name;
}

TDatabaseType TDbObj::GetDatabaseType() const
{
    // An object without an owner collection still answers: dbAbstract here, AllCmpObjects for the
    // compared kinds, and null for the exec list and server options.
    return Objs ? Objs->DatabaseType : dbAbstract;
}

TCmpObjSetType TDbObj::GetCompareObjects() const
{
    return Objs ? Objs->CompareObjects : AllCmpObjects;
}

TCustomSQLExec *TDbObj::GetSQLExec() const
{
    return Objs ? Objs->SQLExec : nullptr;
}

TIBServerOptions *TDbObj::GetIBServerOptions() const
{
    return Objs ? &Objs->IBServerOptions : nullptr;
}

TUpdateDescriptionType TDbObj::GetUpdateDescriptionType() const
{
    if (Objs && Objs->DatabaseType == dbInterBase)
        return Objs->IBServerOptions.IBCompareOptions()->UpdateDescriptionMode;
    return udDescribe;
}

void TDbObj::SetObjCreated(bool Value)
{
    ObjCreated = Value;
    // The flag is assigned directly and not through this method, so two objects that refer to each
    // other do not call back and forth.
    if (RefObj)
        RefObj->ObjCreated = Value;
}

QString TDbObj::GetCaption() const
{
    // An object without a name shows its SysName, or failing that its whole definition.
    if (ObjName.isEmpty())
        return SysName.isEmpty() ? Def() : SysName;
    const TDatabaseType db = GetDatabaseType();
    if (db == dbSybaseASA && !OwnerName.isEmpty())
        return OwnerName + u'.' + ObjName;
    // SQL Server columns are shown by name alone even when they carry a schema; for DB2 the schema
    // is put before columns too.
    if ((db == dbDB2 || (db == dbMSSQL && !IsColumn(this))) && !Schema.isEmpty())
        return Schema + u'.' + ObjName;
    return ObjName;
}

QString TDbObj::Def() const
{
    // With this default, CreateDef, SourceDef and CompareDef have no text to build on unless the
    // derived class supplies its own Def.
    return QString();
}

QString TDbObj::CompareDef() const
{
    // While FoldNames is set, QuoteIdent writes names in upper case, so Orders and ORDERS give the
    // same definition text and do not count as a difference. Case-sensitive names are compared as
    // written. If the flag is already set, an outer CompareDef is running and will reset it, so
    // this call must leave it alone.
    if (!Objs || Objs->NameCase() == Qt::CaseSensitive || Objs->FoldNames)
        return Def();
    Objs->FoldNames = true;
    // The flag is shared by the whole collection; the guard resets it even if Def throws, or later
    // scripts would get upper-case names.
    const auto unset = qScopeGuard([this] { Objs->FoldNames = false; });
    return Def();
}

bool TDbObj::SameName(const QString &A, const QString &B) const
{
    return Objs ? Objs->SameName(A, B) : A == B;
}

QString TDbObj::CreateDef() const
{
    return NoDDL ? QString() : Def();
}

QString TDbObj::AlterDef() const
{
    return QStringLiteral("/* Alter <...> */");
}

QString TDbObj::SourceDef() const
{
    return SourceDefinition.isEmpty() ? Def() : SourceDefinition;
}

QString TDbObj::GenComment(const QString &Text) const
{
    // In Sybase ASA a % comment runs to the end of the line, so Text must be a single line there.
    // In the other form Text must not contain the closing mark.
    if (GetDatabaseType() == dbSybaseASA)
        return QStringLiteral("% ") + Text;
    return QStringLiteral("/* ") + Text + QStringLiteral(" */");
}

QString TDbObj::QuoteDottedIdent(const QString &Name) const
{
    // Each part is quoted by itself: with bracket quoting sales.order becomes [sales].[order]. A
    // dot is taken as a separator, so a single name that contains one belongs in QuoteIdent.
    QStringList parts = Name.split(u'.');
    for (QString &part : parts)
        part = QuoteIdent(part);
    return parts.join(u'.');
}

QString TDbObj::QuoteIdent(const QString &Name) const
{
    if (!Objs)
        return Name;
    // Folding is tested first, so the IdentQuoteType of a custom source plays no part while
    // definitions are being compared.
    if (Objs->FoldNames)
        return Quote_Ident(Name.toUpper(), Objs->DatabaseType, Objs->IBServerOptions.GetServerVersion(),
                           quint8(Objs->IBServerOptions.SQLDialect()));
    // For a custom OLE DB source the quoting style is a setting, not a property of the database
    // type; a value not listed leaves the name bare.
    if (Objs->DatabaseType == dbCustomOLEDB) {
        switch (Objs->IdentQuoteType) {
        case iqSingleQuote: return u'\'' + Name + u'\'';
        case iqDoubleQuote: return u'"' + Name + u'"';
        case iqBrackQuote: return u'[' + Name + u']';
        default: return Name;
        }
    }
    return Quote_Ident(Name, Objs->DatabaseType, Objs->IBServerOptions.GetServerVersion(),
                       quint8(Objs->IBServerOptions.SQLDialect()));
}

QString TDbObj::ObjKeyDef() const
{
    // Gives the unquoted key used for lookups, where GetObjFullName gives quoted text for
    // statements. Types not listed are keyed by name alone.
    switch (GetDatabaseType()) {
    case dbSybaseASA:
        // Objects of an owner are found by owner and name, DBA standing for
        // an owner not written.
        if (IsTable(this) || IsView(this) || dynamic_cast<const TPrcData *>(this) ||
            dynamic_cast<const TTrgData *>(this) || dynamic_cast<const TPblData *>(this))
            return ASAObjFullName(OwnerName, ObjName);
        return SchObjName(Schema, ObjName);
    case dbOracle:
    case dbMSSQL:
    case dbDB2:
        return SchObjName(Schema, ObjName);
    default:
        return ObjName;
    }
}

QString TDbObj::GetObjFullName() const
{
    // A Sybase ASA table without an owner is written with DBA in front, in line with the key made
    // by ObjKeyDef. Columns get no schema, because statements name them through their table.
    const TDatabaseType db = GetDatabaseType();
    if (db == dbSybaseASA && (IsTable(this) || IsView(this) || dynamic_cast<const TPrcData *>(this))) {
        if (!OwnerName.isEmpty())
            return QuoteIdent(OwnerName) + u'.' + QuoteIdent(ObjName);
        return QStringLiteral("DBA.") + QuoteIdent(ObjName);
    }
    if ((db == dbOracle || db == dbMSSQL || db == dbPostgreSQL || db == dbDB2) && !Schema.isEmpty() &&
        !IsColumn(this))
        return QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName);
    return QuoteIdent(ObjName);
}

TDbObject TDbObj::StatementObjType() const
{
    // The kind recorded with a script entry. Codes without a case give dboUnknown, so an entry can
    // still be added for them.
    switch (ObjCode) {
    case ocDomain: return dboDomain;
    case ocTable: return dboTable;
    case ocField: return dboField;
    case ocView: return dboView;
    case ocIndex: return dboIndex;
    case ocProcedure: return dboProcedure;
    case ocTrigger: return dboTrigger;
    case ocGenerator: return dboGenerator;
    case ocException: return dboException;
    case ocFunction: return dboFunction;
    case ocRole: return dboRole;
    case ocGrant: return dboGrant;
    case ocRule: return dboRule;
    case ocDefault: return dboDefault;
    case ocPackage: return dboPackage;
    default: return dboUnknown;
    }
}

QString TDbObj::DropDef() const
{
    // The text opens with a comment line naming the object and its class. A kind without a case
    // below gets only that line, unless its class writes its own DropDef.
    QString text = QStringLiteral("/* Drop: ") + ObjName + QStringLiteral(" (") + QLatin1String(ClassName()) +
                   QStringLiteral(") */") + CRLF;
    switch (ObjCode) {
    case ocException: return text + QStringLiteral("DROP EXCEPTION ") + QuoteIdent(ObjName);
    case ocField:
        // A column has no drop statement of its own, so the text alters the table that owns it.
        return text + QStringLiteral("ALTER TABLE ") + QuoteIdent(OwnerObjName()) + QStringLiteral(" DROP ") +
               QuoteIdent(ObjName);
    case ocIndex: return text + QStringLiteral("DROP INDEX ") + QuoteIdent(ObjName);
    case ocDomain: return text + QStringLiteral("DROP DOMAIN ") + QuoteIdent(ObjName);
    case ocFunction: return text + QStringLiteral("DROP EXTERNAL FUNCTION ") + QuoteIdent(ObjName);
    case ocRule: return text + QStringLiteral("DROP RULE ") + QuoteIdent(ObjName);
    case ocDefault: return text + QStringLiteral("DROP DEFAULT ") + QuoteIdent(ObjName);
    default: return text;
    }
}

TDependObj *TDbObj::FindDependsOn(const TDbObj *Obj, const QString &FieldName) const
{
    // Object and field name must both match; an empty FieldName finds the link to the object as a
    // whole.
    for (const auto &link : DependsOn)
        if (link->DependObj == Obj && link->FieldName == FieldName)
            return link.get();
    return nullptr;
}

TDbObj *TDbObj::FindInMaster(TObjKindList Kind, const QString &Key) const
{
    // A missing collection or master gives null, the same answer as a key that is not found.
    TCustomObjs *master = Objs ? Objs->GetObjsMaster() : nullptr;
    return master ? master->FindObj(Kind, Key) : nullptr;
}

QString TDbObj::DefWithUnquotedNames() const
{
    if (!Objs)
        return Def();
    // Dialect 1 makes Quote_Ident return Firebird names bare. The dialect lives in options shared
    // by the whole collection, so it has to be put back, or the statements written afterwards
    // would lose their quotes too.
    TIBServerOptions &options = Objs->IBServerOptions;
    const TIBSQLDialectType old = options.SQLDialect();
    options.SetSQLDialect(1);
    const QString text = Def();
    options.SetSQLDialect(old);
    return text;
}

bool TDbObj::UseOfActive() const
{
    // True while something this object needs is still to be created. Links switched off count as
    // settled, and a link to itself is ignored.
    for (const auto &link : DependsOn)
        if (link->Active && link->DependObj != this && link->DependObj && !link->DependObj->GetObjCreated())
            return true;
    return false;
}

bool TDbObj::UseInActive() const
{
    // The mirror of UseOfActive: true while an object that exists still uses this one through an
    // active link.
    for (const auto &link : UsedBy)
        if (link->Active && link->DependObj != this && link->DependObj && link->DependObj->GetObjCreated())
            return true;
    return false;
}

// --- creating -------------------------------------------------------------

void TDbObj::CreateDependDef()
{
    // Dependencies come first. A circle of links can lead back here and create this object on the
    // way, so ObjCreated is read only after this call.
    DoBeforeCreate();
    TCustomSQLExec *exec = GetSQLExec();
    if (!GetObjCreated() && exec) {
        if (dynamic_cast<TPrcData *>(this)) {
            exec->Add(CreateDef(), stProcedure, ObjName, dboProcedure, odbCreate);
        } else if (auto trg = dynamic_cast<TTrgData *>(this)) {
            exec->Add(CreateDef(), stTrigger, ObjName, dboTrigger, odbCreate);
            // Keeps the body the trigger was written with. Its UsedBy links are switched off as
            // well, so UseInActive no longer reports a user for it.
            trg->CreatedBody = Body;
            for (auto &link : UsedBy)
                link->Active = false;
        } else {
            // For a column the owner's name goes with the entry, since a column name alone does
            // not say which table it belongs to.
            exec->Add(CreateDef(), stStatement, ObjName, StatementObjType(), odbCreate,
                      IsColumn(this) ? OwnerObjName() : QString());
            SetObjCreated(true);
        }
        // Descriptions follow the create statement because the object must exist before it can be
        // commented. Only columns, procedures and procedure parameters are handled at this point.
        if (GetCompareObjects().contains(coDescription)) {
            if (IsColumn(this) && !Description.isEmpty()) {
                exec->AddDescription(this);
            } else if (auto proc = dynamic_cast<TPrcData *>(this)) {
                if (!Description.isEmpty())
                    exec->AddDescription(this);
                for (const TFldList *params : {&proc->InParams, &proc->OutParams})
                    for (const auto &p : *params)
                        if (!p->Description.isEmpty())
                            exec->AddDescription(p.get());
            }
        }
        SetObjCreated(true);
    }
    DoAfterCreate();
}

// Each link is honoured once and then deactivated, so every object is
// created at most once and cycles of links end. Links to domains,
// generators, exceptions and external functions are left to the comparer's
// step order, which creates those kinds before the objects that use them.
void TDbObj::DoBeforeCreate()
{
    if (DebugLog && Objs) {
        if (IsColumn(this))
            Objs->DoLogNextLine(QLatin1String(ClassName()) + QStringLiteral(": ") + OwnerObjName() +
                                QStringLiteral(" / ") + ObjName);
        else
            Objs->DoLogNextLine(QLatin1String(ClassName()) + QStringLiteral(": ") + ObjName);
    }
    if (IsColumn(this)) {
        // A column's links to its own table are switched off before the walk, or creating the
        // column would set off creating the table that holds it. The match is by name.
        for (auto &link : DependsOn)
            if (link->DependObj && link->DependObj->ObjName == OwnerObjName())
                link->Active = false;
    }
    // Creating a dependency may add links to this list; walk by index.
    for (size_t i = 0; i < DependsOn.size(); ++i) {
        // This plain pointer survives growth of the list during nested creates, because growth
        // moves only the owning pointers and not the links.
        TDependObj *link = DependsOn[i].get();
        if (!link->Active)
            continue;
        TDbObj *o = link->DependObj;
        if (!o)
            continue;
        // Rule 1: a whole table.
        if (IsTable(o) && link->FieldName.isEmpty()) {
            auto table = static_cast<TTblData *>(o);
            // A column with a body needs another table. That table is created without its computed
            // columns, unless this column depends on one of them: if it reads T1.Total and Total
            // is computed, T1 is written in full. Leaving them out keeps computed columns of two
            // tables from waiting for each other.
            if (IsColumn(this) && !Body.isEmpty()) {
                bool needsComputed = false;
                for (const auto &l : DependsOn) {
                    auto col = dynamic_cast<const TFldData *>(l->DependObj);
                    if (col && col->Owner == table && col->Computed())
                        needsComputed = true;
                }
                // An outer create may already have set this flag on the same table, so the old
                // value is put back and not simply cleared.
                const bool old = table->SkipComputedDef;
                table->SetSkipComputedDef(!needsComputed);
                table->CreateDependDef();
                table->SetSkipComputedDef(old);
            } else if (!IsTable(this) || o->ObjName != ObjName) {
                // Not done for a table linked to a table of its own name, which would ask for the
                // same table again.
                o->CreateDependDef();
            }
            link->Active = false;
            continue;
        }
        // Rule 2: a column of a table.
        if (auto col = dynamic_cast<TFldData *>(o); col && IsTable(col->Owner)) {
            if (!col->GetObjCreated())
                col->CreateDependDef();
            link->Active = false;
            continue;
        }
        // Rule 3: a trigger on a view creates the view (the link stays).
        if (dynamic_cast<TTrgData *>(this) && IsView(o)) {
            o->CreateDependDef();
            if (o->GetObjCreated())
                continue;
        }
        // Rule 4: a table's link to one of its own columns.
        if (auto col = dynamic_cast<TFldData *>(o); col && IsTable(this) && col->TableName == ObjName) {
            link->Active = false;
            continue;
        }
        // Rule 5: a procedure the target lacks is created empty first (its
        // body comes back in the restore pass); the dialects that cannot
        // alter a body in place create it in full.
        if (auto proc = dynamic_cast<TPrcData *>(o); proc && !proc->GetObjCreated()) {
            TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
            // Having no target collection counts as the procedure being absent. One that the
            // target already has is not created here.
            if (!target || !target->FindObj(okProcedures, proc->ObjName)) {
                const TDatabaseType db = GetDatabaseType();
                // These get the full procedure through its own CreateDependDef, so its
                // dependencies are followed first.
                if (db == dbPostgreSQL || db == dbSybaseASE || (db == dbMSSQL && proc->GetHasReturnsTable())) {
                    proc->CreateDependDef();
                } else {
                    // An empty procedure is enough for its callers to compile, and it breaks
                    // circles. If A calls B and B calls A, creating A writes an empty B, then the
                    // full A, and B gets its body later. The links of B are not followed here.
                    if (TCustomSQLExec *exec = GetSQLExec())
                        exec->Add(proc->EmptyDef(), stProcedure, proc->ObjName, dboProcedure, odbEmptyCreate);
                    // RestoreBody leaves the mark that the body is still owed, while ObjCreated is
                    // set at once so that other callers do not write the procedure again.
                    proc->SetRestoreBody(true);
                    proc->SetObjCreated(true);
                }
                link->Active = false;
                continue;
            }
        }
        // Rule 6: a view not yet created.
        if (IsView(o) && !o->GetObjCreated()) {
            // A view linked to a view of its own name is not created again; the link is only
            // switched off.
            if (!(IsView(this) && o->ObjName == ObjName))
                o->CreateDependDef();
            link->Active = false;
        }
    }
}

void TDbObj::DoAfterCreate()
{
    // Sets the flag even when there was no exec list to write to, so a walk over the links still
    // comes to an end.
    SetObjCreated(true);
}

// --- dropping -------------------------------------------------------------

void TDbObj::DropDependDef()
{
    // An object already gone is left alone, which also ends circles of drops.
    if (!GetObjCreated())
        return;
    // A table or generator that the master has too is kept, even when the request comes through
    // another object's links. Dropping it would lose its rows or its current value.
    if ((IsTable(this) || ObjCode == ocGenerator) && FindInMaster(IsTable(this) ? okTables : okGenerators, ObjName))
        return;
    DoBeforeDrop();
    // Read again because DoBeforeDrop can come back to this object through its users and drop it
    // already.
    if (GetObjCreated()) {
        // Columns vanish with their table, so they are marked as gone without a statement of their
        // own. The flag is set directly, which leaves the RefObj of each column untouched.
        if (const TFldList *cols = ColumnsOf(this))
            for (const auto &c : *cols)
                c->ObjCreated = false;
        // Unnamed objects are listed under their SysName.
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->Add(DropDef(), stStatement, ObjName.isEmpty() ? SysName : ObjName, StatementObjType(), odbDrop,
                      IsColumn(this) ? OwnerObjName() : QString());
        SetObjCreated(false);
    }
    DoAfterDrop();
}

void TDbObj::DoBeforeDrop()
{
    // Frees this object from its users, so that the server will accept the drop. The walk is by
    // index because nested drops work on the same links, and it visits links that are switched off
    // as well.
    for (size_t i = 0; i < UsedBy.size(); ++i) {
        TDependObj *link = UsedBy[i].get();
        TDbObj *o = link->DependObj;
        if (!o)
            continue;
        // The table that holds the column is not a user to be removed.
        if (IsColumn(this) && o == OwnerObj())
            continue;
        if (!o->GetObjCreated()) {
            link->Active = false;
            continue;
        }
        if (auto proc = dynamic_cast<TPrcData *>(o)) {
            // A procedure that uses this object is kept and has its body emptied, which removes
            // the reference. Comparing with EmptyBody keeps it from being emptied twice; for
            // Sybase ASE the body is left as it is.
            if (GetDatabaseType() != dbSybaseASE && proc->Body != proc->EmptyBody())
                proc->AssignEmptyBody(true);
            link->Active = false;
        } else if (IsView(this) && IsColumn(o) && !o->Body.isEmpty()) {
            // A column with a body that reads this view cannot stay without it, so the column is
            // dropped first.
            o->DropDependDef();
            link->Active = false;
        } else if (IsView(o)) {
            o->DropDependDef();
            o->SetObjCreated(false);
            link->Active = false;
        } else if (auto trg = dynamic_cast<TTrgData *>(o)) {
            const TDatabaseType db = GetDatabaseType();
            // For PostgreSQL and Sybase ASE the trigger is dropped; elsewhere it stays and is
            // altered to an empty body.
            if (db == dbPostgreSQL || db == dbSybaseASE) {
                trg->DropDependDef();
            } else if (trg->Body != trg->EmptyBody()) {
                // The body is replaced before AlterDef is called, so the text is built from the
                // empty one. A second visit finds it empty and adds nothing.
                trg->Body = trg->EmptyBody();
                if (TCustomSQLExec *exec = GetSQLExec())
                    exec->Add(trg->AlterDef(), stTrigger, trg->ObjName, dboTrigger, odbEmpty);
            }
            link->Active = false;
        } else if (o->ObjCode == ocGrant) {
            // A grant disappears with the object it is given on, so no statement is written.
            // Clearing the flag lets CreateDependDef write the grant again.
            o->SetObjCreated(false);
            link->Active = false;
        }
    }
    // A procedure that is itself being dropped loses its body in memory, and with it its need for
    // other objects, so its DependsOn links are switched off.
    if (auto self = dynamic_cast<TPrcData *>(this)) {
        if (self->Body != self->EmptyBody()) {
            self->Body = self->EmptyBody();
            for (auto &link : DependsOn)
                link->Active = false;
        }
        // The loop above has switched off the links it dealt with. What is still active here is a
        // user of some other kind, and it is dropped before the procedure; columns are passed
        // over.
        for (auto &link : UsedBy) {
            TDbObj *o = link->DependObj;
            if (link->Active && o && o->GetObjCreated() && !IsColumn(o)) {
                o->DropDependDef();
                link->Active = false;
            }
        }
    }
}

void TDbObj::DoAfterDrop()
{
    SetObjCreated(false);
}

// --- descriptions ---------------------------------------------------------

QString TDbObj::DescriptionDef() const
{
    // An empty result means there is nothing to run. That also holds for databases without a case
    // below, such as DB2.
    if (NoDDL || !GetCompareObjects().contains(coDescription))
        return QString();
    switch (GetDatabaseType()) {
    case dbInterBase: return IBDescriptionDef();
    case dbSybaseASA: return ASADescriptionDef();
    case dbMySQL: return MySQLDescriptionDef();
    case dbOracle: return OracleDescriptionDef();
    case dbMSSQL: return MSSQLDescriptionDef();
    case dbPostgreSQL: return PGSQLDescriptionDef();
    default: return QString();
    }
}

// Firebird 3 keeps its system tables read-only, so the mode that updated
// RDB$ tables writes COMMENT ON, which has the same effect.
QString TDbObj::IBDescriptionDef() const
{
    TUpdateDescriptionType mode = GetUpdateDescriptionType();
    if (mode == udSysTables)
        mode = udComment;
    const QString D = SQLString(Description);
    // The database itself can be described only with COMMENT ON, so the other modes give no text.
    if (ObjCode == ocDatabase) {
        if (mode == udComment)
            return QStringLiteral("COMMENT ON DATABASE IS") + CRLF + D;
        return QString();
    }
    if (auto col = dynamic_cast<const TFldData *>(this)) {
        // The owner decides the wording: a field of a procedure is a parameter, any other a
        // column. For column Name of Customers the comment mode gives COMMENT ON COLUMN
        // Customers.Name IS, with the text on the next line and the names quoted where needed.
        const bool isParam = dynamic_cast<const TPrcData *>(col->Owner) != nullptr;
        const QString owner = col->TableName;
        if (mode == udComment)
            return QStringLiteral("COMMENT ON ") + (isParam ? QStringLiteral("PARAMETER ") : QStringLiteral("COLUMN ")) +
                   QuoteIdent(owner) + u'.' + QuoteIdent(ObjName) + QStringLiteral(" IS") + CRLF + D;
        if (isParam)
            return QStringLiteral("DESCRIBE PARAMETER ") + QuoteIdent(ObjName) + QStringLiteral(" PROCEDURE ") +
                   QuoteIdent(owner) + CRLF + D;
        // DESCRIBE has to say whether the owner is a view or a table; COMMENT ON COLUMN does not.
        return QStringLiteral("DESCRIBE FIELD ") + QuoteIdent(ObjName) +
               (IsView(col->Owner) ? QStringLiteral(" VIEW ") : QStringLiteral(" TABLE ")) + QuoteIdent(owner) +
               CRLF + D;
    }
    QString describeWord;
    QString commentWord;
    // Two words are kept because the two forms name an external function differently. Kinds not
    // listed give no statement.
    switch (ObjCode) {
    case ocDomain: describeWord = commentWord = QStringLiteral("DOMAIN"); break;
    case ocTable: describeWord = commentWord = QStringLiteral("TABLE"); break;
    case ocView: describeWord = commentWord = QStringLiteral("VIEW"); break;
    case ocProcedure: describeWord = commentWord = QStringLiteral("PROCEDURE"); break;
    case ocTrigger: describeWord = commentWord = QStringLiteral("TRIGGER"); break;
    case ocException: describeWord = commentWord = QStringLiteral("EXCEPTION"); break;
    case ocIndex: describeWord = commentWord = QStringLiteral("INDEX"); break;
    case ocFunction:
        describeWord = QStringLiteral("FUNCTION");
        commentWord = QStringLiteral("EXTERNAL FUNCTION");
        break;
    case ocGenerator: describeWord = commentWord = QStringLiteral("GENERATOR"); break;
    case ocRole: describeWord = commentWord = QStringLiteral("ROLE"); break;
    default: return QString();
    }
    if (mode == udComment)
        return QStringLiteral("COMMENT ON ") + commentWord + u' ' + QuoteIdent(ObjName) + QStringLiteral(" IS") + CRLF + D;
    return QStringLiteral("DESCRIBE ") + describeWord + u' ' + QuoteIdent(ObjName) + CRLF + D;
}

QString TDbObj::CommentKindWord(bool oracle) const
{
    // An empty word tells the caller that the kind has no COMMENT ON form here. The oracle flag
    // changes only domains, which become TYPE.
    switch (ObjCode) {
    case ocDomain: return oracle ? QStringLiteral("TYPE") : QStringLiteral("DOMAIN");
    case ocTable: return QStringLiteral("TABLE");
    case ocView: return QStringLiteral("VIEW");
    case ocIndex: return QStringLiteral("INDEX");
    case ocProcedure: {
        auto proc = dynamic_cast<const TPrcData *>(this);
        return proc && proc->IsFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE");
    }
    case ocTrigger: return QStringLiteral("TRIGGER");
    case ocGenerator: return QStringLiteral("SEQUENCE");
    case ocRole: return QStringLiteral("ROLE");
    case ocPackage: return QStringLiteral("PACKAGE");
    default: return QString();
    }
}

QString TDbObj::ASADescriptionDef() const
{
    // A column without an owner name falls through to CommentKindWord, which has no word for
    // fields, so the result is empty.
    if (IsColumn(this) && !OwnerObjName().isEmpty())
        return QStringLiteral("COMMENT ON COLUMN ") + QuoteIdent(OwnerObjName()) + u'.' + QuoteIdent(ObjName) +
               QStringLiteral(" IS") + CRLF + ScriptQuotedStr(Description, GetDatabaseType());
    const QString word = CommentKindWord(false);
    if (word.isEmpty())
        return QString();
    return QStringLiteral("COMMENT ON ") + word + u' ' + QuoteIdent(ObjName) + QStringLiteral(" IS") + CRLF +
           SQLString(Description);
}

QString TDbObj::MySQLDescriptionDef() const
{
    const QString D = ScriptQuotedStr(Description, dbMySQL);
    if (IsTable(this))
        return QStringLiteral("ALTER TABLE ") + QuoteIdent(ObjName) + QStringLiteral(" COMMENT = ") + D;
    // MySQL sets a column comment by restating the column, and attributes missing from the
    // restated definition are lost. The type text is therefore part of the statement.
    if (auto col = dynamic_cast<const TFldData *>(this))
        return QStringLiteral("ALTER TABLE ") + QuoteIdent(col->TableName) + QStringLiteral(" MODIFY COLUMN ") +
               QuoteIdent(ObjName) + u' ' + col->TypeDef() + QStringLiteral(" COMMENT ") + D;
    return QString();
}

QString TDbObj::OracleDescriptionDef() const
{
    const QString D = ScriptQuotedStr(Description, dbOracle);
    // The schema is taken from the owning table or view, not from the column or trigger itself.
    auto ownerText = [this](const TDbObj *owner, const QString &name) {
        if (owner && !owner->Schema.isEmpty())
            return QuoteIdent(owner->Schema) + u'.' + QuoteIdent(name);
        return QuoteIdent(name);
    };
    if (auto col = dynamic_cast<const TFldData *>(this); col && !col->TableName.isEmpty())
        return QStringLiteral("COMMENT ON COLUMN ") + ownerText(col->Owner, col->TableName) + u'.' +
               QuoteIdent(ObjName) + QStringLiteral(" IS") + CRLF + D;
    if (auto trg = dynamic_cast<const TTrgData *>(this); trg && !trg->OwnName.isEmpty())
        return QStringLiteral("COMMENT ON TRIGGER ") + ownerText(trg->OwnObj, trg->OwnName) + u'.' +
               QuoteIdent(ObjName) + QStringLiteral(" IS") + CRLF + D;
    const QString word = CommentKindWord(true);
    if (word.isEmpty())
        return QStringLiteral("/* COMMENT ON... */");
    return QStringLiteral("COMMENT ON ") + word + u' ' + GetObjFullName() + QStringLiteral(" IS") + CRLF +
           SQLString(Description);
}

QString TDbObj::MSSQLDescriptionDef() const
{
    if (!Objs || Objs->MSSQLServerOptions.SQLServerVersion != st_MSSQL2005)
        return QString();
    struct Level { QString type, name; };
    // The procedure finds its object by up to three levels, outermost first. Column Name of table
    // dbo.Customers becomes SCHEMA dbo, TABLE Customers, COLUMN Name. Levels left blank are not
    // written.
    Level l0, l1, l2;
    const QString schema = QStringLiteral("SCHEMA");
    if (auto col = dynamic_cast<const TFldData *>(this)) {
        const TDbObj *owner = col->Owner;
        if (auto proc = dynamic_cast<const TPrcData *>(owner)) {
            l0 = {schema, proc->Schema};
            l1 = {proc->IsFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"), proc->ObjName};
            l2 = {QStringLiteral("PARAMETER"), ObjName};
        } else {
            l0 = {schema, owner ? owner->Schema : QString()};
            l1 = {IsView(owner) ? QStringLiteral("VIEW") : QStringLiteral("TABLE"), col->TableName};
            l2 = {QStringLiteral("COLUMN"), ObjName};
        }
    } else if (auto trg = dynamic_cast<const TTrgData *>(this)) {
        if (!Schema.isEmpty()) {
            l0 = {schema, Schema};
            l1 = {QStringLiteral("TABLE"), trg->OwnName};
            l2 = {QStringLiteral("TRIGGER"), ObjName};
        } else {
            // Without a schema the trigger is taken to belong to the database and not to a table,
            // so it stands alone at the first level.
            l0 = {QStringLiteral("TRIGGER"), ObjName};
        }
    } else if (auto idx = dynamic_cast<const TIdxData *>(this)) {
        // As the catalogue keeps it: on the index of its table or view.
        const TDbObj *on = Objs->FindObj(okViews, Schema.isEmpty() ? idx->TblName : Schema + u'.' + idx->TblName);
        l0 = {schema, Schema};
        l1 = {on ? QStringLiteral("VIEW") : QStringLiteral("TABLE"), idx->TblName};
        l2 = {QStringLiteral("INDEX"), ObjName};
    } else {
        switch (ObjCode) {
        // Here the object is the schema itself, so its own name fills the first level and nothing
        // follows.
        case ocBase: l0 = {schema, ObjName}; break;
        case ocDomain: l0 = {schema, Schema}; l1 = {QStringLiteral("TYPE"), ObjName}; break;
        case ocTable: l0 = {schema, Schema}; l1 = {QStringLiteral("TABLE"), ObjName}; break;
        case ocView: l0 = {schema, Schema}; l1 = {QStringLiteral("VIEW"), ObjName}; break;
        case ocProcedure: {
            // The cast is unchecked: ocProcedure may be set only on TPrcData objects.
            auto proc = static_cast<const TPrcData *>(this);
            l0 = {schema, Schema};
            l1 = {proc->IsFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"), ObjName};
            break;
        }
        default: return QString();
        }
    }
    // The first level is required. A table with an empty Schema, for example, gives no statement.
    if (l0.type.isEmpty() || l0.name.isEmpty())
        return QString();
    // Levels 1 to 90 call the procedure through dbo, all others through sys: 90 gives dbo, 100
    // gives sys.
    const int level = Objs->MSSQLServerOptions.DatabaseOptions()->CompatibilityLevel;
    QString text = (level >= 1 && level <= 90) ? QStringLiteral("exec dbo.sp_addextendedproperty ")
                                               : QStringLiteral("exec sys.sp_addextendedproperty ");
    // Quotes a value as a literal; the N written before each one makes it a Unicode string.
    auto s = [](const QString &v) { return ScriptQuotedStr(v, dbMSSQL); };
    text += QStringLiteral("@name=N") + s(QStringLiteral("MS_Description")) + QStringLiteral(", @value=N") +
            s(Description) + QStringLiteral(", @level0type=N") + s(l0.type) + QStringLiteral(", @level0name=N") +
            s(l0.name);
    if (!l1.type.isEmpty() && !l1.name.isEmpty())
        text += QStringLiteral(", @level1type=N") + s(l1.type) + QStringLiteral(", @level1name=N") + s(l1.name);
    if (!l2.type.isEmpty() && !l2.name.isEmpty())
        text += QStringLiteral(", @level2type=N") + s(l2.type) + QStringLiteral(", @level2name=N") + s(l2.name);
    return text;
}

QString TDbObj::PGSQLDescriptionDef() const
{
    // Gives a schema prefix with its dot, or nothing when the schema is empty, so no stray dot is
    // left in the name.
    auto P = [this](const QString &s) { return s.isEmpty() ? QString() : QuoteIdent(s) + u'.'; };
    QString word;
    QString target;
    if (auto col = dynamic_cast<const TFldData *>(this)) {
        // View columns, procedure parameters and fields without an owner give no statement. Past
        // this test col->Owner is known to be a table and not null.
        if (!IsTable(col->Owner))
            return QString();
        word = QStringLiteral("COLUMN");
        target = P(col->Owner->Schema) + QuoteIdent(col->TableName) + u'.' + QuoteIdent(ObjName);
    } else if (auto trg = dynamic_cast<const TTrgData *>(this)) {
        word = QStringLiteral("TRIGGER");
        // PostgreSQL trigger names are unique only within their table, so the table has to be
        // named too.
        target = QuoteIdent(ObjName) + QStringLiteral(" ON ") + P(trg->OwnObj ? trg->OwnObj->Schema : QString()) +
                 QuoteIdent(trg->OwnName);
    } else if (auto proc = dynamic_cast<const TPrcData *>(this)) {
        word = QStringLiteral("FUNCTION");
        // PostgreSQL allows several functions of one name, so the parameter list is needed to pick
        // the right one.
        target = P(Schema) + QuoteIdent(ObjName) + proc->ParamDef(false);
    } else {
        switch (ObjCode) {
        case ocDomain: word = QStringLiteral("DOMAIN"); break;
        case ocTable: word = QStringLiteral("TABLE"); break;
        case ocView: word = QStringLiteral("VIEW"); break;
        case ocIndex: word = QStringLiteral("INDEX"); break;
        case ocGenerator: word = QStringLiteral("SEQUENCE"); break;
        case ocBase: word = QStringLiteral("SCHEMA"); break;
        default: return QString();
        }
        target = GetObjFullName();
    }
    return QStringLiteral("COMMENT ON ") + word + u' ' + target + QStringLiteral(" IS ") +
           ScriptQuotedStr(Description, dbPostgreSQL);
}

// --- TDependObj -----------------------------------------------------------

TDependObj::TDependObj(TCustomObjs *Objs) : TDbObj(Objs)
{
    // A link is itself a TDbObj, told from real objects by this code; the object it points to is
    // in DependObj.
    ObjCode = ocDependObj;
}

QString TDependObj::GetCaption() const
{
    // A link to field Name of Customers reads "Customers (field: Name)". Without a field the
    // linked object's own caption is used, or the stored name when there is no object.
    if (!FieldName.isEmpty())
        return ObjName + QStringLiteral(" (field: ") + FieldName + u')';
    return DependObj ? DependObj->GetCaption() : ObjName;
}

// --- Quote_Ident ----------------------------------------------------------

// Firebird 3 accepts any character in a quoted name when the inner double
// quotes are doubled; a name with a quote left single would end the
// identifier early and break the statement.
QString Quote_Ident(const QString &Ident, TDatabaseType DatabaseType, TIBSQLServerVersionType ServerVersion,
                    quint8 SQLDialect)
{
    switch (DatabaseType) {
    case dbInterBase:
        // In dialect 1 double quotes enclose strings, so names stay bare there. In dialect 3
        // IdentDialect3 decides which names need quotes; a name A"B that does is written "A""B".
        if (SQLDialect == 3 && IdentDialect3(Ident, ServerVersion)) {
            QString inner = Ident;
            inner.replace(u'"', QStringLiteral("\"\""));
            return u'"' + inner + u'"';
        }
        return Ident;
    // The version is fixed here; ServerVersion and SQLDialect count for Firebird names only.
    case dbSybaseASA: return ASAQuoteIdent(Ident, st_ASA9);
    case dbMySQL: return MySQLQuoteIdent(Ident);
    case dbOracle: return OracleQuoteIdent(Ident);
    case dbMSSQL: return MSSQLQuoteIdent(Ident);
    case dbPostgreSQL: return PGSQLQuoteIdent(Ident);
    case dbDB2: return DB2QuoteIdent(Ident);
    case dbParadox:
    case dbDBASE: return LocalSQLQuoteIdent(Ident);
    default: return Ident;
    }
}
