// The comparison of two Firebird models of 500 tables of 20 columns each,
// each table with a primary key, two indexes, a foreign key and a grant,
// one table in ten different in its columns (tables added and dropped,
// columns added, dropped, changed and reordered) and one in ten in its
// keys, indexes or grants; with 300 procedures in call chains five deep,
// 100 views and 200 triggers, one body in ten changed: extraction into the
// model, pairing, script generation and the script written as text. Beside it, the yardstick:
// filling the same two models alone, which every comparison pays before it
// compares. Then the script of the same comparison run on an embedded
// database made from the target side's script, through the executor on the
// Firebird binding, beside the same statements sent straight through the
// engine's connection.

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnection_IBDAC.h"
#include "dbcCustomSQLExec.h"
#include "dbcSQL_Exec.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"
#include "IBCScript.h"

#include "ModelComparison.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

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
    // Numbers only: the engine refuses a default of 0 for a time or a blob.
    if (k % 5 == 0 && (f->FieldType == iftInteger || f->FieldType == iftNumeric || f->FieldType == iftBigInt))
        f->DefaultValue = QStringLiteral("0");
}

QString Column(int k)
{
    return QStringLiteral("COLUMN_%1").arg(k, 2, 10, QLatin1Char('0'));
}

// Which of the four kinds of key, index or grant difference table i has; 0
// for none (every tenth table, offset by five, the kinds in turn).
int KeyDifference(int i)
{
    return i % 10 == 5 ? 1 + (i / 10) % 4 : 0;
}

TCtrData *AddConstraint(TObjs &side, TTblData *table, const QString &name, TConstraintType type, int column)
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
void AddKeysIndexesGrant(TObjs &side, TTblData *table, int i, bool master)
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

constexpr int kChains = 60;
constexpr int kDepth = 5;
constexpr int kViews = 100;
constexpr int kTriggers = 200;

QString TableName(int i)
{
    return QStringLiteral("TABLE_%1").arg(i, 3, 10, QLatin1Char('0'));
}

QString ProcName(int chain, int level)
{
    return QStringLiteral("P_%1_%2").arg(chain, 2, 10, QLatin1Char('0')).arg(level);
}

// A body of the master that differs from the target's: one in ten.
QString Changed(const QString &body, bool master, int n)
{
    return master && n % 10 == 7 ? body + QStringLiteral(" /* v2 */") : body;
}

// Tables on both sides: their numbers end neither in 0 nor in 5.
TDbObj *SharedTable(TObjs &side, int n)
{
    return side.GetTable(TableName(n % 50 * 10 + 1 + n % 4));
}

// Chains of procedures, each calling the next and the last writing a
// table; views over tables; triggers on tables calling the first procedure
// of a chain.
void AddRoutines(TObjs &side, bool master)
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
            AddColumn(table, Column(k), k, diff == 5 && master);
        side.AddObj(table, true);
        AddKeysIndexesGrant(side, table, i, master);
    }
    AddRoutines(side, master);
}

void BM_FillModels(benchmark::State &state)
{
    ModelComparison::FillModels(state, Fill);
}
BENCHMARK(BM_FillModels)->Unit(benchmark::kMillisecond);

void BM_CompareAndWriteScript(benchmark::State &state)
{
    ModelComparison::CompareAndWriteScript(state, Fill);
}
BENCHMARK(BM_CompareAndWriteScript)->Unit(benchmark::kMillisecond);

// The upgrade of the 500-table case on the engine: a new embedded database
// made from the target side's own script, and the comparison's statements
// to run on it. Made before the clock starts.
struct EngineRun
{
    explicit EngineRun(bool forcedWrites)
        : file(QDir(dir.path()).filePath(QStringLiteral("profile.fdb"))), sides(Fill, file)
    {
        exec.DatabaseType = dbInterBase;
        ModelComparison::CompareSides(sides, exec);
        QStringList current;
        sides.targetSide.GetMetadata()->ExtractMetadata(current);
        TIBCConnection make;
        make.SetUsername(QStringLiteral("SYSDBA"));
        make.SetForcedWrites(forcedWrites);
        TIBCScript script(make);
        script.SetSQL(current.join(QStringLiteral("\r\n")));
        made = script.Execute();
        make.Disconnect();
        if (!script.Errors().isEmpty())
            failure = script.Errors().first().Statement.left(200) + QStringLiteral(": ")
                      + script.Errors().first().Message;
    }
    QTemporaryDir dir;
    QString file;
    ModelComparison::Sides sides;
    TSQLExec exec;
    bool made = false;
    // The first statement of the target's script that the engine refused.
    QString failure;
};

void StatementCounters(benchmark::State &state, int statements)
{
    state.counters["statements"] = statements;
    state.counters["statements/s"] =
        benchmark::Counter(double(statements) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The number of statements that run on the engine.
int Runnable(const TCustomSQLExec &exec)
{
    int n = 0;
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        n += IsRunnableStatType(exec.GetStatement(i)->StatType) ? 1 : 0;
    return n;
}

void BM_ExecuteScript(benchmark::State &state)
{
    int statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineRun run(state.range(0) != 0);
        TIBCConnection ib;
        ib.SetDatabase(run.file);
        ib.SetUsername(QStringLiteral("SYSDBA"));
        TDBCConnectionIBDAC binding;
        binding.SetDatabase(&ib);
        run.exec.SetConnection(&binding);
        QStringList errors;
        run.exec.OnErrorMessage = [&errors](QObject *, const QString &t) { errors << t; };
        statements = Runnable(run.exec);
        state.ResumeTiming();
        const bool ok = run.exec.ExecuteScript();
        state.PauseTiming();
        if (!run.made || !ok) {
            state.SkipWithError(("the script failed: " + run.failure + errors.join(u'\n').left(400)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    StatementCounters(state, statements);
}
BENCHMARK(BM_ExecuteScript)->ArgName("forced_writes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The yardstick: the same statements straight through the engine's
// connection, each in a transaction of its own as the executor runs them,
// reconnecting where the script does.
void BM_ExecuteScriptDirect(benchmark::State &state)
{
    int statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineRun run(state.range(0) != 0);
        TIBCConnection ib;
        ib.SetDatabase(run.file);
        ib.SetUsername(QStringLiteral("SYSDBA"));
        statements = Runnable(run.exec);
        QString failure;
        state.ResumeTiming();
        try {
            ib.Connect();
            for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
                const TStatement *st = run.exec.GetStatement(i);
                if (st->StatType == stConnect || st->StatType == stReconnect) {
                    ib.Disconnect();
                    ib.Connect();
                    continue;
                }
                if (!IsRunnableStatType(st->StatType))
                    continue;
                ib.StartTransaction();
                TIBCQuery q(ib);
                q.SetParamCheck(false);
                q.SQL() = st->Lines;
                q.ExecSQL();
                ib.Commit();
            }
            ib.Disconnect();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        state.PauseTiming();
        if (!run.made || !failure.isEmpty()) {
            state.SkipWithError(("the script failed: " + run.failure + failure.left(400)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    StatementCounters(state, statements);
}
BENCHMARK(BM_ExecuteScriptDirect)->ArgName("forced_writes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The first models a process builds pay for growing its heap; one round
// before the measurements keeps that out of whichever runs first.
int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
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
