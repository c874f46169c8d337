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
struct OracleComparison
{
    OracleComparison()
    {
        master.linkAfterParse = true;
        target.linkAfterParse = true;
        comparer.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        comparer.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
        comparer.DatabaseType = dbOracle;
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
    }
    bool Run(const QString &Master, const QString &Target)
    {
        master.script = Master.split(u'\n');
        target.script = Target.split(u'\n');
        if (!comparer.ExtractDatabases())
            return false;
        comparer.CompareDatabases();
        return true;
    }
    // The runnable statements, each as its text.
    QStringList Runnable()
    {
        QStringList out;
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            if (IsRunnableStatType(exec.GetStatement(i)->StatType))
                out << exec.GetStatement(i)->Lines.join(u'\n');
        return out;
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

    dbcTest::ParsedScriptSide<TOracleParser> master{dbOracle};
    dbcTest::ParsedScriptSide<TOracleParser> target{dbOracle};
    TDBStructure masterSide;
    TDBStructure targetSide;
    dbcTest::ScriptRecorder exec;
    TDBComparer comparer;
    QStringList errors;
    QStringList log;
};

// The export of a side read from Script, as script lines.
QString Exported(const QString &Script, QString *ParseErrors = nullptr)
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
    const QString exported = Exported(script);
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
