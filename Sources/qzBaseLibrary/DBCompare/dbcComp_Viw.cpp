/*
 * Writes the view part of an upgrade script: the CREATE text per SQL dialect, and the drop, create
 * and alter steps that bring the target's views in line with the master's. A creation first brings
 * what the view reads up to date, then writes the view, then its triggers with empty bodies; the
 * drop hooks empty or drop what uses the view. Creation can recurse from view to view, so the
 * created flag decides whether a view is still to be written. CurrentDefinition on the target side
 * follows what the script has left in the database, which lets later steps skip views already
 * handled.
 */
#include "dbcComp_Viw.h"

#include "dbcCompObj.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Trg.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

TViwData::TViwData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocView;
    // Without an owning collection, column names are compared case-sensitively.
    Flds.CaseSensitive = !Objs || Objs->NameCase() == Qt::CaseSensitive;
}

TFldData *TViwData::AddField(const QString &Name)
{
    return Flds.AddNew(this, Name);
}

// With no known columns the list is left out, and the database takes the column names from the
// select. Otherwise each quoted name goes on its own line inside one pair of parentheses.
QString TViwData::GetFlds() const
{
    if (Flds.Count() == 0)
        return QString();
    QStringList names;
    for (const auto &f : Flds)
        names << CRLF + QuoteIdent(f->ObjName);
    return u'(' + names.join(u',') + u')';
}

// Keeps the flag equal on the view and its counterpart. The counterpart's field is set directly
// rather than through its setter, so the two do not call each other.
void TViwData::SetReCreate(bool Value)
{
    ReCreate = Value;
    if (auto ref = dynamic_cast<TViwData *>(RefObj); ref && ref->ReCreate != Value)
        ref->ReCreate = Value;
}

// Oracle, MS SQL Server and DB2 get the full object name; MySQL and the default branch get only
// the quoted view name.
QString TViwData::Def() const
{
    const QString asBody = CRLF + QStringLiteral(" AS ") + CRLF + Body;
    switch (GetDatabaseType()) {
    case dbOracle: {
        QString text = QStringLiteral("CREATE OR REPLACE VIEW ") + GetObjFullName();
        if (!OfType.isEmpty())
            text += QStringLiteral(" OF ") + OfType;
        // Object views name their identifying columns. With ObjIdCols holding id and no, and no
        // stored keyword, this gives WITH OBJECT IDENTIFIER(id, no).
        if (!ObjIdCols.isEmpty())
            text += CRLF + QStringLiteral("   WITH OBJECT ") +
                    (ObjIdKeyword.isEmpty() ? QStringLiteral("IDENTIFIER") : ObjIdKeyword) + u'(' +
                    ObjIdCols.join(QStringLiteral(", ")) + u')';
        return text + GetFlds() + CRLF + QStringLiteral("   AS ") + CRLF + Body;
    }
    case dbMSSQL: {
        // When no body was split off, the stored text is returned whole, without the column list
        // or options built below.
        if (Body.isEmpty())
            return ObjText;
        QString options;
        if (WithEncryption)
            options = QStringLiteral("  WITH ENCRYPTION");
        // The first option brings the WITH, later ones a comma: SchemaBinding and ViewMetadata
        // together give "WITH SCHEMABINDING, VIEW_METADATA", and after WITH ENCRYPTION both follow
        // with commas.
        for (const auto &[set, word] : {std::pair{SchemaBinding, "SCHEMABINDING"}, std::pair{ViewMetadata, "VIEW_METADATA"}})
            if (set)
                options += (options.isEmpty() ? QStringLiteral("  WITH ") : QStringLiteral(", ")) + QLatin1String(word);
        if (!options.isEmpty())
            options += CRLF;
        return QStringLiteral("CREATE VIEW ") + GetObjFullName() + GetFlds() + CRLF + options + QStringLiteral(" AS ") +
               CRLF + Body;
    }
    case dbMySQL: {
        QString text = QStringLiteral("CREATE");
        if (!Algorithm.isEmpty())
            text += QStringLiteral(" ALGORITHM=") + Algorithm;
        if (!SqlSecurity.isEmpty())
            text += QStringLiteral(" SQL SECURITY ") + SqlSecurity;
        return text + QStringLiteral(" VIEW ") + QuoteIdent(ObjName) + GetFlds() + asBody;
    }
    case dbDB2: return QStringLiteral("CREATE VIEW ") + GetObjFullName() + GetFlds() + asBody;
    default: return QStringLiteral("CREATE VIEW ") + QuoteIdent(ObjName) + GetFlds() + asBody;
    }
}

