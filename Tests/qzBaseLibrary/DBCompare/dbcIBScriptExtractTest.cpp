// The script side: file-name lists, scripts that are missing or not
// loaded, and the project's template scripts read beside the template
// database they build.
#include "CatalogueRead.h"
#include "NoMessageBox.h"

#include "dbcComp_Viw.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

using namespace dbcTest;

// Both directions are checked because the extractor takes file names either as one quoted text or
// as a list, and must hand back the other form without loss.
TEST(dbcCustomScriptExtractTest, SplitsAndJoinsFileNameTexts)
{
    // Only quoted parts count once a text has quotes: in the second row the bare x and the empty
    // pair "" are dropped, leaving two names. A text without quotes is one name, spaces included,
    // so "/my scripts/one.sql" is not split. An empty text gives an empty list, not a list with
    // one empty name.
    const struct
    {
        const char *text;
        QStringList names;
    } rows[] = {
        {"\"/a b/one.sql\" \"/c/two.sql\"", {QStringLiteral("/a b/one.sql"), QStringLiteral("/c/two.sql")}},
        {"\"/a/one.sql\" x \"\" \"/c/two.sql\"", {QStringLiteral("/a/one.sql"), QStringLiteral("/c/two.sql")}},
        {"/my scripts/one.sql", {QStringLiteral("/my scripts/one.sql")}},
        {"\"/a/one.sql\"", {QStringLiteral("/a/one.sql")}},
        {"", {}},
    };
    for (const auto &r : rows) {
        QStringList names;
        SpaceStrToText(QString::fromUtf8(r.text), names);
        EXPECT_EQ(names, r.names) << r.text;
    }
    EXPECT_EQ(TextToSpaceStr({QStringLiteral("/a b/one.sql"), QStringLiteral("/c.sql")}),
              QStringLiteral("\"/a b/one.sql\" \"/c.sql\""));
    // The list goes in and the joined text comes out, then the same text goes in and two names
    // come out; the space inside "/x y.sql" must not make a third.
    TIBScriptExtract extract;
    extract.SetScriptFileNames({QStringLiteral("/x y.sql"), QStringLiteral("/z.sql")});
    EXPECT_EQ(extract.ScriptFileName(), QStringLiteral("\"/x y.sql\" \"/z.sql\""));
    extract.SetScriptFileName(QStringLiteral("\"/x y.sql\" \"/z.sql\""));
    EXPECT_EQ(extract.ScriptFileNames().size(), 2);
}

