// The demo profile "Data/Demo.WDB" of the build: a small company that the
// programs and isql can open, with users whose passwords are stored as
// salted hashes.

#include "ProcessProgress.h"
#include "ProfileFixture.h"
#include "qzTemplateVersion.h"

#include <QtCore/QDate>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// Checks a password against the stored form "pbkdf2$<iterations>$<salt
// hex>$<hash hex>" (PBKDF2-HMAC-SHA256 over the UTF-8 bytes).
bool PasswordMatches(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    if (!ok || iterations <= 0 || salt.isEmpty() || expected.size() != 32)
        return false;
    const QByteArray utf8 = password.toUtf8();
    unsigned char derived[32];
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), utf8.size(),
                          reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(), iterations,
                          EVP_sha256(), sizeof derived, derived) != 1)
        return false;
    return CRYPTO_memcmp(derived, expected.constData(), sizeof derived) == 0;
}

} // namespace

class DemoProfileTest : public ::testing::Test
{
protected:
    // The demo is copied first: the embedded engine opens a database file
    // for one process only, and the build's file must stay untouched.
    static void SetUpTestSuite()
    {
        s_dir = ProfileTest::NewTempDir();
        s_database = s_dir->filePath(QStringLiteral("Demo.WDB"));
        TestSupport::CopyDemoProfile(s_database);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_database;
};

TEST_F(DemoProfileTest, IsqlListsTheDemoGoodsWithTheirChineseNames)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    QProcess process;
    process.start(isql, {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                         QStringLiteral("-user"), QStringLiteral("SYSDBA"), s_database});
    ASSERT_TRUE(process.waitForStarted());
    process.write("select name_, unit from goods order by posindex;\n");
    process.closeWriteChannel();
    ASSERT_TRUE(TestSupport::WaitWhileWorking(process));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    for (const char *name : {"可乐", "矿泉水", "红烧牛肉面", "抽纸", "中性笔", "智能手机", "箱"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(name))) << name << "\n" << out.toStdString();
}

TEST_F(DemoProfileTest, DemoCompany)
{
    auto db = ProfileTest::Connect(s_database);
    const auto count = [&](const char *sql) { return ProfileTest::Value(*db, QString::fromLatin1(sql)).toInt(); };
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select name_ from company")).toString(),
              QStringLiteral("演示商贸有限公司"));
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select curvalue from sysconfig where name_ = 'ProfileVersion'")).toString(),
              QStringLiteral(QZ_TEMPLATE_VERSION));
    EXPECT_EQ(count("select count(*) from shop where id_ = 2"), 1);
    EXPECT_EQ(count("select count(*) from storehouse where id_ > 0 and shop_id = 2"), 3);
    EXPECT_GE(count("select count(*) from sysclasses where classtype = 'GOODSCLASS'"), 3);
    EXPECT_GE(count("select count(*) from goods where id_ = basegoodsid"), 5);
    // Goods sold in several units, each with a retail price and a bar code.
    EXPECT_GE(count("select count(*) from goods where id_ <> basegoodsid"), 3);
    EXPECT_EQ(count("select count(*) from goods g where g.barcode is null or not exists "
                    "(select 1 from goodsprices p where p.goodsid = g.id_ and p.priceid = 6 and p.shopid = 2)"), 0);
    EXPECT_GE(count("select count(*) from goodsbarcodes"), 1);
    EXPECT_GE(count("select count(*) from partner p join partnerfinacial f on f.partner_id = p.id_ and f.shop_id = 2"), 4);
    EXPECT_GE(count("select count(*) from paymenttype where shop_id = 2"), 3);
    EXPECT_EQ(count("select count(*) from billtype where shop_id = 2 and code_ = 'SALE' and prefix = 'XS'"), 1);
    // The opening stock and the stock account agree.
    EXPECT_DOUBLE_EQ(ProfileTest::Value(*db, QStringLiteral("select sum(costsum) from stock")).toDouble(),
                     ProfileTest::Value(*db, QStringLiteral("select totalremain from account where code_ = '1243'")).toDouble());
    // The demo goods can be selected and filled into bill lines.
    EXPECT_EQ(ProfileTest::Rows(*db, QStringLiteral("select id_ from p_goodsselector(0, 10301, 0, 1, 'kl', 0, 0)")).size(), 1);
}

TEST_F(DemoProfileTest, SupplierAndFactoryPointToTheirLicences)
{
    auto db = ProfileTest::Connect(s_database);
    // Every licence a partner or factory points to exists and names its holder.
    const QList<ProfileTest::Row> links = ProfileTest::Rows(*db, QStringLiteral(
        "select o.name_, l.code_, l.holder from partner o join bl l on l.id_ = o.blid "
        "union all select o.name_, l.code_, l.holder from partner o join cl l on l.id_ = o.clid "
        "union all select o.name_, l.code_, l.holder from factory o join bl l on l.id_ = o.blid "
        "union all select o.name_, l.code_, l.holder from factory o join cl l on l.id_ = o.clid "
        "union all select o.name_, l.code_, l.holder from factory o join pl l on l.id_ = o.plid"));
    ASSERT_EQ(links.size(), 5);
    for (const ProfileTest::Row &link : links) {
        EXPECT_EQ(link.at(0).toString(), link.at(2).toString());
        EXPECT_FALSE(link.at(1).toString().isEmpty());
    }
}

