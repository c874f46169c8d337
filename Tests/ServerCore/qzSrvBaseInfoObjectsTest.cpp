// The per-profile registries: users and terminals read from copies of the
// demo profile, with and without the UseKey column; the terminal lists of
// any name; profiles that are not there.

#include "FrameworkEnvironment.h"

#include "qzServerOnlinePos.h"
#include "qzSrvBaseInfoObjects.h"

#include "IBCConnection.h"
#include "qzExceptions.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <future>

using namespace FrameworkTest;

namespace {

// Runs the statements in the given order on a new connection to the profile. Tests call it before
// the manager's first use when the lists should see the change, because loaded lists do not follow
// the database.
void Exec(const QString &profile, const QStringList &statements)
{
    const auto connection = Connections().NewConnection(profile);
    for (const QString &sql : statements)
        connection->ExecSQL(sql);
}

// Returns null if the id is unknown or the object is of another class, so tests check the result
// before using it.
const TqzSrvUserObject *User(TqzSrvBaseInfoManager &manager, qint64 id)
{
    return qobject_cast<const TqzSrvUserObject *>(manager.GetBaseInfoObject(bitEmployee, id));
}

TEST(ServerBaseInfo, UsersOfADemoCopyWithTheirLoginData)
{
    const QString profile = QStringLiteral("用户账套");
    CopyDemoProfile(profile, QStringLiteral("Users.WDB"));
    // The administrator's login right is taken away in the table, so that the check below proves
    // the column does not decide for user 0.
    Exec(profile, {QStringLiteral("update EMPLOYEES set CANLOGIN = 0 where ID_ = 0"),
                   QStringLiteral("update EMPLOYEES set USEKEY = 1, KEYNO = 'K-0042' where ID_ = 10102")});

    TqzSrvBaseInfoManager &manager = ServerBaseInfoManager(profile);
    // An equal name held in another string leads to the same manager object.
    EXPECT_EQ(&ServerBaseInfoManager(QStringLiteral("用户账套")), &manager);
    ASSERT_TRUE(manager.GetBaseInfoList(bitEmployee));
    EXPECT_EQ(manager.GetBaseInfoList(bitEmployee)->GetCount(), 5);

    const TqzSrvUserObject *admin = User(manager, 0);
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->CanLogin()) << "the administrator may always log in";
    EXPECT_EQ(admin->ObjectName(), QStringLiteral("超级用户"));

    const TqzSrvUserObject *clerk = User(manager, 10101);
    ASSERT_TRUE(clerk);
    EXPECT_EQ(clerk->ObjectCode(), QStringLiteral("001"));
    EXPECT_EQ(clerk->ObjectName(), QStringLiteral("张三"));
    EXPECT_TRUE(clerk->CanLogin());
    // The employees' own column is empty: the hashes live apart, out of
    // the server's lists too.
    EXPECT_TRUE(clerk->Password().isEmpty());
    EXPECT_FALSE(clerk->UseKey());

    const TqzSrvUserObject *keyed = User(manager, 10102);
    ASSERT_TRUE(keyed);
    // This user may not log in, yet the key data is loaded: the two do not depend on each other.
    EXPECT_FALSE(keyed->CanLogin());
    EXPECT_TRUE(keyed->UseKey());
    EXPECT_EQ(keyed->Keyno(), QStringLiteral("K-0042"));

    const TqzBaseInfoObjectList *terminals = manager.GetBaseInfoList(bitPos);
    ASSERT_TRUE(terminals);
    ASSERT_EQ(terminals->GetCount(), 1);
    EXPECT_EQ(terminals->GetItem(0)->ObjectName(), QStringLiteral("收银台一"));
    // Compares the class names as text to show that terminals are made as their own type.
    EXPECT_STREQ(terminals->GetItem(0)->metaObject()->className(), "TqzSrvPosObject");
}

TEST(ServerBaseInfo, ProfileWithoutTheUseKeyColumnLoadsUsersWithoutKeys)
{
    const QString profile = QStringLiteral("旧账套");
    CopyDemoProfile(profile, QStringLiteral("Older.WDB"));
    // The key is set before the columns are dropped. Without the columns the load must still
    // succeed and report no key, and the remaining login data must be as usual.
    Exec(profile, {QStringLiteral("update EMPLOYEES set USEKEY = 1, KEYNO = 'K-1' where ID_ = 10101"),
                   QStringLiteral("alter table EMPLOYEES drop USEKEY, drop KEYNO")});

    TqzSrvBaseInfoManager &manager = ServerBaseInfoManager(profile);
    const TqzSrvUserObject *clerk = User(manager, 10101);
    ASSERT_TRUE(clerk);
    EXPECT_FALSE(clerk->UseKey());
    EXPECT_TRUE(clerk->Keyno().isEmpty());
    EXPECT_TRUE(clerk->CanLogin());
    EXPECT_TRUE(User(manager, 0)->CanLogin());
}

