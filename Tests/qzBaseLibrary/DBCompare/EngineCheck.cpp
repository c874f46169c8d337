/*
 * Makes a real Firebird database from the target side and then, for each pass, compares again and
 * executes the resulting statements in that database. The passes share one database, so a later
 * pass meets whatever the earlier ones left in it. Statements are copied from the comparison's
 * recording list into a new executor for every pass.
 */
#include "EngineCheck.h"

#include "dbcConnection_IBDAC.h"
#include "dbcSQL_Exec.h"
#include "IBCConnection.h"
#include "IBCScript.h"

#include <gtest/gtest.h>

namespace dbcTest {

// The ASSERT macros leave only this function, so the calling test goes on after a fatal failure
// unless it checks for one.
void RunOnEngine(Comparison &run, const std::vector<TCmpObjSetType> &passes, const QString &file,
                 const std::function<void(const QString &File)> &BeforeScript)
{
    // The target side's CREATE DATABASE and CONNECT name the new file.
    run.target.databaseName = file;
    // This first extraction fills the target side, which ExtractMetadata below reads.
    ASSERT_TRUE(run.comparer.ExtractDatabases());
    {
        QStringList current;
        run.Target().ExtractMetadata(current);
        TIBCConnection make;
        make.SetUsername(QStringLiteral("SYSDBA"));
        // A scratch database: nothing is gained waiting for the disk at
        // each of its many DDL commits.
        make.SetForcedWrites(false);
        TIBCScript script(make);
        // The script carries on after a failed statement, so the loop below can report every error
        // and not just the first.
        script.SetBreakOnError(false);
        script.SetSQL(current.join(QStringLiteral("\r\n")));
        const bool made = script.Execute();
        for (const TIBCScriptError &e : script.Errors())
            ADD_FAILURE() << "current side, line " << e.Line << ": " << e.Statement.toStdString() << ": "
                          << e.Message.toStdString();
        ASSERT_TRUE(made);
        // The making connection is closed before BeforeScript and the second connection turn to
        // the file.
        make.Disconnect();
    }
    if (BeforeScript)
        BeforeScript(file);
    TIBCConnection ib;
    ib.SetDatabase(file);
    ib.SetUsername(QStringLiteral("SYSDBA"));
    TDBCConnectionIBDAC binding;
    binding.SetDatabase(&ib);
    binding.OnErrorMessage = [](QObject *, const QString &t) { ADD_FAILURE() << "binding: " << t.toStdString(); };
    for (const TCmpObjSetType &pass : passes) {
        ASSERT_TRUE(run.Run(pass));
        TSQLExec exec;
        exec.DatabaseType = dbInterBase;
        exec.SetConnection(&binding);
        // Comments and reconnections are copied as well, and the check after the run expects each
        // of them to be marked as executed.
        for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
            const TStatement *st = run.exec.GetStatement(i);
            exec.Add(st->Lines.join(QStringLiteral("\r\n")), st->StatType, st->ObjName, st->ObjType, st->Operation,
                     st->OwnName, st->Terminator);
        }
        exec.OnErrorMessage = [&exec](QObject *, const QString &t) {
            const TStatement *st = exec.CurrentStatement();
            ADD_FAILURE() << (st ? st->Lines.join(u'\n').toStdString() : std::string("?")) << ": " << t.toStdString();
        };
        EXPECT_TRUE(exec.ExecuteScript());
        EXPECT_EQ(exec.ErrorCount, 0);
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            EXPECT_TRUE(exec.GetStatement(i)->Executed) << exec.GetStatement(i)->GetCaption().toStdString();
    }
    // Nobody disconnects here by hand: the executor is expected to have closed the connection
    // itself.
    EXPECT_FALSE(binding.GetConnected());
}

} // namespace dbcTest
