#include "dbcComp_Rul.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Tbl.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

#include <optional>

TRulData::TRulData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocRule;
}

QString TRulData::Def() const
{
    if (GetDatabaseType() != dbMSSQL)
        return QStringLiteral("CREATE ") + KindWord() + u' ' + QuoteIdent(ObjName) + QStringLiteral(" AS ") + Expression;
    if (Expression.isEmpty())
        return ObjText;
    return QStringLiteral("CREATE ") + KindWord() + QStringLiteral(" [") + ObjName + QStringLiteral("] AS ") + Expression;
}

namespace dbcRules {

// A column as sp_bindrule names it: SQL Server's with its table's schema,
// for the name alone is looked for in the caller's default schema.
QString BoundColumnName(const TTblData *Table, const TFldData *Column)
{
    const bool schema = Table->GetDatabaseType() == dbMSSQL && !Table->Schema.isEmpty();
    return (schema ? Table->Schema + u'.' : QString()) + Table->ObjName + u'.' + Column->ObjName;
}

namespace {

// The group of one step: its comment, built by the first object that
// joins it, before that object's statements; the closing comment after.
class Group
{
public:
    Group(TCustomDBComparer *Comparer, const QString &Text) : m_exec(Comparer->GetSQLExec()), m_text(Text) {}
    ~Group()
    {
        if (m_group)
            m_group->End();
    }
    void Begin(const TDbObj *Obj)
    {
        if (!m_group)
            m_group.emplace(m_exec, Obj->GenComment(m_text));
        m_group->Begin();
    }

private:
    TCustomSQLExec *m_exec;
    QString m_text;
    std::optional<TScriptGroup> m_group;
};

// The columns of Side bound to the rule called Rule, as "table.column";
// with Paired those of tables the other side has only.
QStringList BoundColumns(TCustomObjs *Side, const QString &Rule, bool Paired = false)
{
    QStringList columns;
    ForEachObjOf<TTblData>(Side, okTables, [&](TTblData *t) {
        if (Paired && !t->RefObj)
            return;
        for (const auto &f : t->Fields)
            if (f->BoundRule.compare(Rule, Qt::CaseInsensitive) == 0)
                columns << BoundColumnName(t, f.get());
    });
    return columns;
}

QString Quoted(const QString &S)
{
    return u'\'' + QString(S).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A rule bound to columns cannot be dropped: its columns are unbound
// first, or bound to the rule the master's column has (which replaces the
// binding).
void UnbindRule(TCustomDBComparer *Comparer, TDbObj *Rule)
{
    ForEachObjOf<TTblData>(Comparer->GetTObjs(), okTables, [&](TTblData *t) {
        auto master = dynamic_cast<TTblData *>(t->RefObj);
        for (const auto &f : t->Fields) {
            if (f->BoundRule.compare(Rule->ObjName, Qt::CaseInsensitive) != 0)
                continue;
            const QString column = Quoted(BoundColumnName(t, f.get()));
            const TFldData *m = master ? master->Fields.Find(f->ObjName) : nullptr;
            const bool other = m && !m->BoundRule.isEmpty() && m->BoundRule.compare(Rule->ObjName, Qt::CaseInsensitive) != 0;
            Comparer->GetSQLExec()->Add(other ? QStringLiteral("EXEC sp_bindrule ") + Quoted(m->BoundRule) +
                                                    QStringLiteral(", ") + column
                                              : QStringLiteral("EXEC sp_unbindrule ") + column,
                                        stStatement, Rule->ObjName, dboRule, odbAlter);
        }
    });
}

// A rule made again is bound again to the master's columns of tables the
// target has (a new table's columns are bound when the table is made).
void BindRule(TCustomDBComparer *Comparer, TDbObj *Rule)
{
    for (const QString &column : BoundColumns(Comparer->GetMObjs(), Rule->ObjName, true))
        Comparer->GetSQLExec()->Add(QStringLiteral("EXEC sp_bindrule ") + Quoted(Rule->ObjName) + QStringLiteral(", ") +
                                        Quoted(column),
                                    stStatement, Rule->ObjName, dboRule, odbAlter);
}

// The default constraint of the column, as the readers give a bound
// default; nullptr when the side has none.
TCtrData *ColumnDefault(TCustomObjs *Side, const TTblData *Table, const TFldData *Column)
{
    TCtrData *found = nullptr;
    ForEachObjOf<TCtrData>(Side, okConstraints, [&](TCtrData *c) {
        if (!found && c->CtType == ctDefault && c->TblName.compare(Table->ObjName, Qt::CaseInsensitive) == 0 &&
            !c->Fields.isEmpty() && c->Fields.first().compare(Column->ObjName, Qt::CaseInsensitive) == 0)
            found = c;
    });
    return found;
}

// The target's column of the master's column, when the target has both.
const TFldData *TargetColumn(const TTblData *Table, const TFldData *Column)
{
    auto other = dynamic_cast<const TTblData *>(Table->RefObj);
    return other ? other->Fields.Find(Column->ObjName) : nullptr;
}

// A default bound to columns cannot be dropped: the target's columns bound
// to it are unbound first, unless the constraint steps did (their default
// constraint counts as dropped).
void UnbindDefault(TCustomDBComparer *Comparer, TDbObj *Default)
{
    ForEachObjOf<TTblData>(Comparer->GetTObjs(), okTables, [&](TTblData *t) {
        for (const auto &f : t->Fields) {
            if (f->BoundDefault.compare(Default->ObjName, Qt::CaseInsensitive) != 0)
                continue;
            TCtrData *ctr = ColumnDefault(Comparer->GetTObjs(), t, f.get());
            if (ctr && !ctr->GetObjCreated())
                continue;
            if (ctr)
                ctr->SetObjCreated(false);
            Comparer->GetSQLExec()->Add(QStringLiteral("EXEC sp_unbindefault ") + Quoted(BoundColumnName(t, f.get())),
                                        stStatement, Default->ObjName, dboDefault, odbAlter);
        }
    });
}

// A default made again is bound again to the master's columns that were
// bound to it on both sides; their default constraint counts as made.
// Other columns take their default by the constraint steps.
void BindDefault(TCustomDBComparer *Comparer, TDbObj *Default)
{
    ForEachObjOf<TTblData>(Comparer->GetMObjs(), okTables, [&](TTblData *m) {
        for (const auto &f : m->Fields) {
            const TFldData *t = TargetColumn(m, f.get());
            if (!t || f->BoundDefault.compare(Default->ObjName, Qt::CaseInsensitive) != 0 ||
                t->BoundDefault.compare(Default->ObjName, Qt::CaseInsensitive) != 0)
                continue;
            Comparer->GetSQLExec()->Add(QStringLiteral("EXEC sp_bindefault ") + Quoted(Default->ObjName) +
                                            QStringLiteral(", ") + Quoted(BoundColumnName(m, f.get())),
                                        stStatement, Default->ObjName, dboDefault, odbAlter);
            if (TCtrData *ctr = ColumnDefault(Comparer->GetMObjs(), m, f.get()))
                ctr->SetObjCreated(true);
        }
    });
}

} // namespace

void GenScriptCreate(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word)
{
    TCustomObjs *target = Comparer->GetTObjs();
    Group group(Comparer, QStringLiteral("Create %1...").arg(Word));
    ForEachObjOf(Comparer->GetMObjs(), Kind, [&](TDbObj *m) {
        if (target && target->FindObj(Kind, m->ObjKeyDef()))
            return;
        group.Begin(m);
        m->CreateDependDef();
    });
}

void GenScriptAlter(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word)
{
    TCustomObjs *target = Comparer->GetTObjs();
    if (!target)
        return;
    Group group(Comparer, QStringLiteral("Alter %1...").arg(Word));
    ForEachObjOf(Comparer->GetMObjs(), Kind, [&](TDbObj *m) {
        TDbObj *t = target->FindObj(Kind, m->ObjKeyDef());
        if (!t || t->SameDef(*m))
            return;
        group.Begin(t);
        if (Kind == okRules)
            UnbindRule(Comparer, t);
        else
            UnbindDefault(Comparer, t);
        t->DropDependDef();
        m->ObjCreated = false;
        m->CreateDependDef();
        if (Kind == okRules)
            BindRule(Comparer, m);
        else
            BindDefault(Comparer, m);
    });
}

void GenScriptDrop(TCustomDBComparer *Comparer, TObjKindList Kind, const QString &Word)
{
    TCustomObjs *master = Comparer->GetMObjs();
    Group group(Comparer, QStringLiteral("Drop %1...").arg(Word));
    ForEachObjOf(Comparer->GetTObjs(), Kind, [&](TDbObj *t) {
        if (master && master->FindObj(Kind, t->ObjKeyDef()))
            return;
        group.Begin(t);
        if (Kind == okRules)
            UnbindRule(Comparer, t);
        else
            UnbindDefault(Comparer, t);
        t->DropDependDef();
    });
}

void GenScriptRulCreate(TCustomDBComparer *Comparer)
{
    GenScriptCreate(Comparer, okRules, QStringLiteral("Rule"));
}

void GenScriptRulAlter(TCustomDBComparer *Comparer)
{
    GenScriptAlter(Comparer, okRules, QStringLiteral("Rule"));
}

void GenScriptRulDrop(TCustomDBComparer *Comparer)
{
    GenScriptDrop(Comparer, okRules, QStringLiteral("Rule"));
}

void GenScriptColumnBindings(TCustomDBComparer *Comparer, bool PairedColumns)
{
    TCustomObjs *master = Comparer->GetMObjs();
    TCustomObjs *target = Comparer->GetTObjs();
    if (!master)
        return;
    // A rule both sides have in other definitions is made again, and its
    // columns bound again, by the rule steps; so is a column of a rule the
    // master lacks, by the rule drop.
    const auto remade = [&](const QString &Rule) {
        TDbObj *m = master->FindObj(okRules, Rule);
        TDbObj *t = target ? target->FindObj(okRules, Rule) : nullptr;
        return t && (!m || !m->SameDef(*t));
    };
    ForEachObjOf<TTblData>(master, okTables, [&](TTblData *table) {
        auto other = dynamic_cast<TTblData *>(table->RefObj);
        for (const auto &f : table->Fields) {
            const TFldData *o = other ? other->Fields.Find(f->ObjName) : nullptr;
            if (o && !PairedColumns)
                continue;
            const QString was = o ? o->BoundRule : QString();
            if (f->BoundRule.compare(was, Qt::CaseInsensitive) == 0 || (!was.isEmpty() && remade(was)) ||
                (o && !f->BoundRule.isEmpty() && remade(f->BoundRule)))
                continue;
            const QString column = Quoted(BoundColumnName(table, f.get()));
            Comparer->GetSQLExec()->Add(f->BoundRule.isEmpty() ? QStringLiteral("EXEC sp_unbindrule ") + column
                                                               : QStringLiteral("EXEC sp_bindrule ") +
                                                                     Quoted(f->BoundRule) + QStringLiteral(", ") + column,
                                        stStatement, table->ObjName, dboTable, odbAlter);
        }
    });
}

} // namespace dbcRules
