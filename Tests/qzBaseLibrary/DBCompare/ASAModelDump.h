/*
 * Writes a model as a list of text lines whose order follows the model's own lists, so equal
 * models give equal text. Each object gets a head line, detail lines indented by two spaces and
 * its definition as the last line. The object's dynamic type picks the detail lines; columns,
 * index segments, parameters and domain types share one column format, and privilege sets another.
 * A change of wording, order or spacing here changes the text that the golden files are compared
 * with.
 */
#pragma once
// The model of a SQL Anywhere side as text, for the golden files of the SQL
// Anywhere parser's corpus and of the replayed catalogues: every kind list
// in key order with each object's definition and the fields a definition
// does not show, then the database options (the links by OraDumpLinks).

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pbl.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

#include "OracleModelDump.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QStringList>

namespace dbcTest {

using dbcTest::OraEnumName;
using dbcTest::OraOneLine;

// Name, type, sizes, position and nullability are written for every column; the fields after them
// appear only when set, so an unset field leaves no trace in the line. A StorageLength of 8,
// Length 0, Precision 19, Scale 2 and Position 3 give "len=8/0 prec=19,2 pos=3".
inline QString AsaColumnLine(const TFldData &c)
{
    // arg() is applied to the literal alone, before the joining. A percent sign in a name or a
    // default can therefore not be taken for a placeholder; the other lines of the dump are built
    // the same way.
    QString s = c.ObjName + u' ' + OraEnumName(c.FieldType)
                + QStringLiteral(" len=%1/%2 prec=%3,%4 pos=%5").arg(c.StorageLength).arg(c.Length).arg(c.Precision)
                      .arg(c.Scale).arg(c.Position)
                + (c.Nullable ? QStringLiteral(" null") : QStringLiteral(" not-null"));
    if (!c.DefaultValue.isEmpty())
        s += QStringLiteral(" default=") + c.DefaultValue;
    if (!c.Domain.isEmpty())
        s += QStringLiteral(" type=") + c.Domain;
    if (!c.Check.isEmpty())
        s += QStringLiteral(" check=") + c.Check;
    if (c.ParamMode != ioUnknown)
        s += QStringLiteral(" mode=") + OraEnumName(c.ParamMode);
    if (c.SortOrder)
        s += QStringLiteral(" sort=%1").arg(c.SortOrder);
    if (!c.TableName.isEmpty())
        s += QStringLiteral(" of=") + c.TableName;
    if (!c.Description.isEmpty())
        s += QStringLiteral(" description=") + c.Description;
    return s;
}

// Goes through the enum values and not through the set, so the names come in enum order however
// the set was filled. A privilege outside the two bounds would be left out without notice, so the
// bounds must move when the enum grows at either end. An empty set gives an empty text.
inline QString AsaPrivileges(const TGrantPrivilegeSet &set)
{
    QStringList names;
    for (int p = gntAll; p <= gntForceAnyTransaction; ++p)
        if (set.contains(TGrantPrivilege(p)))
            names << OraEnumName(TGrantPrivilege(p));
    return names.join(u',');
}

inline QStringList AsaDumpModel(TObjs &objs)
{
    QStringList out;
    // A kind without objects adds no line, so the dump does not show that its list is empty.
    for (int kind = 0; kind < okKindListCount; ++kind) {
        const TObjList &list = objs.List(TObjKindList(kind));
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            // Both the key of the list and the object's own name are written, so a difference
            // between the two can be seen.
            out << QString::fromLatin1(o->ClassName()) + u' ' + list.Key(i) + QStringLiteral(" name=") + o->ObjName
                       + QStringLiteral(" owner=") + o->OwnerName;
            if (!o->SysName.isEmpty())
                out << QStringLiteral("  sysname=") + o->SysName;
            if (!o->Description.isEmpty())
                out << QStringLiteral("  description=") + o->Description;
            if (!o->GrantedPrivileges.isEmpty())
                out << QStringLiteral("  privileges=") + AsaPrivileges(o->GrantedPrivileges);
            // The first matching type wins, so a class derived from another one in this chain must
            // be tested before its base. An object that matches no branch still gets its head line
            // and its definition.
            if (auto t = dynamic_cast<TTblData *>(o)) {
                out << QStringLiteral("  temporary=%1 oncommit=%2").arg(t->GlobalTemporary).arg(OraEnumName(t->OnCommit));
                for (const auto &c : t->Fields)
                    out << QStringLiteral("  column ") + AsaColumnLine(*c);
            } else if (auto c = dynamic_cast<TCtrData *>(o)) {
                // The constraint type and the two rules are written as numbers, so renumbering
                // their enums changes the dump even if the names stay. The reference is written
                // for every constraint; one without a referenced table shows "ref=.()".
                out << QStringLiteral("  type=%1 table=").arg(int(c->CtType)) + c->TblName + QStringLiteral(" fields=")
                           + c->Fields.join(u',') + QStringLiteral(" role=") + c->RoleName + QStringLiteral(" ref=")
                           + c->RefOwner + u'.' + c->RefTblName + u'(' + c->RefFlds.join(u',') + u')'
                           + QStringLiteral(" upd=%1 del=%2 commit=%3 clustered=%4")
                                 .arg(int(c->OnUpdate)).arg(int(c->OnDelete)).arg(c->CheckOnCommit).arg(c->Clustered)
                           + QStringLiteral(" body=") + c->Body;
            } else if (auto x = dynamic_cast<TIdxData *>(o)) {
                // The segments follow in the order of the index, each with the full column format,
                // so a non-zero sort order is shown too.
                out << QStringLiteral("  unique=%1 table=").arg(x->Unique) + x->TblName;
                for (const auto &f : x->Flds)
                    out << QStringLiteral("  segment ") + AsaColumnLine(*f);
            } else if (auto v = dynamic_cast<TViwData *>(o)) {
                // Only the names of the view's columns are written, without types or lengths.
                QStringList cols;
                for (const auto &f : v->Flds)
                    cols << f->ObjName;
                out << QStringLiteral("  columns=") + cols.join(u',') + QStringLiteral(" body=") + OraOneLine(v->Body);
            } else if (auto t = dynamic_cast<TTrgData *>(o)) {
                QStringList events;
                // The fixed order of insert, update and delete keeps the list the same however the
                // event set was filled. The events appear as their enum numbers.
                for (TInsUpdDelType e : {iudInsert, iudUpdate, iudDelete})
                    if (t->TrgEvents.contains(e))
                        events << QString::number(int(e));
                // The mark shows that OwnObj points to an object: "on=T1(bound)" with one, "on=T1"
                // when only the name is known.
                out << QStringLiteral("  on=") + t->OwnName + (t->OwnObj ? QStringLiteral("(bound)") : QString())
                           + QStringLiteral(" tsql=%1 time=%2").arg(t->TSqlForm).arg(int(t->TrgTime))
                           + QStringLiteral(" events=") + events.join(u',') + QStringLiteral(" of=")
                           + t->UpdCols.join(u',') + QStringLiteral(" order=%1").arg(t->Position)
                           + QStringLiteral(" old=") + t->OldAlias + QStringLiteral(" new=") + t->NewAlias
                           + QStringLiteral(" remote=") + t->RemoteAlias
                           + QStringLiteral(" row=%1 statement=%2").arg(t->ForEachRow).arg(t->ForEachStatement);
                out << QStringLiteral("  body=") + OraOneLine(t->Body);
            } else if (auto p = dynamic_cast<TPrcData *>(o)) {
                // Input parameters come before results, each in the order of its own list, and the
                // words "param" and "result" tell the two lists apart.
                out << QStringLiteral("  function=%1 body=").arg(p->IsFunction) + OraOneLine(p->Body);
                for (const auto &f : p->InParams)
                    out << QStringLiteral("  param ") + AsaColumnLine(*f);
                for (const auto &f : p->OutParams)
                    out << QStringLiteral("  result ") + AsaColumnLine(*f);
            } else if (auto d = dynamic_cast<TDmnData *>(o)) {
                // A domain must have a type column, as the pointer is used without a test.
                out << QStringLiteral("  type ") + AsaColumnLine(*d->TypeColumn()) + QStringLiteral(" base=")
                           + d->BaseTypeName;
            } else if (auto p = dynamic_cast<TPblData *>(o)) {
                for (const auto &a : p->Articles)
                    out << QStringLiteral("  article ") + a->TableOwner + u'.' + a->TableName + u'('
                               + a->Columns.join(u',') + u')';
            } else if (auto e = dynamic_cast<TEvtData *>(o)) {
                out << QStringLiteral("  enabled=%1 at=").arg(e->Enabled) + e->Location + QStringLiteral(" type=")
                           + e->EventType + QStringLiteral(" body=") + OraOneLine(e->Body);
                // DaysOfMonth is written in base 16 but DaysOfWeek in base 10: a value of 16 shows
                // as "month=10" in the one and "week=16" in the other.
                for (const auto &s : e->Schedules)
                    out << QStringLiteral("  schedule ") + s->Name + QStringLiteral(" start=") + s->StartTime
                               + QStringLiteral(" stop=") + s->StopTime + QStringLiteral(" date=") + s->StartDate
                               + QStringLiteral(" every=%1h/%2m/%3s week=%4 month=%5")
                                     .arg(s->EveryHours).arg(s->EveryMinutes).arg(s->EverySeconds)
                                     .arg(s->DaysOfWeek).arg(s->DaysOfMonth, 0, 16);
            } else if (auto r = dynamic_cast<TRolData *>(o)) {
                out << QStringLiteral("  usertype=%1 group=").arg(int(r->UserType)) + r->GroupName
                           + QStringLiteral(" login=") + r->LoginName;
            } else if (auto g = dynamic_cast<TGntData *>(o)) {
                // These are the privileges the grant object itself carries; the separate
                // privileges line near the head comes from GrantedPrivileges, which is read for
                // objects of every type.
                out << QStringLiteral("  grantee=") + g->Grantee + QStringLiteral(" object=%1:").arg(g->ObjectType)
                           + g->ObjectName + QStringLiteral(" privileges=") + AsaPrivileges(g->Privileges)
                           + QStringLiteral(" option=%1").arg(g->GrantOption);
            }
            out << QStringLiteral("  def=") + OraOneLine(o->Def());
        }
    }
    // The options come once, after all objects, so even an empty model gives this one line.
    const TASADatabaseOptions *options = objs.ASAServerOptions.DatabaseOptions();
    out << QStringLiteral("options quoted=%1 ansinull=%2 collation=").arg(options->QuotedIdentifier).arg(options->AnsiNulls)
               + options->DefaultCollation + QStringLiteral(" statistics=%1 dateorder=").arg(options->Statistics)
               + options->DateOrder;
    return out;
}

} // namespace dbcTest
