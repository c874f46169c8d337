// A side written as a script and the same side as its server gives it back
// (SHOW CREATE TABLE of MariaDB, the catalogue texts of PostgreSQL) compare
// equal; a real change beside the server's spellings is still found.

#include "ComparerFixture.h"

#include "dbcMySQLParser.h"
#include "dbcOracleParser.h"
#include "dbcPGSQLParser.h"

#include <gtest/gtest.h>

namespace {

// The runnable statements that make Target into Master, none of the two
// scripts failing to read.
template <typename Parser>
QStringList Compared(TDatabaseType Db, const QString &Master, const QString &Target)
{
    // An empty list from here is read by the tests as "no difference". A script that failed to
    // read could also leave it empty, so the run and the errors of both sides are checked first.
    dbcTest::ScriptComparison<Parser> c(Db);
    EXPECT_TRUE(c.Run(Master, Target)) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.master.errors.isEmpty()) << qPrintable(c.master.errors.join(u'\n'));
    EXPECT_TRUE(c.target.errors.isEmpty()) << qPrintable(c.target.errors.join(u'\n'));
    // The statements carry Master's wording, because they change Target into Master. The tests
    // below therefore look for the written form, never for the server's.
    return c.Runnable();
}

// The forms the conversion writes for MySQL.
const char *const kMySQLWritten = R"(CREATE TABLE `goods` (
  ID_ BIGINT NOT NULL,
  CD_ TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  QTY DOUBLE DEFAULT '0',
  PRICE DECIMAL(18,2) DEFAULT '0.00',
  CODE_ VARCHAR(20),
  KIND_ VARCHAR(10),
  PRIMARY KEY (ID_),
  CONSTRAINT UNQ_GOODS_CODE UNIQUE (CODE_),
  CONSTRAINT CHK_GOODS_KIND CHECK (KIND_ IN ('A', 'B') OR KIND_ IS NULL)
);)";

// What MariaDB gives back for it: %1 the QTY default, %2 the check's list,
// %3 the unique key's columns.
const char *const kMariaDBRead = R"(CREATE TABLE `goods` (
  `ID_` bigint(20) NOT NULL,
  `CD_` timestamp NOT NULL DEFAULT current_timestamp(),
  `QTY` double DEFAULT %1,
  `PRICE` decimal(18,2) DEFAULT 0.00,
  `CODE_` varchar(20) DEFAULT NULL,
  `KIND_` varchar(10) DEFAULT NULL,
  PRIMARY KEY (`ID_`),
  UNIQUE KEY `UNQ_GOODS_CODE` (%3),
  CONSTRAINT `CHK_GOODS_KIND` CHECK (`KIND_` in (%2) or `KIND_` is null)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;)";

// Among the spellings that must not count are the display width in bigint(20), current_timestamp()
// with parentheses, numbers without quotes, an explicit DEFAULT NULL, UNIQUE KEY in place of a
// named constraint, and the table options after the closing parenthesis.
TEST(ReadBackForms, MariaDBSpellingsOfTheWrittenTable)
{
    // The values put in mean the same as the written table: 0 for '0', the list without a blank
    // after the comma, and the one key column in backquotes.
    const QStringList run = Compared<TMySQLParser>(dbMySQL, QLatin1String(kMySQLWritten),
                                  QString::fromLatin1(kMariaDBRead).arg(QStringLiteral("0"), QStringLiteral("'A','B'"),
                                                                        QStringLiteral("`CODE_`")));
    EXPECT_TRUE(run.isEmpty()) << qPrintable(run.join(u'\n'));
}

