// "qzServer /u" with no display on demo profiles built from earlier trees of
// the template's scripts (OlderTemplates/, README there) by the build's
// template builder: the upgrade reaches the template in time, keeps every
// row and every user's password, brings in the template's fixed rows the
// profile lacks (posting rules, accounts, the repair stock) beside those
// the user changed, leaves nothing more to upgrade and a sound database on
// which bills post; a failing upgrade and one stopped by SIGTERM end the
// program and leave the profile byte for byte as it was, and the upgrade
// listens on no port meanwhile; one killed at any moment leaves it as it
// was or whole, and the next one keeps every password and row; a copy an
// earlier build left beside the profile is named, and the profile refused.

#include "UpgradeFixture.h"

#include "LoginSupport.h"
#include "ProcessProgress.h"
#include "ServerProcess.h"
#include "TestRemoting.h"

#include "BookInvariants.h"
#include "RandomPosting.h"
#include "TestDatabase.h"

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
// The copy that the upgrade works in, beside the profile.
const QString kWorkFile = QStringLiteral("Data/Demo.WDB.upgrade");

// Runs a program to its end; the test fails when it does not succeed.
void RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ASSERT_TRUE(TestSupport::WaitWhileWorking(process)) << program.toStdString() << " stopped working before its end";
    ASSERT_TRUE(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAll().toStdString();
}

// What the builds of the earlier trees stamped their profiles with: the
// programs' version alone, before profiles carried the template's revision.
const QString kOlderStamp = QStringLiteral("1.0.0.1");

// The demo profile of an earlier template ("2026-12-13": before the
// password table; "2026-12-14": two days behind; "2026-12-17": the
// structure of now, stamped as before), built once per program.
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
             QStringLiteral("--version"), kOlderStamp});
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

bool CanLogIn(int tcp, qint64 user, const QString &password, QString *error = nullptr)
{
    QString text;
    return ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(user), password, kDemoProfile,
                       error ? error : &text);
}

// A login to the demo profile while it is older than the program: refused,
// naming the profile and what is to be done.
void ExpectRefusedUntilUpgraded(int tcp, qint64 user, const QString &password)
{
    QString error;
    EXPECT_FALSE(CanLogIn(tcp, user, password, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("账套“%1”的版本（").arg(kDemoProfile))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("需要先升级才能登录！"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("qzServer /u"))) << error.toStdString();
}

// The posting rules of a database by content, sorted.
QStringList RulesOf(const QString &file)
{
    return TestSupport::Lines(file, QStringLiteral("select trim(BILLTYPECODE) || '|' || trim(ITEM) || '|' || "
                                                   "coalesce(trim(ACCOUNTCODE), '') || '|' || SIGN from BILLPOSTRULE "
                                                   "order by 1"));
}

// What the user made of the profile before the upgrade: in a profile that
// has posting rules, the loss's cost points to 5502 instead of 5601, and
// where the profile lacks the repair take-in's rule (12-14) the loss's rule
// takes the id the template gives that one; in the one of 12-13 a second
// shop keeps a chart of accounts of its own (cash only), and 李四, who
// had no password, may log in (the older program let him in with the
// empty one).
constexpr qint64 kOwnShop = 3;
constexpr qint64 kTakenRuleId = 5381;
const QString kEditedRule = QStringLiteral("LOSS|COSTOUT|5502|1");
const QString kTemplateRule = QStringLiteral("LOSS|COSTOUT|5601|1");