TEST(ServerBaseInfo, ListsReloadByKindAndByLogicalNameWithoutRegardToCase)
{
    const QString profile = QStringLiteral("刷新账套");
    CopyDemoProfile(profile, QStringLiteral("Refresh.WDB"));
    // The lists are loaded here, before the names are changed, so the old names stay visible until
    // a refresh.
    TqzSrvBaseInfoManager &manager = ServerBaseInfoManager(profile);
    EXPECT_EQ(manager.GetBaseInfoListByLogicalName(QStringLiteral("EMPLOYEES")), manager.GetBaseInfoList(bitEmployee));
    // A logical name for which there is no list gives null.
    EXPECT_FALSE(manager.GetBaseInfoListByLogicalName(QStringLiteral("Goods")));

    // Both tables change at once, so that refreshing one list can be seen to leave the other
    // alone.
    Exec(profile, {QStringLiteral("update EMPLOYEES set NAME_ = '张三丰' where ID_ = 10101"),
                   QStringLiteral("update POS set NAME_ = '收银台甲' where ID_ = 10401")});
    manager.RefreshBaseInfo(bitGoods); // no list of that kind: nothing
    manager.RefreshBaseInfo(bitEmployee, 10101); // single records are not reloaded
    EXPECT_EQ(User(manager, 10101)->ObjectName(), QStringLiteral("张三"));
    manager.RefreshBaseInfoByLogicalName(QStringLiteral("employees"));
    EXPECT_EQ(User(manager, 10101)->ObjectName(), QStringLiteral("张三丰"));
    // Still the old name, as only the employees have been reloaded so far.
    EXPECT_EQ(manager.GetBaseInfoObject(bitPos, 10401)->ObjectName(), QStringLiteral("收银台一"));
    manager.RefreshBaseInfo(bitPos);
    EXPECT_EQ(manager.GetBaseInfoObject(bitPos, 10401)->ObjectName(), QStringLiteral("收银台甲"));

    // A load that fails leaves the list empty and raises.
    QFile::remove(CopyDemoProfile(profile, QStringLiteral("Refresh.WDB")));
    // The database file has just been removed, so the reload has nothing to open.
    EXPECT_ANY_THROW(manager.Refresh());
    EXPECT_EQ(manager.GetBaseInfoList(bitEmployee)->GetCount(), 0);
}

TEST(ServerBaseInfo, ProfileThatIsNotThereIsReportedByName)
{
    const QString gone = QStringLiteral("已删除账套");
    // The copy is made and its file deleted at once, leaving a profile whose database is gone. The
    // second name in the loop was never set up; both must give the same message with their own
    // name.
    QFile::remove(CopyDemoProfile(gone, QStringLiteral("Gone.WDB")));
    for (const QString &name : {gone, QStringLiteral("没有这个账套")}) {
        try {
            ServerBaseInfoManager(name);
            FAIL() << "a manager for " << name.toStdString();
        } catch (const EqzError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("账套%1不存在！").arg(name));
        }
    }
    // Once the file is back, the next call makes the manager.
    CopyDemoProfile(gone, QStringLiteral("Gone.WDB"));
    // A failed attempt must not be remembered: the same name works as soon as the file exists.
    EXPECT_EQ(ServerBaseInfoManager(gone).GetBaseInfoList(bitEmployee)->GetCount(), 5);
}

TEST(ServerBaseInfo, FirstCallsAtOnceShareOneManager)
{
    const QString profile = QStringLiteral("并发账套");
    CopyDemoProfile(profile, QStringLiteral("Concurrent.WDB"));
    std::vector<std::future<TqzSrvBaseInfoManager *>> calls;
    // The async policy gives each call its own thread, so the first requests for this profile can
    // overlap. The lambdas refer to profile, which outlives the futures because it is declared
    // before them.
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return &ServerBaseInfoManager(profile); }));
    // A future can be read only once, so the first result is kept and the loop starts at 1.
    TqzSrvBaseInfoManager *first = calls.front().get();
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].get(), first);
}

TEST(ServerBaseInfo, TerminalListOfAnyNameIsMadeEmptyAndKept)
{
    // Unlike the managers above, a terminal list needs no profile or database behind its name.
    TqzServerOnlinePosList &list = PosList(QStringLiteral("不是账套"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ProfileName(), QStringLiteral("不是账套"));
    auto entry = std::make_unique<TqzOnlinePos>();
    entry->SetPosId(7);
    list.AddPos(entry);
    // Asking again returns the same list with its entry, while another name gets a list of its
    // own.
    EXPECT_EQ(&PosList(QStringLiteral("不是账套")), &list);
    EXPECT_EQ(PosList(QStringLiteral("不是账套")).Count(), 1);
    EXPECT_NE(&PosList(QStringLiteral("另一个")), &list);
}

} // namespace