TEST(ReadBackForms, MariaDBChangesBesideItsSpellingsAreFound)
{
    // Three real changes at once: the QTY default is 1, the check allows 'C' instead of 'B', and
    // the unique key has KIND_ as a second column.
    const QString run = Compared<TMySQLParser>(dbMySQL, QLatin1String(kMySQLWritten),
                              QString::fromLatin1(kMariaDBRead)
                                  .arg(QStringLiteral("1"), QStringLiteral("'A','C'"), QStringLiteral("`CODE_`,`KIND_`")))
                            .join(u'\n');
    EXPECT_TRUE(run.contains(QLatin1String("QTY DOUBLE DEFAULT '0'"))) << qPrintable(run);
    // A changed unique key needs two statements, the drop of the index under its name and the new
    // key with Master's single column. The check is likewise dropped, and its written list has to
    // appear again.
    EXPECT_TRUE(run.contains(QLatin1String("DROP INDEX UNQ_GOODS_CODE"))) << qPrintable(run);
    EXPECT_TRUE(run.contains(QLatin1String("ADD UNIQUE UNQ_GOODS_CODE (CODE_)"))) << qPrintable(run);
    EXPECT_TRUE(run.contains(QLatin1String("DROP CONSTRAINT CHK_GOODS_KIND"))) << qPrintable(run);
    EXPECT_TRUE(run.contains(QLatin1String("KIND_ IN ('A', 'B')"))) << qPrintable(run);
    // CD_ and PRICE differ in spelling only. Any mention of them would mean that a real change
    // elsewhere in the table made the comparison report harmless differences as well.
    EXPECT_FALSE(run.contains(QLatin1String("CD_"))) << qPrintable(run);
    EXPECT_FALSE(run.contains(QLatin1String("PRICE"))) << qPrintable(run);
}

TEST(ReadBackForms, PostgreSQLCheckConditionsInItsOwnWords)
{
    const QString written = QStringLiteral(
        "CREATE TABLE public.t (passwd varchar(20), item varchar(10), qty integer,\n"
        "  CONSTRAINT chk_t_passwd CHECK (PASSWD IS NULL OR PASSWD = ''),\n"
        "  CONSTRAINT chk_t_item CHECK (ITEM IN ('A', 'B')),\n"
        "  CONSTRAINT chk_t_qty CHECK (QTY BETWEEN 0 AND 10));");
    // The server's form adds casts and parentheses, turns IN into = ANY over an array, and splits
    // BETWEEN 0 AND 10 into >= 0 AND <= 10. The marker stands for the second value of the item
    // list.
    const QString read = QStringLiteral(
        "CREATE TABLE public.t (passwd varchar(20), item varchar(10), qty integer,\n"
        "  CONSTRAINT chk_t_passwd CHECK (((passwd IS NULL) OR ((passwd)::text = ''::text))),\n"
        "  CONSTRAINT chk_t_item CHECK (((item)::text = ANY ((ARRAY['A'::character varying, "
        "'%1'::character varying])::text[]))),\n"
        "  CONSTRAINT chk_t_qty CHECK (((qty >= 0) AND (qty <= 10))));");
    // With B the array holds the same values as IN ('A', 'B'), so nothing may be left to run. With
    // C further down, only the item check differs.
    const QStringList same = Compared<TPGSQLParser>(dbPostgreSQL, written, read.arg(QLatin1Char('B')));
    EXPECT_TRUE(same.isEmpty()) << qPrintable(same.join(u'\n'));
    const QString run = Compared<TPGSQLParser>(dbPostgreSQL, written, read.arg(QLatin1Char('C'))).join(u'\n');
    EXPECT_TRUE(run.contains(QLatin1String("DROP CONSTRAINT chk_t_item"))) << qPrintable(run);
    // The other two checks keep their server wording in this run too, so they must stay out of the
    // statements although a neighbour in the same table has changed.
    EXPECT_FALSE(run.contains(QLatin1String("chk_t_passwd"))) << qPrintable(run);
    EXPECT_FALSE(run.contains(QLatin1String("chk_t_qty"))) << qPrintable(run);
}