bool HasPostingRules(const QString &file)
{
    return Count(file, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'BILLPOSTRULE'"))
        > 0;
}

constexpr qint64 kUserWithoutPassword = 10102;

bool HasPasswordTable(const QString &file)
{
    return Count(file, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'EMPLOYEEPASSWD'"))
        > 0;
}

// *editedRule: the id of the rule the user changed, 0 for none.
void MakeUsersChanges(const QString &file, qint64 *editedRule)
{
    *editedRule = 0;
    if (HasPostingRules(file)) {
        const QString loss = QStringLiteral("BILLTYPECODE = 'LOSS' and ITEM = 'COSTOUT' and SIGN = 1");
        const bool taken =
            Count(file, QStringLiteral("select count(*) from BILLPOSTRULE where ID_ = %1").arg(kTakenRuleId)) > 0;
        TestSupport::Exec(file, QStringLiteral("update BILLPOSTRULE set ACCOUNTCODE = '5502'%1 where %2")
                                    .arg(taken ? QString() : QStringLiteral(", ID_ = %1").arg(kTakenRuleId), loss));
        *editedRule = Value(file, QStringLiteral("select ID_ from BILLPOSTRULE where ") + loss).toLongLong();
        ASSERT_EQ(*editedRule == kTakenRuleId, !taken);
    } else {
        TestSupport::Exec(file, QStringLiteral("insert into SHOP (ID_, NAME_, PY_, CODE_, STOPED) values (%1, "
                                               "'分店', 'FD', '02', 0)")
                                    .arg(kOwnShop));
        TestSupport::Exec(file, QStringLiteral("insert into ACCOUNT (ID_, NAME_, PY_, CODE_, SHOP_ID, DIRECTION, "
                                               "ISSYSACCOUNT) values (990001, '现金', 'XJ', '1001', %1, 1, 1)")
                                    .arg(kOwnShop));
    }
    if (!HasPasswordTable(file))
        TestSupport::Exec(file, QStringLiteral("update EMPLOYEES set CANLOGIN = 1, PASSWD = '' where ID_ = %1")
                                    .arg(kUserWithoutPassword));
}

// A red-word copy of a sale posted before the upgrade: two lines, the
// first copied from source line 77 and naming a layer, each with a
// movement (of no quantity or money, so the books stay as they were).
void AddAnOlderCopysMovements(const QString &file)
{
    TestSupport::Exec(file, QStringLiteral("insert into BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, "
                                           "BILLSTATUS, SPECIAL_ID) values (990201, 'XS-OLD-红冲', "
                                           "timestamp '2020-01-02 10:00:00', 109, 2, 1, 990200)"));
    TestSupport::Exec(file, QStringLiteral("insert into BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, "
                                           "POSINDEX, OLDID, BATCH_ID) values (990211, 990201, 10701, 10701, 3, 1, 77, "
                                           "990231)"));
    TestSupport::Exec(file, QStringLiteral("insert into BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, "
                                           "POSINDEX) values (990212, 990201, 10701, 10701, 4, 2)"));
    for (const char *row : {"990221, 990211", "990222, 990212"})
        TestSupport::Exec(file, QStringLiteral("insert into STOCKIO (ID_, BILLDETAIL_ID, BILL_ID, GOODS_ID, "
                                               "STOREHOUSE_ID, QTY, COSTSUM) values (%1, 990201, 10701, 10301, "
                                               "0, 0)")
                                    .arg(QLatin1String(row)));
}

// The upgrade gives the movements an older profile has what they carry of
// their bills and lines: a copy's lines in reverse order, a line's batch,
// and the bill's place among those of its moment (its id, as it counted).
void ExpectTheOlderMovementsFilled(const QString &profile)
{
    QStringList rows;
    TestSupport::Database database(profile);
    for (const QVariantList &row : TestSupport::RowsOf(
             database.Connection(),
             QStringLiteral("select ID_ || '|' || LINEORDER || '|' || LINEKEY || '|' || REDSOURCE || '|' || "
                            "coalesce(REDLINE, '-') || '|' || cast(LINEQTY as integer) || '|' || trim(TYPECODE) || "
                            "'|' || SHOP_ID || '|' || coalesce(LINEBATCH, '-') || '|' || coalesce(BILLORDER, '-') "
                            "from STOCKIO where ID_ in (990221, 990222) "
                            "order by ID_")))
        rows << row.value(0).toString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("990221|-1|-77|990200|77|3|SALE|2|990231|990201"),
                                 QStringLiteral("990222|-2|-990212|990200|-|4|SALE|2|-|990201")}));
}

