// "qzServer /u" with no display on demo profiles built from earlier trees of
// the template's scripts (OlderTemplates/, README there) by the build's
// template builder: the upgrade reaches the template in time, keeps every
// row and every user's password, leaves nothing more to upgrade and a sound
// database; a failing upgrade and one stopped by SIGTERM end the program
// and leave the profile byte for byte as it was, and the upgrade listens on
// no port meanwhile.

#include "UpgradeFixture.h"

#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestRemoting.h"

#include "qzDBCompare.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include <sys/resource.h>

using namespace UpgradeTest;

namespace {

const QString kDemoProfile = QStringLiteral("演示账套");
const QString kBackupCopy = QStringLiteral("Data/Demo_TempBack!@#$!!!!.WDB");

// Runs a program to its end; the test fails when it does not succeed.
void RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(300000)) << program.toStdString();
    ASSERT_TRUE(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAll().toStdString();
}

// The demo profile of an earlier template ("2026-12-13": before the
// password table; "2026-12-14": two days behind), version 1.0.0.0, built
// once per program.
QString OlderProfile(const QString &tree)
{
    static TestSupport::TempDir made(QStringLiteral("older-templates"));
    static QMap<QString, QString> built;
    if (built.contains(tree))
        return built[tree];
    const QString folder = QDir(made.path()).filePath(tree);
    QDir().mkpath(folder + QStringLiteral("/home"));
    RunTool(QStringLiteral("tar"), {QStringLiteral("-xJf"),
                                    TestSupport::SourceFile(QStringLiteral("Tests/ServerCore/OlderTemplates/") + tree
                                                            + QStringLiteral(".tar.xz")),
                                    QStringLiteral("-C"), folder});
    RunTool(BinFile(QStringLiteral("qzTemplateBuilder")),
            {QStringLiteral("--scripts"), folder + QStringLiteral("/Scripts"), QStringLiteral("--demo"),
             folder + QStringLiteral("/Demo/Demo.sql"), QStringLiteral("--home"), folder + QStringLiteral("/home"),
             QStringLiteral("--version"), QStringLiteral("1.0.0.0")});
    const QString file = folder + QStringLiteral("/home/Data/Demo.WDB");
    if (QFile::exists(file))
        built[tree] = file;
    return file;
}

// A home folder whose demo profile is the older one, with the build's
// template and the upgrade's script files.
struct OlderHome
{
    explicit OlderHome(const QString &tree)
    {
        TestSupport::CopyFile(BinFile(QStringLiteral("Template/Template.wdb")), templateFile);
        for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql", "postingrules.sql"})
            TestSupport::CopyFile(BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                                  home.file(QStringLiteral("Template/") + QLatin1String(script)));
        const QString older = OlderProfile(tree);
        if (!older.isEmpty() && QFile::exists(older))
            TestSupport::CopyFile(older, demo);
    }
    TestSupport::ServerHome home;
    const QString templateFile = home.file(QStringLiteral("Template/Template.wdb"));
    const QString demo = home.file(QStringLiteral("Data/Demo.WDB"));
};

// The processor time of the children this process has waited for so far,
// in ms.
qint64 ChildrenCpuMs()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

bool CanLogIn(int tcp, qint64 user, const QString &password)
{
    QString error;
    return ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(user), password, kDemoProfile, &error);
}

class OlderProfileUpgrade : public testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(OlderProfileUpgrade, ReachesTheTemplateHeadlessKeepingRowsAndPasswords)
{
    OlderHome h(QString::fromLatin1(GetParam()));
    ASSERT_EQ(Version(h.demo), QStringLiteral("1.0.0.0"));
    QMap<QString, QStringList> shared = SharedColumns(h.demo, h.templateFile);
    // The hashes move to EMPLOYEEPASSWD: checked by logging in below.
    shared[QStringLiteral("EMPLOYEES")].removeAll(QStringLiteral("PASSWD"));
    const QMap<QString, QList<QByteArray>> before = RowHashes(h.demo, shared);

    // The program's own time, processor and engine (embedded) together: the
    // time on the clock is the machine's load's as much.
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuBefore = ChildrenCpuMs();
    {
        TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
        ASSERT_TRUE(upgrade.Finish(600000)) << upgrade.Errors().toStdString();
        EXPECT_TRUE(upgrade.EndedWithZero()) << upgrade.Output().toStdString() << upgrade.Errors().toStdString();
    }
    const qint64 cpu = ChildrenCpuMs() - cpuBefore;
    EXPECT_LT(cpu, 60000) << "the upgrade took " << cpu << " ms of processor time, " << timer.elapsed() << " ms in all";
    std::cout << "[ upgrade  ] " << GetParam() << ": " << cpu << " ms of processor time, " << timer.elapsed()
              << " ms in all\n";

