// The local caches of free-entry texts, read from the server for a
// logged-in client on a copy of the demo profile.
#include "LoggedInClient.h"

#include "qzLocalCache.h"

#include <gtest/gtest.h>

namespace {

// The login is made once for the whole suite, and the tests share the manager of
// LocalCacheManager(), so texts that one test adds are still there in the next.
class qzLocalCache : public FrameworkTest::LoggedInClient
{
protected:
    static void SetUpTestSuite() { LogIn(QStringLiteral("LocalCache.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    // Reads a one-column query row by row, after counting its rows through a subselect. Rows are
    // numbered from 1, so the first pass asks for "rows 1 to 1". The query needs an order by that
    // fixes the sequence, because each row is a separate select.
    static QStringList Column(const QString &sql)
    {
        QStringList texts;
        const int count = ServerTest::Value(database, QStringLiteral("select count(*) from (%1)").arg(sql)).toInt();
        for (int row = 0; row < count; ++row)
            texts << ServerTest::Value(database, QStringLiteral("%1 rows %2 to %2").arg(sql).arg(row + 1)).toString();
        return texts;
    }
};

TEST_F(qzLocalCache, ANameInAnyCaseFindsTheCacheReadFromTheServer)
{
    TqzLocalCacheManager &manager = *LocalCacheManager();
    auto *units = dynamic_cast<TqzLocalGoodsUnitCache *>(manager.GetCache(QStringLiteral("goodsunit")));
    ASSERT_NE(units, nullptr);
    const QStringList demoUnits = Column(QStringLiteral("select distinct UNIT from GOODS order by UNIT"));
    ASSERT_FALSE(demoUnits.isEmpty());
    EXPECT_EQ(units->Texts(), demoUnits);
    EXPECT_EQ(manager.FindCache(QStringLiteral("GOODSUNIT")), units);
    EXPECT_EQ(manager.GetCache(QStringLiteral("GoodsUnit")), units) << "made once";

    EXPECT_EQ(manager.GetCache(QStringLiteral("NoSuchCache")), nullptr);
    EXPECT_EQ(manager.FindCache(QStringLiteral("Mission")), nullptr) << "finding makes none";

    // A second class under a taken name is passed over.
    manager.RegisterCacheClass(QStringLiteral("GOODSUNIT"), [] { return std::make_unique<TqzLocalMissionCache>(); });
    EXPECT_TRUE(manager.HasCacheClass(QStringLiteral("goodsUnit")));
    // This manager has made no cache yet and still answers with the goods unit class. The second
    // class is thus refused because the name is taken, not because an instance exists.
    TqzLocalCacheManager fresh;
    fresh.RegisterCacheClass(QStringLiteral("GOODSUNIT"), [] { return std::make_unique<TqzLocalMissionCache>(); });
    EXPECT_NE(dynamic_cast<TqzLocalGoodsUnitCache *>(fresh.GetCache(QStringLiteral("GoodsUnit"))), nullptr);
}

TEST_F(qzLocalCache, AMissionIsKeptOnceWhateverItsLetterCase)
{
    auto *missions = dynamic_cast<TqzLocalMissionCache *>(LocalCacheManager()->GetCache(QStringLiteral("Mission")));
    ASSERT_NE(missions, nullptr);
    const qsizetype before = missions->Texts().size();
    missions->AddMission(QStringLiteral("Spring Fair"));
    missions->AddMission(QStringLiteral("Spring Fair"));
    missions->AddMission(QStringLiteral("SPRING fair"));
    // Three additions, one new text: the repeat and the other letter case are both dropped, and
    // the spelling added first is kept.
    EXPECT_EQ(missions->Texts().size(), before + 1);
    EXPECT_EQ(missions->Texts().last(), QStringLiteral("Spring Fair"));

    auto *places =
        dynamic_cast<TqzLocalGoodsStorePlaceCache *>(LocalCacheManager()->GetCache(QStringLiteral("GoodsStorePlace")));
    ASSERT_NE(places, nullptr);
    places->AddStorePlace(QStringLiteral("A-01"));
    places->AddStorePlace(QStringLiteral("a-01"));
    EXPECT_EQ(places->Texts().count(QStringLiteral("A-01")), 1);
}

TEST_F(qzLocalCache, AFailedFirstReadIsNotKeptAndLogoutEmptiesTheUnits)
{
    // A second manager that has read nothing, beside the shared one whose units are already
    // loaded: the first shows the failed read, the other what logout does.
    TqzLocalCacheManager manager;
    auto *units = dynamic_cast<TqzLocalGoodsUnitCache *>(LocalCacheManager()->GetCache(QStringLiteral("GoodsUnit")));
    ASSERT_NE(units, nullptr);
    ASSERT_FALSE(units->Texts().isEmpty());

    // The server no longer knows the client, and no silent login is made.
    Framework()->DisableRelogin();
    ServerTest::LogOutEveryone();
    EXPECT_ANY_THROW(manager.GetCache(QStringLiteral("GoodsUnit")));
    EXPECT_EQ(manager.FindCache(QStringLiteral("GoodsUnit")), nullptr);
    // Allowed again at once, since the framework is shared with the tests that follow.
    Framework()->EnableRelogin();

    LoginObject()->Logout();
    EXPECT_EQ(LocalCacheManager()->FindCache(QStringLiteral("GoodsUnit")), units) << "the instance stays";
    EXPECT_TRUE(units->Texts().isEmpty());

    QString reason;
    // Logs the shared client in again, which the last checks here and other tests of the suite
    // rely on.
    ASSERT_TRUE(LoginObject()->TryLogin(reason)) << reason.toStdString();
    EXPECT_NE(manager.GetCache(QStringLiteral("GoodsUnit")), nullptr) << "the next use tries again";
    EXPECT_FALSE(dynamic_cast<TqzLocalTextCache *>(manager.FindCache(QStringLiteral("goodsunit")))->Texts().isEmpty());
}

} // namespace
