/*
 * Builds the CREATE and DROP texts of SQL Anywhere publications and runs their steps of the
 * script. A publication owns its articles and keeps them sorted as they are added, so the order in
 * which tables were read makes no difference between two sides.
 */
#include "dbcComp_Pbl.h"

#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcRecreateSteps.h"
#include "dbcTypes.h"

#include <algorithm>

QString TPblArtData::Def() const
{
    QString text = QStringLiteral("    TABLE ") + Publication->QuoteIdent(TableOwner) + u'.' +
                   Publication->QuoteIdent(TableName);
    // An empty list stands for the whole table, so the parentheses are left out with it.
    if (!Columns.isEmpty()) {
        QStringList quoted;
        for (const QString &c : Columns)
            quoted << Publication->QuoteIdent(c);
        text += u'(' + quoted.join(QStringLiteral(", ")) + u')';
    }
    return text;
}

TPblData::TPblData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocPublication;
}

TPblData::~TPblData() = default;

TPblArtData *TPblData::AddArticle(const QString &TableOwner, const QString &TableName)
{
    auto article = std::make_unique<TPblArtData>(this);
    article->TableOwner = TableOwner;
    article->TableName = TableName;
    const QString key = TableOwner + u'.' + TableName;
    // With a.t1 and a.t3 present, a.t2 goes between them. An equal key is placed after the one
    // already there: a repeated table is kept, not merged.
    const auto at = std::upper_bound(Articles.begin(), Articles.end(), key, [](const QString &k, const auto &a) {
        return k < a->TableOwner + u'.' + a->TableName;
    });
    return Articles.insert(at, std::move(article))->get();
}

QString TPblData::Def() const
{
    QString text = QStringLiteral("CREATE PUBLICATION ") + OwnerPrefix() + QuoteIdent(ObjName) +
                   QStringLiteral(" (") + CRLF;
    for (size_t i = 0; i < Articles.size(); ++i)
        text += Articles[i]->Def() + (i + 1 < Articles.size() ? QStringLiteral(", ") : QString()) + CRLF;
    return text + u')';
}

QString TPblData::DropDef() const
{
    return QStringLiteral("DROP PUBLICATION ") + OwnerPrefix() + QuoteIdent(ObjName);
}

QString TPblData::OwnerPrefix() const
{
    return (OwnerName.isEmpty() ? QStringLiteral("DBA") : QuoteIdent(OwnerName)) + u'.';
}

void TPblData::DoBeforeCreate()
{
    TDbObj::DoBeforeCreate();
    // Whether an object exists is asked anew for each link, as creating one may bring another with
    // it. Kinds other than tables and columns are left to their own steps.
    for (size_t i = 0; i < DependsOn.size(); ++i) {
        TDbObj *o = DependsOn[i]->DependObj;
        if (!o || o->GetObjCreated())
            continue;
        if (dynamic_cast<TTblData *>(o) || dynamic_cast<TFldData *>(o))
            o->CreateDependDef();
    }
}

namespace dbcPublications {

// A publication that is there but not created (dropped on the way) is made
// again too.
void GenScriptPblCreate(TCustomDBComparer *Comparer)
{
    ForEachObjOf(Comparer->GetMObjs(), okPublications, [](TDbObj *p) {
        if (!p->RefObj || !p->GetObjCreated())
            p->CreateDependDef();
    });
}

void GenScriptPblAlter(TCustomDBComparer *Comparer) { dbcRecreateSteps::RecreateChanged(Comparer, okPublications); }
void GenScriptPblDrop(TCustomDBComparer *Comparer) { dbcRecreateSteps::DropMissing(Comparer, okPublications); }

} // namespace dbcPublications
