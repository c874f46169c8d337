#include "dbcComp_Rul.h"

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
        if (!t || t->Def() == m->Def())
            return;
        group.Begin(t);
        t->DropDependDef();
        m->ObjCreated = false;
        m->CreateDependDef();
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

} // namespace dbcRules