QString TViwData::DropDef() const
{
    return NoDDL ? QString() : QStringLiteral("DROP VIEW ") + GetObjFullName();
}

// Writes the view once, after what it depends on. The created flag is set only after
// DoBeforeCreate has run, so the view still counts as not created while its dependencies are being
// written.
void TViwData::CreateDependDef()
{
    if (GetObjCreated())
        return;
    DoBeforeCreate();
    TCustomSQLExec *exec = GetSQLExec();
    // With no script to write to, the hooks still run, but no statement is added and the triggers
    // are not touched.
    if (!exec) {
        DoAfterCreate();
        return;
    }
    // DB2 resolves unqualified names in the body against the current schema, so it is switched
    // before the CREATE. The collection remembers the last schema set, and consecutive views of
    // one schema share a single SET.
    if (GetDatabaseType() == dbDB2 && Objs && !Schema.isEmpty() && Schema != Objs->CurrentSchema) {
        Objs->CurrentSchema = Schema;
        exec->Add(QStringLiteral("SET CURRENT SCHEMA = ") + QuoteIdent(Schema), stStatement, QString(), dboSchema, odbSet);
    }
    exec->AddComment(GenComment(QStringLiteral("Create view: ") + ObjName + QStringLiteral(" (ViwData.CreateDependDef)")));
    exec->Add(CreateDef(), stStatement, ObjName, dboView, odbCreate);
    SetObjCreated(true);
    // Its triggers come with empty bodies: what their bodies use may not
    // exist yet. The trigger alter step writes the real bodies.
    TCustomObjs *master = Objs->GetObjsMaster();
    // Triggers are matched by the object they are bound to, not by name, so only those linked to
    // this very instance are written.
    ForEachObjOf<TTrgData>(master, okTriggers, [&](TTrgData *t) {
        if (t->OwnObj != this || t->GetObjCreated())
            return;
        const QString empty = t->EmptyDef();
        exec->Add(empty, stTrigger, t->ObjName, dboTrigger, odbEmptyCreate);
        t->SetRestoreBody(true);
        t->SetObjCreated(true);
        // The counterpart records the empty definition because that is what the database now
        // holds; it must not look equal to the master's real trigger.
        if (t->RefObj)
            t->RefObj->CurrentDefinition = empty;
    });
    DoAfterCreate();
}

// A view cannot be altered in place: one the master changed is dropped and
// created again here, before what reads it is written.
void TViwData::CreateBefore(const TDbObj *User, const QString &Kind)
{
    TCustomObjs *master = Objs ? Objs->GetObjsMaster() : nullptr;
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    TCustomSQLExec *exec = GetSQLExec();
    const QString tail = ObjName + QStringLiteral(" for ") + Kind + QStringLiteral(": ") + User->ObjName;
    // A view not yet written is created first; only then are the two sides compared.
    if (!GetObjCreated()) {
        if (exec)
            exec->AddComment(QStringLiteral("Create view: ") + tail);
        CreateDependDef();
    }
    TDbObj *m = master ? master->FindObj(okViews, ObjName) : nullptr;
    TDbObj *t = target ? target->FindObj(okViews, ObjName) : nullptr;
    // A view missing on one side, or with equal definitions, needs no drop and create.
    if (!m || !t || m->CurrentDefinition == t->CurrentDefinition)
        return;
    if (exec) {
        exec->AddComment(GenComment(QStringLiteral("Alter view (drop/create): ") + tail));
        exec->AddComment(GenComment(QStringLiteral("Alter view (drop): ") + tail));
    }
    t->DropDependDef();
    if (exec)
        exec->AddComment(GenComment(QStringLiteral("Alter view (create): ") + tail));
    m->CreateDependDef();
    // Equal definitions stop a second call for this view at the comparison above, and
    // GenScriptViewAlter then passes over it unless ReCreate is set.
    t->CurrentDefinition = m->CurrentDefinition;
}

