// The comparison of two Firebird models of 500 tables of 20 columns each,
// one table in ten different (tables added and dropped, columns added,
// dropped, changed and reordered): extraction into the model, pairing,
// script generation and the script written as text. Beside it, the
// yardstick: filling the same two models alone, which every comparison
// pays before it compares.

#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"

#include <benchmark/benchmark.h>

#include <QtCore/QStringList>

namespace {

constexpr int kTables = 500;
constexpr int kColumns = 20;

const TDBFieldType kTypes[] = {iftInteger, iftVarchar, iftNumeric, iftTimeStamp, iftBigInt, iftBlob};

// Which of the ten kinds of difference table i has; 0 for an equal table
// (every tenth table differs, the kinds in turn).
int Difference(int i)
{
    return i % 10 == 0 ? 1 + (i / 10) % 6 : 0;
}

void AddColumn(TTblData *table, const QString &name, int k, bool changed = false)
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
    if (k % 5 == 0)
        f->DefaultValue = QStringLiteral("0");
}

// One side. Difference kinds: 1 table only in the master, 2 table only in
// the target, 3 column added, 4 column dropped, 5 column changed, 6
// columns reordered.
void Fill(TObjs &side, bool master)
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
            AddColumn(table, QStringLiteral("COLUMN_%1").arg(k, 2, 10, QLatin1Char('0')), k, diff == 5 && master);
        side.AddObj(table, true);
    }
}

class ModelExtract : public TCustomExtract
{
public:
    explicit ModelExtract(bool master) : m_master(master) { DatabaseType = dbInterBase; }
    bool ExtractDatabase() override
    {
        TCustomExtract::ExtractDatabase();
        TObjs *side = static_cast<TDBStructure *>(DBStructure())->GetMetadata();
        side->Clear();
        side->SetDatabaseType(dbInterBase);
        side->IBServerOptions.SetDbCharSet(QStringLiteral("GBK"));
        side->ConnectionOptions.DatabaseName = QStringLiteral("/srv/profile.fdb");
        Fill(*side, m_master);
        return true;
    }

private:
    bool m_master;
};

// The statements as script text, as the executor writes it.
qsizetype WriteScript(const TCustomSQLExec &exec)
{
    QString text;
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        text += st->Lines.join(QStringLiteral("\r\n")) + st->Terminator;
    }
    return text.size();
}

void BM_FillModels(benchmark::State &state)
{
    for (auto _ : state) {
        TObjs master;
        TObjs target;
        master.SetDatabaseType(dbInterBase);
        target.SetDatabaseType(dbInterBase);
        Fill(master, true);
        Fill(target, false);
        benchmark::DoNotOptimize(master.Tables().Count() + target.Tables().Count());
    }
}
BENCHMARK(BM_FillModels)->Unit(benchmark::kMillisecond);

void BM_CompareAndWriteScript(benchmark::State &state)
{
    int statements = 0;
    for (auto _ : state) {
        TDBStructure masterSide;
        TDBStructure targetSide;
        ModelExtract master(true);
        ModelExtract target(false);
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        TCustomSQLExec exec;
        TDBComparer comparer;
        comparer.IBServerOptions.SetServerVersion(st_FireBird_2x);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
        comparer.ExtractAndCompareDatabases();
        benchmark::DoNotOptimize(WriteScript(exec));
        statements = exec.GetStatementsCount();
    }
    state.counters["statements"] = statements;
}
BENCHMARK(BM_CompareAndWriteScript)->Unit(benchmark::kMillisecond);

} // namespace

// The first models a process builds pay for growing its heap; one round
// before the measurements keeps that out of whichever runs first.
int main(int argc, char **argv)
{
    {
        TObjs master;
        TObjs target;
        Fill(master, true);
        Fill(target, false);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
