// The comparison of two Firebird models of 500 tables of 20 columns each,
// each table with a primary key, an index and a view over it, where one
// column in twenty differs between the sides: its type (INTEGER to BIGINT),
// its length (VARCHAR(60) to VARCHAR(120)), its default or its nullability,
// in turn; 50 domains, one in ten changed. Extraction into the model,
// pairing, the column and domain alteration and the script written as
// text, beside the yardstick: filling the same two models alone.

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

#include "ModelComparison.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTables = 500;
constexpr int kColumns = 20;
constexpr int kDomains = 50;

QString DomainName(int d)
{
    return QStringLiteral("D_%1").arg(d, 2, 10, QLatin1Char('0'));
}

// The kind of difference column k of table i has: 0 none, 1 type, 2
// length, 3 default, 4 nullability; one column in twenty differs.
int ColumnChange(int i, int k)
{
    return (i * kColumns + k) % 20 == 7 ? 1 + (i + k) % 4 : 0;
}

void FillColumn(TFldData *f, int k, int change, bool master)
{
    const bool changed = master && change != 0;
    switch (k % 4) {
    case 0:
        f->FieldType = changed && change == 1 ? iftBigInt : iftInteger;
        break;
    case 1:
        f->FieldType = iftVarchar;
        f->Length = changed && change == 2 ? 120 : 60;
        break;
    case 2:
        f->FieldType = iftNumeric;
        f->Precision = 18;
        f->Scale = 4;
        break;
    default:
        f->FieldType = iftDomain;
        f->Domain = DomainName(k % kDomains);
        break;
    }
    if (k == 0) {
        f->Nullable = false;
        return;
    }
    f->DefaultValue = changed && change == 3 ? QStringLiteral("1") : QString();
    if (f->FieldType == iftVarchar && changed && change == 3)
        f->DefaultValue = QStringLiteral("''");
    f->Nullable = !(changed && change == 4);
    if (!f->Nullable && f->DefaultValue.isEmpty() && f->FieldType != iftDomain)
        f->DefaultValue = f->FieldType == iftVarchar ? QStringLiteral("''") : QStringLiteral("0");
}

void Fill(TObjs &side, bool master)
{
    for (int d = 0; d < kDomains; ++d) {
        auto domain = new TDmnData(&side);
        domain->SetObjName(DomainName(d));
        TFldData *type = domain->TypeColumn();
        type->FieldType = iftVarchar;
        type->Length = master && d % 10 == 3 ? 40 : 20;
        if (master && d % 10 == 6)
            type->DefaultValue = QStringLiteral("''");
        side.AddObj(domain, true);
    }
    for (int i = 0; i < kTables; ++i) {
        auto table = new TTblData(&side);
        table->SetObjName(QStringLiteral("TABLE_%1").arg(i, 3, 10, QLatin1Char('0')));
        for (int k = 0; k < kColumns; ++k)
            FillColumn(table->AddField(QStringLiteral("COLUMN_%1").arg(k, 2, 10, QLatin1Char('0'))), k,
                       ColumnChange(i, k), master);
        side.AddObj(table, true);
        for (const auto &f : table->Fields)
            if (f->FieldType == iftDomain)
                side.LinkDepend(table, side.GetDomain(f->Domain), f->ObjName);
        auto key = new TCtrData(&side);
        key->SetObjName(QStringLiteral("PK_") + table->ObjName);
        key->SetCtType(ctPKey);
        key->TblName = table->ObjName;
        key->Fields = QStringList{QStringLiteral("COLUMN_00")};
        side.AddObj(key, true);
        side.LinkDepend(key, table, QStringLiteral("COLUMN_00"));
        auto index = new TIdxData(&side);
        index->SetObjName(QStringLiteral("IX_") + table->ObjName);
        index->TblName = table->ObjName;
        index->AddFld(QStringLiteral("COLUMN_01"));
        side.AddObj(index, true);
        side.LinkDepend(index, table, QStringLiteral("COLUMN_01"));
        auto view = new TViwData(&side);
        view->SetObjName(QStringLiteral("V_") + table->ObjName);
        view->AddField(QStringLiteral("COLUMN_00"));
        view->AddField(QStringLiteral("COLUMN_01"));
        view->Body = QStringLiteral("SELECT COLUMN_00, COLUMN_01 FROM ") + table->ObjName;
        side.AddObj(view, true);
        side.LinkDepend(view, table, QStringLiteral("COLUMN_00"));
        side.LinkDepend(view, table, QStringLiteral("COLUMN_01"));
    }
}

void BM_FillColumnModels(benchmark::State &state)
{
    ModelComparison::FillModels(state, Fill);
}
BENCHMARK(BM_FillColumnModels)->Unit(benchmark::kMillisecond);

void BM_CompareColumnChanges(benchmark::State &state)
{
    ModelComparison::CompareAndWriteScript(state, Fill);
}
BENCHMARK(BM_CompareColumnChanges)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
