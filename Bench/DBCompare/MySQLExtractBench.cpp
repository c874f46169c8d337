// The MySQL catalogue extractor on a MariaDB database of 500 tables of 20
// columns each (a primary key and two indexes per table), served by a
// server the program starts on a temporary folder (mariadb-server-core):
// BM_ExtractMariaDB reads the whole database into a side of the model, as
// each side of a comparison is read (SHOW FULL TABLES, one SHOW CREATE
// TABLE per table, each text parsed). Its yardstick BM_ParseCreateTexts
// parses the same 500 creation texts, read once beforehand, without the
// server.

#include "LiveExtractBench.h"

#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcMySQLDatabaseExtract.h"
#include "dbcMySQLParser.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <memory>

namespace {

constexpr int kTables = 500;
constexpr int kColumns = 20;

QString SchemaScript()
{
    QStringList lines;
    for (int t = 0; t < kTables; ++t) {
        QStringList cols{QStringLiteral("id BIGINT NOT NULL")};
        for (int c = 1; c < kColumns; ++c) {
            switch (c % 4) {
            case 0: cols << QStringLiteral("c%1 INT DEFAULT NULL").arg(c); break;
            case 1: cols << QStringLiteral("c%1 VARCHAR(60) NOT NULL DEFAULT ''").arg(c); break;
            case 2: cols << QStringLiteral("c%1 DECIMAL(18,4) DEFAULT 0").arg(c); break;
            default: cols << QStringLiteral("c%1 DATETIME DEFAULT NULL").arg(c); break;
            }
        }
        cols << QStringLiteral("PRIMARY KEY (id)") << QStringLiteral("KEY ix_t%1_a (c1)").arg(t)
             << QStringLiteral("KEY ix_t%1_b (c3, c4)").arg(t);
        lines << QStringLiteral("CREATE TABLE t%1 (%2) ENGINE=InnoDB;").arg(t).arg(cols.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

LiveBenchDatabase &Data()
{
    static LiveBenchDatabase data(dbcTest::LiveServer::MariaDB, SchemaScript());
    return data;
}

void BM_ExtractMariaDB(benchmark::State &state)
{
    ExtractWholeDatabase<TMySQLDBExtract>(state, Data(), QStringLiteral("MySQLProv"), dbMySQL, kTables);
}
BENCHMARK(BM_ExtractMariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseCreateTexts(benchmark::State &state)
{
    if (!Data().ReadyFor(state))
        return;
    QStringList texts;
    {
        dbcTest::LiveSide<TMySQLDBExtract> s(Data().server, QStringLiteral("MySQLProv"), dbMySQL, Data().database);
        s.connection.SetConnected(true);
        std::unique_ptr<TDBCQuery> q(s.connection.CreateQuery(nullptr));
        q->SetParamCheck(false);
        for (int t = 0; t < kTables; ++t) {
            *q->GetSQL() = QStringList{QStringLiteral("SHOW CREATE TABLE `t%1`").arg(t)};
            q->Open();
            texts << q->Field(1)->AsString();
            q->Close();
        }
    }
    for (auto _ : state) {
        TDBStructure side;
        TObjs *objs = side.GetMetadata();
        objs->SetDatabaseType(dbMySQL);
        TMySQLParser parser(objs);
        for (int t = 0; t < kTables; ++t) {
            auto table = std::make_unique<TTblData>(objs);
            table->ObjName = QStringLiteral("t%1").arg(t);
            table->ObjText = texts.at(t);
            parser.ParseObjText(table.get());
            objs->AddObj(table.release(), true);
        }
        benchmark::DoNotOptimize(objs->Tables().Count());
    }
}
BENCHMARK(BM_ParseCreateTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
