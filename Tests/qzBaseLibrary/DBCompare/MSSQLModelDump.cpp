/*
 * Turns a model of database objects into lines of text that can be compared. DumpModel walks the
 * kind lists by number and each list by position, writes a head line with class and key, and adds
 * indented detail lines chosen by the object's dynamic type; ColumnLine writes columns, parameters
 * and domain types alike. DumpLinks walks the same lists but writes the dependencies between
 * objects, named through ObjLabel. The lines serve as expected results, so a change to a label, a
 * separator or the order of parts changes the text of unchanged models too.
 */
#include "MSSQLModelDump.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"

namespace dbcTest {

namespace {

// Name, type, length, precision, scale and nullability are written for each column, while the
// parts after them appear just when they are set. A newly read property thus changes the lines of
// the columns that have it and leaves the others alone.
QString ColumnLine(const TFldData &c)
{
    QString s = QStringLiteral("  column ") + c.ObjName + u' ' + EnumName(c.FieldType) + u' ' + c.TypeDef()
                + QStringLiteral(" len=") + QString::number(c.Length) + QStringLiteral(" prec=")
                + QString::number(c.Precision) + u',' + QString::number(c.Scale)
                + (c.Nullable ? QStringLiteral(" null") : QStringLiteral(" not-null"));
    // Seed 1 and increment 1 give " identity(1,1)", followed by " nfr" when the column is marked
    // not for replication.
    if (c.Identity)
        s += QStringLiteral(" identity(%1,%2)%3").arg(c.IdentitySeed).arg(c.IdentityIncrement)
                 .arg(c.NotForReplication ? QStringLiteral(" nfr") : QString());
    if (c.RowGuidCol)
        s += QStringLiteral(" rowguidcol");
    // A non-empty Body is what marks a computed column here; Persisted is shown only together with
    // it.
    if (!c.Body.isEmpty())
        s += QStringLiteral(" computed=") + c.Body + (c.Persisted ? QStringLiteral(" persisted") : QString());
    if (!c.Collation.isEmpty())
        s += QStringLiteral(" collate=") + c.Collation;
    if (!c.XmlSchemaCollection.isEmpty())
        s += QStringLiteral(" xml=") + c.XmlSchemaCollection;
    if (!c.Domain.isEmpty())
        s += QStringLiteral(" domain=") + c.DomainSchema + u'.' + c.Domain;
    if (!c.BoundRule.isEmpty())
        s += QStringLiteral(" rule=") + c.BoundRule;
    if (!c.BoundDefault.isEmpty())
        s += QStringLiteral(" default=") + c.BoundDefault;
    if (!c.JavaClass.isEmpty())
        s += QStringLiteral(" java=") + c.JavaClass;
    if (!c.DefaultValue.isEmpty())
        s += QStringLiteral(" default=") + c.DefaultValue;
    if (c.ParamMode == ioOut)
        s += QStringLiteral(" output");
    // Zero counts as no sort order and is left out.
    if (c.SortOrder)
        s += QStringLiteral(" sort=") + QString::number(c.SortOrder);
    if (!c.Description.isEmpty())
        s += QStringLiteral(" description=") + c.Description;
    return s;
}

} // namespace

// The model as text: every kind list in key order, each object's
// definition and the fields a definition does not show.
QStringList DumpModel(TObjs &objs, bool Catalogue)
{
    QStringList out;
    // Runs over the kind numbers from 0 up to okKindListCount, so a kind list added below that
    // limit is dumped without a change here.
    for (int kind = 0; kind < okKindListCount; ++kind) {
        const TObjList &list = objs.List(TObjKindList(kind));
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            // Head lines start at the left margin and the details below are indented, which shows
            // where one object ends and the next begins.
            out << QString::fromLatin1(o->ClassName()) + u' ' + list.Key(i);
            // The first cast that succeeds decides the detail lines. A class derived from another
            // one tested here must therefore come before its base, or the base's branch would take
            // it.
            if (auto t = dynamic_cast<TTblData *>(o)) {
                out << QStringLiteral("  schema=") + t->Schema + QStringLiteral(" filegroup=") + t->TableSpaceName +
                           (t->LockScheme.isEmpty() ? QString() : QStringLiteral(" lock=") + t->LockScheme);
                for (const auto &c : t->Fields)
                    out << ColumnLine(*c);
            } else if (auto c = dynamic_cast<TCtrData *>(o)) {
                // Schema and table are joined with a dot even when they are empty, so a constraint
                // without a reference still shows " ref=.()".
                out << QStringLiteral("  ") + QStringLiteral("type=%1").arg(c->CtType) + QStringLiteral(" table=") + c->Schema + u'.'
                           + c->TblName + QStringLiteral(" fields=") + c->Fields.join(u',') + QStringLiteral(" ref=")
                           + c->RefSchema + u'.' + c->RefTblName + u'(' + c->RefFlds.join(u',') + u')'
                           + QStringLiteral(" upd=%1 del=%2").arg(c->OnUpdate).arg(c->OnDelete)
                           + (c->Clustered ? QStringLiteral(" clustered") : QString())
                           + (c->NoCheck ? QStringLiteral(" nocheck") : QString())
                           + (c->NotForReplication ? QStringLiteral(" nfr") : QString())
                           + QStringLiteral(" fill=") + QString::number(c->IndexOptions.FillFactor)
                           + QStringLiteral(" sysname=") + c->SysName + QStringLiteral(" body=") + c->Body;
            } else if (auto x = dynamic_cast<TIdxData *>(o)) {
                // A definition can span several lines; its CR LF pairs become spaces so that it
                // stays one entry of the dump.
                out << QStringLiteral("  def=") + x->Def().replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                           + (x->XmlIndex ? QStringLiteral(" xml") : QString())
                           + (x->PrimaryXml ? QStringLiteral(" primary") : QString()) + u' ' + x->XmlUsing
                           + QStringLiteral(" pad=%1 fill=%2 ignoredup=%3 norecompute=%4")
                                 .arg(x->IndexOptions.PadIndex).arg(x->IndexOptions.FillFactor)
                                 .arg(x->IndexOptions.IgnoreDupKey).arg(x->IndexOptions.StatisticsNoRecompute);
                // Key columns get the full column line, with their sort order if they have one;
                // included columns show their name alone.
                for (const auto &f : x->Flds)
                    out << ColumnLine(*f);
                for (const auto &f : x->IncludeCols)
                    out << QStringLiteral("  include ") + f->ObjName;
            } else if (auto d = dynamic_cast<TDmnData *>(o)) {
                out << QStringLiteral("  base=") + d->BaseTypeName + QStringLiteral(" createtype=%1").arg(d->CreateTypeSyntax)
                           + QStringLiteral(" body=") + d->Body;
                // The domain's type is held as a column, so it goes through the same formatting.
                // TypeColumn() must not return null here.
                out << ColumnLine(*d->TypeColumn());
            } else if (auto p = dynamic_cast<TPrcData *>(o)) {
                out << QStringLiteral("  function=%1 number=%2 select=%3 returnstable=%4 with=")
                               .arg(p->IsFunction).arg(p->ProcNumber).arg(p->HasSelect).arg(p->ReturnsTable)
                           + p->WithOptions;
                for (const auto &f : p->InParams)
                    out << ColumnLine(*f);
                // Each output gets a "returns" line around the usual column line. When it carries
                // a result table, that table's columns follow, marked "result" and indented
                // further.
                for (const auto &f : p->OutParams) {
                    out << QStringLiteral("  returns") + ColumnLine(*f);
                    if (f->ResultTable)
                        for (const auto &c : f->ResultTable->Fields)
                            out << QStringLiteral("    result") + ColumnLine(*c);
                }
                // Written when a language, dynamic result sets or the modifies flag is set, so an
                // ordinary procedure has no such line. A parameter style or an external name alone
                // does not bring it up.
                if (!p->Language.isEmpty() || p->DynamicResultSets || p->ModifiesSqlData)
                    out << QStringLiteral("  language=") + p->Language + QStringLiteral(" style=") + p->ParameterStyle
                               + QStringLiteral(" external=") + p->ExternalName
                               + QStringLiteral(" resultsets=%1 modifies=%2").arg(p->DynamicResultSets).arg(p->ModifiesSqlData);
                // section(..., 0, 0) keeps the text before the first CR LF: a body of "BEGIN",
                // "SELECT 1" and "END" on three lines shows as "BEGIN". A difference further down
                // does not appear in this line.
                out << QStringLiteral("  body: ") + p->Body.section(QStringLiteral("\r\n"), 0, 0);
            } else if (auto t = dynamic_cast<TTrgData *>(o)) {
                QStringList events;
                // The events are tested in this fixed order, so the list does not depend on how
                // the set stores them. They are written as the numeric values of the enumerators,
                // joined by commas.
                for (TInsUpdDelType e : {iudInsert, iudUpdate, iudDelete})
                    if (t->TrgEvents.contains(e))
                        events << QString::number(e);
                out << QStringLiteral("  on=") + t->OwnName + QStringLiteral(" time=%1 events=").arg(t->TrgTime)
                           + events.join(u',') + QStringLiteral(" ddl=") + t->DbEvent
                           + (t->NotForReplication ? QStringLiteral(" nfr") : QString())
                           + QStringLiteral(" body: ") + t->Body.section(QStringLiteral("\r\n"), 0, 0);
            } else if (auto v = dynamic_cast<TViwData *>(o)) {
                QStringList cols;
                for (const auto &c : v->Flds)
                    cols << c->ObjName;
                // Columns are shown by name only, in the order the view holds them, and the body
                // again by its first line.
                out << QStringLiteral("  columns=") + cols.join(u',') + QStringLiteral(" schemabinding=%1").arg(v->SchemaBinding)
                           + QStringLiteral(" body: ") + v->Body.section(QStringLiteral("\r\n"), 0, 0);
            } else if (auto g = dynamic_cast<TGntData *>(o)) {
                // The set of privileges is written as a single number, its bit mask, so one added
                // privilege changes that number.
                out << QStringLiteral("  object=") + g->ObjectName + QStringLiteral(" type=%1 grantee=").arg(g->ObjectType)
                           + g->Grantee + QStringLiteral(" option=%1 columns=").arg(g->GrantOption) + g->Columns.join(u',')
                           + QStringLiteral(" privileges=%1").arg(g->Privileges.toMask());
            } else {
                // Objects of a type without a branch above end here, among them those whose own
                // fields are added in the Catalogue part below. The definition is not flattened,
                // so this entry may contain line breaks.
                out << QStringLiteral("  def=") + o->Def() + QStringLiteral(" owner=") + o->OwnerName;
            }
            if (!o->Description.isEmpty())
                out << QStringLiteral("  description=") + o->Description;
            // The skip comes after the description, which both forms of the dump show.
            if (!Catalogue)
                continue;
            // The additions below collect in this one string and are written as a single line.
            // They are separate tests, not a chain, because an object has already had its branch
            // above and may need more here.
            QString extra = QStringLiteral("  id=%1 qi=%2 an=%3").arg(o->ObjId).arg(o->QuotedIdentifier).arg(o->AnsiNulls);
            if (!o->SysName.isEmpty())
                extra += QStringLiteral(" sysname=") + o->SysName;
            if (!o->OwnerName.isEmpty())
                extra += QStringLiteral(" owner=") + o->OwnerName;
            if (auto r = dynamic_cast<TRolData *>(o))
                extra += QStringLiteral(" user=%1 approle=%2 group=").arg(r->UserType).arg(r->AppRole) + r->GroupName
                         + QStringLiteral(" login=") + r->LoginName;
            if (auto x = dynamic_cast<TIdxData *>(o))
                extra += QStringLiteral(" table=") + x->TblName + QStringLiteral(" clustered=%1 unique=%2 rowlocks=%3 pagelocks=%4 filegroup=")
                                                                     .arg(x->Clustered).arg(x->Unique)
                                                                     .arg(x->IndexOptions.AllowRowLocks).arg(x->IndexOptions.AllowPageLocks)
                         + x->FileGroup;
            // A trigger whose owner object was not resolved shows "none"; testing the pointer
            // first also keeps the null case from being dereferenced.
            if (auto t = dynamic_cast<TTrgData *>(o))
                extra += QStringLiteral(" ownobj=") + (t->OwnObj ? QLatin1String(t->OwnObj->ClassName()) : QLatin1String("none"));
            if (auto r = dynamic_cast<TRulData *>(o))
                extra += QStringLiteral(" expression=") + r->Expression;
            out << extra;
            // replace changes the string it is called on, so a copy is taken to leave the model as
            // it was. Each CR LF becomes a backslash and an n, two visible characters, which keeps
            // the full text in one entry and its line ends recognizable.
            if (!o->ObjText.isEmpty())
                out << QStringLiteral("  text: ") + QString(o->ObjText).replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        }
    }
    return out;
}

