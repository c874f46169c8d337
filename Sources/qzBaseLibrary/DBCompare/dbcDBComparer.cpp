/*
 * Reads two databases into models, pairs their objects and writes the script that turns the target
 * into the master. ExtractDatabases reads the target first and then the master, converts the
 * master's model when the dialects differ, and links the sides; CompareDatabases links them again
 * and fills the executor with warnings, a header and the generated steps. The RefObj links carry
 * the result of pairing: an object without one exists on its own side alone. CompareObjects
 * decides which steps run, and the message list decides whether extraction goes on. Extraction has
 * to come before comparison, since it sets CanCompare and fills both models.
 */
#include "dbcDBComparer.h"

#include "dbcModelConversion.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Fnc.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Pbl.h"
#include "dbcComp_Pkg.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Sch.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBStructure.h"
#include "dbcReadBackForms.h"
#include "dbcSQL_Exec.h"

#include "qzExceptions.h"

namespace {

// The kind lists in the order the two sides are paired.
constexpr TObjKindList kPairingOrder[] = {
    okSchemas, okDomains, okTables, okProcedures, okTriggers, okGenerators, okExceptions,
    okFunctions, okViews, okIndexes, okRoles, okGrants, okConstraints, okPackages,
    okDefaults, okRules, okPublications, okOperators, okOperatorClasses, okConversions, okEvents};

// Kept in upper case because LinkRefs raises the end of a view body to upper case before
// comparing. Its length, 17 characters, is also the length cut from the body.
const QString kCheckOption = QStringLiteral("WITH CHECK OPTION");

// Handlers are optional: an event without one is passed over, so callers need no test of their
// own.
void Raise(const TNotifyEvent &Event, QObject *Sender)
{
    if (Event)
        Event(Sender);
}

// Links columns of the same name in both directions. A column without a namesake is left as it
// was, so its RefObj stays null unless something set it before. Either list may be null, and then
// nothing is linked.
void PairColumns(const TFldList *A, const TFldList *B)
{
    if (!A || !B)
        return;
    for (const auto &f : *A)
        if (TFldData *other = B->Find(f->ObjName)) {
            f->SetRefObj(other);
            other->SetRefObj(f.get());
        }
}

// Walks the lists by index in pairing order and reads the count again on each turn. The callback
// must not remove objects from the list being walked: the next one would slide into the current
// index and be passed over.
template <typename F>
void ForEachObj(TCustomObjs *Side, F f)
{
    if (!Side)
        return;
    for (TObjKindList kind : kPairingOrder) {
        const TObjList &list = Side->List(kind);
        for (int i = 0; i < list.Count(); ++i)
            f(list.Object(i));
    }
}

// The steps of the script in their fixed order. The kinds whose generators
// are not part of the model yet hold their place here: each joins by
// running its step in RunStep.
enum class Step {
    // The position of a name here is its place in the script, since GenerateSteps counts from 0 up
    // to Count. Constraints, procedures, triggers, indexes and views are dropped ahead of the
    // table steps and created after them, so that a table is changed while little hangs on it.
    // Moving a name moves its statements, and Count has to stay last.
    SchCreate, SchAlter, PgCnvOprOpcCreateAlter, MsRulDefCreateAlter, CtrDrop, DmnCreate, UdfCreate,
    DropTrgEmpty, ProcDrop, TrigDrop, IdxDrop, ViewDrop, UdfAlter, ExptDrop, UdfDrop, DmnAlter,
    TablCreate, TblFldCreateTablAlter, TablDrop, ProcCreate, DmnDrop, ViewCreateReported, ViewAlter,
    IdxCreate, IdxAlter, GenrCreate, ExptCreate, ExptAlter, CtrCreate, ProcAlter, CtrCreateDefaults,
    TrigCreate, ViewCreate, TrigAlter, GenrAlterDrop, ProcAlterAgain, MsDefRulDrop, OraPkg,
    TblFldPosition, Pbl, RoleCreateAlter, PgOpcOprCnvDrop, Evt, SchDrop, Gnt, RoleDrop, Count
};

// Decides from the compared kinds and the dialect whether a step runs at all. This is also how
// ConvertDatabases switches steps off: with a MySQL target of another dialect it takes coView out
// of the set, and all four view steps are then skipped.
bool StepGate(const TDBComparer &c, Step step)
{
    const TCmpObjSetType &co = c.CompareObjects;
    // One of the four kinds is enough to open the constraint steps. The gate does not tell them
    // apart, so with coCheck alone CtrDrop and CtrCreate both run.
    const bool keys = co.contains(coPrimaryKey) || co.contains(coForeignKey) || co.contains(coUnique) ||
                      co.contains(coCheck);
    const bool grants = co.contains(coGrant) || co.contains(coRoleGrant) || co.contains(coUserGrant);
    switch (step) {
    // These four do not depend on the compared kinds or the dialect, so their generators are
    // called in every comparison and have to cope with models that hold no schemas or events.
    case Step::SchCreate:
    case Step::SchAlter:
    case Step::Evt:
    case Step::SchDrop: return true;
    case Step::PgCnvOprOpcCreateAlter:
    case Step::PgOpcOprCnvDrop: return c.DatabaseType == dbPostgreSQL;
    case Step::MsRulDefCreateAlter:
    case Step::MsDefRulDrop: return c.DatabaseType == dbMSSQL || c.DatabaseType == dbSybaseASE;
    case Step::OraPkg: return c.DatabaseType == dbOracle;
    case Step::CtrDrop:
    case Step::CtrCreate: return keys;
    case Step::CtrCreateDefaults: return keys && co.contains(coProcedure);
    case Step::DmnCreate:
    case Step::DmnAlter:
    case Step::DmnDrop: return co.contains(coDomain);
    case Step::UdfCreate:
    case Step::UdfAlter:
    case Step::UdfDrop: return co.contains(coFunction);
    case Step::DropTrgEmpty:
    case Step::TrigDrop:
    case Step::TrigCreate:
    case Step::TrigAlter: return co.contains(coTrigger);
    case Step::ProcDrop:
    case Step::ProcCreate:
    case Step::ProcAlter:
    case Step::ProcAlterAgain: return co.contains(coProcedure);
    case Step::IdxDrop:
    case Step::IdxCreate:
    case Step::IdxAlter: return co.contains(coIndex);
    case Step::ViewDrop:
    case Step::ViewCreateReported:
    case Step::ViewAlter:
    case Step::ViewCreate: return co.contains(coView);
    case Step::ExptDrop:
    case Step::ExptCreate:
    case Step::ExptAlter: return co.contains(coException);
    case Step::TablCreate:
    case Step::TblFldCreateTablAlter:
    case Step::TablDrop:
    case Step::TblFldPosition:
    case Step::Pbl: return co.contains(coTable);
    case Step::GenrCreate:
    case Step::GenrAlterDrop: return co.contains(coGenerator);
    case Step::RoleCreateAlter:
    case Step::RoleDrop: return co.contains(coRole);
    case Step::Gnt: return grants;
    // Named instead of covered by a default label, so a compiler that warns of unhandled
    // enumerators points at a step added without a gate. A step that falls through to the end does
    // not run.
    case Step::Count: break;
    }
    return false;
}

// Calls the generators of one step, which write their statements into the executor. Some take the
// comparer and find the models through it, others take the two models, the executor and the
// compared kinds. CompareDatabases has made sure of both structures and the executor before the
// steps start.
void RunStep(TDBComparer *c, Step step)
{
    TCustomObjs *master = c->GetMObjs();
    TCustomObjs *target = c->GetTObjs();
    TCustomSQLExec *exec = c->GetSQLExec();
    switch (step) {
    case Step::SchCreate: dbcSchemas::GenScriptSchCreate(c); break;
    case Step::SchAlter: dbcSchemas::GenScriptSchAlter(c); break;
    // An operator class names operators, so the operators are created first. PgOpcOprCnvDrop goes
    // the other way round, classes before operators before conversions, because PostgreSQL refuses
    // to drop what something else still depends on.
    case Step::PgCnvOprOpcCreateAlter:
        dbcDomains::GenScriptCnvCreate(c);
        dbcDomains::GenScriptCnvAlter(c);
        dbcOperators::GenScriptOprCreate(c);
        dbcOperators::GenScriptOprAlter(c);
        dbcOperators::GenScriptOpcCreate(c);
        dbcOperators::GenScriptOpcAlter(c);
        break;
    // A rule has to exist before a column can be bound to it, so the creation stands ahead of the
    // bindings written in TblFldCreateTablAlter. The drops wait for MsDefRulDrop, long after the
    // tables have been changed.
    case Step::MsRulDefCreateAlter:
        dbcRules::GenScriptRulCreate(c);
        dbcDefaults::GenScriptDefCreate(c);
        dbcRules::GenScriptRulAlter(c);
        dbcDefaults::GenScriptDefAlter(c);
        break;
    case Step::CtrDrop: dbcConstraints::GenScriptCtrDrop(c); break;
    case Step::DmnCreate: dbcDomains::GenScriptDmnCreate(c); break;
    case Step::DmnAlter: dbcDomains::GenScriptDmnAlter(c); break;
    case Step::DmnDrop: dbcDomains::GenScriptDmnDrop(c); break;
    // The reverse of the creation order, so that nothing is dropped while a later line still drops
    // something built on it.
    case Step::PgOpcOprCnvDrop:
        dbcOperators::GenScriptOpcDrop(c);
        dbcOperators::GenScriptOprDrop(c);
        dbcDomains::GenScriptCnvDrop(c);
        break;
    case Step::UdfCreate: dbcFunctions::GenScriptUdfCreate(master, target, exec, c->CompareObjects); break;
    case Step::DropTrgEmpty: dbcTriggers::GenScriptDropTrgEmpty(master, target, exec, c->CompareObjects); break;
    case Step::ProcDrop: dbcProcedures::GenScriptProcDrop(c); break;
    case Step::TrigDrop: dbcTriggers::GenScriptTrigDrop(master, target, exec, c->CompareObjects); break;
    case Step::IdxDrop: dbcIndexes::GenScriptIdxDrop(c); break;
    case Step::ViewDrop: dbcViews::GenScriptViewDrop(master, target, exec, c->CompareObjects); break;
    case Step::UdfAlter: dbcFunctions::GenScriptUdfAlter(c); break;
    case Step::ExptDrop: dbcExceptions::GenScriptExptDrop(master, target, exec, c->CompareObjects); break;
    case Step::UdfDrop: dbcFunctions::GenScriptUdfDrop(master, target, exec, c->CompareObjects); break;
    case Step::TablCreate:
        // A PostgreSQL column draws from its sequence by a default
        // (nextval): the sequences come before the tables and columns.
        if (c->DatabaseType == dbPostgreSQL && c->CompareObjects.contains(coGenerator))
            dbcGenerators::GenScriptGenrCreate(c);
        dbcTables::GenScriptTablCreate(c);
        break;
    case Step::TblFldCreateTablAlter:
        dbcTables::GenScriptTblFldCreate(c);
        dbcTables::GenScriptTablAlter(c);
        // Both catalogue readers read the columns' rules.
        if (c->DatabaseType == dbMSSQL || c->DatabaseType == dbSybaseASE)
            dbcRules::GenScriptColumnBindings(c, true);
        break;
    case Step::TablDrop: dbcTables::GenScriptTablDrop(c); break;
    case Step::ProcCreate: dbcProcedures::GenScriptProcCreate(c); break;
    case Step::ViewCreateReported:
        // The first creation of views goes on past a fault and reports it;
        // the second, after the triggers, does not catch.
        try {
            dbcViews::GenScriptViewCreate(c);
        } catch (const std::exception &e) {
            // Raised as an error message without the AddMsg that DoCompareError makes. The views
            // get another turn in the ViewCreate step, which calls the same generator once the
            // triggers are created.
            c->DoErrorMessage(QString::fromUtf8(e.what()));
        }
        break;
    case Step::ViewAlter: dbcViews::GenScriptViewAlter(master, target, exec, c->CompareObjects); break;
    case Step::IdxCreate: dbcIndexes::GenScriptIdxCreate(c); break;
    case Step::IdxAlter: dbcIndexes::GenScriptIdxAlter(c); break;
    case Step::GenrCreate: dbcGenerators::GenScriptGenrCreate(c); break;
    case Step::ExptCreate: dbcExceptions::GenScriptExptCreate(master, target, exec, c->CompareObjects); break;
    case Step::ExptAlter: dbcExceptions::GenScriptExptAlter(master, target, exec, c->CompareObjects); break;
    case Step::CtrCreate:
        // The listed types leave out ctDefault, which has a step of its own, CtrCreateDefaults,
        // after the procedures have been altered.
        dbcConstraints::GenScriptCtrCreate(c, TConstraintTypeSet{ctPKey, ctUnique, ctFKey, ctCheck, ctKey, ctNotNull,
                                                                 ctReferences});
        break;
    case Step::ProcAlter:
    case Step::ProcAlterAgain: dbcProcedures::GenScriptProcAlter(c); break;
    case Step::CtrCreateDefaults: dbcConstraints::GenScriptCtrCreate(c, TConstraintTypeSet{ctDefault}); break;
    case Step::TrigCreate: dbcTriggers::GenScriptTrigCreate(master, target, exec, c->CompareObjects); break;
    case Step::ViewCreate: dbcViews::GenScriptViewCreate(c); break;
    case Step::TrigAlter: dbcTriggers::GenScriptTrigAlter(c); break;
    case Step::GenrAlterDrop:
        dbcGenerators::GenScriptGenrAlter(c);
        dbcGenerators::GenScriptGenrDrop(c);
        break;
    case Step::MsDefRulDrop:
        dbcDefaults::GenScriptDefDrop(c);
        dbcRules::GenScriptRulDrop(c);
        break;
    case Step::TblFldPosition: dbcTables::GenScriptTblFldPosition(c); break;
    case Step::Pbl:
        dbcPublications::GenScriptPblDrop(c);
        dbcPublications::GenScriptPblAlter(c);
        dbcPublications::GenScriptPblCreate(c);
        break;
    case Step::RoleCreateAlter:
        dbcRoles::GenScriptRoleCreate(c);
        dbcRoles::GenScriptRoleAlter(c);
        break;
    case Step::Evt:
        dbcEvents::GenScriptEvtCreate(c);
        dbcEvents::GenScriptEvtAlter(c);
        dbcEvents::GenScriptEvtDrop(c);
        break;
    // Stands between RoleCreateAlter and RoleDrop: a new role has to exist before anything is
    // granted to it, and a role that is to go is still there while its grants are withdrawn.
    case Step::Gnt:
        dbcRoles::GenScriptGntDrop(c);
        dbcRoles::GenScriptGntCreate(c);
        break;
    case Step::OraPkg:
        dbcPackages::GenScriptPkgDrop(c);
        dbcPackages::GenScriptPkgAlter(c);
        dbcPackages::GenScriptPkgCreate(c);
        break;
    case Step::SchDrop: dbcSchemas::GenScriptSchDrop(c); break;
    case Step::RoleDrop: dbcRoles::GenScriptRoleDrop(c); break;
    default: break;
    }
}

} // namespace

