// The backups clients ask for, over TCP on a copy of the demo profile as
// 张三: no more of a profile's kept than the settings say (the newest, of
// both operations and with named files alike; a backup the server made
// stays), one at a time, and none begun on a disk that lacks the room (a
// small tmpfs).

#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "RunningServer.h"
#include "TestFolders.h"

#include "qzLibrary_Intf.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/mount.h>

namespace clientbackups {

namespace {

using Home = TestSupport::ServerHome;

std::shared_ptr<TROBinMessage> message()
{
    return std::make_shared<TROBinMessage>();
}

// The backup files under the home folder, as paths relative to it.
QStringList backupsIn(const Home &home)
{
    QStringList files;
    QDirIterator it(home.path(), {QStringLiteral("*.WBK")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(home.path()).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A tmpfs of the size mounted on the folder (made under the home's Data)
// for the test's time; skips the test where none can be mounted.
class SmallDisk
{
public:
    SmallDisk(const Home &home, const QString &name, qint64 bytes) : m_folder(home.file(QStringLiteral("Data/") + name))
    {
        QDir().mkpath(m_folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    QString Error() const { return m_error; }
    QStringList Files() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }

private:
    QString m_folder, m_error;
    bool m_mounted = false;
};

} // namespace

// Twenty backups in a row as 张三 with three kept: the last three remain,
// whichever operation made them and whether he named the file or not; a
// backup the server made (an automatic one) is no client's and stays.
TEST(ClientBackups, TwentyInARowLeaveTheNumberKept)
{
    Home home;
    home.setSettings(QStringLiteral("  <ClientBackupsKept>3</ClientBackupsKept>\r\n"));
    const QString automatic = QStringLiteral("Data/自动备份/2024-01-01/演示账套-2024-01-01_02-00-00.WBK");
    QDir().mkpath(QFileInfo(home.file(automatic)).absolutePath());
    TestSupport::WriteFile(home.file(automatic), "an automatic backup");
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto clerk = program.LoggedIn(kClerk, kClerkPassword);
    const auto system = CoqzSystemService::Create(message(), clerk);
    const auto general = CoqzService::Create(message(), clerk);

    QStringList made;
    for (int i = 0; i < 20; ++i) {
        made << system->BackUpProfile();
        const QStringList files = backupsIn(home);
        EXPECT_LE(files.size(), 4) << files.join(u' ').toStdString();
    }
    QStringList expected = made.mid(17);
    expected << automatic;
    expected.sort();
    EXPECT_EQ(backupsIn(home), expected);

    // The other operation's backups count alike: a named one, then two the
    // server names; the named one is older than the last three.
    general->BackupProfile(kDemoProfile, QStringLiteral("Data/张三的备份.WBK"));
    general->BackupProfile(kDemoProfile, QString());
    general->BackupProfile(kDemoProfile, QString());
    const QStringList files = backupsIn(home);
    EXPECT_EQ(files.size(), 4) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("Data/张三的备份.WBK"))) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.contains(automatic));
    EXPECT_EQ(files.filter(QStringLiteral("Data/自动备份/演示账套-")).size(), 2) << files.join(u' ').toStdString();
    // The list of clients' backups keeps no entry of a removed file.
    QFile owners(home.file(QStringLiteral("Config/BackupOwners.xml")));
    ASSERT_TRUE(owners.open(QIODevice::ReadOnly));
    EXPECT_EQ(owners.readAll().count("<Backup "), 3);
}

// A client backs up the profile he is logged in to and no other, be he the
// administrator; what is kept is counted per profile, so one profile's
// backups never remove another's.
TEST(ClientBackups, OnlyTheSessionsProfileAndKeptPerProfile)
{
    const QString branch = QStringLiteral("分店账套");
    Home home;
    home.setSettings(QStringLiteral("  <ClientBackupsKept>2</ClientBackupsKept>\r\n"));
    home.listProfiles({branch});
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto inDemo = CoqzService::Create(message(), program.LoggedIn(kClerk, kClerkPassword));
    const auto demoAdministrator = CoqzService::Create(message(), program.LoggedIn(kAdministrator, kAdministratorPassword));
    const auto branchChannel = program.Channel();
    QString refusal;
    ASSERT_TRUE(ClientLogin(branchChannel, QString::number(kClerk), kClerkPassword, branch, &refusal))
        << refusal.toStdString();
    const auto inBranch = CoqzService::Create(message(), branchChannel);

    for (const auto &client : {inDemo, demoAdministrator})
        for (const QString &file : {QString(), QStringLiteral("Data/分店的备份.WBK")})
            EXPECT_EQ(RemoteRefusal([&] { client->BackupProfile(branch, file); }),
                      QStringLiteral("只能备份当前登录的账套<演示账套>！"));
    EXPECT_EQ(RemoteRefusal([&] { inBranch->BackupProfile(kDemoProfile, QString()); }),
              QStringLiteral("只能备份当前登录的账套<分店账套>！"));
    EXPECT_TRUE(backupsIn(home).isEmpty()) << backupsIn(home).join(u' ').toStdString();

    for (int i = 0; i < 3; ++i) {
        inDemo->BackupProfile(kDemoProfile, QString());
        inBranch->BackupProfile(branch, QString());
    }
    const QStringList files = backupsIn(home);
    EXPECT_EQ(files.filter(QStringLiteral("/演示账套-")).size(), 2) << files.join(u' ').toStdString();
    EXPECT_EQ(files.filter(QStringLiteral("/分店账套-")).size(), 2) << files.join(u' ').toStdString();
    EXPECT_EQ(files.size(), 4) << files.join(u' ').toStdString();
}

// Backups of one profile asked for at once: one is made, the others are
// refused at once instead of waiting for their turn.
TEST(ClientBackups, OneAtATimePerProfile)
{
    Home home;
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    constexpr int kClients = 4;
    std::vector<std::shared_ptr<IqzSystemService>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(CoqzSystemService::Create(message(), program.LoggedIn(kClerk, kClerkPassword)));
    std::barrier together(kClients);
    std::atomic<int> made{0};
    std::vector<QString> refusals(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            together.arrive_and_wait();
            try {
                clients[i]->BackUpProfile();
                ++made;
            } catch (const EROServerException &e) {
                refusals[i] = e.Message();
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_GE(made, 1);
    EXPECT_LT(made, kClients) << "the backups were all made, one after the other";
    for (const QString &refusal : refusals)
        if (!refusal.isEmpty())
            EXPECT_EQ(refusal, QStringLiteral("备份账套发生错误！账套<演示账套>正在备份，请稍后再试！"));
    EXPECT_EQ(backupsIn(home).size(), made.load());
    // The turn is given back: the next one is made.
    EXPECT_NO_THROW(clients[0]->BackUpProfile());
}

// A disk with room for the backup but not for the profile's size beside it
// is refused before anything is written there, with the figures and no
// path; a disk with the room takes the backup.
TEST(ClientBackups, ADiskWithoutRoomIsRefusedBeforeAnythingIsWritten)
{
    Home home;
    const qint64 size = QFileInfo(TestSupport::BinFile(QStringLiteral("Data/Demo.WDB"))).size();
    const SmallDisk small(home, QStringLiteral("小盘"), size * 3 / 2);
    if (!small.Mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << small.Error().toStdString();
    const SmallDisk large(home, QStringLiteral("大盘"), size * 2 + 4 * 1024 * 1024);
    ASSERT_TRUE(large.Mounted()) << large.Error().toStdString();
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto general = CoqzService::Create(message(), program.LoggedIn(kClerk, kClerkPassword));

    const QString refusal =
        RemoteRefusal([&] { general->BackupProfile(kDemoProfile, QStringLiteral("Data/小盘/张三的备份.WBK")); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("服务器磁盘空间不足，不能备份账套<演示账套>："))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(home.path())) << refusal.toStdString();
    EXPECT_TRUE(small.Files().isEmpty()) << small.Files().join(u' ').toStdString();

    EXPECT_NO_THROW(general->BackupProfile(kDemoProfile, QStringLiteral("Data/大盘/张三的备份.WBK")));
    EXPECT_EQ(large.Files(), QStringList{QStringLiteral("张三的备份.WBK")});
}

} // namespace clientbackups
