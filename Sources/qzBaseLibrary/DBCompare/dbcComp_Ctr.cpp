#include "dbcComp_Ctr.h"

#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

namespace {

QString ActionWord(TUDAction a)
{
    switch (a) {
    case udaRestrict: return QStringLiteral("RESTRICT");
    case udaCascade: return QStringLiteral("CASCADE");
    case udaDefault: return QStringLiteral("SET DEFAULT");
    case udaNull: return QStringLiteral("SET NULL");
    default: return QString();
    }
}

} // namespace

TCtrData::TCtrData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocConstraint;
}

void TCtrData::SetCtType(TConstraintType Type)
{
    CtType = Type;
    switch (Type) {
    case ctPKey: ObjCode = ocPKey; break;
    case ctFKey: ObjCode = ocFKey; break;
    case ctUnique: ObjCode = ocUnique; break;
    case ctCheck: ObjCode = ocCheck; break;
    case ctDefault: ObjCode = ocCtrDefault; break;
    case ctReferences: ObjCode = ocReferences; break;
    default: break;
    }
}

QString TCtrData::GetFields() const
{
    QStringList names;
    for (const QString &f : Fields)
        names << QuoteIdent(f);
    return names.join(QStringLiteral(", "));
}

QString TCtrData::GetRefFlds() const
{
    QStringList names;
    for (const QString &f : RefFlds)
        names << QuoteIdent(f);
    return names.join(QStringLiteral(", "));
}

QString TCtrData::ConstraintDef() const
{
    QString text;
    if (!ObjName.isEmpty())
        text += QStringLiteral("CONSTRAINT ") + QuoteIdent(ObjName) + u' ';
    QString usingIndex;
    if (!IndexName.isEmpty())
        usingIndex = CRLF + (DescIndex ? QStringLiteral("USING DESC INDEX ") : QStringLiteral("USING INDEX ")) +
                     QuoteIdent(IndexName);
    switch (CtType) {
    case ctFKey: {
        text += QStringLiteral("FOREIGN KEY (") + GetFields() + QStringLiteral(") REFERENCES ") + QuoteIdent(RefTblName);
        if (!RefFlds.isEmpty())
            text += QStringLiteral(" (") + GetRefFlds() + u')';
        const int ods = Objs ? Objs->ODSMajorVersionOfTarget() : 0;
        if (!(GetDatabaseType() == dbInterBase && ods >= 1 && ods <= 8)) {
            if (OnUpdate != udaNoAction)
                text += QStringLiteral(" ON UPDATE ") + ActionWord(OnUpdate);
            if (OnDelete != udaNoAction)
                text += QStringLiteral(" ON DELETE ") + ActionWord(OnDelete);
        }
        text += usingIndex;
        break;
    }
    case ctCheck: text += QStringLiteral("CHECK") + Body; break;
    case ctPKey: text += QStringLiteral("PRIMARY KEY (") + GetFields() + u')' + usingIndex; break;
    case ctUnique: text += QStringLiteral("UNIQUE (") + GetFields() + u')' + usingIndex; break;
    case ctReferences:
        text += QStringLiteral("REFERENCES ") + QuoteIdent(RefTblName);
        if (!RefFlds.isEmpty())
            text += u'(' + GetRefFlds() + u')';
        break;
    default: break;
    }
    return text;
}

QString TCtrData::GetCaption() const
{
    if (!ObjName.isEmpty())
        return ObjName;
    return SysName.isEmpty() ? Def() : SysName;
}

QString TCtrData::Def() const
{
    return QStringLiteral("ALTER TABLE ") + QuoteIdent(TblName) + QStringLiteral(" ADD ") + ConstraintDef();
}

QString TCtrData::DropDef() const
{
    const QString name = ObjName.isEmpty() ? SysName : ObjName;
    if (!name.isEmpty())
        return QStringLiteral("ALTER TABLE ") + QuoteIdent(TblName) + QStringLiteral(" DROP CONSTRAINT ") +
               QuoteIdent(name);
    return QStringLiteral("/* drop constraint: ") + Def() + QStringLiteral(" */") + CRLF;
}

// An unnamed key has no name to file it under; its text written in dialect
// 1 (no quoted names) is the same on both sides.
QString TCtrData::ObjKeyDef() const
{
    if (!ObjName.isEmpty())
        return TDbObj::ObjKeyDef();
    return GetDatabaseType() == dbInterBase ? DefWithUnquotedNames() : Def();
}

TDbObject TCtrData::StatementObjType() const
{
    switch (CtType) {
    case ctPKey: return dboPKey;
    case ctUnique: return dboUnique;
    case ctFKey: return dboFKey;
    case ctCheck: return dboCheck;
    case ctDefault: return dboCtrDefault;
    default: return dboUnknown;
    }
}

void TCtrData::DoBeforeDrop()
{
    if (CtType != ctPKey && CtType != ctUnique)
        return;
    if (GetDatabaseType() == dbInterBase)
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->AddReConnect();
    for (size_t i = 0; i < UsedBy.size(); ++i)
        if (auto fk = dynamic_cast<TCtrData *>(UsedBy[i]->DependObj); fk && fk->CtType == ctFKey)
            fk->DropDependDef();
}
