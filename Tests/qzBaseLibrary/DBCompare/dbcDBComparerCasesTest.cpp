// The comparer's case table: each row builds a master and a target side,
// compares them (once, or in the upgrade's passes) and compares the script
// with cases/<name>.expected. With DBC_WRITE_CASES set the files are
// written from the results instead, for review. Each script also runs on an
// embedded Firebird database made from the target side, whose tables then
// have the master's columns in the master's order.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// The profile upgrade's first pass: everything but foreign keys and
// descriptions.
const TCmpObjSetType kUpgradeFirstPass = AllCmpObjects - TCmpObjSetType{coForeignKey, coDescription};

struct Case
{
    const char *name;
    Fill master;
    Fill target;
    // One comparison per entry.
    std::vector<TCmpObjSetType> passes = {AllCmpObjects};
    // After the passes the target's tables are the master's.
    bool converges = true;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<Case> kCases = {
    {"new_table_computed",
     [](FixtureBuilder &b) {
         b.Table("ORDERLINE", {IdCol(), Col("QTY", iftInteger), Col("PRICE", iftNumeric).Numeric(18, 4),
                               Col("AMOUNT", iftUnknown).ComputedBy("(QTY * PRICE)").Describe("金额"),
                               Col("MEMO", iftVarchar, 40).Describe("备注")})
             ->Description = Text("订单行");
     },
     [](FixtureBuilder &) {}},
    {"column_added",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60).NotNull().Default("''")}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); }},
    {"column_dropped",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("OLDCODE", iftChar, 10), Col("NAME", iftVarchar, 60)}); }},
    {"columns_reordered",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60), Col("CODE", iftVarchar, 20)}); }},
    {"table_dropped",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         b.Table("OLDLOG", {IdCol(), Col("TEXT", iftVarchar, 200)});
     }},
    {"description_only",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()})->Description = Text("商品"); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     {kUpgradeFirstPass}},
    {"description_written",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()})->Description = Text("商品"); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); }},
    {"temporary_to_plain",
     [](FixtureBuilder &b) { b.Table("WORKLIST", {IdCol()}); },
     [](FixtureBuilder &b) {
         TTblData *t = b.Table("WORKLIST", {IdCol(), Col("OLD", iftInteger)});
         t->GlobalTemporary = true;
         t->OnCommit = tocDelete;
     }},
    {"plain_to_temporary_refused",
     [](FixtureBuilder &b) {
         TTblData *t = b.Table("WORKLIST", {IdCol()});
         t->GlobalTemporary = true;
         t->OnCommit = tocPreserve;
     },
     [](FixtureBuilder &b) { b.Table("WORKLIST", {IdCol()}); },
     {AllCmpObjects},
     false},
    {"upgrade_two_passes",
     [](FixtureBuilder &b) {
         b.Table("PARTNER", {IdCol(), Col("NAME", iftVarchar, 60)});
         b.Table("BILL", {IdCol(), Col("PARTNER_ID", iftInteger)});
     },
     [](FixtureBuilder &b) { b.Table("PARTNER", {IdCol()}); },
     {kUpgradeFirstPass, TCmpObjSetType{coForeignKey}}},
    {"foreign_keys_alone",
     [](FixtureBuilder &b) {
         b.Table("PARTNER", {IdCol(), Col("NAME", iftVarchar, 60)});
         b.Table("BILL", {IdCol()});
     },
     [](FixtureBuilder &b) { b.Table("PARTNER", {IdCol(), Col("OLD", iftInteger)}); },
     {TCmpObjSetType{coForeignKey}},
     false},
    {"no_difference",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); }},
};

QString CasePath(const char *name)
{
    return QStringLiteral(DBC_CASES_DIR "/") + QLatin1String(name) + QStringLiteral(".expected");
}

