/*
 * Writes the declarations of external functions and the steps that create, alter and drop them. A
 * changed declaration is replaced by a drop and a new declare, which first requires that nothing
 * in the target still uses the function. For that the alter step walks the function's UsedBy
 * links, emptying the bodies of procedures and triggers and dropping computed columns and views.
 * The drop hooks of TUdfData walk the same links, clearing columns and views beforehand and
 * creating the master's versions afterwards. The created mark of each object keeps several of
 * these paths from handling it twice.
 */
#include "dbcComp_Fnc.h"

#include "dbcCompObj.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

namespace {

// The arguments of a declaration have no names: only their types.
QString UdfArgDef(const TFldData &f)
{
    // An argument that does carry a name is written in full through Def().
    return f.ObjName.isEmpty() ? f.TypeDef() : f.Def();
}

TTblData *TableOf(TCustomObjs *side, const QString &name)
{
    // The result is null for a missing side, an unknown name or an object of another class, so
    // callers need a single check.
    return side ? dynamic_cast<TTblData *>(side->FindObj(okTables, name)) : nullptr;
}

TFldData *ColumnOf(TCustomObjs *side, const QString &table, const QString &column)
{
    TTblData *t = TableOf(side, table);
    return t ? t->Fields.Find(column) : nullptr;
}

} // namespace

TUdfData::TUdfData(TCustomObjs *Objs) : TDbObj(Objs), ResultFld(Objs)
{
    ObjCode = ocFunction;
    // The result field is a plain member rather than an entry of Params, so its owner has to be
    // set by hand.
    ResultFld.Owner = this;
}

TFldData *TUdfData::AddParam()
{
    // The empty name makes UdfArgDef() write the type alone.
    return Params.AddNew(this, QString());
}

QString TUdfData::Def() const
{
    // Two INTEGER arguments give a line "INTEGER, INTEGER" between the name and RETURNS; without
    // arguments that line is left out. The entry point and module name are part of the text, so a
    // change in either makes the alter step declare the function anew.
    QString text = QStringLiteral("DECLARE EXTERNAL FUNCTION ") + QuoteIdent(ObjName) + CRLF;
    if (Params.Count() > 0) {
        QStringList args;
        for (const auto &p : Params)
            args << UdfArgDef(*p);
        text += args.join(QStringLiteral(", ")) + CRLF;
    }
    text += QStringLiteral("RETURNS ") + UdfArgDef(ResultFld);
    if (FreeIt)
        text += QStringLiteral(" FREE_IT");
    return text + CRLF + QStringLiteral("ENTRY_POINT ") + SQLString(EntryPoint) + QStringLiteral(" MODULE_NAME ") +
           SQLString(ModuleName);
}

void TUdfData::DoBeforeDrop()
{
    TDbObj::DoBeforeDrop();
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    // A user is linked either as a column object or as a table plus a field name, and the two
    // forms are resolved differently below. A link is made inactive once its user has been
    // dropped, so that it no longer counts as a dependency.
    for (auto &link : UsedBy) {
        TDbObj *o = link->DependObj;
        if (!o)
            continue;
        if (auto col = dynamic_cast<TFldData *>(o)) {
            // The column may belong to a view, in which case TableName holds the view's name and
            // the whole view has to go.
            if (TDbObj *view = target ? target->FindObj(okViews, col->TableName) : nullptr) {
                view->DropDependDef();
                link->Active = false;
            }
            if (col->Computed() && col->GetObjCreated()) {
                col->DropDependDef();
                link->Active = false;
            }
        } else if (dynamic_cast<TTblData *>(o) && !link->FieldName.isEmpty()) {
            // Here the link gives only the table and the field name, so the column is looked up in
            // the target; a column that is not computed stays.
            TFldData *col = ColumnOf(target, o->ObjName, link->FieldName);
            if (col && col->Computed() && col->GetObjCreated()) {
                col->DropDependDef();
                link->Active = false;
            }
        }
    }
}

void TUdfData::DoAfterDrop()
{
    TDbObj::DoAfterDrop();
    TCustomObjs *master = Objs ? Objs->GetObjsMaster() : nullptr;
    // The links still name the users as they were before the drop, but what gets created is the
    // master's view or computed column of the same name. Users the master lacks, or has already
    // created, are passed over.
    for (auto &link : UsedBy) {
        auto col = dynamic_cast<TFldData *>(link->DependObj);
        if (!col || !master)
            continue;
        if (TDbObj *view = master->FindObj(okViews, col->TableName); view && !view->GetObjCreated())
            view->CreateDependDef();
        if (col->Computed())
            if (TFldData *mc = ColumnOf(master, col->TableName, col->ObjName); mc && !mc->GetObjCreated())
                mc->CreateDependDef();
    }
}

// --- steps ----------------------------------------------------------------

