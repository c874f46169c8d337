// The home folder: command line over QZ_HOME over the executable's folder,
// and paths under it found without regard to letter case.

#include "TestFolders.h"

#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace {

TEST(HomeFolder, CommandLineOverEnvironmentOverExecutableFolder)
{
    // The folder set and QZ_HOME belong to the whole process. The guard resets both however the
    // test ends, so later tests don't inherit them.
    const auto restore = qScopeGuard([] {
        SetHomeFolder(QString());
        qunsetenv("QZ_HOME");
    });
    TestSupport::TempDir fromLine(QStringLiteral("home"));
    TestSupport::TempDir fromEnvironment(QStringLiteral("home"));

    qunsetenv("QZ_HOME");
    SetHomeFolder(QString());
    EXPECT_EQ(HomeFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    // HomeFolder was already asked once above, so the new answer shows that the variable is read
    // again and not remembered.
    qputenv("QZ_HOME", fromEnvironment.path().toLocal8Bit());
    EXPECT_EQ(HomeFolder(), fromEnvironment.path());

    // The option and its folder are taken out of the returned arguments, and the trailing slash is
    // dropped. QZ_HOME is still set here, so the command line is seen to win.
    const QStringList rest = SetHomeFolderFromArguments(
        {QStringLiteral("qzServer"), QStringLiteral("--home"), fromLine.path() + u'/', QStringLiteral("/u")});
    EXPECT_EQ(rest, (QStringList{QStringLiteral("qzServer"), QStringLiteral("/u")}));
    EXPECT_EQ(HomeFolder(), fromLine.path());
    SetHomeFolderFromArguments({QStringLiteral("--home=") + fromEnvironment.path()});
    EXPECT_EQ(HomeFolder(), fromEnvironment.path());

    // The option at the end of the line and the option with nothing after its equals sign both
    // count as a missing folder.
    for (const QStringList &arguments : {QStringList{QStringLiteral("--home")}, QStringList{QStringLiteral("--home=")}}) {
        try {
            SetHomeFolderFromArguments(arguments);
            FAIL() << "no folder was accepted";
        } catch (const EqzError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("命令行参数--home缺少文件夹！"));
        }
    }
}

TEST(HomeFolder, ExistingFilesAreFoundWithoutRegardToCase)
{
    const auto restore = qScopeGuard([] { SetHomeFolder(QString()); });
    TestSupport::TempDir home(QStringLiteral("home"));
    SetHomeFolder(home.path());
    QDir(home.path()).mkpath(QStringLiteral("template"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(home.filePath(QStringLiteral("template/Template.wdb"))).open(QIODevice::WriteOnly);

    // The answer has the spelling on disk, for the folder as well as the file. The next check
    // shows that backslashes are taken as separators too.
    EXPECT_EQ(HomeFilePath(QStringLiteral("Template/Template.WDB")), home.filePath(QStringLiteral("template/Template.wdb")));
    EXPECT_EQ(HomeFilePath(QStringLiteral("Template\\Template.wdb")), home.filePath(QStringLiteral("template/Template.wdb")));
    // What does not exist keeps the spelling asked for.
    EXPECT_EQ(HomeFilePath(QStringLiteral("Config/qzServer.xml")), home.filePath(QStringLiteral("Config/qzServer.xml")));
    EXPECT_EQ(HomeFilePath(QStringLiteral("Data/自动备份")), home.filePath(QStringLiteral("Data/自动备份")));
}

} // namespace