TDBComparer::TDBComparer(QObject *Owner) : TCustomDBComparer(Owner) {}

TDBComparer::~TDBComparer() = default;

// Shows the text at once and also records it as an error. The record matters for control flow:
// ExtractDatabases tests the list with GetIsErr and stops reading or returns false on it.
void TDBComparer::DoCompareError(const QString &Text)
{
    DoErrorMessage(Text);
    m_msgManager.AddMsg(Text, mt_Err);
}

// Names the object at fault by its runtime class and object name. For a comparer called cmp the
// class name is followed by "(cmp): property DBStructureMaster not assigned."
QString TDBComparer::MissingText(const char *Property) const
{
    return QLatin1String(metaObject()->className()) + u'(' + objectName() + QStringLiteral("): property ") +
           QLatin1String(Property) + QStringLiteral(" not assigned.");
}

// Both parts of a side are checked, so both can be reported.
bool TDBComparer::CheckAssign(bool HasExtractor, const char *Extractor, bool HasStructure, const char *Structure)
{
    if (!HasExtractor)
        DoCompareError(MissingText(Extractor));
    if (!HasStructure)
        DoCompareError(MissingText(Structure));
    return HasExtractor && HasStructure;
}

bool TDBComparer::CheckAssignTarget()
{
    return CheckAssign(ExtractorTarget(), "ExtractorTarget", DBStructureTarget(), "DBStructureTarget");
}

