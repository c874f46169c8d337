/*
 * Turns a TObjs into lines of text that can be compared with a stored copy. OraDumpModel walks the
 * kind lists by number and writes, for each object, a header line, the lines of the branch that
 * matches its class, and its definition; OraDumpLinks walks the same kinds again for the
 * dependencies. The small functions before them format one column, directive or multi-line text
 * and keep no state. The order of the output is that of the model's lists. The link dump is not
 * tied to Oracle: the SQL Anywhere extractor's test uses it too.
 */
#pragma once
// The model of an Oracle side as text, for the golden files of the Oracle
// parser's corpus and of the replayed catalogues: every kind list in key
// order with each object's definition and the fields a definition does not
// show, then the dependency links.

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pkg.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QStringList>

namespace dbcTest {

// E must be registered with Qt's meta-object system, as Q_ENUM does. A value that matches no
// enumerator has no key and prints as an empty text.
template <typename E>
QString OraEnumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// Line breaks shown as "\n" so that each object stays on its lines.
inline QString OraOneLine(const QString &S)
{
    // The pair goes first: replacing the line feed alone would leave a stray carriage return in
    // front of each "\n". Both kinds of line end therefore print alike, and a dump does not tell
    // them apart.
    QString s = S;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

inline QString OraColumnLine(const TFldData &c)
{
    // Each arg() binds to the literal before it, not to the whole sum, so a "%1" inside a column
    // name is left alone. The length, precision, scale and nullability are always printed; what
    // follows is added only when set, so a plain column stays short.
    QString s = c.ObjName + u' ' + OraEnumName(c.FieldType) + QStringLiteral(" len=%1 prec=%2,%3").arg(c.Length).arg(c.Precision).arg(c.Scale)
                + (c.Nullable ? QStringLiteral(" null") : QStringLiteral(" not-null"));
    if (!c.DefaultValue.isEmpty())
        s += QStringLiteral(" default=") + c.DefaultValue;
    if (!c.Domain.isEmpty())
        s += QStringLiteral(" type=") + c.Domain;
    if (c.IsRef)
        s += QStringLiteral(" ref");
    if (c.WithTimeZone)
        s += QStringLiteral(" tz");
    if (c.WithLocalTimeZone)
        s += QStringLiteral(" local-tz");
    // Zero stands for no sort order and prints nothing, so table columns and index segments can
    // share this function.
    if (c.SortOrder)
        s += QStringLiteral(" sort=%1").arg(c.SortOrder);
    if (!c.Description.isEmpty())
        s += QStringLiteral(" description=") + c.Description;
    return s;
}

inline QString OraDirective(const TTypeDirective &d)
{
    return d.Def().trimmed();
}

inline QStringList OraDumpModel(TObjs &objs)
{
    QStringList out;
    for (int kind = 0; kind < okKindListCount; ++kind) {
        // The loop covers the numbers 0 to okKindListCount - 1, so a kind list added below that
        // limit joins the dump without a change here.
        const TObjList &list = objs.List(TObjKindList(kind));
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            // The key is printed next to the name and schema, so an object filed under a key that
            // does not fit its name shows up in the dump.
            out << QString::fromLatin1(o->ClassName()) + u' ' + list.Key(i) + QStringLiteral(" name=") + o->ObjName
                       + QStringLiteral(" schema=") + o->Schema;
            if (!o->SysName.isEmpty())
                out << QStringLiteral("  sysname=") + o->SysName;
            if (!o->Description.isEmpty())
                out << QStringLiteral("  description=") + o->Description;
            // The first cast that succeeds decides the branch; a class derived from another one
            // tested here would have to be tested before it. A pointer declared in a condition
            // stays in scope in the else branches, so the later t, p and g hide earlier ones that
            // are null there.
            if (auto t = dynamic_cast<TTblData *>(o)) {
                out << QStringLiteral("  temporary=%1 oncommit=%2 of=%3 tablespace=%4 compress=%5 nologging=%6")
                           .arg(t->GlobalTemporary).arg(int(t->OnCommit)).arg(t->OfType, t->TableSpaceName)
                           .arg(t->Compress).arg(t->NoLogging);
                out << QStringLiteral("  space=") + OraOneLine(t->TableSpace.Def()) + QStringLiteral(" cluster=") + t->Cluster
                           + QStringLiteral(" lob=") + t->Lob + QStringLiteral(" storeas=") + t->StoreAs
                           + QStringLiteral(" nested=") + t->NestedTable + QStringLiteral(" more=") + t->MoreStorage
                           + QStringLiteral(" partition=") + t->PartitionColumns + u' ' + t->Partitions
                           + QStringLiteral(" as=") + OraOneLine(t->AsQuery);
                for (const auto &c : t->Fields)
                    out << QStringLiteral("  column ") + OraColumnLine(*c);
            } else if (auto c = dynamic_cast<TCtrData *>(o)) {
                // Enums cast to int print as numbers, so inserting an enumerator before others
                // changes the expected texts. The reference is written for each constraint: one
                // without a referenced table and fields shows "ref=()".
                out << QStringLiteral("  type=%1 table=").arg(int(c->CtType)) + c->Schema + u'.' + c->TblName
                           + QStringLiteral(" fields=") + c->Fields.join(u',') + QStringLiteral(" ref=") + c->RefTblName + u'('
                           + c->RefFlds.join(u',') + u')' + QStringLiteral(" upd=%1 del=%2").arg(int(c->OnUpdate)).arg(int(c->OnDelete))
                           + QStringLiteral(" body=") + c->Body + QStringLiteral(" space=") + OraOneLine(c->TableSpace.Def());
            } else if (auto x = dynamic_cast<TIdxData *>(o)) {
                out << QStringLiteral("  unique=%1 table=").arg(x->Unique) + x->TblName + QStringLiteral(" cluster=") + x->ClusterName
                           + QStringLiteral(" compress=%1 nocompress=%2 nologging=%3").arg(x->Compress).arg(x->NoCompress).arg(x->NoLogging)
                           + QStringLiteral(" indextype=") + x->IndexType + QStringLiteral(" parameters=") + x->Parameters
                           + QStringLiteral(" tablespace=") + x->TableSpaceName + QStringLiteral(" space=")
                           + OraOneLine(x->TableSpace.Def());
                for (const auto &f : x->Flds)
                    out << QStringLiteral("  segment ") + OraColumnLine(*f);
            } else if (auto v = dynamic_cast<TViwData *>(o)) {
                QStringList cols;
                // Only the names of the view's columns are listed, joined by commas in the order
                // of Flds.
                for (const auto &f : v->Flds)
                    cols << f->ObjName;
                out << QStringLiteral("  force=%1 of=").arg(v->Force) + v->OfType + QStringLiteral(" objid=") + v->ObjIdKeyword + u'('
                           + v->ObjIdCols.join(u',') + u')' + QStringLiteral(" columns=") + cols.join(u',');
                out << QStringLiteral("  body=") + OraOneLine(v->Body);
            } else if (auto t = dynamic_cast<TTrgData *>(o)) {
                QStringList events;
                // The events are asked for in a fixed order, so a trigger declared for "delete or
                // insert" prints the same numbers in the same order as one declared for "insert or
                // delete".
                for (TInsUpdDelType e : {iudInsert, iudUpdate, iudDelete})
                    if (t->TrgEvents.contains(e))
                        events << QString::number(int(e));
                // "(bound)" means that OwnObj points to an object of the model; without it the
                // trigger knows its owner by name alone.
                out << QStringLiteral("  on=") + t->OwnName + (t->OwnObj ? QStringLiteral("(bound)") : QString())
                           + QStringLiteral(" time=%1 events=").arg(int(t->TrgTime)) + events.join(u',')
                           + QStringLiteral(" of=") + t->UpdCols.join(u',') + QStringLiteral(" new=") + t->NewAlias
                           + QStringLiteral(" old=") + t->OldAlias + QStringLiteral(" parent=") + t->ParentAlias
                           + QStringLiteral(" row=%1 statement=%2 active=%3").arg(t->ForEachRow).arg(t->ForEachStatement).arg(t->Active)
                           + QStringLiteral(" when=") + t->WhenCond;
                out << QStringLiteral("  body=") + OraOneLine(t->Body);
            } else if (auto p = dynamic_cast<TPrcData *>(o)) {
                out << QStringLiteral("  function=%1 body=").arg(p->IsFunction) + OraOneLine(p->Body);
            } else if (auto p = dynamic_cast<TPkgData *>(o)) {
                out << QStringLiteral("  header=") + OraOneLine(p->HeaderText);
                out << QStringLiteral("  body=") + OraOneLine(p->BodyText);
            } else if (auto g = dynamic_cast<TGnrData *>(o)) {
                // The first five values are texts and fill %1 to %5 in one call, so a maximum of
                // 28 digits prints digit for digit. The flags then fill %6 to %9, and the cycle
                // flag has a literal of its own that starts at %1 again.
                out << QStringLiteral("  min=%1 max=%2 start=%3 increment=%4 cache=%5 nocache=%6 nomin=%7 nomax=%8 order=%9")
                               .arg(g->MinValue, g->MaxValue, g->StartValue, g->IncrementBy, g->Cache)
                               .arg(g->NoCache).arg(g->NoMinValue).arg(g->NoMaxValue).arg(g->Order)
                           + QStringLiteral(" cycle=%1").arg(g->Cycle);
            } else if (auto d = dynamic_cast<TDmnData *>(o)) {
                out << QStringLiteral("  kind=%1 limit=%2 under=").arg(int(d->TypeKind)).arg(d->VArrayLimit) + d->SuperType
                           + QStringLiteral(" timestamp=") + d->TimestampText + QStringLiteral(" oid=") + d->OidText
                           + QStringLiteral(" directive=") + OraDirective(d->Directive)
                           + QStringLiteral(" cascade=%1").arg(d->Cascade);
                // The element column is read for the three collection kinds alone; other kinds
                // show their attributes and methods instead.
                if (d->TypeKind == odVArray || d->TypeKind == odAsTable || d->TypeKind == odIsTable)
                    out << QStringLiteral("  element ") + OraColumnLine(*d->TypeColumn());
                for (const auto &a : d->Attributes)
                    out << QStringLiteral("  attribute ") + OraColumnLine(*a);
                // The first out parameter is printed as the method's return type; a method without
                // out parameters ends after its owner.
                for (const auto &m : d->Methods)
                    out << QStringLiteral("  method ") + OraDirective(m->Directive) + u' '
                               + (m->IsFunction ? QStringLiteral("function ") : QStringLiteral("procedure ")) + m->ObjName
                               + m->ParamText + QStringLiteral(" owner=") + m->OwnerName
                               + (m->OutParams.Count() > 0 ? QStringLiteral(" returns ") + OraColumnLine(*m->OutParams.At(0))
                                                           : QString());
                for (const auto &a : d->AddedAttributes)
                    out << QStringLiteral("  added ") + OraColumnLine(*a);
            } else if (auto g = dynamic_cast<TGntData *>(o)) {
                out << QStringLiteral("  text=") + g->GrantText;
            }
            // Written for each object, so a class that has no branch above still shows its header
            // line and its definition.
            out << QStringLiteral("  def=") + OraOneLine(o->Def());
        }
    }
    return out;
}

// "object -> used" per dependency link, in list order.
inline QStringList OraDumpLinks(TObjs &objs)
{
    QStringList out;
    // A dependency whose DependObj is null is passed over, so a name that was not resolved is
    // missing from the list. The field name is added after a dot when there is one, as in "->
    // class table.column".
    const auto links = [&out](TDbObj *o) {
        for (const auto &d : o->DependsOn)
            if (d->DependObj)
                out << QString::fromLatin1(o->ClassName()) + u' ' + o->ObjName + QStringLiteral(" -> ")
                           + QString::fromLatin1(d->DependObj->ClassName()) + u' ' + d->DependObj->ObjName
                           + (d->FieldName.isEmpty() ? QString() : u'.' + d->FieldName);
    };
    for (int kind = 0; kind < okKindListCount; ++kind)
        ForEachObjOf(&objs, TObjKindList(kind), [&](TDbObj *o) {
            links(o);
            // Columns carry dependencies of their own and are reached through their table here.
            // Their lines give the column's name without the table's, directly after the links of
            // the table itself.
            if (auto t = dynamic_cast<TTblData *>(o))
                for (const auto &c : t->Fields)
                    links(c.get());
        });
    return out;
}

} // namespace dbcTest