// Expressions in the server's words (casts, quotes, parentheses) are no
// difference; a changed function, value, column or order still is.
TEST(ReadBackForms, PostgreSQLExpressionsInItsOwnWords)
{
    const QString written = QStringLiteral(
        "CREATE TABLE t (id integer, name varchar(20) DEFAULT 'x', k bigint DEFAULT nextval('s'),\n"
        "  total numeric GENERATED ALWAYS AS (id * 2) STORED);\n"
        "CREATE INDEX t_name ON t (upper(name), id DESC);\n"
        "CREATE INDEX t_part ON t (id) WHERE name <> '';\n");
    // The markers are, in order, the default of name, the sequence, the factor of the generated
    // column, the index function, the sort order and the literal of the partial index.
    const QString read = QStringLiteral(
        "CREATE TABLE t (id integer, name varchar(20) DEFAULT %1::character varying,\n"
        "  k bigint DEFAULT nextval('%2'::regclass), total numeric GENERATED ALWAYS AS (((id)::numeric * %3)) STORED);\n"
        "CREATE INDEX t_name ON t (%4((name)::text), id %5);\n"
        "CREATE INDEX t_part ON t (id) WHERE ((name)::text <> %6::text);\n");
    // A cast around a literal, a name or the sequence's text changes nothing in the meaning, so
    // these six values give back the written script.
    const QStringList same = Compared<TPGSQLParser>(
        dbPostgreSQL, written, read.arg("'x'", "s", "(2)::numeric", "upper", "DESC", "''"));
    EXPECT_TRUE(same.isEmpty()) << qPrintable(same.join(u'\n'));
    // All six places change together, each to another value in the same server wording, so a
    // comparison that merely ignored casted expressions would fail here.
    const QString run = Compared<TPGSQLParser>(dbPostgreSQL, written,
                                               read.arg("'y'", "s2", "(3)::numeric", "lower", "ASC", "'-'"))
                            .join(u'\n');
    // Five texts cover the six changes, because the index text holds both the function upper and
    // the order DESC. Each is the value of the written side.
    for (const char *text : {"SET DEFAULT 'x'", "SET DEFAULT nextval('s')", "generated always as ((id * 2))",
                             "(upper(name)), id DESC)", "WHERE name <> ''"})
        EXPECT_TRUE(run.contains(QLatin1String(text))) << text << "\n" << qPrintable(run);
}

TEST(ReadBackForms, OracleFunctionBasedIndexesAndVirtualColumnsQuotedByTheServer)
{
    const QString written = QStringLiteral(
        "CREATE TABLE T (NAME VARCHAR2(20), QTY NUMBER, V NUMBER GENERATED ALWAYS AS (QTY * 2) VIRTUAL);\n"
        "CREATE INDEX T_NAME ON T (UPPER(NAME), QTY DESC);\n");
    // The server puts the column names in quotes and drops the blanks around the operator. The
    // markers stand for the factor and for the index function.
    const QString read = QStringLiteral(
        "CREATE TABLE T (NAME VARCHAR2(20), QTY NUMBER, V NUMBER GENERATED ALWAYS AS (\"QTY\"*%1) VIRTUAL);\n"
        "CREATE INDEX T_NAME ON T (%2(\"NAME\"), QTY DESC);\n");
    const QStringList same = Compared<TOracleParser>(dbOracle, written, read.arg("2", "UPPER"));
    EXPECT_TRUE(same.isEmpty()) << qPrintable(same.join(u'\n'));
    // A factor of 3 and LOWER are real changes inside the quoted form, so the virtual column and
    // the index must both come back with the written expressions.
    const QString run = Compared<TOracleParser>(dbOracle, written, read.arg("3", "LOWER")).join(u'\n');
    EXPECT_TRUE(run.contains(QLatin1String("(QTY * 2)"))) << qPrintable(run);
    EXPECT_TRUE(run.contains(QLatin1String("UPPER(NAME)"))) << qPrintable(run);
}

} // namespace