bool TDBComparer::CheckAssignMaster()
{
    return CheckAssign(ExtractorMaster(), "ExtractorMaster", DBStructureMaster(), "DBStructureMaster");
}

// Reads one database into the model of Side. ExtractDatabase comes last because the lines before
// it set what it works with: the structure, the log setting, the compare options and the kinds to
// read. Both pointers must be set, which the CheckAssign methods establish first. It also leaves
// DatabaseType at the dialect of the side just read, which ExtractDatabases puts right afterwards.
void TDBComparer::ExtractSide(TCustomExtract *Extractor, TCustomDBStructure *Side)
{
    Extractor->SetDBStructure(Side);
    Extractor->ShowFullLog = ShowFullLog();
    TCustomObjs *objs = Side->Metadata();
    // The model holds options for several dialects side by side, so these sets are handed over
    // whatever the database is, without asking for its type first.
    objs->IBServerOptions.IBCompareOptions()->Assign(IBServerOptions.IBCompareOptions());
    objs->MSSQLServerOptions.MSSQLCompareOptions()->Assign(MSSQLServerOptions.MSSQLCompareOptions());
    objs->MySQLServerOptions.MySQLCompareOptions()->Assign(MySQLServerOptions.MySQLCompareOptions());
    objs->ASAServerOptions.ASACompareOptions()->Assign(ASAServerOptions.ASACompareOptions());
    objs->ASEServerOptions.ASECompareOptions()->Assign(ASEServerOptions.ASECompareOptions());
    DatabaseType = Extractor->DatabaseType;
    // The switch sits in the InterBase options but is applied to extractors of every dialect. When
    // it is off the extractor reads all kinds, while the model still receives the narrower
    // CompareObjects set on the next line.
    Extractor->CompareObjects =
        IBServerOptions.IBCompareOptions()->ExtractOnlyComparedObjects ? CompareObjects : AllCmpObjects;
    objs->CompareObjects = CompareObjects;
    Extractor->ExtractDatabase();
}

// Returns true when no error was recorded. When an extractor or a structure is missing it returns
// at once, without pairing the sides and without raising OnAfterExtract; an error found while
// reading still goes through DoAfterExtract.
bool TDBComparer::ExtractDatabases()
{
    m_msgManager.Clear();
    // Set before the events go out, so a value the caller put here earlier is lost. A handler of
    // the general event or of the side's own event may set the flag to false to skip that side,
    // which is why each flag is tested both before and after its own event.
    ExtractTarget = true;
    ExtractMaster = true;
    CanCompare = true;
    DoBeforeExtract();
    bool targetRead = false;
    bool masterRead = false;
    if (ExtractTarget) {
        DoBeforeExtractTarget();
        if (ExtractTarget) {
            if (!CheckAssignTarget())
                return false;
            ExtractSide(ExtractorTarget(), DBStructureTarget());
            TCustomObjs *target = DBStructureTarget()->Metadata();
            // The script will run on the target, so the comparer takes over the target's
            // connection and server settings as they were read. For InterBase, SQL Server and ASA
            // just the DatabaseOptions are taken, which leaves the caller's compare options alone;
            // the MySQL options are copied as a whole.
            ConnectionOptions.Assign(&target->ConnectionOptions);
            IBServerOptions.DatabaseOptions()->Assign(target->IBServerOptions.DatabaseOptions());
            MSSQLServerOptions.DatabaseOptions()->Assign(target->MSSQLServerOptions.DatabaseOptions());
            MySQLServerOptions.Assign(&target->MySQLServerOptions);
            ASAServerOptions.DatabaseOptions()->Assign(target->ASAServerOptions.DatabaseOptions());
            // Brings the extractor's messages over, so that an error met while reading the target
            // shows in the tests below and the master is not read for nothing.
            m_msgManager.CopyFrom(&ExtractorTarget()->GetMsgManager());
            targetRead = true;
            DoAfterExtractTarget();
        }
    }
    if (m_msgManager.GetIsErr())
        CanCompare = false;
    if (!m_msgManager.GetIsErr() && ExtractMaster) {
        DoBeforeExtractMaster();
        if (ExtractMaster) {
            if (!CheckAssignMaster())
                return false;
            ExtractSide(ExtractorMaster(), DBStructureMaster());
            m_msgManager.CopyFrom(&ExtractorMaster()->GetMsgManager());
            masterRead = true;
            DoAfterExtractMaster();
        }
    }
    if (m_msgManager.GetIsErr())
        CanCompare = false;
    TCustomDBStructure *source = nullptr;
    // ExtractSide has left the dialect of the side read last. With an Oracle master and a
    // PostgreSQL target DatabaseType is dbOracle at this point and becomes dbPostgreSQL here,
    // since the script is written in the target's dialect. The master's dialect stands when the
    // target was skipped.
    if (targetRead) {
        DatabaseType = ExtractorTarget()->DatabaseType;
        source = DBStructureTarget();
    } else if (masterRead) {
        DatabaseType = ExtractorMaster()->DatabaseType;
        source = DBStructureMaster();
    }
    if (source) {
        TCustomObjs *objs = source->Metadata();
        ConnectionOptions.Assign(&objs->ConnectionOptions);
        // InterBase needs two values beyond the database options, the SQL dialect and the
        // character set, which are set through their own methods.
        if (DatabaseType == dbInterBase) {
            IBServerOptions.DatabaseOptions()->Assign(objs->IBServerOptions.DatabaseOptions());
            IBServerOptions.SetSQLDialect(objs->IBServerOptions.SQLDialect());
            IBServerOptions.SetDbCharSet(objs->IBServerOptions.DBCharSet());
        }
    }
    // Has to come before DoAfterExtract, so that the links are made on the converted master and
    // not on names and types of the other dialect. The test looks at the structures' own types,
    // because DatabaseType holds one dialect for the whole comparison.
    if (!m_msgManager.GetIsErr() && DBStructureMaster() && DBStructureTarget() &&
        DBStructureMaster()->GetDatabaseType() != DBStructureTarget()->GetDatabaseType())
        ConvertDatabases();
    DoAfterExtract();
    return !m_msgManager.GetIsErr();
}

