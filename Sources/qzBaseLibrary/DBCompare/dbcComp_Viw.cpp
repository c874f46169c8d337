#include "dbcComp_Viw.h"

#include "dbcCustomObjs.h"

TViwData::TViwData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocView;
    Flds.CaseSensitive = !(Objs && Objs->DatabaseType == dbMSSQL);
}

TFldData *TViwData::AddField(const QString &Name)
{
    return Flds.AddNew(this, Name);
}

QString TViwData::GetFlds() const
{
    if (Flds.Count() == 0)
        return QString();
    QStringList names;
    for (const auto &f : Flds)
        names << QuoteIdent(f->ObjName);
    return u'(' + CRLF + names.join(u',' + CRLF) + u')';
}

QString TViwData::Def() const
{
    return QStringLiteral("CREATE VIEW ") + QuoteIdent(ObjName) + GetFlds() + CRLF + QStringLiteral(" AS ") + CRLF +
           Body;
}

QString TViwData::DropDef() const
{
    return NoDDL ? QString() : QStringLiteral("DROP VIEW ") + GetObjFullName();
}