// Brings each object the view reads to its new state before the CREATE is written. The loop goes
// by index and rereads the size, so it tolerates links being appended by the nested calls.
void TViwData::DoBeforeCreate()
{
    TDbObj::DoBeforeCreate();
    TCustomObjs *master = Objs ? Objs->GetObjsMaster() : nullptr;
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    for (size_t i = 0; i < DependsOn.size(); ++i) {
        TDependObj *link = DependsOn[i].get();
        TDbObj *o = link->DependObj;
        // A link to itself must be skipped: the view is not marked created yet, so following it
        // would call CreateDependDef again without end.
        if (!o || o == this)
            continue;
        if (auto v = dynamic_cast<TViwData *>(o)) {
            v->CreateBefore(this, QStringLiteral("view"));
        } else if (auto table = dynamic_cast<TTblData *>(o); table && !link->FieldName.isEmpty()) {
            // A view may read a column that is still to be added to an existing table. It is
            // written here only if both sides know the column, the target's is not created yet and
            // the master's has no dependencies of its own; then both are marked created.
            auto tt = target ? dynamic_cast<TTblData *>(target->FindObj(okTables, table->ObjName)) : nullptr;
            auto mt = master ? dynamic_cast<TTblData *>(master->FindObj(okTables, table->ObjName)) : nullptr;
            TFldData *tc = tt ? tt->Fields.Find(link->FieldName) : nullptr;
            TFldData *mc = mt ? mt->Fields.Find(link->FieldName) : nullptr;
            if (tc && mc && !tc->GetObjCreated() && mc->DependsOn.empty()) {
                mc->CreateDependDef();
                mc->ObjCreated = true;
                tc->ObjCreated = true;
            }
        } else if (o->ObjCode == ocGenerator) {
            o->CreateDependDef();
        }
    }
}

// Switches the links from views and domains that use this view back on, in both directions.
// DoBeforeDrop passes over inactive links, so a link left off would hide that user from a later
// drop.
void TViwData::DoAfterCreate()
{
    TDbObj::DoAfterCreate();
    for (auto &link : UsedBy) {
        TDbObj *o = link->DependObj;
        if (!o || (o->ObjCode != ocView && o->ObjCode != ocDomain))
            continue;
        link->Active = true;
        for (auto &back : o->DependsOn)
            if (back->DependObj == this)
                back->Active = true;
    }
}

// Releases the view before it is dropped. On Sybase ASE the triggers and procedures using it are
// dropped; elsewhere they stay with an empty body. Constraints are dropped in every dialect.
void TViwData::DoBeforeDrop()
{
    const bool ase = GetDatabaseType() == dbSybaseASE;
    for (size_t i = 0; i < UsedBy.size(); ++i) {
        TDependObj *link = UsedBy[i].get();
        TDbObj *o = link->DependObj;
        // A self-reference is switched off so that the view does not count as its own user.
        if (o == this)
            link->Active = false;
        if (!link->Active || !o)
            continue;
        if (auto trg = dynamic_cast<TTrgData *>(o)) {
            if (ase)
                trg->DropDependDef();
            else
                trg->AssignEmptyBody();
        } else if (auto proc = dynamic_cast<TPrcData *>(o)) {
            if (ase)
                proc->DropDependDef();
            else
                proc->AssignEmptyBody(true);
        } else if (o->KindList() == okConstraints) {
            o->DropDependDef();
        } else {
            // Users of other kinds are left alone here and keep their link active.
            continue;
        }
        // The user no longer refers to the view, so a further pass does not handle it again.
        link->Active = false;
    }
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    // The target's triggers on the view itself go too. They are found by the stored owner name,
    // which works whether this view is the master's or the target's.
    ForEachObjOf<TTrgData>(target, okTriggers, [&](TTrgData *t) {
        if (t->GetObjCreated() && t->OwnName == ObjName)
            t->DropDependDef();
    });
    TDbObj::DoBeforeDrop();
}