namespace {

// One row per dialect that a master can be converted to. The master's own dialect plays no part in
// the choice.
struct Conversion
{
    TDatabaseType target;
    const char *log;
    // An initializer_list does not own its elements. It works here because the rows are constants
    // at namespace scope, whose arrays live as long as they do; a row built at run time and passed
    // on would point at elements that are gone.
    std::initializer_list<TCmpObjType> removed;
};

// The kinds whose bodies are dialect code are not compared across
// dialects.
const Conversion kConversions[] = {
    {dbInterBase, "Convert master-database to IB/FB-database...",
     {coFunction, coView, coProcedure, coTrigger, coGrant, coDefault, coCtrDefault}},
    {dbSybaseASA, "Convert master-database to Sybase-database...",
     {coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coGrant}},
    // Without its roles and routines a master's grants to them cannot run
    // on MySQL either.
    {dbMySQL, "Convert master-database to MySQL-database...",
     {coDomain, coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant, coRoleGrant,
      coUserGrant, coObjGrant}},
    {dbMSSQL, "Convert master-database to MSSQL-database...",
     {coFunction, coGenerator, coException, coProcedure, coTrigger, coGrant, coRoleGrant, coUserGrant, coObjGrant}},
    {dbPostgreSQL, "Convert master-database to PostgreSQL-database...",
     {coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant, coRoleGrant,
      coUserGrant, coObjGrant}},
};

} // namespace

// Rewrites the master's model in place into the target's dialect and takes the kinds that cannot
// be carried over out of the comparison. Nothing happens when the dialects agree or when the
// target has no row in kConversions, as with Oracle, Sybase ASE or DB2.
void TDBComparer::ConvertDatabases()
{
    TCustomDBStructure *masterSide = DBStructureMaster();
    TCustomDBStructure *targetSide = DBStructureTarget();
    if (!masterSide || !targetSide || !masterSide->Metadata() || !targetSide->Metadata())
        return;
    const TDatabaseType target = targetSide->GetDatabaseType();
    if (masterSide->GetDatabaseType() == target)
        return;
    const Conversion *conversion = nullptr;
    for (const Conversion &c : kConversions)
        if (c.target == target)
            conversion = &c;
    if (!conversion)
        return;
    DoLogNextLine(QLatin1String(conversion->log));
    // The kinds stay out of CompareObjects for later comparisons too, until
    // the caller sets the set again.
    QStringList left;
    // Only kinds that were in the set are removed and named, so a caller who never asked for
    // triggers is not told that they are left out.
    for (TCmpObjType kind : conversion->removed) {
        if (!CompareObjects.contains(kind))
            continue;
        CompareObjects.exclude(kind);
        // Cuts the "co" prefix from the enumerator's name: coView is logged as "View".
        left << QString::fromLatin1(QMetaEnum::fromType<TCmpObjType>().valueToKey(kind)).mid(2);
    }
    if (!left.isEmpty())
        DoLogNextLine(QStringLiteral("Not compared across dialects: ") + left.join(QStringLiteral(", ")));
    TCustomObjs &master = *masterSide->Metadata();
    switch (target) {
    case dbInterBase:
        ConvertModelToIB(master, targetSide->Metadata()->IBServerOptions.GetServerVersion());
        break;
    case dbSybaseASA: ConvertModelToASA(master); break;
    case dbMySQL: ConvertModelToMySQL(master); break;
    case dbMSSQL: ConvertModelToMSSQL(master); break;
    case dbPostgreSQL: ConvertModelToPGSQL(master); break;
    default: break;
    }
    // Marks the master as being of the target's dialect once its model has been converted. A
    // second call then ends at the type test above instead of converting the same model twice.
    masterSide->SetDatabaseType(target);
}

// Looks up each object of A in the list of the same kind in B by its definition key and links the
// two both ways. Links are set here but not cleared, so an object without a partner keeps the
// RefObj it had. Columns are paired for tables and views, the kinds whose columns are compared by
// name.
void TDBComparer::LinkReferences(TCustomObjs *A, TCustomObjs *B)
{
    if (!A || !B)
        return;
    for (TObjKindList kind : kPairingOrder) {
        const TObjList &list = A->List(kind);
        const TObjList &other = B->List(kind);
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *obj = list.Object(i);
            TDbObj *ref = other.Find(obj->ObjKeyDef());
            if (!ref)
                continue;
            obj->SetRefObj(ref);
            ref->SetRefObj(obj);
            if (kind == okTables || kind == okViews)
                PairColumns(ColumnsOf(obj), ColumnsOf(ref));
        }
    }
}

