// The MS SQL Server catalogue extractor on a played-back SQL Server 2005
// database (no server of it runs here) of 500 tables of 20 columns each, a
// primary key, an index, a check and a default constraint per table and a
// foreign key to the table before: BM_ExtractReplayedMSSQL reads the whole
// catalogue into a side of the model through the tests' replaying
// connection, which answers each statement from a case built in memory from
// the shapes of the test case mssql/catalogue/shop2005.case. Its yardstick
// BM_ParseCreateTexts parses the same 500 tables written as a script with
// the MS SQL script parser.

#include "ReplayConnection.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcMSSQLDatabaseExtract.h"
#include "dbcMSSQLParser.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <cstdlib>
#include <cstdio>

namespace {

using dbcTest::ReplayAnswer;
using dbcTest::ReplayCase;

// Both benchmarks build this many tables, and the extraction fails its run on any other count.
// Tables, primary keys, foreign keys, checks and defaults take ids from 10000, 20000, 30000, 40000
// and 50000 upwards, so more than 10000 tables would make the ranges overlap.
constexpr int kTables = 500;
// Must stay at 6 or more, because the default, foreign key, index and check name the columns C3,
// C4, C5 and C6.
constexpr int kColumns = 20;

QString CaseDir()
{
    return QStringLiteral(DBC_MSSQL_CATALOGUE_DIR) + u'/';
}

// The id goes into the catalogue rows and also into the text or parameters of the statements asked
// per table, so both must take it from here.
int TableId(int t)
{
    return 10000 + t;
}

QString TableName(int t)
{
    return QStringLiteral("T%1").arg(t);
}

// The answer of the test case whose text holds Part.
const ReplayAnswer &Template(const ReplayCase &Shop, const QString &Part)
{
    // The first answer in case order wins, so Part has to be specific enough to pick one
    // statement. The reference points into Shop, which must outlive it.
    for (const auto &a : Shop.Answers())
        if (a->Sql.contains(Part))
            return *a;
    // A reference cannot say "not found", so a changed test case ends the program here with the
    // missing text named.
    std::fprintf(stderr, "no statement with %s in shop2005.case\n", qPrintable(Part));
    std::abort();
}

// Lets a row be written as a braced mix of numbers, strings and QVariant() for NULL; the order of
// the values must follow the columns of the answer it is added to.
std::vector<QVariant> Row(std::initializer_list<QVariant> Values)
{
    return Values;
}

// A column row of the table column query, after a template row of its kind.
std::vector<QVariant> ColumnRow(const ReplayAnswer &Columns, int Kind, int Colid)
{
    // The Goods rows of the test case: Id int, Name nvarchar, Price decimal.
    static const int templates[] = {0, 2, 6};
    // Kind must be 0, 1 or 2, and the answer needs at least seven rows, since kind 2 takes row 6.
    // The row is copied, so the template stays unchanged for the next column.
    std::vector<QVariant> row = Columns.Rows.at(size_t(templates[Kind]));
    row[0] = Colid;
    row[1] = Colid == 1 ? QStringLiteral("Id") : QStringLiteral("C%1").arg(Colid);
    if (Colid == 1)
        row[11] = 0; // no identity
    return row;
}

// Builds the case in two passes: first the statements of the empty database's case, with rows for
// all the tables added, then the statements that are asked once for each table. Names and ids must
// agree between the passes.
std::shared_ptr<ReplayCase> Catalogue()
{
    const auto empty = ReplayCase::Load(CaseDir() + QStringLiteral("empty2005.case"));
    const auto shop = ReplayCase::Load(CaseDir() + QStringLiteral("shop2005.case"));
    auto c = std::make_shared<ReplayCase>();
    // Compared with the statement text literally, including the line breaks and the blank in 'U ';
    // if the text differs, no table rows are added.
    const QString tables = QStringLiteral("from sys.objects o\nleft join sys.schemas s on s.schema_id = o.schema_id\n"
                                          "where o.type = 'U '");
    for (const auto &a : empty->Answers()) {
        // Find may give null when the shop case lacks the statement with these parameters; the
        // empty case's own columns are used then.
        const ReplayAnswer *shape = shop->Find(a->Sql, a->Params);
        ReplayAnswer &n = c->Add(a->Sql, shape ? shape->Columns : a->Columns);
        n.Params = a->Params;
        // Rows the empty database already returns are kept, and the generated ones follow them. A
        // statement that matches none of the tests below keeps just these.
        n.Rows = a->Rows;
        for (int t = 0; t < kTables; ++t) {
            const int id = TableId(t);
            const QString name = TableName(t);
            if (a->Sql.contains(tables))
                n.Rows.push_back(Row({id, name, QStringLiteral("dbo"), 1, QVariant(), QVariant(), 1, 1, 0}));
            else if (a->Sql.contains(QStringLiteral("from sys.indexes i")))
                n.Rows.push_back(Row({QStringLiteral("IX_%1").arg(name), name, QStringLiteral("dbo"), 2, id, 80, 2,
                                      QStringLiteral("U "), 1, 1, 0, 0, 0, 0, QVariant(), QStringLiteral("PRIMARY"),
                                      QVariant(), QVariant(), QVariant(), 0, 0, 1, 1, 0}));
            else if (a->Sql.contains(QStringLiteral("from sys.key_constraints o")))
                n.Rows.push_back(Row({20000 + t, name, QStringLiteral("PK_%1").arg(name), QStringLiteral("dbo"), 90, 1, 1, 1}));
            else if (a->Sql.contains(QStringLiteral("from sys.foreign_keys fk")) && t > 0)
                n.Rows.push_back(Row({30000 + t, QStringLiteral("FK_%1").arg(name), id, TableId(t - 1), name,
                                      TableName(t - 1), QStringLiteral("dbo"), QStringLiteral("dbo"), 0, 1, 1, 1, 0}));
            else if (a->Sql.contains(QStringLiteral("from sys.check_constraints o")))
                n.Rows.push_back(Row({40000 + t, name, QStringLiteral("CK_%1").arg(name), QStringLiteral("dbo"), 1, 1, 0,
                                      QStringLiteral("([C6]>=(0))")}));
            else if (a->Sql.contains(QStringLiteral("from sys.default_constraints c")))
                n.Rows.push_back(Row({50000 + t, QStringLiteral("DF_%1").arg(name), name, QStringLiteral("C3"),
                                      QStringLiteral("((0))"), QStringLiteral("dbo"), 0, 1, 1}));
        }
    }

    // The statements asked per table, made from their test-case shapes.
    const ReplayAnswer &groups = Template(*shop, QStringLiteral("i.id = 2001\n"));
    const ReplayAnswer &columns = Template(*shop, QStringLiteral("where c.object_id = :ID"));
    // Answers of the column query can share one text and differ in parameters, so the one for the
    // table with ID 2001 is found by its parameter. The case must hold it, as its rows are the
    // templates for every column below.
    const ReplayAnswer *goodsColumns = nullptr;
    for (const auto &a : shop->Answers())
        if (a->Sql == columns.Sql && a->Params.value(QStringLiteral("ID")).toString() == QLatin1String("2001"))
            goodsColumns = a.get();
    const ReplayAnswer &help = Template(*shop, QStringLiteral("exec sp_helpindex 'dbo.Goods'"));
    // The line break after each number makes the match end there, so an id that merely starts with
    // the same digits is not taken.
    const ReplayAnswer &indexColumns = Template(*shop, QStringLiteral("ic.object_id = 2001\nand ic.index_id = 2\n"));
    const ReplayAnswer &fkColumns = Template(*shop, QStringLiteral("fk.constraint_object_id = 6004\n"));
    for (int t = 0; t < kTables; ++t) {
        const QString id = QString::number(TableId(t));
        const QString name = TableName(t);
        // Replacing works in place, so it is done on a copy of the template's text. For t = 7 the
        // statement asks for i.id = 10007.
        ReplayAnswer &g = c->Add(QString(groups.Sql).replace(QStringLiteral("i.id = 2001"), QStringLiteral("i.id = ") + id),
                                 groups.Columns);
        g.Rows.push_back(Row({QStringLiteral("PRIMARY"), name, QStringLiteral("PK_%1").arg(name)}));

        ReplayAnswer &cols = c->Add(columns.Sql, columns.Columns);
        // The text of this query is the same for all tables; only the parameters tell the 500
        // answers apart.
        cols.Params = {{QStringLiteral("ID"), id}, {QStringLiteral("SNAME"), QStringLiteral("dbo")},
                       {QStringLiteral("TNAME"), name}};
        // Column 1 is the int Id, then the kinds repeat by col % 3: C2 is decimal (2), C3 int (0),
        // C4 nvarchar (1), C5 decimal again. TableScript follows the same cycle.
        for (int col = 1; col <= kColumns; ++col)
            cols.Rows.push_back(ColumnRow(*goodsColumns, col == 1 ? 0 : col % 3, col));

        ReplayAnswer &h = c->Add(QStringLiteral("exec sp_helpindex 'dbo.%1'").arg(name), help.Columns);
        h.Rows.push_back(Row({QStringLiteral("IX_%1").arg(name), QStringLiteral("nonclustered"), QStringLiteral("C5")}));
        h.Rows.push_back(Row({QStringLiteral("PK_%1").arg(name), QStringLiteral("clustered, unique, primary key"),
                              QStringLiteral("Id")}));

        // Only the object id is replaced; the statement still asks for index 2, which is the IX_
        // index here.
        ReplayAnswer &ic = c->Add(QString(indexColumns.Sql).replace(QStringLiteral("ic.object_id = 2001"),
                                                                    QStringLiteral("ic.object_id = ") + id),
                                  indexColumns.Columns);
        ic.Rows.push_back(Row({5, 0, 1, QStringLiteral("C5")}));

        // T0 has no table before it and so no foreign key. For t = 7 the constraint id is 30007,
        // the one listed for FK_T7 in the first pass.
        if (t > 0) {
            ReplayAnswer &fk = c->Add(QString(fkColumns.Sql).replace(QStringLiteral("constraint_object_id = 6004"),
                                                                     QStringLiteral("constraint_object_id = %1").arg(30000 + t)),
                                      fkColumns.Columns);
            fk.Rows.push_back(Row({1, QStringLiteral("C4"), QStringLiteral("Id")}));
        }
    }
    return c;
}

void BM_ExtractReplayedMSSQL(benchmark::State &state)
{
    // Built before the loop, so that loading the cases and making the rows are not measured.
    const auto catalogue = Catalogue();
    int tables = 0;
    int statements = 0;
    for (auto _ : state) {
        // A new connection, extractor and model each round keep one round's tables and asked
        // statements out of the next one's counts. The connection is declared first and so
        // outlives the extractor that points to it.
        dbcTest::ReplayConnection connection(catalogue);
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("shop");
        TMSSQLDBExtract extract;
        TDBStructure side;
        QStringList errors;
        extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        extract.ShowFullLog = false;
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        // Set before extracting, to match the 2005 cases the answers were made from.
        side.GetMetadata()->MSSQLServerOptions.SQLServerVersion = st_MSSQL2005;
        if (!extract.ExtractDatabase()) {
            state.SkipWithError(qPrintable(errors.join(u'\n')));
            return;
        }
        tables = side.GetMetadata()->Tables().Count();
        statements = int(connection.Asked().size());
    }
    // Extraction can report success and still leave tables out, which would make the time look
    // better than it is; the count is that of the last round.
    if (tables != kTables)
        state.SkipWithError("not every table was read");
    state.counters["tables"] = tables;
    state.counters["statements"] = statements;
}
BENCHMARK(BM_ExtractReplayedMSSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gives four entries per table: the table, GO, its index, GO. Each foreign key refers to the table
// before, which the script has already created by then.
QStringList TableScript()
{
    QStringList lines;
    for (int t = 0; t < kTables; ++t) {
        const QString name = TableName(t);
        QStringList cols{QStringLiteral("Id int NOT NULL")};
        for (int c = 2; c <= kColumns; ++c)
            cols << (c % 3 == 0   ? QStringLiteral("C%1 int").arg(c)
                     : c % 3 == 1 ? QStringLiteral("C%1 nvarchar(10)").arg(c)
                                  : QStringLiteral("C%1 decimal(18,2) NOT NULL").arg(c));
        cols << QStringLiteral("CONSTRAINT PK_%1 PRIMARY KEY CLUSTERED (Id)").arg(name)
             << QStringLiteral("CONSTRAINT CK_%1 CHECK ([C6]>=(0))").arg(name)
             << QStringLiteral("CONSTRAINT DF_%1 DEFAULT ((0)) FOR C3").arg(name);
        if (t > 0)
            cols << QStringLiteral("CONSTRAINT FK_%1 FOREIGN KEY (C4) REFERENCES dbo.%2 (Id)").arg(name, TableName(t - 1));
        lines << QStringLiteral("CREATE TABLE dbo.%1 (%2)").arg(name, cols.join(QStringLiteral(", "))) << QStringLiteral("GO")
              << QStringLiteral("CREATE INDEX IX_%1 ON dbo.%1 (C5) WITH FILLFACTOR = 80").arg(name) << QStringLiteral("GO");
    }
    return lines;
}

// The script is made once outside the loop, while each round parses into an empty model. Parser
// messages are dropped, so the tables counter is what shows whether all 500 were read.
void BM_ParseCreateTexts(benchmark::State &state)
{
    const QStringList script = TableScript();
    int tables = 0;
    for (auto _ : state) {
        TObjs objs;
        objs.SetDatabaseType(dbMSSQL);
        TMSSQLParser parser(&objs);
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        parser.ParseScript(script, &objs);
        tables = objs.Tables().Count();
    }
    state.counters["tables"] = tables;
}
BENCHMARK(BM_ParseCreateTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Written out instead of using BENCHMARK_MAIN so that a QCoreApplication exists for as long as the
// benchmarks run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
