// The DB2 catalogue extractor on a replayed catalogue (db2/shop.case):
// every catalogue query asked word for word and filtering the system
// schemas, the model of the whole run and of each gated step against golden
// files, descending index columns, the function path of views, the missing
// preconditions, and the catalogue's column types as table rows.

#include "DB2ModelDump.h"
#include "GoldenFile.h"
#include "ReplayConnection.h"
#include "TestFolders.h"
#include "dbcDB2DatabaseExtract.h"
#include "dbcDBStructure.h"

#include <gtest/gtest.h>

namespace {

QString DB2CaseFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/db2/")) + Name;
}

// The case, followed by the answers of a server without objects of the
// kinds not read (not_read.case); the case's own answers come first.
std::shared_ptr<dbcTest::ReplayCase> DB2Played(const QString &CaseName)
{
    auto played = dbcTest::ReplayCase::Load(DB2CaseFile(CaseName + QStringLiteral(".case")));
    played->Append(*dbcTest::ReplayCase::Load(DB2CaseFile(QStringLiteral("not_read.case"))));
    return played;
}

// A DB2 extractor on a replayed catalogue, with what it reports.
struct ReplayedDB2
{
    explicit ReplayedDB2(const QString &CaseName)
        : connection(DB2Played(CaseName), dbDB2)
    {
        connection.OnMiss = [this](const QString &sql) { misses << sql; };
        connection.Lenient = qEnvironmentVariableIsSet("QZ_RECORD_CASE");
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("SHOP");
        connection.ConnectionOptions()->HostName = QStringLiteral("db.example");
        connection.ConnectionOptions()->UserName = QStringLiteral("DB2ADMIN");
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        extract.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
        extract.OnProgressUpdate = [this](QObject *sender, int value, int max) {
            if (sender == &extract)
                progress << QStringLiteral("%1/%2").arg(value).arg(max);
        };
    }
    TObjs &Objs() { return *side.GetMetadata(); }
    QStringList Dump()
    {
        QStringList out{QStringLiteral("-- model")};
        out << dbcTest::DB2DumpModel(Objs()) << QStringLiteral("-- links") << dbcTest::OraDumpLinks(Objs())
            << QStringLiteral("-- not read") << Objs().NotReadObjects << QStringLiteral("-- errors") << errors
            << QStringLiteral("-- log") << log
            << QStringLiteral("-- progress ") + progress.join(u' ');
        return out;
    }

    dbcTest::ReplayConnection connection;
    TDBStructure side;
    TDB2DBExtract extract;
    QStringList misses;
    QStringList errors;
    QStringList log;
    QStringList progress;
};

TEST(TDB2DBExtract, ReadsTheSyscatViewsAndReReadsTheTexts)
{
    ReplayedDB2 r(QStringLiteral("shop"));
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    EXPECT_FALSE(r.connection.GetConnected());
    EXPECT_EQ(r.Objs().DatabaseType, dbDB2);
    EXPECT_EQ(r.Objs().ConnectionOptions.DatabaseName, QStringLiteral("SHOP"));
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n', DB2CaseFile(QStringLiteral("shop.expected")));

    // Every main query leaves the system schemas out.
    int filtered = 0;
    for (const QString &sql : r.connection.Asked()) {
        if (sql.contains(QLatin1String(":TBL")) || sql.contains(QLatin1String(":CON")) || !sql.contains(QLatin1String("schema")))
            continue;
        ++filtered;
        EXPECT_TRUE(sql.contains(QLatin1String("not like 'SYSCAT%'"))) << qPrintable(sql);
        EXPECT_TRUE(sql.contains(QLatin1String("'SYSTOOLS'"))) << qPrintable(sql);
    }
    // Seven kinds read, seven of a schema named.
    EXPECT_EQ(filtered, 14);

    // A view keeps the function path of the catalogue after its text is
    // read again, and its body comes from the text.
    auto *view = static_cast<TViwData *>(r.Objs().GetView(QStringLiteral("APP.V_GOODS")));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->FuncPath, QStringLiteral("\"SYSIBM\",\"SYSFUN\",\"SYSPROC\",\"APP\""));
    EXPECT_EQ(view->Body, QStringLiteral("SELECT GOODS_ID, CODE FROM GOODS"));
    // The texts set the current schema while they are read; the side keeps
    // none afterwards.
    EXPECT_TRUE(r.Objs().CurrentSchema.isEmpty());
}