// The lookup runs from both sides, so an object that is found only when the search starts at the
// target is linked as well. What follows concerns views when both models are InterBase ones.
void TDBComparer::LinkRefs()
{
    TObjs *master = GetMObjs();
    TObjs *target = GetTObjs();
    LinkReferences(master, target);
    LinkReferences(target, master);
    if (!master || !target || master->DatabaseType != dbInterBase || target->DatabaseType != dbInterBase)
        return;
    // A closing check-option clause that differs only in letter case is no
    // difference.
    const TObjList &views = master->Views();
    for (int i = 0; i < views.Count(); ++i) {
        TDbObj *view = views.Object(i);
        TDbObj *other = view->RefObj;
        if (!other)
            continue;
        // For a body shorter than the clause, right() returns the whole text, which cannot equal
        // the clause, so such a view falls out at the test below.
        const QString mine = view->Body.right(kCheckOption.size());
        const QString theirs = other->Body.right(kCheckOption.size());
        // The target's model takes the master's spelling. If the target's body ends in "with check
        // option" and the master's in "WITH CHECK OPTION", the last 17 characters of the target's
        // body are replaced and the clause no longer makes the bodies differ.
        if (mine.toUpper() == kCheckOption && theirs.toUpper() == kCheckOption && mine != theirs)
            other->Body = other->Body.left(other->Body.size() - kCheckOption.size()) + mine;
    }
}

// Marks what exists in the target before the script runs. A master object counts as created when
// it has a partner there, and so does a table's column; target objects are all there already. It
// reads RefObj, so it must run after LinkRefs.
void TDBComparer::SetObjsCreated()
{
    ForEachObj(GetMObjs(), [](TDbObj *obj) {
        obj->SetObjCreated(obj->RefObj != nullptr);
        if (auto table = dynamic_cast<TTblData *>(obj))
            for (const auto &f : table->Fields)
                f->SetObjCreated(f->RefObj != nullptr);
    });
    ForEachObj(GetTObjs(), [](TDbObj *obj) {
        obj->SetObjCreated(true);
        if (auto table = dynamic_cast<TTblData *>(obj))
            for (const auto &f : table->Fields)
                f->SetObjCreated(true);
    });
}

// Evens out differences that come from one side leaving a setting unstated. It works on linked
// tables and so needs PairSides to have run. Both models are changed, but no database is.
void TDBComparer::AssignDiffs()
{
    TObjs *master = GetMObjs();
    TObjs *target = GetTObjs();
    if (!master || !target)
        return;
    if (DatabaseType == dbMySQL) {
        const TObjList &tables = master->Tables();
        for (int i = 0; i < tables.Count(); ++i) {
            auto table = dynamic_cast<TTblData *>(tables.Object(i));
            auto other = table ? dynamic_cast<TTblData *>(table->RefObj) : nullptr;
            if (!other)
                continue;
            TMySQLTableOptions *m = table->MySQLOptions();
            TMySQLTableOptions *t = other->MySQLOptions();
            // A blank option takes the other side's value, in either direction. With no engine in
            // the master and InnoDB in the target, the master gets InnoDB and the engine is no
            // difference. Two values that are both given stay as they are and are compared.
            for (auto member : {&TMySQLTableOptions::Engine, &TMySQLTableOptions::DefaultCharset,
                                &TMySQLTableOptions::Collation}) {
                if ((m->*member).isEmpty())
                    m->*member = t->*member;
                else if ((t->*member).isEmpty())
                    t->*member = m->*member;
            }
        }
    } else if (DatabaseType == dbOracle) {
        const TConnectionOptions &conn = target->ConnectionOptions;
        // A database name equal to the host name is not taken for a schema, and the schemas then
        // stay as they were read. With the name SALES on host db1 the schema is SALES.
        // MakeScriptHeader applies the same test before it writes CURRENT_SCHEMA.
        const QString schema = conn.DatabaseName != conn.HostName ? conn.DatabaseName : QString();
        if (!schema.isEmpty()) {
            // The target's objects read from the connected user's views carry
            // no schema, yet they are in that schema: they take it too, or
            // every one of them would differ from its master by the schema
            // alone and be dropped and created again.
            for (TObjKindList kind : {okGenerators, okTables, okViews, okConstraints, okIndexes, okTriggers}) {
                // In the master each object's schema is replaced, whatever it was. In the target
                // just the empty ones are filled, so an object read with another schema keeps it.
                TObjList &list = master->List(kind);
                for (int i = 0; i < list.Count(); ++i)
                    list.Object(i)->SetSchema(schema);
                // The lists find objects by a key that takes in the schema, so they are rebuilt
                // after the change; otherwise lookups would go by the old keys. Objects that match
                // only under the common schema are linked when DoBeforeCompare pairs the sides
                // again.
                list.Rekey();
                TObjList &own = target->List(kind);
                for (int i = 0; i < own.Count(); ++i)
                    if (own.Object(i)->Schema.isEmpty())
                        own.Object(i)->SetSchema(schema);
                own.Rekey();
            }
        }
        const TObjList &tables = master->Tables();
        for (int i = 0; i < tables.Count(); ++i) {
            auto table = dynamic_cast<TTblData *>(tables.Object(i));
            auto other = table ? dynamic_cast<TTblData *>(table->RefObj) : nullptr;
            if (!other)
                continue;
            table->TableSpace.AssignDiffs(other->TableSpace);
            for (auto member : {&TTblData::Storage, &TTblData::MoreStorage}) {
                // When one side states storage settings and the other does not, both are cleared
                // and storage is no difference for that table. When both state them, they stay and
                // are compared.
                if ((table->*member).isEmpty() != (other->*member).isEmpty()) {
                    (table->*member).clear();
                    (other->*member).clear();
                }
            }
        }
    }
}

// Deletes the objects and empties the list. It goes from the last entry to the first, so removing
// entry i does not shift the ones still to come.
void TDBComparer::ClearDbObjs(TCustomObjs *Objs, TObjList &List)
{
    for (int i = List.Count() - 1; i >= 0; --i) {
        TDbObj *obj = List.Object(i);
        // Done while the object still exists, so that the model keeps no dependency on a deleted
        // one. Without a model there is nothing to detach it from.
        if (Objs)
            Objs->RemoveDepend(obj);
        delete obj;
        List.Remove(i);
    }
}

// The order matters: the forms that the server reads back differently are matched before the links
// are made, and SetObjsCreated reads those links at the end. It runs after extraction and again
// before each comparison, since the models may have changed in between. A missing side is
// tolerated.
void TDBComparer::PairSides()
{
    if (TObjs *master = GetMObjs())
        if (TObjs *target = GetTObjs())
            MatchReadBackForms(*master, *target);
    LinkRefs();
    if (TObjs *master = GetMObjs())
        master->SetSourceDefinition();
    if (TObjs *target = GetTObjs())
        target->SetSourceDefinition();
    SetObjsCreated();
}

// Old notes and messages go before the event is raised, so whatever a handler adds is kept.
void TDBComparer::DoBeforeExtract()
{
    ConversionNotes.clear();
    m_msgManager.Clear();
    Raise(OnBeforeExtract, this);
}

// AssignDiffs works through the links that PairSides makes, so the two cannot change places. The
// handler sees both models in their final state.
void TDBComparer::DoAfterExtract()
{
    PairSides();
    AssignDiffs();
    Raise(OnAfterExtract, this);
}

void TDBComparer::DoBeforeExtractTarget() { Raise(OnBeforeExtractTarget, this); }

void TDBComparer::DoAfterExtractTarget() { Raise(OnAfterExtractTarget, this); }

void TDBComparer::DoBeforeExtractMaster() { Raise(OnBeforeExtractMaster, this); }