// The template's fixed rows in the upgraded profile: its posting rules by
// content, the user's edited rule in place of the template's one, each
// once; every account of its chart in each shop that keeps one; the repair
// stock.
void ExpectTheTemplatesFixedRows(const QString &profile, const QString &templateFile, qint64 editedRule)
{
    const bool edited = editedRule != 0;
    QStringList rules = RulesOf(templateFile);
    if (edited) {
        ASSERT_TRUE(rules.removeOne(kTemplateRule));
        rules.append(kEditedRule);
        rules.sort();
        EXPECT_EQ(Value(profile, QStringLiteral("select trim(ACCOUNTCODE) from BILLPOSTRULE where ID_ = %1")
                                     .arg(editedRule))
                      .toString(),
                  QStringLiteral("5502"));
    }
    EXPECT_EQ(RulesOf(profile), rules);

    const QStringList chart =
        TestSupport::Lines(templateFile, QStringLiteral("select trim(CODE_) || '|' || trim(NAME_) || '|' || "
                                                        "DIRECTION from ACCOUNT where SHOP_ID = 2 order by CODE_"));
    for (const qint64 shop : edited ? QList<qint64>{2} : QList<qint64>{2, kOwnShop}) {
        QStringList accounts =
            TestSupport::Lines(profile, QStringLiteral("select trim(CODE_) || '|' || trim(NAME_) || '|' || "
                                                       "DIRECTION from ACCOUNT where SHOP_ID = %1 order by CODE_")
                                            .arg(shop));
        for (const QString &account : chart)
            EXPECT_EQ(accounts.count(account), 1) << "shop " << shop << ": " << account.toStdString();
    }
    for (const char *code : {"4101", "1251", "2314"})
        EXPECT_EQ(Count(profile, QStringLiteral("select count(*) from ACCOUNT where CODE_ = '%1' and SHOP_ID = 2")
                                     .arg(QLatin1String(code))),
                  1)
            << code;
    const QString repairStock = QStringLiteral("select ID_ || '|' || trim(NAME_) from STOREHOUSE where ID_ <= 0");
    EXPECT_EQ(TestSupport::Lines(profile, repairStock), TestSupport::Lines(templateFile, repairStock));
}

// The credences of a bill per account code, debit less credit.
QMap<QString, double> CredencesOf(TIBCConnection &db, qint64 bill)
{
    QMap<QString, double> byAccount;
    for (const QVariantList &row :
         TestSupport::RowsOf(db, QStringLiteral("select trim(a.CODE_), sum(c.DEBIT) - sum(c.CREDIT) from CREDENCE c "
                                                "join ACCOUNT a on a.ID_ = c.ACCOUNT_ID where c.BILL_ID = ? group by 1"),
                             {bill}))
        byAccount.insert(row[0].toString(), row[1].toDouble());
    return byAccount;
}

// A purchase of 10 colas at 2.00 and a sale of 5 at 3.00 into and out of
// the main store post on the upgraded profile: stock, partners and
// credences as an accountant books them, and the books hold together.
void ExpectAPurchaseAndASalePost(const QString &profile)
{
    constexpr qint64 kPurchase = 41, kSale = 109, kMainStore = 10301, kCola = 10701, kVendor = 10801,
                     kCustomer = 10803;
    TestSupport::Database database(profile);
    TIBCConnection &db = database.Connection();
    using namespace TestSupport::PostingRows;
    const auto stock = [&db] {
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db, QStringLiteral("select coalesce(sum(QTY), 0) from STOCK where GOODSID = ? and STOREHOUSE_ID = ?"),
            {kCola, kMainStore});
        return rows.isEmpty() ? 0.0 : rows[0][0].toDouble();
    };
    const double before = stock();
    const QDateTime today(QDate::currentDate(), QTime(10, 0));
    Bill(db, 990101, kPurchase, today, kVendor, 20.0, kMainStore);
    Line(db, 990111, 990101, kCola, 10, 2.0, 1, kMainStore);
    ASSERT_EQ(Post(db, 990101, 0, 1), QString());
    Bill(db, 990102, kSale, today, kCustomer, 15.0, kMainStore);
    Line(db, 990121, 990102, kCola, 5, 3.0, -1, kMainStore);
    ASSERT_EQ(Post(db, 990102, 0, 1), QString());

    EXPECT_NEAR(stock(), before + 5, 1e-9);
    EXPECT_EQ(TestSupport::RowsOf(db, QStringLiteral("select count(*) from STOCKIO where BILL_ID in (990101, 990102)"))
                  .value(0)
                  .value(0)
                  .toInt(),
              2);
    const QMap<QString, double> purchase = CredencesOf(db, 990101);
    EXPECT_EQ(purchase, (QMap<QString, double>{{QStringLiteral("1243"), 20.0}, {QStringLiteral("2121"), -20.0}}));
    const QMap<QString, double> sale = CredencesOf(db, 990102);
    const double cost = TestSupport::RowsOf(db, QStringLiteral("select -sum(COSTSUM) from STOCKIO where BILL_ID = 990102"))
                            .value(0)
                            .value(0)
                            .toDouble();
    EXPECT_GT(cost, 0.0);
    EXPECT_NEAR(sale.value(QStringLiteral("1131")), 15.0, 1e-9);
    EXPECT_NEAR(sale.value(QStringLiteral("5101")), -15.0, 1e-9);
    EXPECT_NEAR(sale.value(QStringLiteral("5401")), cost, 0.005);
    EXPECT_NEAR(sale.value(QStringLiteral("1243")), -cost, 0.005);
    EXPECT_EQ(sale.size(), 4);
    TestSupport::ExpectSoundBooks(db);
}

