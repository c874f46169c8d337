/*
 * Turns fields of the current row into plain values, with Str, Int and IsNull treating an absent
 * column like a null one, and hands finished objects over to a side.
 */
#include "dbcCatalogueRow.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcParser.h"

namespace dbcCatalogueRow {

QString Crlf(const QString &Text)
{
    // CR LF is first reduced to LF; otherwise the second replacement would turn it into CR CR LF.
    return QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', CRLF);
}

QString Str(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

int Int(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    if (!f || f->IsNull())
        return 0;
    // The text is looked at before the number, because a Boolean may arrive as a word.
    const QString s = f->AsString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0;
    return f->AsInteger();
}

bool IsNull(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return !f || f->IsNull();
}

bool Bool(TDBCQuery *Query, const char *Name)
{
    return Int(Query, Name) != 0;
}

void Store(TObjs *Side, TDbObj *Obj)
{
    // Obj may be gone after this call, so the caller must not use it again.
    if (!Side->AddObj(Obj, true))
        delete Obj;
}

void SetSourceText(TDbObj *Obj, const QString &Text)
{
    Obj->ObjText = Text;
    Obj->SourceDefinition = Text;
}

} // namespace dbcCatalogueRow