void TDBComparer::DoAfterExtractMaster() { Raise(OnAfterExtractMaster, this); }

// Empties the message list, including what extraction left there; the verdict on extraction
// survives in CanCompare.
void TDBComparer::DoBeforeCompare()
{
    ConversionNotes.clear();
    m_msgManager.Clear();
    for (TObjs *side : {GetMObjs(), GetTObjs()})
        if (side) {
            // Reading a script can leave a current schema and path in the model, as SET CURRENT
            // SCHEMA does for DB2. They are cleared so that this state does not carry over into
            // the comparison.
            side->CurrentSchema.clear();
            side->CurrentFuncPath.clear();
        }
    PairSides();
    Raise(OnBeforeCompare, this);
}

void TDBComparer::DoAfterCompare() { Raise(OnAfterCompare, this); }

// The generic executor, in the comparer's dialect.
std::unique_ptr<TCustomSQLExec> TDBComparer::CreateOwnSQLExec()
{
    auto exec = std::make_unique<TSQLExec>();
    exec->DatabaseType = DatabaseType;
    return exec;
}

// Leaves the finished script in the executor. It returns without a message when CanCompare is
// false, because the errors were reported during extraction; a missing structure is reported here.
// A fault in the steps does not escape as an EqzError: GenerateSteps turns it into a recorded
// error and an empty script.
void TDBComparer::CompareDatabases()
{
    if (!CanCompare)
        return;
    if (!DBStructureTarget()) {
        DoCompareError(MissingText("DBStructureTarget"));
        return;
    }
    if (!DBStructureMaster()) {
        DoCompareError(MissingText("DBStructureMaster"));
        return;
    }
    DoBeforeCompare();
    // An executor assigned by the caller is used as it is. The comparer's own one is made on
    // demand and gets the comparer's handlers, so its messages and progress reach the same
    // listeners; the lines below rely on GetSQLExec returning it.
    if (!GetSQLExec()) {
        OwnSQLExec = CreateOwnSQLExec();
        OwnSQLExec->OnErrorMessage = OnErrorMessage;
        OwnSQLExec->OnLogNextLine = OnLogNextLine;
        OwnSQLExec->OnProgressUpdate = OnProgressUpdate;
    }
    TCustomSQLExec *exec = GetSQLExec();
    // Without this, the statements of an earlier comparison would stand in front of the new
    // script.
    exec->Clear();
    TCustomObjs *master = DBStructureMaster()->Metadata();
    TCustomObjs *target = DBStructureTarget()->Metadata();
    // Assigned again although ExtractSide has done so, so that InterBase compare options changed
    // since extraction take effect without reading the databases anew.
    master->IBServerOptions.IBCompareOptions()->Assign(IBServerOptions.IBCompareOptions());
    target->IBServerOptions.IBCompareOptions()->Assign(IBServerOptions.IBCompareOptions());
    // An executor writes its reconnections for the target's database.
    if (auto sqlExec = qobject_cast<TSQLExec *>(exec)) {
        sqlExec->SetConnectionOptions(&target->ConnectionOptions);
        sqlExec->SetIBServerOptions(&target->IBServerOptions);
    }
    master->SQLExec = exec;
    target->SQLExec = exec;
    ConnectionOptions.Assign(&target->ConnectionOptions);
    DoLogNextLine(QStringLiteral("Comparing databases..."));
    // Must follow DoBeforeCompare, which empties the message list and would wipe the errors and
    // warnings added here.
    CompareNotRead(master, target);
    dbcTables::CompareTables(this);
    // Goes before MakeScriptHeader, which writes the collected warnings as comments at the head of
    // the script.
    WarnOfDataDropped();
    MakeScriptHeader();
    GenScriptDBCharSet();
    GenerateSteps();
    CloseScriptTransaction();
    DoAfterCompare();
}

// The PostgreSQL script's transaction ends after its last statement; a
// script with nothing to run opens none.
void TDBComparer::CloseScriptTransaction()
{
    TCustomSQLExec *exec = GetSQLExec();
    if (DatabaseType != dbPostgreSQL || !exec)
        return;
    // The opening statement is known by its three codes, as MakeScriptHeader adds it, and not by
    // its text. The search starts at the front and takes the first match, passing over warnings
    // and enum label statements that may stand before it.
    int begin = -1;
    for (int i = 0; i < exec->GetStatementsCount() && begin < 0; ++i)
        if (exec->GetStatement(i)->StatType == stSet && exec->GetStatement(i)->ObjType == dboDatabase &&
            exec->GetStatement(i)->Operation == odbSet)
            begin = i;
    // No opening is found when GenerateSteps has cleared the script after a fault. Returning here
    // keeps a lone COMMIT out of an empty script.
    if (begin < 0)
        return;
    // Just the statements after the opening count. Warnings at the head, or statements run ahead
    // of the transaction, do not make it worth keeping.
    bool runs = false;
    for (int i = begin + 1; i < exec->GetStatementsCount() && !runs; ++i)
        runs = IsRunnableStatType(exec->GetStatement(i)->StatType);
    if (runs)
        exec->Add(QStringLiteral("COMMIT;"), st_Commit, QStringLiteral("COMMIT"), dboDatabase, odbCommit);
    else
        exec->Delete(begin);
}

// Objects of kinds the extractors do not read are named on each side; the
// script cannot make them alike, and the sides must not look equal: a
// difference is a comparison error naming them, the rest a warning.
void TDBComparer::CompareNotRead(const TCustomObjs *Master, const TCustomObjs *Target)
{
    // For a master with A and B and a target with B and C, this gives one error naming A, one
    // error naming C and a warning naming B. The errors do not end the comparison; the script is
    // still generated for what was read.
    QStringList onlyMaster, onlyTarget;
    for (const QString &o : Master->NotReadObjects)
        if (!Target->NotReadObjects.contains(o))
            onlyMaster << o;
    for (const QString &o : Target->NotReadObjects)
        if (!Master->NotReadObjects.contains(o))
            onlyTarget << o;
    // Sorted so that the message reads the same whatever order the extractor met the objects in.
    onlyMaster.sort();
    onlyTarget.sort();
    if (!onlyMaster.isEmpty())
        DoCompareError(QStringLiteral("Not compared, only in the master database (the comparison does not read "
                                      "objects of this kind): %1")
                           .arg(onlyMaster.join(QStringLiteral("; "))));
    if (!onlyTarget.isEmpty())
        DoCompareError(QStringLiteral("Not compared, only in the target database (the comparison does not read "
                                      "objects of this kind): %1")
                           .arg(onlyTarget.join(QStringLiteral("; "))));
    QStringList both;
    for (const QString &o : Master->NotReadObjects)
        if (Target->NotReadObjects.contains(o))
            both << o;
    both.sort();
    if (!both.isEmpty())
        m_msgManager.AddMsg(QStringLiteral("Not compared (the comparison does not read objects of this kind): %1")
                                .arg(both.join(QStringLiteral("; "))),
                            mt_Wrn);
}