TEST_F(DemoProfileTest, UsersPasswordsAreSaltedHashes)
{
    auto db = ProfileTest::Connect(s_database);
    const QList<ProfileTest::Row> users = ProfileTest::Rows(*db, QStringLiteral(
        "select e.id_, e.name_, e.canlogin, p.passwd from employees e "
        "join employeepasswd p on p.employee_id = e.id_ where e.canlogin = 1 order by e.id_"));
    ASSERT_EQ(users.size(), 2);
    // The administrator and a normal user, with the passwords of the README.
    EXPECT_EQ(users.at(0).at(0).toLongLong(), 0);
    EXPECT_EQ(users.at(0).at(1).toString(), QStringLiteral("超级用户"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("888888"), users.at(0).at(3).toString()));
    EXPECT_EQ(users.at(1).at(1).toString(), QStringLiteral("张三"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("123456"), users.at(1).at(3).toString()));
    // Nothing but the hash is stored, and another password does not match.
    EXPECT_FALSE(users.at(1).at(3).toString().contains(QStringLiteral("123456")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("12345"), users.at(1).at(3).toString()));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("888888"), users.at(1).at(3).toString()));
    EXPECT_NE(users.at(0).at(3).toString().section(QLatin1Char('$'), 2, 2),
              users.at(1).at(3).toString().section(QLatin1Char('$'), 2, 2)); // own salt each
    // The employees themselves hold no password at all.
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select count(*) from employees where passwd <> ''")).toInt(), 0);
}

namespace {

// The actions that print with a style of their own: the bills of the bill
// module (10201-10214, receipts 10221 and payments 10222), of the repair
// module and the serial-number change, and the four base-information
// lists.
const QList<qint64> &PrintingActions()
{
    static const QList<qint64> actions = [] {
        QList<qint64> ids;
        for (qint64 id = 10201; id <= 10214; ++id)
            ids << id;
        ids << 10221 << 10222 << 8043826846047752312 << 2179255539746885752 << 5263560422173200504
            << 5150443125469106296 << 6666805209340727416 << 6656204525679562872 << 486050445195984892;
        for (qint64 id = 10001; id <= 10004; ++id)
            ids << id;
        return ids;
    }();
    return actions;
}

// Each action has exactly one default style, with a report in it.
void ExpectADefaultStyleEach(TIBCConnection &db)
{
    for (qint64 action : PrintingActions()) {
        SCOPED_TRACE(action);
        EXPECT_EQ(ProfileTest::Value(db, QStringLiteral("select count(*) from printstyles where owner = ? and "
                                                        "isdefault = 1 and style is not null"),
                                     {action})
                      .toInt(),
                  1);
    }
}

} // namespace

// The demo is open for business from a day before its bills, and its
// clerk may enter bills but not run the system functions.
TEST_F(DemoProfileTest, OpenForBusinessWithAClerk)
{
    auto db = ProfileTest::Connect(s_database);
    const auto config = [&](const char *name) {
        return ProfileTest::Value(*db, QStringLiteral("select trim(curvalue) from sysconfig where shopid = 2 and name_ = ?"),
                                  {QLatin1String(name)})
            .toString();
    };
    EXPECT_EQ(config("BusinessOpened"), QStringLiteral("1"));
    EXPECT_EQ(config("PeromidBeginDate"), QString::number(QDate(1858, 11, 17).daysTo(QDate(2000, 1, 1))));
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select count(*) from bill where billdate < '2000-01-01'")).toInt(), 0);
    const auto permit = [&](qint64 action) {
        return ProfileTest::Value(*db, QStringLiteral("select permitflags from permit where user_id = 10101 and actionid = ?"),
                                  {action});
    };
    EXPECT_EQ(permit(10201).toLongLong(), 6783); // the purchase: all but red word, costs, vouchers
    EXPECT_EQ(permit(10311).toLongLong(), 1);    // his password
    // Not the system functions, nor the server's periods (10301-10309).
    for (qint64 system : {10301, 10302, 10303, 10304, 10305, 10306, 10307, 10308, 10309, 10312})
        EXPECT_TRUE(permit(system).isNull()) << system;
    ExpectADefaultStyleEach(*db);
}

TEST(NewProfileTest, IsNotOpenedAndHasTheStandardStyles)
{
    auto dir = ProfileTest::NewTempDir();
    const QString database = dir->filePath(QStringLiteral("new.wdb"));
    ProfileTest::RestoreProfile(database);
    auto db = ProfileTest::Connect(database);
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select trim(curvalue) from sysconfig where shopid = 2 and "
                                                     "name_ = 'BusinessOpened'"))
                  .toString(),
              QStringLiteral("0"));
    ExpectADefaultStyleEach(*db);
}

TEST(NewProfileTest, AdministratorStartsWithAnEmptyPassword)
{
    auto dir = ProfileTest::NewTempDir();
    const QString database = dir->filePath(QStringLiteral("new.wdb"));
    ProfileTest::RestoreProfile(database);
    auto db = ProfileTest::Connect(database);
    const QString stored =
        ProfileTest::Value(*db, QStringLiteral("select passwd from employeepasswd where employee_id = 0")).toString();
    EXPECT_TRUE(PasswordMatches(QString(), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("888888"), stored));
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select count(*) from employees")).toInt(), 1);
    EXPECT_EQ(ProfileTest::Value(*db, QStringLiteral("select count(*) from goods")).toInt(), 0);
}