class ScriptSideTest : public NoMessageBox
{
protected:
    // Puts a script into the test's folder and returns its full path. The file is closed, and so
    // flushed, when f goes out of scope on return, before a reader opens it.
    QString Write(const char *name, const char *text)
    {
        const QString file = QDir(dir.path()).filePath(QLatin1String(name));
        QFile f(file);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method returns
        // a string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }
    TestSupport::TempDir dir{QStringLiteral("dbc-script")};
};

TEST_F(ScriptSideTest, AMissingFirstFileStillReadsTheSecondButLinksNothing)
{
    // V selects from T in the same file, so a successful read has a dependency to link.
    const QString second = Write("b.sql", "CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT A FROM T;\n");
    ScriptSide side({QDir(dir.path()).filePath(QStringLiteral("a.sql")), second});
    // The read as a whole fails on the missing file, yet the loop over the files goes on: V from
    // the second file is in the model and one error is counted.
    EXPECT_FALSE(side.Read());
    EXPECT_EQ(side.errors, QStringList{QStringLiteral("File not found: ") + QDir(dir.path()).filePath(QStringLiteral("a.sql"))});
    ASSERT_NE(side.Model().GetView(QStringLiteral("V")), nullptr);
    EXPECT_EQ(side.Model().ExtractFrom, efScript);
    EXPECT_EQ(side.extract.GetMsgManager().GetErrCount(), 1);

    // The same file read alone is the control: Read succeeds and V has its dependencies.
    ScriptSide whole({second});
    EXPECT_TRUE(whole.Read());
    EXPECT_FALSE(whole.Model().GetView(QStringLiteral("V"))->DependsOn.empty()) << "linked when all went well";
}

TEST_F(ScriptSideTest, ReportsWhatItCannotRead)
{
    // A loader that answers "not loaded".
    ScriptSide refused({QStringLiteral("memory:one")});
    refused.extract.OnLoadScript = [](QObject *, const QString &, QStringList &, bool &loaded) { loaded = false; };
    refused.Read();
    EXPECT_EQ(refused.errors, QStringList{QStringLiteral("Script not load: memory:one")});

    // A loader that supplies lines.
    ScriptSide supplied({QStringLiteral("memory:two")});
    // The name matches no file on disk, so table T can only have come from the line added here.
    // The loader has to set loaded as well as fill the lines.
    supplied.extract.OnLoadScript = [](QObject *, const QString &, QStringList &lines, bool &loaded) {
        lines << QStringLiteral("CREATE TABLE T (A INTEGER);");
        loaded = true;
    };
    EXPECT_TRUE(supplied.Read());
    EXPECT_NE(supplied.Model().GetTable(QStringLiteral("T")), nullptr);

    // A script that does not parse.
    ScriptSide broken({Write("bad.sql", "CREATE TABLE T (A INTEGER;\n")});
    // The column list lacks its closing parenthesis, which must surface both as a failed read and
    // as a counted error.
    EXPECT_FALSE(broken.Read());
    EXPECT_GT(broken.extract.GetMsgManager().GetErrCount(), 0);

    // No file names, no side.
    ScriptSide none({});
    EXPECT_FALSE(none.Read());
    EXPECT_EQ(none.errors.size(), 1);
    EXPECT_TRUE(none.errors.first().startsWith(QStringLiteral("ScriptFileName(s) is empty. (TIBScriptExtract)")));
    // Used bare, without the ScriptSide helper, the extractor has no structure to fill, and that
    // is reported ahead of the equally empty file names.
    TIBScriptExtract alone;
    QStringList errors;
    alone.SetOnErrorMessage([&](QObject *, const QString &t) { errors << t; });
    EXPECT_FALSE(alone.ExtractDatabase());
    EXPECT_EQ(errors, QStringList{QStringLiteral("DBStructure not assigned. (TIBScriptExtract) ")});
}

// The strong check of one reader against the other: the template database
// and the scripts it was built from read as the same schema.
TEST_F(NoMessageBox, TheTemplateScriptsReadAsTheTemplateDatabase)
{
    QStringList files;
    // Sorting by name gives the build order, which matters because later scripts use objects that
    // earlier ones create.
    const QDir scripts(TestSupport::SourceFile(QStringLiteral("Template/Scripts")));
    for (const QString &f : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << scripts.filePath(f);
    ScriptSide script(files);
    // A copy: the embedded engine holds a database it opens for itself.
    TestSupport::TempDir dir{QStringLiteral("dbc-template")};
    DatabaseSide database(TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                                                dir.filePath(QStringLiteral("Template.wdb"))));
    QStringList errors;
    const QString both = Differences(script.extract, database.extract, errors);
    // The cut to 4000 characters only shortens the failure output; the check itself covers the
    // whole list.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').left(4000).toStdString();
    EXPECT_TRUE(script.errors.isEmpty()) << script.errors.join(u'\n').left(4000).toStdString();
    EXPECT_TRUE(database.errors.isEmpty()) << database.errors.join(u'\n').left(4000).toStdString();
    // Cutting cannot hide a difference, since the first 20000 characters are empty only when the
    // whole text is.
    EXPECT_EQ(both.left(20000).toStdString(), "");
    // Both read the whole schema, kind by kind.
    ASSERT_TRUE(script.Read());
    ASSERT_TRUE(database.Read());
    // Equal counts would also hold for two empty models, so the minimum table and grant counts
    // after the loop rule that out.
    for (TObjKindList kind : {okDomains, okFunctions, okTables, okViews, okProcedures, okTriggers, okIndexes,
                              okConstraints, okGenerators, okExceptions, okRoles, okGrants})
        EXPECT_EQ(script.Model().List(kind).Count(), database.Model().List(kind).Count()) << kind;
    EXPECT_GT(database.Model().Tables().Count(), 50);
    EXPECT_GT(database.Model().Grants().Count(), 100);
}

} // namespace
