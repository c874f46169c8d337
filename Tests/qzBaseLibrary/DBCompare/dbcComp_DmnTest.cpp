// The texts of domains and user types per dialect, and PostgreSQL
// conversions.
#include "ComparerFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the table: setup fills a domain that is already filed in a side of dialect db, and
// def and drop are the exact texts expected, line breaks included.
struct DomainTextCase
{
    const char *what;
    TDatabaseType db;
    // Receives the domain by reference and may also change the options of its side through Objs,
    // as the MS SQL rows do with the server version.
    std::function<void(TDmnData &)> setup;
    const char *def;
    const char *drop;
};

const DomainTextCase kDomainTexts[] = {
    {"firebird", dbInterBase,
     [](TDmnData &d) {
         // The type column carries the type, length, default, nullability and check of the domain
         // itself.
         TFldData *t = d.TypeColumn();
         t->FieldType = iftVarchar;
         t->Length = 20;
         t->DefaultValue = QStringLiteral("''");
         t->Nullable = false;
         // The value brings its own parentheses, and the expected text has just one pair.
         t->Check = QStringLiteral("(VALUE <> '')");
     },
     "CREATE DOMAIN D_NAME AS VARCHAR(20) DEFAULT '' NOT NULL CHECK(VALUE <> '')",
     "/* Drop: D_NAME (TDmnData) */\r\nDROP DOMAIN D_NAME"},
    {"postgresql domain", dbPostgreSQL, [](TDmnData &d) { d.TypeColumn()->FieldType = iftInteger; },
     "CREATE DOMAIN \"D_NAME\" integer", "DROP DOMAIN \"D_NAME\""},
    {"postgresql base type", dbPostgreSQL,
     [](TDmnData &d) {
         // Turns CREATE DOMAIN into CREATE TYPE. ALIGNMENT and STORAGE are not set in this row, so
         // int4 and plain in the expected text are the defaults of the options.
         d.PGOptions()->IsType = true;
         d.PGOptions()->Input = QStringLiteral("name_in");
         d.PGOptions()->Output = QStringLiteral("name_out");
     },
     "CREATE TYPE \"D_NAME\"(\r\nINPUT = name_in,\r\nOUTPUT = name_out,\r\nALIGNMENT = int4,\r\nSTORAGE = plain)",
     "DROP TYPE \"D_NAME\""},
    {"postgresql type without options", dbPostgreSQL,
     [](TDmnData &d) {
         d.PGOptions()->IsType = true;
         // Takes away both defaults, which leaves only the line break between the brackets.
         d.PGOptions()->Alignment = iftUnknown;
         d.PGOptions()->Storage.clear();
     },
     "CREATE TYPE \"D_NAME\"(\r\n)", "DROP TYPE \"D_NAME\""},
    {"ms sql 2000", dbMSSQL,
     [](TDmnData &d) {
         // Here the type text comes from BaseTypeName, while the type column supplies only NOT
         // NULL.
         d.BaseTypeName = QStringLiteral("varchar(20)");
         d.TypeColumn()->Nullable = false;
         d.Objs->MSSQLServerOptions.SQLServerVersion = st_MSSQL2000;
     },
     "EXEC sp_addtype N'D_NAME', N'varchar(20)', N'NOT NULL'", "exec sp_droptype 'D_NAME'"},
    {"ms sql 2005 xml schema collection", dbMSSQL,
     [](TDmnData &d) {
         // This base type name selects another pair of statements instead of sp_addtype and
         // sp_droptype, and Body becomes the N'' literal.
         d.BaseTypeName = QStringLiteral("XML SCHEMA COLLECTION");
         d.Body = QStringLiteral("<schema/>");
         d.Objs->MSSQLServerOptions.SQLServerVersion = st_MSSQL2005;
     },
     "CREATE XML SCHEMA COLLECTION D_NAME AS N'<schema/>'", "DROP XML SCHEMA COLLECTION D_NAME"},
    {"ase", dbSybaseASE, [](TDmnData &d) { d.BaseTypeName = QStringLiteral("int"); },
     "EXEC sp_addtype 'D_NAME', 'int', 'NULL'", "exec sp_droptype 'D_NAME'"},
    {"oracle type with added attribute", dbOracle,
     [](TDmnData &d) {
         d.TypeKind = 2;
         TFldData *a = d.Attributes.AddNew(&d, QStringLiteral("CODE"));
         a->FieldType = iftVarChar2;
         a->Length = 20;
         // Added attributes are kept apart from the original ones: CODE is written in CREATE TYPE,
         // NOTE in the ALTER TYPE after it.
         TFldData *b = d.AddedAttributes.AddNew(&d, QStringLiteral("NOTE"));
         b->FieldType = iftVarChar2;
         b->Length = 40;
         // Shows only at the end of the ALTER TYPE statement.
         d.Cascade = true;
     },
     "CREATE OR REPLACE TYPE D_NAME AS OBJECT\r\n  (CODE VARCHAR2(20));\r\n\r\nALTER TYPE D_NAME ADD ATTRIBUTE\r\n  "
     "(NOTE VARCHAR2(40))\r\n   CASCADE",
     "DROP TYPE D_NAME"},
};

class DomainTexts : public ::testing::TestWithParam<DomainTextCase>
{
};

TEST_P(DomainTexts, DefAndDropPerDialect)
{
    // The dialect is set before the domain is created, and setup runs last, so a row can override
    // whatever creating and filing the object put in place.
    const DomainTextCase &c = GetParam();
    TObjs side;
    side.SetDatabaseType(c.db);
    auto d = new TDmnData(&side);
    d->SetObjName(QStringLiteral("D_NAME"));
    // The test does not delete the domain; once filed, it is left to the side.
    side.AddObj(d, true);
    c.setup(*d);
    EXPECT_EQ(d->Def().toStdString(), c.def);
    EXPECT_EQ(d->DropDef().toStdString(), c.drop);
}

INSTANTIATE_TEST_SUITE_P(Dialects, DomainTexts, ::testing::ValuesIn(kDomainTexts),
                         [](const ::testing::TestParamInfo<DomainTextCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "ms sql 2000" becomes "ms_sql_2000". The names must also
                             // be unique within the suite.
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST(PostgreSQLConversion, DefAndDrop)
{
    TObjs side;
    side.SetDatabaseType(dbPostgreSQL);
    TCnvData c(&side);
    c.SetObjName(QStringLiteral("gbk_to_utf8"));
    c.SetSchema(QStringLiteral("public"));
    c.IsDefault = true;
    c.SourceEncoding = QStringLiteral("GBK");
    c.DestEncoding = QStringLiteral("UTF8");
    // Given without a schema; the expected text puts the conversion's own schema, public, before
    // it.
    c.FunctionName = QStringLiteral("gbk_to_utf8");
    EXPECT_EQ(c.Def().toStdString(),
              "CREATE DEFAULT CONVERSION public.gbk_to_utf8 FOR 'GBK' TO 'UTF8' FROM public.gbk_to_utf8");
    EXPECT_EQ(c.DropDef().toStdString(), "DROP CONVERSION public.gbk_to_utf8");
}

} // namespace
