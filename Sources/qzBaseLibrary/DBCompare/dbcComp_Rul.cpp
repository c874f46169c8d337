#include "dbcComp_Rul.h"

TRulData::TRulData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocRule;
}

QString TRulData::Def() const
{
    return QStringLiteral("CREATE ") + KindWord() + u' ' + GetObjFullName() + QStringLiteral(" AS ") + Body;
}

QString TRulData::DropDef() const
{
    return QStringLiteral("DROP ") + KindWord() + u' ' + GetObjFullName();
}

TDefData::TDefData(TCustomObjs *Objs) : TRulData(Objs)
{
    ObjCode = ocDefault;
}

TSchData::TSchData(TCustomObjs *Objs) : TDbObj(Objs) {}

QString TSchData::Def() const
{
    QString def = QStringLiteral("CREATE SCHEMA ") + QuoteIdent(ObjName);
    if (!OwnerName.isEmpty())
        def += QStringLiteral(" AUTHORIZATION ") + QuoteIdent(OwnerName);
    return def;
}

QString TSchData::DropDef() const
{
    return QStringLiteral("DROP SCHEMA ") + QuoteIdent(ObjName);
}