class DB2GatedStep : public ::testing::TestWithParam<int>
{
};

// Each gate alone: its own step and the re-reading of what it read.
TEST_P(DB2GatedStep, ReadsOnlyItsKinds)
{
    static const struct
    {
        const char *name;
        int gate;
    } gates[] = {{"tables", coTable},           {"views", coView},     {"procedures", coProcedure},
                 {"triggers", coTrigger},       {"indexes", coIndex},  {"primary_keys", coPrimaryKey},
                 {"unique", coUnique},          {"foreign_keys", coForeignKey}, {"checks", coCheck}};
    const auto &g = gates[GetParam()];
    ReplayedDB2 r(QStringLiteral("shop"));
    r.extract.CompareObjects = TCmpObjSetType{TCmpObjType(g.gate)};
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n',
                          DB2CaseFile(QStringLiteral("step_%1.expected").arg(QLatin1String(g.name))));
}

INSTANTIATE_TEST_SUITE_P(Gates, DB2GatedStep, ::testing::Range(0, 9));

TEST(TDB2DBExtract, MissingPreconditionsAreReportedAndNothingIsRead)
{
    TDB2DBExtract extract;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &text) { errors << text; };
    EXPECT_FALSE(extract.ExtractDatabase());
    ReplayedDB2 r(QStringLiteral("shop"));
    r.extract.SetDBStructure(nullptr);
    EXPECT_FALSE(r.extract.ExtractDatabase());
    EXPECT_TRUE(r.connection.Asked().isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("TDB2DBExtract.ExtractDatabase(): Connection property not assigned."));
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors.front(), QStringLiteral("TDB2DBExtract.ExtractDatabase(): DBStructure not assigned."));
}

TEST(TDB2DBExtract, IndexColumnsSplitAtPlusAndMinusWithMinusDescending)
{
    using Columns = std::vector<std::pair<QString, int>>;
    const struct
    {
        const char *colNames;
        Columns columns;
    } rows[] = {
        {"+A+B", {{"A", 0}, {"B", 0}}},
        {"-A", {{"A", 2}}},
        {"+CODE-GOODS_ID+X", {{"CODE", 0}, {"GOODS_ID", 2}, {"X", 0}}},
        {"", {}},
        {"A+B", {}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TDB2DBExtract::IndexColumns(QLatin1String(r.colNames)), r.columns) << r.colNames;
}

TEST(TDB2DBExtract, CatalogueTypeNamesGiveTheModelsTypes)
{
    const struct
    {
        const char *name;
        TDBFieldType type;
        int length, precision, scale;
    } rows[] = {
        {"INTEGER", iftInteger, 0, 0, 0},      {"int", iftInteger, 0, 0, 0},
        {"DECIMAL", iftDecimal, 0, 10, 2},     {"VARCHAR", iftVarchar, 30, 0, 0},
        {"CHARACTER", iftChar, 30, 0, 0},      {"nvarchar", iftNVarChar, 15, 0, 0},
        {"long varchar", iftLongVarchar, 0, 0, 0}, {"TIMESTAMP", iftTimeStamp, 0, 0, 0},
        {"CLOB", iftClob, 30, 0, 0},           {"float", iftFloat, 0, 10, 2},
    };
    TDBStructure side;
    TDB2DBExtract extract;
    extract.SetDBStructure(&side);
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &text) { errors << text; };
    for (const auto &r : rows) {
        TFldData fld(side.GetMetadata());
        extract.ColumnType(&fld, QLatin1String(r.name), 30, 10, 2, false);
        EXPECT_EQ(fld.FieldType, r.type) << r.name;
        EXPECT_EQ(fld.Length, r.length) << r.name;
        EXPECT_EQ(fld.Precision, r.precision) << r.name;
        EXPECT_EQ(fld.Scale, r.scale) << r.name;
        EXPECT_FALSE(fld.Nullable);
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    TFldData graphic(side.GetMetadata());
    extract.ColumnType(&graphic, QStringLiteral("GRAPHIC"), 10, 10, 0, true);
    EXPECT_EQ(graphic.FieldType, iftUnknown);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unknown datatype: graphic")});
}

} // namespace
