// The PostgreSQL catalogue extractor on a PostgreSQL 15 database of 500
// tables of 20 columns each (a primary key, a serial column, a check and
// two indexes per table, a foreign key to the table before), served by a
// server the program starts on a temporary folder (postgresql):
// BM_ExtractPostgreSQL reads the whole database into a side of the model,
// as each side of a comparison is read. Its yardstick BM_ParseCreateTexts
// parses the same 500 table scripts with the PostgreSQL script parser,
// without the server.

#include "LiveExtractBench.h"

#include "dbcCompObj.h"
#include "dbcPGDatabaseExtract.h"
#include "dbcPGSQLParser.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

namespace {

constexpr int kTables = 500;
constexpr int kColumns = 20;

QStringList TableScripts()
{
    QStringList tables;
    for (int t = 0; t < kTables; ++t) {
        QStringList cols{QStringLiteral("id bigint NOT NULL"), QStringLiteral("seq serial")};
        for (int c = 2; c < kColumns; ++c) {
            switch (c % 4) {
            case 0: cols << QStringLiteral("c%1 integer DEFAULT 0").arg(c); break;
            case 1: cols << QStringLiteral("c%1 varchar(60) NOT NULL DEFAULT ''").arg(c); break;
            case 2: cols << QStringLiteral("c%1 numeric(18,4) CHECK (c%1 >= 0)").arg(c); break;
            default: cols << QStringLiteral("c%1 timestamp DEFAULT now()").arg(c); break;
            }
        }
        cols << QStringLiteral("CONSTRAINT t%1_pk PRIMARY KEY (id)").arg(t);
        if (t > 0)
            cols << QStringLiteral("CONSTRAINT t%1_fk FOREIGN KEY (c4) REFERENCES t%2 (id)").arg(t).arg(t - 1);
        tables << QStringLiteral("CREATE TABLE t%1 (%2);\nCREATE INDEX ix_t%1_a ON t%1 (c5);\n"
                                 "CREATE INDEX ix_t%1_b ON t%1 (c6, c7);")
                      .arg(t)
                      .arg(cols.join(QStringLiteral(", ")));
    }
    return tables;
}

LiveBenchDatabase &Data()
{
    static LiveBenchDatabase data(dbcTest::LiveServer::PostgreSQL, TableScripts().join(u'\n'));
    return data;
}

void BM_ExtractPostgreSQL(benchmark::State &state)
{
    ExtractWholeDatabase<TPGDBExtract>(state, Data(), QStringLiteral("PostgreSQL"), dbPostgreSQL, kTables);
}
BENCHMARK(BM_ExtractPostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseCreateTexts(benchmark::State &state)
{
    const QStringList lines = TableScripts().join(u'\n').split(u'\n');
    for (auto _ : state) {
        TDBStructure side;
        TObjs *objs = side.GetMetadata();
        objs->SetDatabaseType(dbPostgreSQL);
        TPGSQLParser parser(objs);
        parser.ParseScript(lines, objs);
        if (objs->Tables().Count() != kTables) {
            state.SkipWithError("parse failed");
            return;
        }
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
