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