class OlderProfileUpgrade : public testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(OlderProfileUpgrade, ReachesTheTemplateHeadlessKeepingRowsAndPasswords)
{
    OlderHome h(QString::fromLatin1(GetParam()));
    ASSERT_EQ(Version(h.demo), kOlderStamp);
    const bool passwordsMove = !HasPasswordTable(h.demo);
    qint64 editedRule = 0;
    MakeUsersChanges(h.demo, &editedRule);
    AddAnOlderCopysMovements(h.demo);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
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
        ASSERT_TRUE(upgrade.FinishWhileWorking()) << upgrade.Errors().toStdString();
        EXPECT_TRUE(upgrade.EndedWithZero()) << upgrade.Output().toStdString() << upgrade.Errors().toStdString();
        // The administrator hears of the user left with the empty password.
        EXPECT_EQ(upgrade.Errors().contains(QStringLiteral("用户“李四”（编号002）原来没有设置密码")), passwordsMove)
            << upgrade.Errors().toStdString();
    }
    const qint64 cpu = ChildrenCpuMs() - cpuBefore;
    EXPECT_LT(cpu, 60000) << "the upgrade took " << cpu << " ms of processor time, " << timer.elapsed() << " ms in all";
    std::cout << "[ upgrade  ] " << GetParam() << ": " << cpu << " ms of processor time, " << timer.elapsed()
              << " ms in all\n";

    EXPECT_EQ(Version(h.demo), Version(h.templateFile));
    EXPECT_FALSE(QFile::exists(h.home.file(kBackupCopy)));
    EXPECT_FALSE(QFile::exists(h.home.file(kWorkFile)));
    // Every row stays as it was; the template's standard print styles and
    // fixed rows are added, and older posting rules rewritten.
    const QMap<QString, QList<QByteArray>> after = RowHashes(h.demo, shared);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QList<QByteArray> &rows = after[it.key()];
        if (it.key() == QLatin1String("BILLPOSTRULE")) {
            EXPECT_GE(rows.size(), it.value().size());
            continue;
        }
        EXPECT_TRUE(std::includes(rows.cbegin(), rows.cend(), it.value().cbegin(), it.value().cend()))
            << it.key().toStdString() << ": " << it.value().size() << " rows before, " << rows.size() << " after";
        if (it.key() != QLatin1String("PRINTSTYLES") && it.key() != QLatin1String("PRINTBARCODESTYLES")
            && it.key() != QLatin1String("ACCOUNT") && it.key() != QLatin1String("STOREHOUSE"))
            EXPECT_EQ(rows.size(), it.value().size()) << it.key().toStdString();
    }
    ExpectTheTemplatesFixedRows(h.demo, h.templateFile, editedRule);
    ExpectTheOlderMovementsFilled(h.demo);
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
    if (passwordsMove) {
        EXPECT_TRUE(CanLogIn(tcp, kUserWithoutPassword, QString()));
        EXPECT_FALSE(CanLogIn(tcp, kUserWithoutPassword, kClerkPassword));
    }
    EXPECT_TRUE(server.Stop(SIGTERM));

    ExpectAPurchaseAndASalePost(h.demo);
}

INSTANTIATE_TEST_SUITE_P(Trees, OlderProfileUpgrade, testing::Values("2026-12-13", "2026-12-14", "2026-12-17"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string("Template_") + std::string(info.param).substr(0, 4) +
                                    std::string(info.param).substr(5, 2) + std::string(info.param).substr(8, 2);
                         });

