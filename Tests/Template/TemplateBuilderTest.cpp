// The template builder stops at the first failing statement, says where it
// failed, and leaves no template files behind.

#include "ProfileFixture.h"
#include "ProcessProgress.h"

#include <QtCore/QProcess>

namespace {

// A failed assertion leaves only this helper, so the calling test runs on with the failure
// recorded. The file is flushed and closed by the destructor of QFile on return, before the
// builder process reads it.
void WriteFile(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(TemplateBuilderTest, FailingScriptIsReportedAndLeavesNoFiles)
{
    auto dir = ProfileTest::NewTempDir();
    const QDir root(dir->path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Scripts")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("Home/Template")));
    WriteFile(root.filePath(QStringLiteral("Scripts/00_Ok.sql")),
              "CREATE TABLE T1 (ID_ BIGINT NOT NULL);\nCOMMIT;\n");
    WriteFile(root.filePath(QStringLiteral("Scripts/10_Bad.sql")),
              "/* a comment */\nINSERT INTO T1 (ID_) VALUES (1);\nINSERT INTO NOSUCHTABLE VALUES (1);\n");
    WriteFile(root.filePath(QStringLiteral("Demo.sql")), "COMMIT;\n");
    // A template of an earlier build stays in place.
    WriteFile(root.filePath(QStringLiteral("Home/Template/Template.wdb")), "earlier");

    QProcess builder;
    builder.start(ProfileTest::BinFile(QStringLiteral("qzTemplateBuilder")),
                  {QStringLiteral("--scripts"), root.filePath(QStringLiteral("Scripts")),
                   QStringLiteral("--demo"), root.filePath(QStringLiteral("Demo.sql")),
                   QStringLiteral("--home"), root.filePath(QStringLiteral("Home"))});
    ASSERT_TRUE(TestSupport::WaitWhileWorking(builder));
    EXPECT_EQ(builder.exitCode(), 1);
    const QString message = QString::fromUtf8(builder.readAllStandardError());
    EXPECT_TRUE(message.contains(QStringLiteral("10_Bad.sql:3:"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("NOSUCHTABLE"))) << message.toStdString();

    const QDir home(root.filePath(QStringLiteral("Home")));
    // QDir::Files passes over folders, so the Template folder made above does not count; only a
    // file left directly in Home fails this.
    EXPECT_EQ(home.entryList({QStringLiteral("*")}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("Template"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Template.wdb")});
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Template/Profile.Wbk"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Data/Demo.WDB"))));
    // The listing above shows only that a file of this name exists. Its content tells whether the
    // failed build replaced it.
    QFile earlier(home.filePath(QStringLiteral("Template/Template.wdb")));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

// The builder writes its databases without forced writes; the files it
// leaves, and a profile restored from its backup, write through again.
TEST(TemplateBuilderTest, BuiltProfilesKeepForcedWrites)
{
    auto dir = ProfileTest::NewTempDir();
    const QString restored = dir->filePath(QStringLiteral("restored.wdb"));
    ProfileTest::RestoreProfile(restored);
    const QString templateCopy = dir->filePath(QStringLiteral("Template.wdb"));
    // The template and the demo profile are opened as copies, so a connection works on files in
    // the temporary folder and not on the built ones.
    ASSERT_TRUE(QFile::copy(ProfileTest::BinFile(QStringLiteral("Template/Template.wdb")), templateCopy));
    const QString demoCopy = dir->filePath(QStringLiteral("Demo.WDB"));
    TestSupport::CopyDemoProfile(demoCopy);

    for (const QString &database : {templateCopy, demoCopy, restored}) {
        auto connection = ProfileTest::Connect(database);
        // Firebird reports 1 here when forced writes are on and 0 when they are off. The setting
        // is stored in the database file, so it comes along with a file copy.
        EXPECT_EQ(ProfileTest::Value(*connection, QStringLiteral("select mon$forced_writes from mon$database")).toInt(), 1)
            << database.toStdString();
    }
}