    EXPECT_EQ(Version(h.demo), Version(h.templateFile));
    EXPECT_FALSE(QFile::exists(h.home.file(kBackupCopy)));
    // Every row stays as it was; the template's standard print styles are
    // added, and its posting rules (postingrules.sql) added and rewritten.
    const QMap<QString, QList<QByteArray>> after = RowHashes(h.demo, shared);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QList<QByteArray> &rows = after[it.key()];
        if (it.key() == QLatin1String("BILLPOSTRULE")) {
            EXPECT_GE(rows.size(), it.value().size());
            continue;
        }
        EXPECT_TRUE(std::includes(rows.cbegin(), rows.cend(), it.value().cbegin(), it.value().cend()))
            << it.key().toStdString() << ": " << it.value().size() << " rows before, " << rows.size() << " after";
        if (it.key() != QLatin1String("PRINTSTYLES") && it.key() != QLatin1String("PRINTBARCODESTYLES"))
            EXPECT_EQ(rows.size(), it.value().size()) << it.key().toStdString();
    }
    EXPECT_EQ(Count(h.demo, QStringLiteral("select count(*) from EMPLOYEES where PASSWD <> ''")), 0);

    // The upgrade's own comparison finds nothing left.
    QString log, script;
    ASSERT_TRUE(GetUpgradeScript(h.templateFile, h.demo, nullptr, log, script)) << log.toStdString();
    EXPECT_EQ(script.toStdString(), "");
    FirebirdTools::ExpectValidDatabase(h.demo);

    // Every user logs in with the password he had.
    TestSupport::ServerProcess server(h.home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString() << server.Errors().toStdString();
    EXPECT_TRUE(CanLogIn(tcp, kAdministrator, kAdministratorPassword));
    EXPECT_FALSE(CanLogIn(tcp, kAdministrator, QString()));
    EXPECT_TRUE(CanLogIn(tcp, kClerk, kClerkPassword));
    EXPECT_FALSE(CanLogIn(tcp, kClerk, kAdministratorPassword));
    EXPECT_TRUE(server.Stop(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(Trees, OlderProfileUpgrade, testing::Values("2026-12-13", "2026-12-14"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string("Template_") + std::string(info.param).substr(0, 4) +
                                    std::string(info.param).substr(5, 2) + std::string(info.param).substr(8, 2);
                         });

// An upgrade that fails at its last step, the structure changed and the
// version stamped, ends with 1, says why on stderr and leaves the file as
// it was.
TEST(OlderProfileUpgradeFailure, EndsAndLeavesTheProfileAsItWas)
{
    OlderHome h(QStringLiteral("2026-12-14"));
    TestSupport::WriteFile(h.home.file(QStringLiteral("Template/aliases.sql")),
                           "insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, NO_SUCH_COLUMN) values (1, 'BILL', "
                           "'CODE_', 1);\n");
    const QByteArray bytes = Checksum(h.demo);

    TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
    ASSERT_TRUE(upgrade.Finish(600000)) << upgrade.Errors().toStdString();
    EXPECT_EQ(upgrade.ExitCode(), 1);
    EXPECT_TRUE(upgrade.Errors().contains(QStringLiteral("执行脚本aliases.sql发生错误")))
        << upgrade.Errors().toStdString();
    EXPECT_EQ(Checksum(h.demo), bytes);
    EXPECT_FALSE(QFile::exists(h.home.file(kBackupCopy)));
}

// SIGTERM while the upgrade works: no port is open meanwhile, the program
// ends soon after, with 1, and the profile is byte for byte as it was.
TEST(OlderProfileUpgradeFailure, StopsOnSigtermAndPutsTheProfileBack)
{
    OlderHome h(QStringLiteral("2026-12-14"));
    const QByteArray bytes = Checksum(h.demo);

    TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
    // The copy beside the profile is made as the upgrade begins.
    for (int i = 0; i < 2400 && upgrade.Running() && !QFile::exists(h.home.file(kBackupCopy)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(upgrade.Running()) << upgrade.Errors().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(upgrade.Running()) << "the upgrade ended before the signal";
    EXPECT_TRUE(upgrade.ListeningPorts().isEmpty());

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(upgrade.Stop(SIGTERM, 120000)) << upgrade.Errors().toStdString();
    EXPECT_EQ(upgrade.ExitCode(), 1);
    EXPECT_TRUE(upgrade.Errors().contains(QStringLiteral("升级账套已被中止"))) << upgrade.Errors().toStdString();
    EXPECT_EQ(Checksum(h.demo), bytes);
    EXPECT_FALSE(QFile::exists(h.home.file(kBackupCopy)));
    EXPECT_EQ(Version(h.demo), QStringLiteral("1.0.0.0"));
}

// A server running on the home folder serves the demo profile: "/u" leaves
// it alone and ends with 1 at once, saying why.
TEST(OlderProfileUpgradeFailure, IsRefusedWhileAServerRunsOnTheHome)
{
    OlderHome h(QStringLiteral("2026-12-14"));
    TestSupport::ServerProcess server(h.home);
    ASSERT_GT(server.Port(QStringLiteral("TCP")), 0) << server.Errors().toStdString();

    TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
    ASSERT_TRUE(upgrade.Finish(60000)) << upgrade.Errors().toStdString();
    EXPECT_EQ(upgrade.ExitCode(), 1);
    EXPECT_TRUE(upgrade.Errors().contains(QStringLiteral("服务器正在运行，不能升级演示账套！"))) << upgrade.Errors().toStdString();
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_EQ(Version(h.demo), QStringLiteral("1.0.0.0"));
}
