#include "dbcComp_Idx.h"

#include "dbcCustomSQLExec.h"

TIdxData::TIdxData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocIndex;
}

QString TIdxData::GetFlds() const
{
    QStringList names;
    for (const QString &f : Fields)
        names << QuoteIdent(f);
    return names.join(QStringLiteral(", "));
}

QString TIdxData::Def() const
{
    QString text = QStringLiteral("CREATE ");
    if (Unique)
        text += QStringLiteral("UNIQUE ");
    if (Descending)
        text += QStringLiteral("DESC ");
    text += QStringLiteral("INDEX ") + QuoteIdent(ObjName) + QStringLiteral(" ON ") + QuoteIdent(TblName);
    if (Body.isEmpty())
        text += u'(' + GetFlds() + u')';
    else
        text += QStringLiteral(" COMPUTED BY") + Body;
    return text;
}

// Firebird drops an index only when no other statement of the attachment
// still uses it; a fresh connection before the drop releases them.
void TIdxData::DoBeforeDrop()
{
    TDbObj::DoBeforeDrop();
    if (GetDatabaseType() == dbInterBase)
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->AddReConnect();
}
