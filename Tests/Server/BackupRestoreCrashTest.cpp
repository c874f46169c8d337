// The program qzServer killed (SIGKILL) at moments spread over a client's
// restore of the profile, and started again on the same home each time:
// it serves either the profile as it was or the restored one, whole, its
// books sound, and leaves nothing of the restore behind. The client backs
// the profile up with the system service and restores it by the name that
// answered. The demo profile is grown with log rows so that the restore
// takes seconds; a log row written before the backup is in both, one
// written after it only in the profile as it was. A backup killed in the
// middle leaves its half-written file, which the next start removes.

#include "BookInvariants.h"
#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "TestRemoting.h"

#include "qzLibrary_Intf.h"

#include "TROSuperTcpChannel.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kProfile = QStringLiteral("演示账套");

struct Administrator
{
    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<IqzSystemService> system;
    std::shared_ptr<IqzService> general;
};

// The administrator logged in on the port; empty, and a failure, when the
// login is refused.
Administrator logIn(int port)
{
    Administrator a;
    a.channel = TestSupport::LocalChannel(quint16(port));
    a.channel->SetRequestTimeout(10 * 60 * 1000);
    QString error;
    if (!ClientLogin(a.channel, QString::number(kAdministrator), kAdministratorPassword, kProfile, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    a.system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), a.channel);
    a.general = CoqzService::Create(std::make_shared<TROBinMessage>(), a.channel);
    return a;
}

// Grows the log of the database file by rows enough for a backup or a
// restore of seconds.
void growLog(const QString &database)
{
    TestSupport::Exec(database, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400000) DO "
                                               "BEGIN INSERT INTO SYSLOG (ID_, USERID, LOGTEXT) VALUES "
                                               "(GEN_ID(GEN_QUILLMERE_ID, 1), 0, 'Row ' || :I || ' of a grown log, "
                                               "long enough to take some room'); I = I + 1; END END"));
}

QStringList partialBackups(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.part")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

int logRows(const QString &database, const QString &text)
{
    return TestSupport::Value(database, QStringLiteral("SELECT COUNT(*) FROM SYSLOG WHERE LOGTEXT = '%1'").arg(text))
        .toInt();
}

} // namespace

TEST(RestoreCrash, KilledAnywhereInARestoreTheNextStartServesTheOldOrTheNewProfileWhole)
{
    TestSupport::ServerHome home;
    const QString demo = home.file(QStringLiteral("Data/Demo.WDB"));
    const QString work = demo + QStringLiteral(".restore");
    growLog(demo);

    QString backup;
    qint64 restoreMs = 0;
    {
        TestSupport::ServerProcess server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        const Administrator admin = logIn(tcp);
        ASSERT_TRUE(admin.system);
        admin.system->SaveSysLog(QStringLiteral("before the backup"));
        backup = admin.system->BackUpProfile();
        ASSERT_TRUE(backup.startsWith(QStringLiteral("Data/演示账套_"))) << backup.toStdString();
        ASSERT_TRUE(QFile::exists(home.file(backup)));
        // One restore to its end: how long it takes here.
        admin.system->SaveSysLog(QStringLiteral("after the backup"));
        QElapsedTimer timer;
        timer.start();
        admin.general->RestoreProfile(backup, kProfile);
        restoreMs = timer.elapsed();
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_EQ(logRows(demo, QStringLiteral("after the backup")), 0);
    std::cout << "[ restore  ] " << restoreMs << " ms\n";

    int restored = 0, asItWas = 0;
    int after = 0; // log rows written after the backup
    for (const double share : {0.05, 0.25, 0.45, 0.65, 0.85, 0.97}) {
        const int killAt = int(share * double(restoreMs));
        SCOPED_TRACE(killAt);
        {
            TestSupport::ServerProcess server(home);
            const int tcp = server.Port(QStringLiteral("TCP"));
            ASSERT_GT(tcp, 0) << server.Errors().toStdString();
            const Administrator admin = logIn(tcp);
            ASSERT_TRUE(admin.system);
            // The file is the server's while it runs.
            if (after == 0)
                admin.system->SaveSysLog(QStringLiteral("after the backup"));
            std::thread restore([&] {
                try {
                    admin.general->RestoreProfile(backup, kProfile);
                } catch (const std::exception &) {
                    // cut off by the kill
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(killAt));
            server.Kill();
            restore.join();
        }
        TestSupport::ServerProcess server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        // Served, and logins work.
        const Administrator admin = logIn(tcp);
        ASSERT_TRUE(admin.system);
        EXPECT_FALSE(QFile::exists(work)) << "the start removes what the restore worked in";
        EXPECT_TRUE(server.Stop(SIGTERM));

        // Every row of the one or of the other.
        EXPECT_EQ(logRows(demo, QStringLiteral("before the backup")), 1);
        after = logRows(demo, QStringLiteral("after the backup"));
        EXPECT_LE(after, 1);
        (after == 0 ? restored : asItWas)++;
        FirebirdTools::ExpectValidDatabaseAfterKill(demo);
        TestSupport::Database database(demo);
        EXPECT_EQ(database.Value(QStringLiteral("SELECT COUNT(*) FROM SYSLOG WHERE LOGTEXT LIKE 'Row % of a grown log%'"))
                      .toInt(),
                  400000);
        TestSupport::ExpectSoundBooks(database.Connection());
    }
    std::cout << "[ restore  ] killed six times: " << asItWas << " times the profile as it was, " << restored
              << " times the restored one\n";
    EXPECT_GT(asItWas, 0);
}

// A backup killed half way leaves "<backup>.WBK.part": the next start
// removes it, and leaves one that a backup still writes (held as the
// server holds its own) alone.
TEST(BackupCrash, AHalfWrittenBackupGoesAtTheNextStart)
{
    TestSupport::ServerHome home;
    growLog(home.file(QStringLiteral("Data/Demo.WDB")));
    {
        TestSupport::ServerProcess server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        const Administrator admin = logIn(tcp);
        ASSERT_TRUE(admin.system);
        std::thread backup([&] {
            try {
                admin.system->BackUpProfile();
            } catch (const std::exception &) {
                // cut off by the kill
            }
        });
        for (int i = 0; i < 200 && partialBackups(home.file(QStringLiteral("Data"))).isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server.Kill();
        backup.join();
    }
    const QStringList left = partialBackups(home.file(QStringLiteral("Data")));
    ASSERT_EQ(left.size(), 1) << "the backup was not killed while it wrote";
    EXPECT_TRUE(left.first().endsWith(QStringLiteral(".WBK.part")));

    // Another server's backup into the same folder, still being written.
    const QString held = home.file(QStringLiteral("Data/自动备份/2026-12-17/其他-2026-12-17_02-00-00.WBK.part"));
    QDir().mkpath(QFileInfo(held).absolutePath());
    const int fd = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    TestSupport::ServerProcess server(home);
    ASSERT_GT(server.Port(QStringLiteral("TCP")), 0) << server.Errors().toStdString();
    EXPECT_EQ(partialBackups(home.file(QStringLiteral("Data"))), QStringList{held});
    EXPECT_TRUE(server.Stop(SIGTERM));
    ::close(fd);
}
