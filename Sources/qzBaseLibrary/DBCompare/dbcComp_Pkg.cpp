#include "dbcComp_Pkg.h"

#include "dbcCompObj.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"

TPkgData::TPkgData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocPackage;
}

QString TPkgData::HeaderDef() const
{
    return QStringLiteral("CREATE OR REPLACE PACKAGE ") + QuoteIdent(ObjName) + CRLF + HeaderText;
}

QString TPkgData::BodyDef() const
{
    return QStringLiteral("CREATE OR REPLACE PACKAGE BODY ") + QuoteIdent(ObjName) + CRLF + BodyText;
}

QString TPkgData::Def() const
{
    // Without its texts the package header alone would be an empty
    // statement: the stored DDL is the package as the database holds it.
    if (HeaderText.isEmpty() && BodyText.isEmpty() && !ObjText.trimmed().isEmpty())
        return ObjText.trimmed();
    // A script that gave only the body: an empty header is no statement
    // Oracle runs.
    if (HeaderText.trimmed().isEmpty() && !BodyText.isEmpty())
        return BodyDef();
    QString text = HeaderDef();
    if (!BodyText.isEmpty())
        text += CRLF + u'/' + CRLF + CRLF + BodyDef();
    return text;
}

QString TPkgData::DropDef() const
{
    return QStringLiteral("DROP PACKAGE ") + QuoteIdent(ObjName);
}

namespace dbcPackages {

void GenScriptPkgDrop(TCustomDBComparer *Comparer)
{
    TObjs *master = Comparer->GetMObjs();
    TScriptGroup group(Comparer->GetSQLExec(), QStringLiteral("/* Drop package... */"));
    ForEachObjOf<TPkgData>(Comparer->GetTObjs(), okPackages, [&](TPkgData *p) {
        if ((master && master->GetPackage(p->ObjName)) || !p->GetObjCreated())
            return;
        group.Begin();
        p->DropDependDef();
    });
    group.End();
}

void GenScriptPkgAlter(TCustomDBComparer *Comparer)
{
    TObjs *target = Comparer->GetTObjs();
    auto comparer = qobject_cast<TDBComparer *>(Comparer);
    ForEachObjOf<TPkgData>(Comparer->GetMObjs(), okPackages, [&](TPkgData *p) {
        auto other = target ? static_cast<TPkgData *>(target->GetPackage(p->ObjName)) : nullptr;
        if (!other || other->Def() == p->Def())
            return;
        const QString text = QStringLiteral("Package changed, not updated: ") + p->ObjName;
        Comparer->DoLogNextLine(text);
        if (comparer)
            comparer->MsgManager().AddMsg(text, mt_Wrn, p);
    });
}

void GenScriptPkgCreate(TCustomDBComparer *Comparer)
{
    TObjs *target = Comparer->GetTObjs();
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TScriptGroup group(exec, QStringLiteral("/* Create package... */"));
    ForEachObjOf<TPkgData>(Comparer->GetMObjs(), okPackages, [&](TPkgData *p) {
        if (target && target->GetPackage(p->ObjName))
            return;
        group.Begin();
        // The header and the body are two statements: the server takes
        // one at a time, and "/" between them is SQL*Plus's, not SQL.
        if (p->HeaderText.isEmpty() || p->BodyText.isEmpty()) {
            exec->Add(p->Def(), stStatement, p->ObjName, dboPackage, odbCreate);
            return;
        }
        exec->Add(p->HeaderDef(), stStatement, p->ObjName, dboPackage, odbCreate);
        exec->Add(p->BodyDef(), stStatement, p->ObjName, dboPackage, odbCreate);
    });
    group.End();
}

} // namespace dbcPackages