namespace {

// Runs "/u" on the home and kills it (SIGKILL: it ends at once, in the
// middle of a statement, a copy or a rename) after each of the moments in
// turn, until a run ends by itself first. After each kill the profile is
// byte for byte as it was or the whole upgraded one, never between. Answers
// how many runs were killed; *upgraded: whether one finished.
int KillUpgradesAt(const OlderHome &h, const QList<int> &moments, const QByteArray &original, bool *upgraded)
{
    int killed = 0;
    *upgraded = false;
    for (const int ms : moments) {
        SCOPED_TRACE(ms);
        TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (!upgrade.Running()) {
            EXPECT_TRUE(upgrade.EndedWithZero()) << upgrade.Errors().toStdString();
            *upgraded = true;
            break;
        }
        upgrade.Kill();
        ++killed;
        if (Checksum(h.demo) != original) {
            // Killed after the rename that puts the whole upgrade in place.
            EXPECT_EQ(Version(h.demo), Version(h.templateFile));
            *upgraded = true;
            break;
        }
    }
    return killed;
}

// Moments over a run of "/u" here (10 to 20 s on a loaded machine), from
// the copy's start to its end.
const QList<int> kKillMoments = {300, 1200, 2500, 4000, 6000, 8500, 11500, 15000};

} // namespace