// Names an object in a link line; o must not be null. An object without a name falls back to its
// key definition, and the schema and its dot are left out when there is no schema.
static QString ObjLabel(const TDbObj *o)
{
    // Tested first, because a column needs its table to be identified: Id in table Orders gives
    // "Orders.Id", while the table itself in schema dbo gives "dbo.Orders" below.
    if (auto c = dynamic_cast<const TFldData *>(o))
        return c->TableName + u'.' + c->ObjName;
    if (o->ObjName.isEmpty())
        return o->ObjKeyDef();
    return (o->Schema.isEmpty() ? QString() : o->Schema + u'.') + o->ObjName;
}

QStringList DumpLinks(TObjs &objs)
{
    QStringList out;
    // Writes one line per dependency, from the dependent object to what it needs, such as "dbo.V1
    // -> dbo.T1.Id" when a field is named and "dbo.V1 -> dbo.T1" when not. DependObj is
    // dereferenced by ObjLabel, so each dependency must have its object set.
    const auto links = [&](const TDbObj *o) {
        for (const auto &d : o->DependsOn)
            out << ObjLabel(o) + QStringLiteral(" -> ") + ObjLabel(d->DependObj)
                       + (d->FieldName.isEmpty() ? QString() : u'.' + d->FieldName);
    };
    for (int kind = 0; kind < okKindListCount; ++kind)
        ForEachObjOf(&objs, TObjKindList(kind), [&](TDbObj *o) {
            // The object's own links come first, then those of a table's columns. Columns are
            // reached through their table here, since they hold dependencies of their own that the
            // table's list does not write out.
            links(o);
            if (auto t = dynamic_cast<TTblData *>(o))
                for (const auto &c : t->Fields)
                    links(c.get());
        });
    return out;
}

} // namespace dbcTest