// A model whose links contradict its lists stops generation half-way; the
// script written so far would leave the target half-upgraded, so it is
// cleared and the fault recorded as an error that callers see in the count.
void TDBComparer::GenerateSteps()
{
    try {
        // The gate is asked just before each step, in the order of the enum, and the first fault
        // ends the loop.
        for (int s = 0; s < int(Step::Count); ++s)
            if (StepGate(*this, Step(s)))
                RunStep(this, Step(s));
    } catch (const EqzError &e) {
        // Takes out the header and the opening of the transaction too, so CloseScriptTransaction
        // afterwards finds nothing to close.
        GetSQLExec()->Clear();
        DoCompareError(e.message());
    }
}

// A column or table the master does not have is dropped with its data. A
// column or table renamed in the master looks the same, dropped here and
// added under its new name, which loses its data without a word: each is
// named in a warning of the comparison and at the head of the script, with
// the names added beside it. Computed and generated columns hold no data
// of their own. A NOT NULL column added without a default, which the
// engine refuses on a table with rows, is named the same way.
void TDBComparer::WarnOfDataDropped()
{
    // Cleared before the early return, or the header of this script would repeat the warnings of
    // an earlier comparison.
    m_dataWarnings.clear();
    TObjs *master = GetMObjs();
    TObjs *target = GetTObjs();
    if (!master || !target || !CompareObjects.contains(coTable))
        return;
    const auto holdsData = [](const TFldData *f) { return !f->Computed() && f->GeneratedExpr.isEmpty(); };
    // The master's tables without a partner are the candidates for a renamed table. They are
    // gathered before the target is walked, because the warning for each dropped table lists all
    // of them.
    QStringList newTables;
    ForEachObjOf<TTblData>(master, okTables, [&](TTblData *t) {
        if (!t->RefObj && !t->NoDDL)
            newTables << t->ObjName;
    });
    ForEachObjOf<TTblData>(target, okTables, [&](TTblData *t) {
        if (t->NoDDL)
            return;
        // The cast gives null for a table without a partner, which is the case where the whole
        // table goes.
        auto m = dynamic_cast<TTblData *>(t->RefObj);
        if (!m) {
            QString text = QStringLiteral("Table %1 is dropped and its rows are lost.").arg(t->ObjName);
            if (!newTables.isEmpty())
                text += QStringLiteral(" A table renamed is dropped and made anew: if it is now one of %1, rename it "
                                       "by hand before the script runs.")
                            .arg(newTables.join(QStringLiteral(", ")));
            m_dataWarnings << text;
            return;
        }
        // In PostgreSQL a partition has the columns of its parent table, so the changes are
        // reported once, for the parent.
        if (m->IsPartition())
            return;
        QStringList added;
        for (const auto &f : m->Fields) {
            if (!holdsData(f.get()) || t->Fields.Find(f->ObjName))
                continue;
            // Collected before the target's columns are walked, since each dropped column lists
            // all of these as its possible new name. With T(A, B) in the target and T(A, C, D) in
            // the master, the warning for T.B asks whether it is now T.C or T.D.
            added << m->ObjName + u'.' + f->ObjName;
            // The engine fills a new column of the rows there are with its
            // default: without one a NOT NULL column is refused (ASE's is
            // added with a default that goes again).
            if (DatabaseType != dbSybaseASE && !f->Nullable && f->GetDefValue().isEmpty() && !f->Identity && !f->AutoIncrement &&
                f->FieldType != iftSerial && f->FieldType != iftBigSerial)
                m_dataWarnings << QStringLiteral("Column %1.%2 is added NOT NULL without a default: the script fails if "
                                                 "table %1 has rows. Give it a default, or add it allowing nulls, fill "
                                                 "it and make it NOT NULL by hand.")
                                      .arg(m->ObjName, f->ObjName);
        }
        for (const auto &f : t->Fields) {
            if (!holdsData(f.get()) || m->Fields.Find(f->ObjName))
                continue;
            QString text = QStringLiteral("Column %1.%2 is dropped and its data is lost.").arg(t->ObjName, f->ObjName);
            if (!added.isEmpty())
                text += QStringLiteral(" A column renamed is dropped and added anew: if it is now %1, rename it by "
                                       "hand before the script runs.")
                            .arg(added.join(QStringLiteral(" or ")));
            m_dataWarnings << text;
        }
    });
    for (const QString &w : std::as_const(m_dataWarnings)) {
        m_msgManager.AddMsg(w, mt_Wrn);
        DoLogNextLine(QStringLiteral("Warning: ") + w);
    }
}

