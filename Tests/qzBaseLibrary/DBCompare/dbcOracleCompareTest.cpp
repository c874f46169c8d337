// Oracle sides compared: a side written by the DDL export and read back by
// the Oracle parser compares equal to itself, and two script sides that
// differ give the statements of the case files in oracle/ (a changed
// package gives none, only a warning).

#include "ComparerFixture.h"
#include "OracleModelDump.h"
#include "TestFolders.h"
#include "dbcCustomSQLExec.h"
#include "dbcOracleParser.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace {

QString OracleFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/oracle/")) + Name;
}

QString ReadOracleFile(const QString &Name)
{
    QFile f(OracleFile(Name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Two Oracle sides read from scripts, compared with a recording list.
struct OracleComparison : dbcTest::ScriptComparison<TOracleParser>
{
    OracleComparison() : ScriptComparison(dbOracle)
    {
        comparer.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
        comparer.DatabaseType = dbOracle;
    }
    // Every statement, comments included, as the case files hold them.
    QStringList Script()
    {
        QStringList out;
        for (int i = 0; i < exec.GetStatementsCount(); ++i) {
            TStatement *st = exec.GetStatement(i);
            out << QStringLiteral("-- %1 %2 %3 %4")
                       .arg(dbcTest::OraEnumName(st->StatType), dbcTest::OraEnumName(st->ObjType),
                            dbcTest::OraEnumName(st->Operation), st->ObjName);
            out << st->Lines.join(u'\n').replace(QStringLiteral("\r"), QString());
        }
        return out;
    }

    QStringList log;
};

// The export of a side read from Script, as script lines.
QString OracleExported(const QString &Script, QString *ParseErrors = nullptr)
{
    TObjs objs;
    objs.SetDatabaseType(dbOracle);
    TOracleParser parser(&objs);
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    parser.ParseScript(Script.split(u'\n'), &objs);
    if (ParseErrors)
        *ParseErrors = parser.MsgManager().ErrSummary();
    QStringList lines;
    objs.ExtractMetadata(lines);
    return lines.join(QStringLiteral("\r\n")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class OracleRoundTrip : public ::testing::TestWithParam<const char *>
{
};

// Each corpus script's model, written by the DDL export and read back,
// compares equal to the model read from the script.
TEST_P(OracleRoundTrip, ExportedSideReadsBackEqual)
{
    const QString script = ReadOracleFile(QLatin1String(GetParam()) + QStringLiteral(".sql"));
    ASSERT_FALSE(script.isEmpty());
    const QString exported = OracleExported(script);
    OracleComparison c;
    ASSERT_TRUE(c.Run(script, exported));
    EXPECT_TRUE(c.target.errors.isEmpty()) << qPrintable(c.target.errors.join(u'\n')) << "\n== exported:\n"
                                           << qPrintable(exported);
    const QStringList runnable = c.Runnable();
    EXPECT_TRUE(runnable.isEmpty()) << qPrintable(runnable.join(QStringLiteral("\n--\n"))) << "\n== exported:\n"
                                    << qPrintable(exported);
}

INSTANTIATE_TEST_SUITE_P(Corpus, OracleRoundTrip,
                         ::testing::Values("tables", "constraints", "indexes", "views", "triggers", "routines",
                                           "packages", "sequences", "types", "security"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

namespace {

// A comparison case: the master's and the target's script; the statements
// are in oracle/<name>.expected.
struct OracleCompareCase
{
    const char *name;
    const char *master;
    const char *target;
};

const OracleCompareCase kOracleCompareCases[] = {
    {"table_changed",
     "CREATE TABLE ORDERS (ID NUMBER(10) NOT NULL, NOTE VARCHAR2(40), SHIPPED DATE);\n"
     "ALTER TABLE ORDERS ADD CONSTRAINT ORDERS_PK PRIMARY KEY (ID);",
     "CREATE TABLE ORDERS (ID NUMBER(10) NOT NULL, NOTE VARCHAR2(20), OLD_FLAG CHAR(1));\n"
     "ALTER TABLE ORDERS ADD CONSTRAINT ORDERS_PK PRIMARY KEY (ID);"},
    {"sequence_changed",
     "CREATE SEQUENCE BILL_SEQ INCREMENT BY 5 CACHE 50 ORDER;\nCREATE SEQUENCE NEW_SEQ NOCACHE;",
     "CREATE SEQUENCE BILL_SEQ INCREMENT BY 1 CACHE 20;\nCREATE SEQUENCE OLD_SEQ;"},
    {"procedure_changed",
     "CREATE PROCEDURE BOOK (P_ID NUMBER) AS\nBEGIN\n  UPDATE ORDERS SET SHIPPED = SYSDATE WHERE ID = P_ID;\nEND;\n/\n"
     "CREATE FUNCTION TAX (P NUMBER) RETURN NUMBER AS\nBEGIN\n  RETURN P * 0.13;\nEND;\n/",
     "CREATE PROCEDURE BOOK (P_ID NUMBER) AS\nBEGIN\n  NULL;\nEND;\n/"},
    {"type_changed",
     "CREATE TYPE ADDRESS_T AS OBJECT (STREET VARCHAR2(60), CITY VARCHAR2(30));\n/\n"
     "CREATE TYPE PHONE_LIST AS VARRAY(10) OF VARCHAR2(20);\n/",
     "CREATE TYPE ADDRESS_T AS OBJECT (STREET VARCHAR2(60));\n/\nCREATE TYPE OLD_T IS TABLE OF NUMBER;\n/"},
    {"package_changed",
     "CREATE PACKAGE API AS\n  PROCEDURE RUN;\nEND;\n/\nCREATE PACKAGE BODY API AS\n  PROCEDURE RUN IS BEGIN NULL; END;\nEND;\n/",
     "CREATE PACKAGE API AS\n  PROCEDURE RUN;\n  PROCEDURE STOP;\nEND;\n/\nCREATE PACKAGE BODY API AS\n  PROCEDURE RUN IS BEGIN NULL; END;\n"
     "  PROCEDURE STOP IS BEGIN NULL; END;\nEND;\n/"},
    {"package_added_and_dropped",
     "CREATE PACKAGE NEW_API AS\n  X NUMBER;\nEND;\n/\nCREATE PACKAGE BODY NEW_API AS\nBEGIN\n  X := 1;\nEND;\n/\n"
     "CREATE PACKAGE SPEC_ONLY AS\n  Y NUMBER;\nEND;\n/",
     "CREATE PACKAGE OLD_API AS\n  Z NUMBER;\nEND;\n/"},
    // Names that need quotes (Chinese, mixed case, a reserved word) are
    // quoted alike in every statement; a column becomes NOT NULL, a length
    // counts characters, a virtual column's expression changes and one is
    // added, an index becomes function-based.
    {"virtual_and_function_based_changed",
     "CREATE TABLE \"订单\" (ID NUMBER(10) NOT NULL, \"Level\" NUMBER(2), \"SIZE\" NUMBER(4), QTY NUMBER(10),\n"
     "  PRICE NUMBER(12,2), NAME VARCHAR2(60 CHAR),\n"
     "  TOTAL NUMBER GENERATED ALWAYS AS (QTY * PRICE) VIRTUAL,\n"
     "  TAXED AS (ROUND(PRICE * 1.13, 2)));\n"
     "CREATE INDEX \"订单_NAME_IX\" ON \"订单\" (UPPER(NAME), \"Level\" DESC);",
     "CREATE TABLE \"订单\" (ID NUMBER(10), \"Level\" NUMBER(1), \"SIZE\" NUMBER(4) DEFAULT 1, QTY NUMBER(10),\n"
     "  PRICE NUMBER(12,2), NAME VARCHAR2(60),\n"
     "  TOTAL NUMBER GENERATED ALWAYS AS (QTY + PRICE) VIRTUAL);\n"
     "CREATE INDEX \"订单_NAME_IX\" ON \"订单\" (NAME, \"Level\" DESC);"},
    // A type changed otherwise than by attributes added at its end is named
    // in a warning: replacing it is refused while tables are built on it.
    {"type_changed_in_place",
     "CREATE TYPE ADDRESS_T AS OBJECT (STREET VARCHAR2(80), CITY VARCHAR2(30));\n/",
     "CREATE TYPE ADDRESS_T AS OBJECT (STREET VARCHAR2(60));\n/"},
};

class OracleCompareCases : public ::testing::TestWithParam<OracleCompareCase>
{
};

// Compares the master's script with the target's; the statements and the
// comparison's messages are to be those of oracle/<Name>.expected, and the
// master compared with itself gives nothing to run.
void ExpectOracleCompareCase(const QString &Name, const QString &Master, const QString &Target)
{
    OracleComparison c;
    ASSERT_TRUE(c.Run(Master, Target));
    EXPECT_TRUE(c.master.errors.isEmpty()) << qPrintable(c.master.errors.join(u'\n'));
    EXPECT_TRUE(c.target.errors.isEmpty()) << qPrintable(c.target.errors.join(u'\n'));
    EXPECT_TRUE(c.errors.isEmpty()) << qPrintable(c.errors.join(u'\n'));
    QStringList out = c.Script();
    for (int i = 0; i < c.comparer.MsgManager().Count(); ++i) {
        const TMsgData &m = c.comparer.MsgManager().Msg(i);
        out << QStringLiteral("-- message %1: ").arg(int(m.MsgType)) + m.Text;
    }
    const QString actual = out.join(u'\n') + u'\n';
    const QString golden = OracleFile(Name + QStringLiteral(".expected"));
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString());

    // A second comparison of the master with itself gives nothing to run.
    OracleComparison same;
    ASSERT_TRUE(same.Run(Master, Master));
    EXPECT_TRUE(same.Runnable().isEmpty()) << qPrintable(same.Runnable().join(QStringLiteral("\n--\n")));
}

TEST_P(OracleCompareCases, StatementsMatchTheCaseFile)
{
    const OracleCompareCase &cc = GetParam();
    ExpectOracleCompareCase(QLatin1String(cc.name), QString::fromUtf8(cc.master), QString::fromUtf8(cc.target));
}

// Every kind of object, named so that Oracle needs quotes (Chinese, mixed
// case, reserved words): each statement writes a name as every other
// statement of the script does.
TEST(OracleCompareCases, NamesThatNeedQuotesAreQuotedInEveryStatement)
{
    ExpectOracleCompareCase(QStringLiteral("quoted_names"), ReadOracleFile(QStringLiteral("quoted_names_master.sql")),
                            ReadOracleFile(QStringLiteral("quoted_names_target.sql")));
}

INSTANTIATE_TEST_SUITE_P(Cases, OracleCompareCases, ::testing::ValuesIn(kOracleCompareCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OracleCompareCases, AChangedPackageIsNamedInAWarningAndLeftAlone)
{
    const OracleCompareCase &cc = kOracleCompareCases[4];
    OracleComparison c;
    ASSERT_TRUE(c.Run(QString::fromUtf8(cc.master), QString::fromUtf8(cc.target)));
    EXPECT_TRUE(c.Runnable().isEmpty()) << qPrintable(c.Runnable().join(QStringLiteral("\n--\n")));
    EXPECT_EQ(c.comparer.MsgManager().GetWrnCount(), 1);
    EXPECT_EQ(c.comparer.MsgManager().GetErrCount(), 0);
    EXPECT_TRUE(c.log.contains(QStringLiteral("Package changed, not updated: API"))) << qPrintable(c.log.join(u'\n'));
}

} // namespace
