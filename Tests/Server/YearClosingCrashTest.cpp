// The year closing of the program qzServer killed while it writes the
// profile's new file, and the program started again on the same home: the
// profile is as it was before the closing, writing through to the disk,
// its books sound, the unfinished new file gone; and a closing run again
// goes to its end. A mark of unfinished work that an earlier server left
// (the closing once wrote the profile in place, unforced) still has the
// backup it names put back at the start, and while it cannot be, nobody
// logs in to the profile. The profile is the demo profile grown with
// posted movements; a trigger keeps the closing's last write busy for
// seconds, so that it is surely killed while it works.

#include "BookInvariants.h"
#include "DemoProfileRows.h"
#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "MovementProfile.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "TestRemoting.h"

#include "qzLibrary_Intf.h"

#include "TROSuperTcpChannel.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

const QString kProfile = QStringLiteral("演示账套");
constexpr qint64 kFirstGoods = 500000;
constexpr int kGoods = 200;
constexpr int kShop = 2;

// The port the started server listens on; 0, and a failure, when it does
// not.
int listening(TestSupport::ServerProcess &server)
{
    const int tcp = server.Port(QStringLiteral("TCP"));
    if (tcp <= 0)
        ADD_FAILURE() << server.Output().toStdString() << server.Errors().toStdString();
    return tcp;
}

