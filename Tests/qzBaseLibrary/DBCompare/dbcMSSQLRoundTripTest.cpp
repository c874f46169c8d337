/*
 * Checks that the DDL export loses nothing the comparison can see. For each corpus script, a
 * parser builds a model, the model is exported as text, and the comparer then takes the original
 * script as master and the export as target. The test passes when the target reads without errors
 * and no runnable statement is left.
 */
#include "ComparerFixture.h"
#include "dbcCompObj.h"
#include "dbcMSSQLParser.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace {

using ScriptSide = dbcTest::ParsedScriptSide<TMSSQLParser>;

// Gives an empty list when the file cannot be opened; the caller asserts on that, as two empty
// sides would compare equal and prove nothing.
QStringList CorpusLines(const char *name)
{
    QFile f(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/mssql/")) + QLatin1String(name) + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// A side written by the DDL export and read back compares equal to the
// side it was written from: the comparison asks for nothing to run.
TEST(dbcMSSQLRoundTripTest, ExportedSideReadsBackEqual)
{
    for (const char *name : {"tables", "types", "indexes", "constraints", "views", "routines", "permissions", "descriptions"}) {
        ScriptSide master(dbMSSQL);
        ScriptSide target(dbMSSQL);
        TDBStructure masterSide;
        TDBStructure targetSide;
        dbcTest::ScriptRecorder exec;
        TDBComparer comparer;
        comparer.OnErrorMessage = [](QObject *, const QString &) {};
        comparer.DatabaseType = dbMSSQL;
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);

        master.script = CorpusLines(name);
        ASSERT_FALSE(master.script.isEmpty()) << name;
        // A model of its own, used just to produce the export; the comparer reads both scripts
        // afresh into its two sides.
        TObjs first;
        first.SetDatabaseType(dbMSSQL);
        TMSSQLParser reader(&first);
        reader.OnErrorMessage = [](QObject *, const QString &) {};
        reader.ParseScript(master.script, &first);
        QStringList exported;
        first.ExtractMetadata(exported);
        // One exported entry may hold several lines, so the list is joined and split again to give
        // the target one line per entry.
        target.script = exported.join(QStringLiteral("\r\n")).split(QStringLiteral("\r\n"));

        // The master may hold the corpus's deliberate errors; the exported side
        // must read back without any.
        comparer.ExtractDatabases();
        comparer.CompareDatabases();
        EXPECT_TRUE(target.errors.isEmpty()) << name << ": " << target.errors.join(u'\n').toStdString() << "\n"
                                             << target.script.join(u'\n').toStdString();
        QStringList runnable;
        // Statements of types that are not runnable may remain in the script; only runnable ones
        // count as a difference.
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            if (IsRunnableStatType(exec.GetStatement(i)->StatType))
                runnable << exec.GetStatement(i)->Lines.join(u'\n');
        EXPECT_TRUE(runnable.isEmpty()) << name << ":\n" << runnable.join(QStringLiteral("\n--\n")).toStdString()
                                        << "\n== exported:\n" << target.script.join(u'\n').toStdString();
    }
}

} // namespace
