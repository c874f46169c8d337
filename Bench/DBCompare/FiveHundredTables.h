#pragma once
// The model the comparison benchmarks compare: two Firebird sides of 500
// tables of 20 columns each, each table with a primary key, two indexes, a
// foreign key and a grant, one table in ten different in its columns
// (tables added and dropped, columns added, dropped, changed and
// reordered) and one in ten in its keys, indexes or grants; with 300
// procedures in call chains five deep, 100 views and 200 triggers, one
// body in ten changed.

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

namespace FiveHundredTables {

inline constexpr int kTables = 500;
inline constexpr int kColumns = 20;

inline const TDBFieldType kTypes[] = {iftInteger, iftVarchar, iftNumeric, iftTimeStamp, iftBigInt, iftBlob};

// Which of the ten kinds of difference table i has; 0 for an equal table
// (every tenth table differs, the kinds in turn).
inline int Difference(int i)
{
    return i % 10 == 0 ? 1 + (i / 10) % 6 : 0;
}

inline void AddColumn(TTblData *table, const QString &name, int k, bool changed = false)
{
    TFldData *f = table->AddField(name);
    f->FieldType = kTypes[k % 6];
    if (f->FieldType == iftVarchar)
        f->Length = changed ? 120 : 60;
    if (f->FieldType == iftNumeric) {
        f->Precision = 18;
        f->Scale = 4;
    }
    f->Nullable = k % 3 != 0;
    // Numbers only: the engine refuses a default of 0 for a time or a blob.
    if (k % 5 == 0 && (f->FieldType == iftInteger || f->FieldType == iftNumeric || f->FieldType == iftBigInt))
        f->DefaultValue = QStringLiteral("0");
}

inline QString Column(int k)
{
    return QStringLiteral("COLUMN_%1").arg(k, 2, 10, QLatin1Char('0'));
}

// Which of the four kinds of key, index or grant difference table i has; 0
// for none (every tenth table, offset by five, the kinds in turn).
inline int KeyDifference(int i)
{
    return i % 10 == 5 ? 1 + (i / 10) % 4 : 0;
}

inline TCtrData *AddConstraint(TObjs &side, TTblData *table, const QString &name, TConstraintType type, int column)
{
    auto c = new TCtrData(&side);
    c->SetObjName(name);
    c->SetCtType(type);
    c->TblName = table->ObjName;
    c->Fields << Column(column);
    side.AddObj(c, true);
    side.LinkDepend(c, table, Column(column));
    return c;
}

// A primary key on the first column, indexes on the second and on the third
// and fourth, a foreign key from the seventh column (an integer, as the
// key) to the key of the first
// table of its ten, and a grant. Kinds of difference: 1 an index's columns
// changed, 2 an index made inactive, 3 a grant's privileges changed, 4 a
// foreign key's delete action changed.
inline void AddKeysIndexesGrant(TObjs &side, TTblData *table, int i, bool master)
{
    const int diff = master ? KeyDifference(i) : 0;
    const QString name = table->ObjName;
    AddConstraint(side, table, QStringLiteral("PK_") + name, ctPKey, 0);
    for (int n : {1, 2}) {
        auto x = new TIdxData(&side);
        x->SetObjName(QStringLiteral("IX_%1_%2").arg(name).arg(n));
        x->TblName = name;
        x->AddFld(Column(n));
        if (n == 2)
            x->AddFld(Column(diff == 1 ? 7 : 3));
        x->Active = !(n == 1 && diff == 2);
        side.AddObj(x, true);
        for (const auto &f : x->Flds)
            side.LinkDepend(x, table, f->ObjName);
    }
    TCtrData *fk = AddConstraint(side, table, QStringLiteral("FK_") + name, ctFKey, 6);
    const QString refTable = QStringLiteral("TABLE_%1").arg(i / 10 * 10 + 1, 3, 10, QLatin1Char('0'));
    fk->RefTblName = refTable;
    fk->RefFlds << Column(0);
    fk->OnDelete = diff == 4 ? udaCascade : udaNoAction;
    if (TDbObj *key = side.GetConstraint(QStringLiteral("PK_") + refTable))
        side.LinkDepend(fk, key);
    auto grant = new TGntData(&side);
    grant->ObjectName = name;
    grant->ObjectType = 0;
    grant->Grantee = QStringLiteral("CLERK");
    grant->Privileges = diff == 3 ? TGrantPrivilegeSet{gntSelect, gntUpdate} : TGrantPrivilegeSet{gntSelect};
    // Linked to its table as the extractors link a grant to its object.
    if (TGntData *filed = side.AddGrant(grant))
        side.LinkDepend(filed, table);
    else
        delete grant;
}

inline constexpr int kChains = 60;
inline constexpr int kDepth = 5;
inline constexpr int kViews = 100;
inline constexpr int kTriggers = 200;

inline QString TableName(int i)
{
    return QStringLiteral("TABLE_%1").arg(i, 3, 10, QLatin1Char('0'));
}

inline QString ProcName(int chain, int level)
{
    return QStringLiteral("P_%1_%2").arg(chain, 2, 10, QLatin1Char('0')).arg(level);
}

// A body of the master that differs from the target's: one in ten.
inline QString Changed(const QString &body, bool master, int n)
{
    return master && n % 10 == 7 ? body + QStringLiteral(" /* v2 */") : body;
}

// Tables on both sides: their numbers end neither in 0 nor in 5.
inline TDbObj *SharedTable(TObjs &side, int n)
{
    return side.GetTable(TableName(n % 50 * 10 + 1 + n % 4));
}

// Chains of procedures, each calling the next and the last writing a
// table; views over tables; triggers on tables calling the first procedure
// of a chain.
inline void AddRoutines(TObjs &side, bool master)
{
    for (int c = 0; c < kChains; ++c) {
        for (int d = kDepth - 1; d >= 0; --d) {
            auto p = new TPrcData(&side);
            p->SetObjName(ProcName(c, d));
            p->AddParam(QStringLiteral("ID"), ioIn)->FieldType = iftInteger;
            TDbObj *uses = nullptr;
            if (d < kDepth - 1) {
                uses = side.GetProcedure(ProcName(c, d + 1));
                p->Body = QStringLiteral("BEGIN EXECUTE PROCEDURE %1(:ID); END").arg(ProcName(c, d + 1));
            } else {
                uses = SharedTable(side, c);
                p->Body = QStringLiteral("BEGIN UPDATE %1 SET COLUMN_01 = COLUMN_01 WHERE COLUMN_00 = :ID; END")
                              .arg(uses->ObjName);
            }
            p->Body = Changed(p->Body, master, c * kDepth + d);
            side.AddObj(p, true);
            side.LinkDepend(p, uses);
        }
    }
    for (int v = 0; v < kViews; ++v) {
        auto view = new TViwData(&side);
        view->SetObjName(QStringLiteral("V_%1").arg(v, 3, 10, QLatin1Char('0')));
        view->AddField(QStringLiteral("COLUMN_00"));
        view->AddField(QStringLiteral("COLUMN_01"));
        TDbObj *table = SharedTable(side, v);
        view->Body = Changed(QStringLiteral("SELECT COLUMN_00, COLUMN_01 FROM ") + table->ObjName, master, v);
        side.AddObj(view, true);
        side.LinkDepend(view, table);
    }
    for (int t = 0; t < kTriggers; ++t) {
        auto trg = new TTrgData(&side);
        trg->SetObjName(QStringLiteral("TR_%1").arg(t, 3, 10, QLatin1Char('0')));
        trg->SetOwnName(SharedTable(side, t + 7)->ObjName);
        trg->TrgType = 1 + t % 6;
        trg->Position = t / 50;
        TDbObj *proc = side.GetProcedure(ProcName(t % kChains, 0));
        // Delete triggers (types 5 and 6) have no NEW row.
        const QString row = trg->TrgType >= 5 ? QStringLiteral("OLD") : QStringLiteral("NEW");
        trg->Body = Changed(QStringLiteral("AS BEGIN EXECUTE PROCEDURE %1(%2.COLUMN_00); END").arg(proc->ObjName, row),
                            master, t + 3);
        side.AddObj(trg, true);
        side.LinkDepend(trg, trg->OwnObj);
        side.LinkDepend(trg, proc);
    }
}

// One side. Difference kinds: 1 table only in the master, 2 table only in
// the target, 3 column added, 4 column dropped, 5 column changed, 6
// columns reordered.
inline void Fill(TObjs &side, bool master)
{
    for (int i = 0; i < kTables; ++i) {
        const int diff = Difference(i);
        if ((diff == 1 && !master) || (diff == 2 && master))
            continue;
        auto table = new TTblData(&side);
        table->SetObjName(QStringLiteral("TABLE_%1").arg(i, 3, 10, QLatin1Char('0')));
        QList<int> order;
        for (int k = 0; k < kColumns; ++k)
            order << k;
        if (diff == 6 && !master)
            std::swap(order[3], order[7]);
        if (diff == 3 && !master)
            order.removeLast();
        if (diff == 4 && master)
            order.removeLast();
        for (int k : order)
            AddColumn(table, Column(k), k, diff == 5 && master);
        side.AddObj(table, true);
        AddKeysIndexesGrant(side, table, i, master);
    }
    AddRoutines(side, master);
}

} // namespace FiveHundredTables
