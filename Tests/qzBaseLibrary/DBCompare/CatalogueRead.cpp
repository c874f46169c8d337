/*
 * Reads databases and scripts into model sides, compares two readers and checks an upgrade on the
 * engine. The constructors only connect a reader with its side and its error list; the reading
 * starts with Read or with the comparer in Differences. ExpectConverges builds on both: it runs
 * the passes on a database, then calls Differences once against the desired side and once against
 * a database made fresh from that side.
 */
#include "CatalogueRead.h"

#include "ComparerFixture.h"
#include "EngineCheck.h"
#include "TestDatabase.h"

#include "IBCScript.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace dbcTest {

// Nothing is opened here. The error handler keeps a pointer to this object, so the object must
// stay where it was built; a copy's reader would still report into the errors of the first one.
DatabaseSide::DatabaseSide(const QString &File)
{
    ib.SetDatabase(File);
    ib.SetUsername(QStringLiteral("SYSDBA"));
    connection.SetDatabase(&ib);
    extract.SetConnection(&connection);
    extract.SetDBStructure(&side);
    extract.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
}

bool DatabaseSide::Read(TCmpObjSetType Objects)
{
    // The list holds the messages of the latest read only.
    errors.clear();
    // A comparison may have bound the reader to a side of its own.
    extract.SetDBStructure(&side);
    extract.CompareObjects = Objects;
    return extract.ExtractDatabase();
}

ScriptSide::ScriptSide(const QStringList &Files)
{
    extract.SetOnErrorMessage([this](QObject *, const QString &t) { errors << t; });
    extract.SetDBStructure(&side);
    extract.SetScriptFileNames(Files);
}

bool ScriptSide::Read()
{
    errors.clear();
    extract.SetDBStructure(&side);
    return extract.ExtractDatabase();
}

void MakeDatabase(const QString &File, const QString &Script)
{
    TIBCConnection make;
    make.SetDatabase(File);
    make.SetUsername(QStringLiteral("SYSDBA"));
    // The database file is made first, as Connect then opens it.
    TestSupport::MakeScratchDatabase(File);
    make.Connect();
    TIBCScript script(make);
    // The script runs on after a failing statement, so one run reports every failure with its line
    // and not just the first.
    script.SetBreakOnError(false);
    script.SetSQL(Script);
    script.Execute();
    for (const TIBCScriptError &e : script.Errors())
        ADD_FAILURE() << "fixture, line " << e.Line << ": " << e.Statement.toStdString() << ": "
                      << e.Message.toStdString();
    make.Disconnect();
}

// An empty result alone does not prove that the sides are equal, since a failed extraction gives
// one too; callers must also look at Errors.
QString Differences(TCustomExtract &Master, TCustomExtract &Target, QStringList &Errors, TCmpObjSetType Objects)
{
    // Both structures end with this call, so a reader that was bound to them needs a new side
    // before its next use, which Read provides.
    TDBStructure master;
    TDBStructure target;
    ScriptRecorder exec;
    TDBComparer comparer;
    comparer.OnErrorMessage = [&Errors](QObject *, const QString &t) { Errors << t; };
    comparer.IBServerOptions.SetServerVersion(st_FireBird_2x);
    comparer.SetDBMaster(&master);
    comparer.SetDBTarget(&target);
    comparer.SetExtractorMaster(&Master);
    comparer.SetExtractorTarget(&Target);
    comparer.SetSQLExec(&exec);
    comparer.CompareObjects = Objects;
    if (!comparer.ExtractDatabases()) {
        Errors << QStringLiteral("extraction failed");
        return QString();
    }
    comparer.CompareDatabases();
    // The handler may already have added the same text, so a message is taken over only if Errors
    // does not hold it yet.
    for (int i = 0; i < comparer.MsgManager().Count(); ++i)
        if (!Errors.contains(comparer.MsgManager().Msg(i).Text))
            Errors << comparer.MsgManager().Msg(i).Text;
    return exec.HasRunnableStatements() ? Render(exec) : QString();
}

} // namespace dbcTest

namespace dbcTest {

void ExpectConverges(Comparison &Run, const std::vector<TCmpObjSetType> &Passes, const QString &Folder)
{
    const QString current = QDir(Folder).filePath(QStringLiteral("current.fdb"));
    QStringList kept;
    RunOnEngine(Run, Passes, current, [&](const QString &file) {
        TestSupport::Database db(file);
        // Each table of the target side needs an ID column that accepts 1, as the insert names no
        // other column.
        ForEachObjOf(&Run.Target(), okTables, [&](TDbObj *t) {
            db.Exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(t->QuoteIdent(t->ObjName)));
            // A temporary table that drops its rows at commit has none to keep.
            const auto table = static_cast<TTblData *>(t);
            // A table that the master lacks is not expected to survive the upgrade, so its row is
            // not counted later.
            if (Run.Master().GetTable(t->ObjName) && !(table->GlobalTemporary && table->OnCommit != tocPreserve))
                kept << t->ObjName;
        });
    });
    // A fatal assertion inside RunOnEngine leaves only that function, so its outcome must be
    // tested before the database is used.
    if (::testing::Test::HasFatalFailure())
        return;
    const int ods = Run.Target().IBServerOptions.DatabaseOptions()->ODSMajorVersion;
    // The script has already run by now; only the comparisons are skipped. Version 9 is skipped,
    // while 10 and an unset 0 go on.
    if (ods > 0 && ods < 10)
        GTEST_SKIP() << "the target side stands for an on-disk structure older than the engine makes";
    TCmpObjSetType covered;
    for (const TCmpObjSetType &pass : Passes)
        covered = covered + pass;
    // The count must be exactly one, so a row that was copied twice fails as well as a lost one.
    for (const QString &table : kept)
        EXPECT_EQ(TestSupport::Value(current, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(), 1)
            << table.toStdString() << " keeps its row";

    // Desired (the master as built) against the upgraded database.
    DatabaseSide upgraded(current);
    QStringList errors;
    EXPECT_EQ(Differences(Run.master, upgraded.extract, errors, covered).toStdString(), "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(upgraded.errors.isEmpty()) << upgraded.errors.join(u'\n').toStdString();

    // The master written out into a fresh database reads as the upgraded.
    const QString fresh = QDir(Folder).filePath(QStringLiteral("fresh.fdb"));
    QStringList script;
    // The name must be set before the script is written: the connection below is given no file, so
    // the script itself has to name the new database.
    Run.Master().ConnectionOptions.DatabaseName = fresh;
    Run.Master().ExtractMetadata(script);
    {
        TIBCConnection make;
        make.SetUsername(QStringLiteral("SYSDBA"));
        make.SetForcedWrites(false);
        TIBCScript run(make);
        run.SetBreakOnError(false);
        run.SetSQL(script.join(QStringLiteral("\r\n")));
        run.Execute();
        for (const TIBCScriptError &e : run.Errors())
            ADD_FAILURE() << "master side, line " << e.Line << ": " << e.Statement.toStdString() << ": "
                          << e.Message.toStdString();
        make.Disconnect();
    }
    DatabaseSide made(fresh);
    DatabaseSide again(current);
    // The list is used again, so messages of the first comparison must not count for the second.
    errors.clear();
    EXPECT_EQ(Differences(made.extract, again.extract, errors, covered).toStdString(), "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace dbcTest