// kill -9 of "/u" at moments spread over its run, then "/u" to its end, on
// the profile of 12-13, whose hashes move to the password table: every
// user logs in with the password he had and every row is there.
TEST(OlderProfileUpgradeKill, NeverLeavesAHalfUpgradeAndTheNextOneKeepsEveryPasswordAndRow)
{
    OlderHome h(QStringLiteral("2026-12-13"));
    qint64 editedRule = 0;
    MakeUsersChanges(h.demo, &editedRule);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    QMap<QString, QStringList> shared = SharedColumns(h.demo, h.templateFile);
    shared[QStringLiteral("EMPLOYEES")].removeAll(QStringLiteral("PASSWD"));
    const QMap<QString, QList<QByteArray>> before = RowHashes(h.demo, shared);
    const QByteArray original = Checksum(h.demo);

    bool upgraded = false;
    const int killed = KillUpgradesAt(h, kKillMoments, original, &upgraded);
    EXPECT_GE(killed, 4) << "the upgrade ended too soon to be killed at many moments";
    {
        TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
        ASSERT_TRUE(upgrade.FinishWhileWorking()) << upgrade.Errors().toStdString();
        EXPECT_TRUE(upgrade.EndedWithZero()) << upgrade.Output().toStdString() << upgrade.Errors().toStdString();
    }
    EXPECT_EQ(Version(h.demo), Version(h.templateFile));
    EXPECT_FALSE(QFile::exists(h.home.file(kWorkFile)));
    EXPECT_FALSE(QFile::exists(h.home.file(kBackupCopy)));
    const QMap<QString, QList<QByteArray>> after = RowHashes(h.demo, shared);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_TRUE(std::includes(after[it.key()].cbegin(), after[it.key()].cend(), it.value().cbegin(),
                                  it.value().cend()))
            << it.key().toStdString();
    FirebirdTools::ExpectValidDatabase(h.demo);

    TestSupport::ServerProcess server(h.home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Errors().toStdString();
    EXPECT_TRUE(CanLogIn(tcp, kAdministrator, kAdministratorPassword));
    EXPECT_TRUE(CanLogIn(tcp, kClerk, kClerkPassword));
    EXPECT_TRUE(CanLogIn(tcp, kUserWithoutPassword, QString()));
    EXPECT_TRUE(server.Stop(SIGTERM));
}

// kill -9 of "/u" on a profile of 12-17, each followed by a start of the
// server: the profile is as it was, and logins to it are refused by name
// as a profile to be upgraded first, or it is the upgraded one, and logins
// work; the books hold together either way.
TEST(OlderProfileUpgradeKill, IsFollowedByAServerThatServesTheWholeProfile)
{
    OlderHome h(QStringLiteral("2026-12-17"));
    for (const int ms : {800, 2500, 5000}) {
        SCOPED_TRACE(ms);
        // The server that served it has written to it since.
        const QByteArray original = Checksum(h.demo);
        bool upgraded = false;
        KillUpgradesAt(h, {ms}, original, &upgraded);
        {
            TestSupport::ServerProcess server(h.home);
            const int tcp = server.Port(QStringLiteral("TCP"));
            ASSERT_GT(tcp, 0) << server.Errors().toStdString();
            if (Version(h.demo) == Version(h.templateFile)) {
                EXPECT_TRUE(CanLogIn(tcp, kAdministrator, kAdministratorPassword));
                EXPECT_TRUE(CanLogIn(tcp, kClerk, kClerkPassword));
            } else {
                ExpectRefusedUntilUpgraded(tcp, kAdministrator, kAdministratorPassword);
                ExpectRefusedUntilUpgraded(tcp, kClerk, kClerkPassword);
            }
            EXPECT_TRUE(server.Stop(SIGTERM));
            // The start removed what the upgrade worked in.
            EXPECT_FALSE(QFile::exists(h.home.file(kWorkFile)));
        }
        TestSupport::Database database(h.demo);
        TestSupport::ExpectSoundBooks(database.Connection());
        if (upgraded)
            break;
    }
}

// A copy that an earlier build left beside the demo profile when it was
// stopped while it upgraded in place: "/u" ends with 1 at once naming it
// and changes neither file; the server refuses logins to the profile with
// a text naming it (and no path of the server), until the administrator
// has removed it.
TEST(OlderProfileUpgradeKill, ACopyAnEarlierBuildLeftIsNamedAndTheProfileRefused)
{
    OlderHome h(QStringLiteral("2026-12-17"));
    TestSupport::CopyFile(h.demo, h.home.file(kBackupCopy));
    const QByteArray bytes = Checksum(h.demo);

    {
        TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
        ASSERT_TRUE(upgrade.Finish(60000)) << upgrade.Errors().toStdString();
        EXPECT_EQ(upgrade.ExitCode(), 1);
        EXPECT_TRUE(upgrade.Errors().contains(QStringLiteral("Demo_TempBack!@#$!!!!.WDB"))) << upgrade.Errors().toStdString();
    }
    EXPECT_EQ(Checksum(h.demo), bytes);
    EXPECT_EQ(Checksum(h.home.file(kBackupCopy)), bytes);

    {
        TestSupport::ServerProcess server(h.home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        QString error;
        EXPECT_FALSE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kAdministrator),
                                 kAdministratorPassword, kDemoProfile, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("“Demo_TempBack!@#$!!!!.WDB”"))) << error.toStdString();
        EXPECT_FALSE(error.contains(h.home.path())) << error.toStdString();
        EXPECT_TRUE(server.Stop(SIGTERM));
        EXPECT_TRUE(server.Errors().contains(h.home.file(kBackupCopy)) || server.Output().contains(h.home.file(kBackupCopy)))
            << "the start names the copy in its log";
    }
    // The copy gone, the profile is refused only as one to be upgraded.
    QFile::remove(h.home.file(kBackupCopy));
    TestSupport::ServerProcess server(h.home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Errors().toStdString();
    ExpectRefusedUntilUpgraded(tcp, kAdministrator, kAdministratorPassword);
    EXPECT_TRUE(server.Stop(SIGTERM));
}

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
    ASSERT_TRUE(upgrade.FinishWhileWorking()) << upgrade.Errors().toStdString();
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
    while (!QFile::exists(h.home.file(kWorkFile)) && !upgrade.Finish(50) && upgrade.Running())
        ;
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
    EXPECT_EQ(Version(h.demo), kOlderStamp);
}

// Another program has the demo profile open and works in it: the
// upgrade's result does not take its place, "/u" ends with 1 saying why,
// and the profile keeps the other program's work.
TEST(OlderProfileUpgradeFailure, IsNotPutInPlaceWhileAnotherProgramHasTheProfileOpen)
{
    OlderHome h(QStringLiteral("2026-12-17"));
    TestSupport::Database other(h.demo);
    other.Value(QStringLiteral("select count(*) from EMPLOYEES"));

    TestSupport::ServerProcess upgrade(h.home, {QStringLiteral("/u")}, TestSupport::ServerProcess::Display::None);
    ASSERT_TRUE(upgrade.FinishWhileWorking()) << upgrade.Errors().toStdString();
    EXPECT_EQ(upgrade.ExitCode(), 1);
    EXPECT_TRUE(upgrade.Errors().contains(QStringLiteral("账套数据库正被其他程序使用，不能升级！")))
        << upgrade.Errors().toStdString();
    EXPECT_FALSE(QFile::exists(h.home.file(kWorkFile)));
    EXPECT_EQ(Version(h.demo), kOlderStamp);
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
    EXPECT_EQ(Version(h.demo), kOlderStamp);
}