// The system service of the administrator logged in on the port; nullptr,
// and a failure, when the login is refused.
std::shared_ptr<IqzSystemService> administrator(int port)
{
    const auto channel = TestSupport::LocalChannel(quint16(port));
    channel->SetRequestTimeout(30 * 60 * 1000);
    QString error;
    if (!ClientLogin(channel, QString::number(kAdministrator), kAdministratorPassword, kProfile, &error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
}

QString loginRefusal(int port)
{
    QString error;
    if (ClientLogin(TestSupport::LocalChannel(quint16(port)), QString::number(kAdministrator), kAdministratorPassword,
                    kProfile, &error))
        return QStringLiteral("(logged in)");
    return error;
}

int forcedWrites(const QString &database)
{
    return TestSupport::Value(database, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt();
}

// The counts that the closing changes, as one text.
QString yearState(const QString &database)
{
    return TestSupport::Lines(database, QStringLiteral("SELECT (SELECT COUNT(*) FROM BILL) || '/' || "
                                                       "(SELECT COUNT(*) FROM STOCKIO) || '/' || "
                                                       "(SELECT COUNT(*) FROM CREDENCE) || '/' || "
                                                       "(SELECT SUM(INIQTY) FROM STOCK) FROM RDB$DATABASE"))
        .join(u'\n');
}

TEST(YearClosingCrash, AServerKilledInAClosingStartsWithTheProfileAsItWas)
{
    TestSupport::ServerHome home;
    const QString database = home.file(QStringLiteral("Data/Demo.WDB"));
    const QString rewrite = database + QStringLiteral(".rewrite");
    const QString mark = database + QStringLiteral(".closing");
    TestSupport::AddHardwareGoods(database, kGoods, kFirstGoods);
    TestSupport::MovementProfile movements;
    movements.movements = 5000;
    movements.firstGoodsId = kFirstGoods;
    movements.goodsCount = kGoods;
    movements.days = 60;
    TestSupport::AddPostedMovements(database, movements);
    TestSupport::AddBooksOfMovements(database, movements);
    TestSupport::UnopenBusiness(database);
    TestSupport::Exec(database, QStringLiteral("EXECUTE PROCEDURE P_OPENBUSINESS(%1, DATE '%2')")
                                    .arg(kShop)
                                    .arg(movements.lastDay.addDays(-(movements.days - 1)).toString(Qt::ISODate)));
    const QString slowEnd = QStringLiteral(
        "CREATE TRIGGER T_SLOWCLOSING FOR SYSCONFIG AFTER UPDATE AS DECLARE T TIMESTAMP; BEGIN "
        "IF (UPPER(NEW.NAME_) = 'PEROMIDBEGINDATE') THEN BEGIN T = CAST('NOW' AS TIMESTAMP); "
        "WHILE (DATEDIFF(MILLISECOND FROM T TO CAST('NOW' AS TIMESTAMP)) < 5000) DO T = T; END END");
    TestSupport::Exec(database, slowEnd);
    const QString before = yearState(database);
    ASSERT_EQ(forcedWrites(database), 1);

    QString backup;
    {
        TestSupport::ServerProcess server(home);
        const int tcp = listening(server);
        const auto system = tcp > 0 ? administrator(tcp) : nullptr;
        ASSERT_TRUE(system);
        std::atomic<bool> ended{false};
        std::jthread closing([&] {
            try {
                system->YearBalance(true, true, true, true);
            } catch (const std::exception &) {
                // The kill cuts the call off.
            }
            ended = true;
        });
        // The backup and the new file are made side by side; the closing
        // then spends seconds in its last write, in the new file.
        const auto backups = [&] {
            QStringList made;
            for (QDirIterator it(home.path(), {kProfile + QStringLiteral("-*.WBK")}, QDir::Files,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                made << it.next();
            return made;
        };
        for (int i = 0; i < 60000 && !ended && !(QFile::exists(rewrite) && !backups().isEmpty()); ++i)
            QThread::msleep(5);
        ASSERT_TRUE(QFile::exists(rewrite)) << "the closing ended before it wrote its new file";
        QThread::msleep(1000);
        EXPECT_EQ(loginRefusal(tcp), QStringLiteral("账套正在进行年结存，请稍后再登录！"));
        EXPECT_FALSE(ended) << server.Errors().toStdString();
        server.Kill();
        closing.join();
        EXPECT_FALSE(server.Running());
        const QStringList made = backups();
        ASSERT_EQ(made.size(), 1) << made.join(u' ').toStdString();
        backup = made.first();
    }
    // The kill left the database as it was, beside the unfinished file.
    EXPECT_TRUE(QFile::exists(rewrite));
    EXPECT_EQ(yearState(database), before);
    EXPECT_EQ(forcedWrites(database), 1);

    // The start removes the unfinished file and says so; the profile is
    // served.
    {
        TestSupport::ServerProcess server(home);
        const int tcp = listening(server);
        ASSERT_GT(tcp, 0);
        EXPECT_TRUE(server.Errors().contains(QStringLiteral("账套仍是年结存前的状态"))) << server.Errors().toStdString();
        EXPECT_TRUE(administrator(tcp));
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_FALSE(QFile::exists(rewrite));
    EXPECT_EQ(yearState(database), before);
    FirebirdTools::ExpectValidDatabaseAfterKill(database);
    {
        TestSupport::Database db(database);
        TestSupport::ExpectSoundBooks(db.Connection());
    }

    // A mark an earlier server left: without its backup the profile is not
    // served; with it, the start puts the backup back and says so.
    {
        QFile file(mark);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(backup.toUtf8());
    }
    const QString aside = backup + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(backup, aside));
    {
        TestSupport::ServerProcess server(home);
        const int tcp = listening(server);
        ASSERT_GT(tcp, 0);
        const QString refusal = loginRefusal(tcp);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("账套“演示账套”的年结存没有完成"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(home.path())) << refusal.toStdString();
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_TRUE(QFile::exists(mark));
    ASSERT_TRUE(QFile::rename(aside, backup));
    {
        TestSupport::ServerProcess server(home);
        ASSERT_GT(listening(server), 0);
        EXPECT_TRUE(server.Errors().contains(QStringLiteral("已从年结存前的备份"))) << server.Errors().toStdString();
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_FALSE(QFile::exists(database + QStringLiteral(".unfinished")));
    EXPECT_EQ(yearState(database), before);
    EXPECT_EQ(forcedWrites(database), 1);

    // The closing run again goes to its end, writing through afterwards.
    TestSupport::Exec(database, QStringLiteral("DROP TRIGGER T_SLOWCLOSING"));
    {
        TestSupport::ServerProcess server(home);
        const int tcp = listening(server);
        const auto system = tcp > 0 ? administrator(tcp) : nullptr;
        ASSERT_TRUE(system);
        system->YearBalance(true, true, true, true);
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_FALSE(QFile::exists(rewrite));
    EXPECT_EQ(forcedWrites(database), 1);
    EXPECT_EQ(TestSupport::Value(database, QStringLiteral("SELECT COUNT(*) FROM STOCKIO")).toInt(), 0);
    TestSupport::Database db(database);
    TestSupport::ExpectSoundBooks(db.Connection());
}

} // namespace