namespace dbcFunctions {

namespace {

TUdfData *UdfIn(TCustomObjs *side, const TDbObj *f)
{
    // Pairs functions by key; null stands for a missing side as well as a missing function.
    return side ? dynamic_cast<TUdfData *>(side->FindObj(okFunctions, f->ObjKeyDef())) : nullptr;
}

// What uses a function is emptied or dropped before the function goes; the
// later steps of procedures, triggers, views and tables bring it back.
void ClearUsers(TCustomDBComparer *Comparer, TUdfData *f)
{
    TCustomObjs *target = Comparer->GetTObjs();
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    // The loop goes by index and reads the size afresh on each pass, so it stays valid if dropping
    // or emptying a user adds links to this list.
    for (size_t i = 0; i < f->UsedBy.size(); ++i) {
        TDependObj *link = f->UsedBy[i].get();
        TDbObj *o = link->DependObj;
        if (!o)
            continue;
        if (dynamic_cast<TPrcData *>(o)) {
            // The procedure is looked up again by key because the body to empty is the one in the
            // target, whichever side the link points to.
            auto p = dynamic_cast<TPrcData *>(target->FindObj(okProcedures, o->ObjKeyDef()));
            if (!p)
                continue;
            // A body that is already empty is not written again, as happens when one procedure
            // uses two changed functions. The link is made inactive either way.
            if (p->GetObjCreated() && p->Body != p->EmptyBody()) {
                exec->AddComment(QStringLiteral("/* Empty dependent procedure body before Function Alter (Drop/Create) */"));
                p->AssignEmptyBody(true);
            }
            link->Active = false;
        } else if (dynamic_cast<TTrgData *>(o)) {
            auto t = dynamic_cast<TTrgData *>(target->FindObj(okTriggers, o->ObjKeyDef()));
            if (!t)
                continue;
            if (t->GetObjCreated() && t->Body != t->EmptyBody()) {
                exec->AddComment(QStringLiteral("/* Empty dependent trigger body before Function Alter (Drop/Create) */"));
                t->AssignEmptyBody();
            }
            link->Active = false;
        } else if (auto col = dynamic_cast<TFldData *>(o)) {
            // A computed column can be dropped alone, but a view's column only with its view. The
            // view is then marked for creation again. An ordinary table column matches neither
            // case and is left alone.
            if (col->Computed()) {
                exec->AddComment(f->GenComment(QStringLiteral("drop calc-field for UDF alter")));
                col->DropDependDef();
            } else if (auto view = dynamic_cast<TViwData *>(target->FindObj(okViews, col->TableName))) {
                exec->AddComment(f->GenComment(QStringLiteral("drop view (field) for UDF alter")));
                view->DropDependDef();
                view->SetReCreate(true);
            }
        } else if (dynamic_cast<TTblData *>(o)) {
            TFldData *col = ColumnOf(target, o->ObjName, link->FieldName);
            if (col && col->Computed()) {
                exec->AddComment(QStringLiteral("/* Drop Computed field before Function Alter (Drop/Create) */"));
                col->DropDependDef();
            }
        } else if (auto view = dynamic_cast<TViwData *>(o)) {
            exec->AddComment(f->GenComment(QStringLiteral("drop view for UDF alter")));
            view->DropDependDef();
            view->SetReCreate(true);
        }
    }
}

} // namespace

void GenScriptUdfCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    TScriptGroup group(Exec, QStringLiteral("/* Declare UDF */"));
    ForEachObjOf<TUdfData>(Master, okFunctions, [&](TUdfData *f) {
        // Only functions the target lacks are declared here; changed ones belong to the alter
        // step.
        if (UdfIn(Target, f))
            return;
        group.Begin();
        f->CreateDependDef();
        if (CompareObjects.contains(coDescription) && !f->Description.isEmpty())
            Exec->AddDescription(f);
    });
    group.End();
}

void GenScriptUdfAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    // Set by the first changed function, so the heading is written once and the closing line break
    // only if something was altered. Changes of description alone leave it false.
    bool altered = false;
    ForEachObjOf<TUdfData>(Comparer->GetMObjs(), okFunctions, [&](TUdfData *m) {
        TUdfData *t = UdfIn(Comparer->GetTObjs(), m);
        if (!t)
            return;
        if (t->Def() != m->Def()) {
            if (!altered)
                exec->AddComment(QStringLiteral("/* Alter UDF(Drop/Declare) */"));
            altered = true;
            // The users are cleared from the target's function t, not from m, and before the DROP,
            // because the server refuses to drop a function that is still in use.
            ClearUsers(Comparer, t);
            exec->Add(QStringLiteral("DROP EXTERNAL FUNCTION ") + Comparer->QuoteIdent(t->ObjName), stStatement,
                      t->ObjName, dboFunction, odbDrop);
            // The master's declaration can follow only after the DROP, as the name is taken until
            // then.
            exec->Add(m->Def(), stStatement, m->ObjName, dboFunction, odbCreate);
        }
        if (Comparer->CompareObjects.contains(coDescription) && t->Description != m->Description)
            exec->AddDescription(m);
    });
    if (altered)
        exec->AddComment(CRLF);
}

void GenScriptUdfDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    Q_UNUSED(CompareObjects);
    TScriptGroup group(Exec, QStringLiteral("/* Drop UDF */"));
    ForEachObjOf<TUdfData>(Target, okFunctions, [&](TUdfData *f) {
        // The created mark is checked too, so a function already dropped along the way gets no
        // second drop.
        if (UdfIn(Master, f) || !f->GetObjCreated())
            return;
        group.Begin();
        f->DropDependDef();
    });
    group.End();
}

} // namespace dbcFunctions