// Dropping a view also removes the privileges granted on it, so the master's grants for that name
// are marked as not created and count as still to be written.
void TViwData::DoAfterDrop()
{
    TDbObj::DoAfterDrop();
    TCustomObjs *master = Objs ? Objs->GetObjsMaster() : nullptr;
    ForEachObjOf<TGntData>(master, okGrants, [&](TGntData *g) {
        if (g->ObjectName == ObjName)
            g->ObjCreated = false;
    });
}

// --- steps ----------------------------------------------------------------

namespace dbcViews {

void GenScriptViewDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    Q_UNUSED(Master);
    Q_UNUSED(CompareObjects);
    TScriptGroup group(Exec, QString());
    ForEachObjOf<TViwData>(Target, okViews, [&](TViwData *v) {
        // Only views without a counterpart in the master are dropped, and those already dropped
        // along with another object are passed over.
        if (v->NoDDL || v->RefObj || !v->GetObjCreated())
            return;
        // The heading is written with the first view that is really dropped, so an empty step
        // leaves no heading.
        if (!group.Begun())
            Exec->AddComment(v->GenComment(QStringLiteral("Drop View...")));
        group.Begin();
        v->DropDependDef();
        v->CurrentDefinition.clear();
    });
    group.End();
}

// A view created earlier as another object's dependency is not written
// again, and a step that writes nothing writes no group comment.
void GenScriptViewCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool describe = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, QString());
    ForEachObjOf<TViwData>(Comparer->GetMObjs(), okViews, [&](TViwData *v) {
        if (v->NoDDL || v->GetObjCreated())
            return;
        if (!group.Begun())
            exec->AddComment(v->GenComment(QStringLiteral("Create Views...")));
        group.Begin();
        v->CreateDependDef();
        // The view has just been written in full, so a pending recreate is settled; left set, it
        // would make GenScriptViewAlter drop and create the view again.
        v->SetReCreate(false);
        if (describe && !v->Description.isEmpty())
            exec->AddDescription(v);
        if (v->RefObj)
            v->RefObj->CurrentDefinition = v->CurrentDefinition;
    });
    group.End();
}

void GenScriptViewAlter(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    Q_UNUSED(Target);
    const bool describe = CompareObjects.contains(coDescription);
    bool headed = false;
    ForEachObjOf<TViwData>(Master, okViews, [&](TViwData *m) {
        auto c = dynamic_cast<TViwData *>(m->RefObj);
        if (m->NoDDL || !c)
            return;
        // Equal definitions still lead to a drop and create when ReCreate is set. Otherwise at
        // most descriptions are written, where they differ, including one that has become empty in
        // the master.
        if (m->CurrentDefinition == c->CurrentDefinition && !m->ReCreate) {
            if (!describe)
                return;
            if (m->Description != c->Description) {
                Exec->AddDescription(m);
                Exec->AddComment(CRLF);
            }
            for (const auto &f : m->Flds)
                if (TFldData *other = c->Flds.Find(f->ObjName); other && other->Description != f->Description)
                    Exec->AddDescription(f.get());
            return;
        }
        if (!headed) {
            Exec->AddComment(m->GenComment(QStringLiteral("Alter View (Drop, Create)...")));
            headed = true;
        }
        const QString again = m->ReCreate ? QStringLiteral(" (recreate)") : QString();
        Exec->AddComment(m->GenComment(QStringLiteral("Drop altered view: ") + c->ObjName + again));
        c->DropDependDef();
        c->CurrentDefinition.clear();
        // CreateDependDef returns at once for a view marked created, so the mark must be cleared
        // or the view would be dropped and not written again.
        m->SetObjCreated(false);
        Exec->AddComment(m->GenComment(QStringLiteral("Create altered view: ") + c->ObjName + again));
        m->CreateDependDef();
        c->CurrentDefinition = m->CurrentDefinition;
        m->SetReCreate(false);
        if (describe) {
            // The new view starts without descriptions, so all non-empty ones are written, not
            // just the changed ones.
            if (!m->Description.isEmpty())
                Exec->AddDescription(m);
            for (const auto &f : m->Flds)
                if (!f->Description.isEmpty())
                    Exec->AddDescription(f.get());
        }
    });
}

} // namespace dbcViews