class ComparerCases : public NoMessageBox, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ComparerCases, ScriptMatchesTheCaseFile)
{
    const Case &c = GetParam();
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    QString actual;
    for (size_t i = 0; i < c.passes.size(); ++i) {
        if (c.passes.size() > 1)
            actual += QStringLiteral("-- pass %1\n").arg(i + 1);
        run.errors.clear();
        ASSERT_TRUE(run.Run(c.passes[i]));
        actual += Render(run.exec);
        for (int m = 0; m < run.comparer.MsgManager().Count(); ++m)
            actual += QStringLiteral("-- error ") + run.comparer.MsgManager().Msg(m).Text + u'\n';
        EXPECT_EQ(run.errors.size(), run.comparer.MsgManager().GetErrCount()) << "every error is reported and counted";
    }
    QFile file(CasePath(c.name));
    if (qEnvironmentVariableIsSet("DBC_WRITE_CASES")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << CasePath(c.name).toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(file.readAll()).toStdString());
}

// The names of a table's columns in the order the engine keeps them.
QStringList EngineColumns(TestSupport::Database &db, const QString &table)
{
    TIBCQuery query(db.Connection());
    query.SetSQL(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                "ORDER BY RDB$FIELD_POSITION"));
    query.Param(0).SetValue(table);
    query.Open();
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Field(0).AsString();
    return names;
}

TEST_P(ComparerCases, ScriptRunsOnTheEngine)
{
    const Case &c = GetParam();
    TestSupport::TempDir dir(QStringLiteral("dbc-case"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("target.fdb"));
    {
        TIBCConnection create;
        create.SetDatabase(file);
        create.SetUsername(QStringLiteral("SYSDBA"));
        create.CreateDatabase(16384, QStringLiteral("GBK"));
        create.Disconnect();
    }
    TestSupport::Database db(file);
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    ASSERT_TRUE(run.comparer.ExtractDatabases());
    // The target as it is, with a row in every table.
    const TObjList &targetTables = run.Target().Tables();
    for (int i = 0; i < targetTables.Count(); ++i) {
        db.Exec(targetTables.Object(i)->CreateDef());
        db.Exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(targetTables.Object(i)->ObjName));
    }
    for (const TCmpObjSetType &pass : c.passes) {
        ASSERT_TRUE(run.Run(pass));
        ASSERT_EQ(run.exec.GetStatement(2)->StatType, stConnect);
        for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
            const TStatement *st = run.exec.GetStatement(i);
            // The script's executor attaches afresh where the script
            // connects and reconnects.
            if (st->StatType == stConnect || st->StatType == stReconnect) {
                db.Connection().Disconnect();
                db.Connection().Connect();
                continue;
            }
            if (st->StatType != stStatement && st->StatType != stDescription)
                continue;
            const QString text = st->Lines.join(QStringLiteral("\r\n"));
            try {
                db.Exec(text);
            } catch (const std::exception &e) {
                ADD_FAILURE() << text.toStdString() << ": " << e.what();
            }
        }
    }
    if (!c.converges)
        return;
    const TObjList &masterTables = run.Master().Tables();
    for (int i = 0; i < masterTables.Count(); ++i) {
        auto table = static_cast<TTblData *>(masterTables.Object(i));
        QStringList wanted;
        for (const auto &f : table->Fields)
            wanted << f->ObjName;
        EXPECT_EQ(EngineColumns(db, table->ObjName), wanted) << table->ObjName.toStdString();
    }
    for (int i = 0; i < targetTables.Count(); ++i) {
        const TDbObj *table = targetTables.Object(i);
        if (!table->RefObj) {
            EXPECT_TRUE(EngineColumns(db, table->ObjName).isEmpty()) << table->ObjName.toStdString() << " is dropped";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firebird, ComparerCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// After the script ran the two sides are equal; a script of equal sides has
// the header alone, and nothing in it to run.
TEST_F(NoMessageBox, EqualSidesGiveNothingToRun)
{
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); };
    run.target.fill = run.master.fill;
    ASSERT_TRUE(run.Run());
    EXPECT_FALSE(run.exec.HasRunnableStatements());
    run.target.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); };
    ASSERT_TRUE(run.Run());
    EXPECT_TRUE(run.exec.HasRunnableStatements());
}

} // namespace