// Writes what has to stand before the generated statements: first the warnings, then the
// connection and session settings of the dialect. The settings come mainly from the target, where
// the script will run. A dialect without a case, such as DB2, gets the warnings alone.
void TDBComparer::MakeScriptHeader()
{
    TCustomSQLExec *exec = GetSQLExec();
    TObjs *target = GetTObjs();
    if (!exec || !target)
        return;
    for (const QString &w : std::as_const(m_dataWarnings))
        exec->AddComment(QStringLiteral("-- Warning: ") + w);
    switch (DatabaseType) {
    case dbInterBase: {
        const TIBServerOptions &options = target->IBServerOptions;
        const QString info = options.DBInfoDef();
        if (!info.trimmed().isEmpty())
            exec->AddComment(info + CRLF);
        const QString names = options.DBCharSetDef();
        if (!names.trimmed().isEmpty())
            exec->Add(names, stSetNames, options.DBCharSet(), dboUnknown, odbUnknown);
        // Any other dialect, such as 1, gets no statement.
        if (options.SQLDialect() == 2 || options.SQLDialect() == 3)
            exec->Add(options.SQLDialectDef(), stSqlDialect, QString::number(options.SQLDialect()), dboUnknown,
                      odbUnknown);
        // The executor connects with its own credentials: the script never
        // carries a password.
        TConnectionOptions conn;
        // A copy, so that blanking the password does not touch the target's own connection
        // options, which the executor may still need to connect.
        conn.Assign(&target->ConnectionOptions);
        conn.Password.clear();
        exec->Add(IBServerOptions.ConnectDatabaseDef(conn), stConnect, conn.DatabaseName, dboDatabase, odbUnknown);
        // With AUTODDL on, isql commits each DDL statement by itself. It is switched on when the
        // script has no COMMIT statements of its own to do so.
        if (!IBServerOptions.IBCompareOptions()->GenerateCOMMIT)
            exec->Add(QStringLiteral("SET AUTODDL ON"), stSet, QString(), dboUnknown, odbSet);
        break;
    }
    case dbMySQL:
        // These options were taken from the target during extraction, so the session speaks the
        // target's character set. Each line is written when its value is known.
        if (!MySQLServerOptions.CharSet.isEmpty())
            exec->Add(QStringLiteral("SET CHARACTER SET ") + MySQLServerOptions.CharSet, stCharSet,
                      MySQLServerOptions.CharSet, dboUnknown, odbSet);
        if (!MySQLServerOptions.Names.isEmpty())
            exec->Add(QStringLiteral("SET NAMES ") + MySQLServerOptions.Names, stSetNames, MySQLServerOptions.Names,
                      dboUnknown, odbSet);
        if (!ConnectionOptions.DatabaseName.isEmpty())
            exec->Add(QStringLiteral("USE ") + ConnectionOptions.DatabaseName, stConnect,
                      ConnectionOptions.DatabaseName, dboDatabase, odbUnknown);
        break;
    case dbOracle:
        // Written as a comment with a masked password: it tells the reader which user the script
        // is meant for and is not run.
        if (!ConnectionOptions.UserName.isEmpty())
            exec->AddComment(QStringLiteral("-- CONNECT ") + ConnectionOptions.UserName + QStringLiteral("/*****@") +
                             ConnectionOptions.DatabaseName + u';');
        // The same test as in AssignDiffs, so the session is set to the schema that the objects
        // were given there.
        if (!ConnectionOptions.DatabaseName.isEmpty() && ConnectionOptions.DatabaseName != ConnectionOptions.HostName)
            exec->Add(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = ") + ConnectionOptions.DatabaseName, stSet,
                      ConnectionOptions.DatabaseName, dboDatabase, odbSet);
        break;
    case dbMSSQL: {
        const TMSSQLServerOptions &options = target->MSSQLServerOptions;
        if (!options.DBCharSet.isEmpty())
            exec->Add(QStringLiteral("-- Default character set: ") + options.DBCharSet + CRLF, stComment, QString(),
                      dboUnknown, odbComment);
        if (!options.Collation.isEmpty())
            exec->Add(QStringLiteral("-- Default collation: ") + options.Collation + CRLF, stComment, QString(),
                      dboUnknown, odbComment);
        const QString db = ConnectionOptions.DatabaseName;
        if (!db.isEmpty())
            exec->Add(QStringLiteral("USE ") + db, stConnect, db, dboDatabase, odbUnknown);
        TObjs *masterObjs = GetMObjs();
        if (masterObjs && masterObjs->MSSQLServerOptions.DatabaseOptions()->RecursiveTriggersEnabled &&
            !options.DatabaseOptions()->RecursiveTriggersEnabled)
            exec->Add(QStringLiteral("ALTER DATABASE ") + QuoteIdent(db) + QStringLiteral(" SET RECURSIVE_TRIGGERS ON"),
                      stStatement, db, dboDatabase, odbAlter);
        break;
    }
    case dbSybaseASE: {
        const TASEDatabaseOptions *options = target->ASEServerOptions.DatabaseOptions();
        const QString db = ConnectionOptions.DatabaseName;
        if (!options->ServerVersion.isEmpty())
            exec->AddComment(QStringLiteral("-- ") + options->ServerVersion);
        // Descriptive lines for the reader of the script; a value the server did not give leaves
        // its line out.
        const std::pair<const char *, QString> lines[] = {{"-- Database: ", db},
                                                          {"-- Size    : ", options->Size},
                                                          {"-- Owner   : ", options->Owner},
                                                          {"-- Created : ", options->Created},
                                                          {"-- Options : ", options->Status}};
        for (const auto &[label, value] : lines)
            if (!value.isEmpty())
                exec->AddComment(QLatin1String(label) + value);
        if (!options->ServerVersion.isEmpty())
            exec->AddComment(CRLF);
        if (!db.isEmpty())
            exec->Add(QStringLiteral("use ") + db, stConnect, db, dboDatabase, odbUnknown);
        TObjs *masterObjs = GetMObjs();
        // Null without a master model, and then no options are compared.
        const TASEDatabaseOptions *wanted = masterObjs ? masterObjs->ASEServerOptions.DatabaseOptions() : nullptr;
        if (ASEServerOptions.ASECompareOptions()->CompareDBOptions && wanted &&
            !(wanted->DBOptions == options->DBOptions) && !db.isEmpty()) {
            // Walks the options by number, so the enumerators have to be contiguous between these
            // two ends; an option added outside them would not be compared.
            for (int o = asedboAbortTranOnLogFull; o <= asedboUniqueAutoIdentityIndex; ++o) {
                const auto option = TASEDBOption(o);
                // The master decides the value: an option set there but not in the target is
                // written with True, one set in the target alone with False, and equal ones are
                // passed over.
                const bool has = wanted->DBOptions.contains(option);
                if (has == options->DBOptions.contains(option))
                    continue;
                exec->Add(QStringLiteral("exec master.dbo.sp_dboption ") + db + QStringLiteral(", ") +
                              ScriptQuotedStr(TASEDatabaseOptions::DBOptionStr(option), dbSybaseASE) +
                              QStringLiteral(", ") + (has ? QStringLiteral("True") : QStringLiteral("False")),
                          stStatement, db, dboDatabase, odbAlter);
            }
            // In ASE a change made by sp_dboption takes effect with a checkpoint in that database,
            // which the "use" line above has selected. One is enough for all the options changed.
            exec->Add(QStringLiteral("checkpoint"), stStatement, db, dboDatabase, odbUnknown);
        }
        break;
    }
    case dbPostgreSQL:
        // Its DDL is transactional: the script runs in one transaction,
        // which enum labels cannot share with what uses them.
        if (CompareObjects.contains(coDomain))
            dbcDomains::GenScriptPgEnumLabels(this);
        // CloseScriptTransaction looks for exactly this combination of stSet, dboDatabase and
        // odbSet. With other codes it would not find the opening, and the script would end without
        // its COMMIT.
        exec->Add(QStringLiteral("BEGIN"), stSet, QString(), dboDatabase, odbSet);
        break;
    default: break;
    }
}

// Brings the target's default character set in line with the master's, for InterBase and when the
// compare option asks for it. It follows the header, so the script is already connected, and
// precedes the steps, so columns created later without a character set of their own take the new
// default.
void TDBComparer::GenScriptDBCharSet()
{
    TCustomSQLExec *exec = GetSQLExec();
    TObjs *master = GetMObjs();
    TObjs *target = GetTObjs();
    if (!exec || !master || !target || DatabaseType != dbInterBase ||
        !IBServerOptions.IBCompareOptions()->DbCharsetCompare)
        return;
    const QString wanted = master->IBServerOptions.DBCharSet();
    if (wanted == target->IBServerOptions.DBCharSet())
        return;
    // Firebird 3 keeps RDB$DATABASE read-only; this statement sets the same.
    const QString name = wanted.isEmpty() ? QStringLiteral("NONE") : wanted;
    exec->Add(QStringLiteral("ALTER DATABASE SET DEFAULT CHARACTER SET ") + name, stStatement, name, dboDatabase,
              odbAlter);
    // In isql SET NAMES applies to the next connection, so the reconnection has to follow it. With
    // UTF8 in the master and WIN1252 in the target, the script changes the default to UTF8, sets
    // the names to UTF8 and connects again before the first step.
    exec->Add(QStringLiteral("SET NAMES ") + name, stCharSet, name, dboUnknown, odbSet);
    exec->AddReConnect();
}
