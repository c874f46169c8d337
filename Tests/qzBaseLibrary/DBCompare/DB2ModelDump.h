/*
 * Turns a side's objects into a list of text lines by walking the kind lists one after the other.
 * Each object gives a head line with its class name, key, name and schema, and then indented lines
 * for what its class adds. The class is found with dynamic_cast, so a new kind needs its own
 * branch before its fields show up. DB2ColumnLine writes one column and is used only for tables.
 * The golden files hold this exact text, so changing a label, a space or the order of the lines
 * changes them too.
 */
#pragma once
// The model of a DB2 side as text, for the golden files of the DB2 parser's
// corpus and of the replayed catalogues: every kind list in key order with
// the fields the DB2 reader fills (the links by OraDumpLinks).

#include "OracleModelDump.h"

namespace dbcTest {

// Type, sizes and nullability are written for every column, the other marks only when they are
// set. A nullable column with length 10 and no precision or scale reads " len=10 prec=0,0 null"
// after its type and stops there if nothing else is set.
inline QString DB2ColumnLine(const TFldData &c)
{
    QString s = c.ObjName + u' ' + OraEnumName(c.FieldType)
                + QStringLiteral(" len=%1 prec=%2,%3").arg(c.Length).arg(c.Precision).arg(c.Scale)
                + (c.Nullable ? QStringLiteral(" null") : QStringLiteral(" not-null"));
    if (!c.Domain.isEmpty())
        s += QStringLiteral(" domain=") + c.Domain;
    if (!c.DefaultValue.isEmpty())
        s += QStringLiteral(" default=") + c.DefaultValue;
    // Zero is a value of its own here and prints as " logged=0"; only a negative number leaves the
    // mark out. Compact below follows the same rule.
    if (c.Logged >= 0)
        s += QStringLiteral(" logged=%1").arg(c.Logged);
    if (c.Compact >= 0)
        s += QStringLiteral(" compact=%1").arg(c.Compact);
    if (c.ForBitData)
        s += QStringLiteral(" for-bit-data");
    // This tests for null, not for empty: a kind that is set but empty still prints " generated=",
    // which the isEmpty tests around it would hide.
    if (!c.GeneratedKind.isNull())
        s += QStringLiteral(" generated=") + c.GeneratedKind;
    if (!c.GeneratedExpr.isEmpty())
        s += QStringLiteral(" as=") + c.GeneratedExpr;
    if (c.Identity)
        s += QStringLiteral(" identity");
    // Tested apart from Identity, so a column that has only the flag or only the generator shows
    // up as such in the dump.
    if (const TGnrData *g = c.IdentityGenerator.get())
        s += QStringLiteral(" start=") + g->StartValue + QStringLiteral(" increment=") + g->IncrementBy
             + QStringLiteral(" cache=") + g->Cache + QStringLiteral(" min=") + g->MinValue + QStringLiteral(" max=")
             + g->MaxValue + QStringLiteral(" cycle=%1").arg(g->Cycle);
    if (c.SortOrder)
        s += QStringLiteral(" sort=%1").arg(c.SortOrder);
    return s;
}

inline QStringList DB2DumpModel(TObjs &objs)
{
    QStringList out;
    // Lines come out by kind number and then by position in the kind's list, so the order in which
    // objects were added shows only if a list keeps it.
    for (int kind = 0; kind < okKindListCount; ++kind) {
        const TObjList &list = objs.List(TObjKindList(kind));
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            out << QString::fromLatin1(o->ClassName()) + u' ' + list.Key(i) + QStringLiteral(" name=") + o->ObjName
                       + QStringLiteral(" schema=") + o->Schema;
            if (!o->SysName.isEmpty())
                out << QStringLiteral("  sysname=") + o->SysName;
            if (!o->Description.isEmpty())
                out << QStringLiteral("  description=") + o->Description;
            // The first class that matches wins. An object of a class without a branch keeps just
            // its head line and, when set, its sysname and description.
            if (auto t = dynamic_cast<TTblData *>(o)) {
                out << QStringLiteral("  tablespace=") + t->TableSpaceName + QStringLiteral(" volatile=%1").arg(t->Volatile);
                for (const auto &c : t->Fields)
                    out << QStringLiteral("  column ") + DB2ColumnLine(*c);
            } else if (auto c = dynamic_cast<TCtrData *>(o)) {
                // Every arg() works on its own literal before the pieces are joined, so a "%1"
                // inside a name or a body stays as it is. The reference part is written for every
                // constraint: schema S, table T and columns A and B give "ref=S.T(A,B)", while a
                // constraint with none of them gives "ref=.()".
                out << QStringLiteral("  type=%1 table=").arg(int(c->CtType)) + c->TblName
                           + QStringLiteral(" fields=") + c->Fields.join(u',') + QStringLiteral(" ref=") + c->RefSchema + u'.' + c->RefTblName
                           + u'(' + c->RefFlds.join(u',') + u')'
                           + QStringLiteral(" upd=%1 del=%2").arg(int(c->OnUpdate)).arg(int(c->OnDelete))
                           + QStringLiteral(" body=") + c->Body;
            } else if (auto x = dynamic_cast<TIdxData *>(o)) {
                out << QStringLiteral("  unique=%1 table=").arg(x->Unique) + x->TblName
                           + QStringLiteral(" reverse-scans=%1").arg(x->AllowReverseScans);
                for (const auto &f : x->Flds)
                    out << QStringLiteral("  segment ") + f->ObjName + QStringLiteral(" sort=%1").arg(f->SortOrder);
            } else if (auto v = dynamic_cast<TViwData *>(o)) {
                QStringList cols;
                for (const auto &f : v->Flds)
                    cols << f->ObjName;
                out << QStringLiteral("  path=") + v->FuncPath + QStringLiteral(" columns=") + cols.join(u',');
                out << QStringLiteral("  body=") + OraOneLine(v->Body);
            } else if (auto t = dynamic_cast<TTrgData *>(o)) {
                QStringList events;
                // Asking for the events in a fixed order keeps the line the same however the set
                // was filled.
                for (TInsUpdDelType e : {iudInsert, iudUpdate, iudDelete})
                    if (t->TrgEvents.contains(e))
                        events << QString::number(int(e));
                // "(bound)" tells that the trigger points at its owner object and does not just
                // carry the owner's name.
                out << QStringLiteral("  on=") + t->OwnName + (t->OwnObj ? QStringLiteral("(bound)") : QString())
                           + QStringLiteral(" time=%1").arg(int(t->TrgTime)) + QStringLiteral(" events=")
                           + events.join(u',') + QStringLiteral(" of=") + t->UpdCols.join(u',') + QStringLiteral(" old=")
                           + t->OldAlias + QStringLiteral(" new=") + t->NewAlias + QStringLiteral(" old-table=")
                           + t->OldTableAlias + QStringLiteral(" new-table=") + t->NewTableAlias
                           + QStringLiteral(" row=%1 statement=%2 mode=").arg(t->ForEachRow).arg(t->ForEachStatement)
                           + t->Db2Mode;
                out << QStringLiteral("  when=") + OraOneLine(t->WhenCond);
                out << QStringLiteral("  body=") + OraOneLine(t->Body);
            }
        }
    }
    return out;
}

} // namespace dbcTest
