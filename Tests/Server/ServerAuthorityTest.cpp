// Who may do what is decided on the server: over 127.0.0.1, on copies of
// the demo profile, 张三 (a normal user, logged in with his password) is
// refused through every operation of the server that would change who may
// log in, what a user is permitted, the period, the profile's settings,
// another user's terminal, attachments or backups, and nothing changes;
// afterwards the administrator logs in with his own password only. The
// administrator still does all of it, a user with the permit of an
// operation does it too, and the client's own flows still pass: his own
// attachments, a VIP sale with the card's password.

#include "BillFixture.h"
#include "DemoProfileRows.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "RetailDeltas.h"
#include "ServerEnvironment.h"
#include "ServiceClient.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "qzMessageClasses.h"
#include "qzServerObject.h"

#include "DADataStreamer.h"
#include "DADelta.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>

namespace serverauthority {

using TestSupport::DeltaStream;

// The ids below 20000 are rows that the demo profile brings along, while those from 29101 up
// belong to rows the tests insert themselves. An id added for a new test must stay clear of both
// groups and of the literals in the 29000s used further down.
constexpr qint64 kLisi = 10102;        // 李四, may not log in, no password
constexpr qint64 kNoodles = 10721;     // 红烧牛肉面, on the hung-up bill's line
constexpr qint64 kPens = 10741;        // 中性笔, not in stock, on the hung-up bill's line
constexpr qint64 kGoldCard = 12301;    // V0001, score 100
constexpr qint64 kTerminal = 10401;    // 收银台一
// The bill's two lines take the next ids, 29102 and 29103, so those must stay free in BILLDETAIL.
constexpr qint64 kHungUpBill = 29101;  // the administrator's, at the terminal
constexpr qint64 kSecretFile = 29201;  // the administrator's, not shown to all
constexpr qint64 kPromotion = 29501;

// Refusals are compared as whole strings, so a changed word or punctuation mark in the server's
// text fails the cases that expect it. The texts shared by several cases are kept here once.
const QString kLoginSettings = QStringLiteral("只有系统管理员才能设置职员的登录权限、密码、加密狗、角色和编号！");
const QString kGoodsInStock = QStringLiteral("商品“可乐”已有库存或出入库记录，不能删除！");
const QString kPermitsAreTheAdministrators = QStringLiteral("只有系统管理员才能设置用户权限！");

// The refusals of a delta beyond the client user's grants.
QString notDirectly(const char *kind, const char *table)
{
    // The kind is Chinese text and has to be decoded as UTF-8, while table names are plain ASCII.
    // With 删除 and EMPLOYEES the result reads 不能直接删除表“EMPLOYEES”的数据，请通过相应的功能操作！
    return QStringLiteral("不能直接%1表“%2”的数据，请通过相应的功能操作！").arg(QString::fromUtf8(kind), QLatin1String(table));
}
QString notDirectlyColumn(const char *table, const char *column)
{
    // This is the refusal for an update that touches one protected column, as opposed to a whole
    // table: EMPLOYEES with ACTOR_ID names both in the text. The cases expect it from the system
    // service's UpdateData, whereas the same change sent through SaveEmployee gets a different
    // refusal.
    return QStringLiteral("不能直接修改表“%1”的字段“%2”，请通过相应的功能操作！").arg(QLatin1String(table), QLatin1String(column));
}

TDAFieldDef field(const char *name, TDADataType type, int size = 0)
{
    // The size matters for strings; integer, small integer and blob columns leave it at 0.
    return TDAFieldDef(QString::fromLatin1(name), type, size);
}

TDAFieldDef key()
{
    // Rows are identified by ID_ throughout, so the old and the new values of a change both have
    // to carry it.
    TDAFieldDef id = field("ID_", TDADataType::LargeInt);
    id.InPrimaryKey = true;
    return id;
}

// A delta of the dataset with the key ID_ and the fields given.
TDADelta delta(const char *dataset, const QList<TDAFieldDef> &fields)
{
    // The key comes first and the columns under test follow. With an empty list the delta holds
    // ID_ alone, which is enough for a delete and for an update that changes the id itself.
    return TDADelta(QString::fromLatin1(dataset), QList<TDAFieldDef>{key()} + fields);
}

using Client = ServiceClient;

// Each test on a copy of the demo profile of its own (BillFixture).
class ServerAuthority : public BillFixture
{
protected:
    // The inherited set-up has to run first, because the steps after it use the database file and
    // the profile name it provides.
    void SetUp() override
    {
        BillFixture::SetUp();
        // The demo ships opened for business; opening it is one of the
        // operations here, on a profile as the template leaves it.
        TestSupport::UnopenBusiness(file);
        // The path is relative to the server's home. The name starts with 管理员的备份_ and not with the
        // profile, so the search for automatic backups, which matches names beginning with the
        // profile, cannot pick this file up by mistake.
        backup = QStringLiteral("Data/管理员的备份_%1.WBK").arg(profile);
    }

    // Each call makes a new client with a login of its own, owned by the caller. A test that needs
    // the profile to itself can therefore end the client early with reset() and create another one
    // later.
    std::unique_ptr<Client> Administrator() { return std::make_unique<Client>(profile, kAdministrator, kAdministratorPassword, file); }
    std::unique_ptr<Client> Clerk() { return std::make_unique<Client>(profile, kClerk, kClerkPassword, file); }

    // Whether the user logs in with the password, on a channel of its own
    // that logs out again.
    bool CanLogIn(qint64 user, const QString &password)
    {
        // A separate channel keeps the trial login away from the sessions of the clients the test
        // is still using.
        const auto channel = ServerTest::NewChannel();
        // A refused login comes back as false and not as an exception, so a caller can expect
        // either outcome.
        const bool in = ClientLogin(channel, QString::number(user), password, profile);
        if (in)
            CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)->Logout();
        // The result was taken before the logout, so logging out does not affect the answer.
        return in;
    }

    // What the refused calls must leave as it was: the users, their
    // passwords and permits, the settings, cards, attachments, bills,
    // accounts, promotions, periods, goods and stock, the menu file and
    // every backup file.
    QStringList State()
    {
        // Each query folds a table, or a group of counts, into one value. The inner ORDER BY gives
        // LIST a steady order, so equal data gives equal text. COALESCE is needed because joining
        // NULL to a text yields NULL, and LIST leaves NULLs out: a card without a score would
        // vanish from the comparison. ACTOR_ID and FILEOWNER use -1 for NULL, since 0 is the
        // administrator's id and a change from nobody to him must show.
        static const char *const queries[] = {
            "SELECT LIST(ID_ || ':' || CANLOGIN || ':' || COALESCE(ACTOR_ID, -1) || ':' || COALESCE(USEKEY, 0) || ':' "
            "|| COALESCE(KEYNO, '') || ':' || NAME_, ',') FROM (SELECT * FROM EMPLOYEES ORDER BY ID_)",
            "SELECT LIST(EMPLOYEE_ID || ':' || PASSWD, ',') FROM (SELECT * FROM EMPLOYEEPASSWD ORDER BY EMPLOYEE_ID)",
            "SELECT (SELECT COUNT(*) FROM PERMIT) || '/' || (SELECT COUNT(*) FROM PERMIT_SHOP) || '/' || "
            "(SELECT COUNT(*) FROM PERMIT_STOREHOUSE) || '/' || (SELECT COUNT(*) FROM USERPERMIT) || '/' || "
            "(SELECT COUNT(*) FROM PRICEPERMIT) || '/' || (SELECT COUNT(*) FROM DISCPERMIT) FROM RDB$DATABASE",
            "SELECT LIST(SHOPID || ':' || NAME_ || '=' || COALESCE(CURVALUE, ''), ',') "
            "FROM (SELECT * FROM SYSCONFIG ORDER BY SHOPID, NAME_)",
            "SELECT LIST(ID_ || ':' || COALESCE(PASSWD, '') || ':' || COALESCE(CURSCORE, 0) || ':' || "
            "COALESCE(REMAIN, 0), ',') FROM (SELECT * FROM VIPCARD ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || COALESCE(TOALL, 0) || ':' || COALESCE(FILEOWNER, -1), ',') "
            "FROM (SELECT * FROM ATTACHMENT ORDER BY ID_)",
            "SELECT COUNT(*) || '/' || COALESCE(SUM(TOTALMONEY), 0) || '/' || COALESCE(SUM(BILLSTATUS), 0) FROM BILL",
            "SELECT LIST(ID_ || ':' || COALESCE(INIDEBIT, 0) || ':' || COALESCE(INICREDIT, 0) || ':' || "
            "COALESCE(DEBIT, 0) || ':' || COALESCE(CREDIT, 0), ',') FROM (SELECT * FROM ACCOUNT ORDER BY ID_)",
            "SELECT (SELECT COUNT(*) FROM PROMOTION) || '/' || (SELECT COUNT(*) FROM MONTHBALANCEHISTORY) || '/' || "
            "(SELECT COUNT(*) FROM VIPSCOREHISTORY) FROM RDB$DATABASE",
            "SELECT LIST(ID_ || ':' || NAME_, ',') FROM (SELECT * FROM PROMOTION ORDER BY ID_)",
            "SELECT LIST(PARTNER_ID || ':' || COALESCE(INIRECIEVE, 0) || ':' || COALESCE(INIPAY, 0), ',') "
            "FROM (SELECT * FROM PARTNERFINACIAL ORDER BY ID_)",
            "SELECT LIST(VIPCARD_ID || ':' || PASSWD, ',') FROM (SELECT * FROM VIPCARDPASSWD ORDER BY VIPCARD_ID)",
            "SELECT LIST(ID_ || ':' || COALESCE(COSTECC, -1), ',') FROM (SELECT * FROM GOODS ORDER BY ID_)",
            "SELECT LIST(GOODSID || ':' || STOREHOUSE_ID || ':' || QTY || ':' || COALESCE(COSTSUM, 0), ',') "
            "FROM (SELECT * FROM STOCK ORDER BY GOODSID, STOREHOUSE_ID)",
        };
        // The result holds one entry per query, in the order above, then one per file and one per
        // folder. A failed comparison therefore points to the table or file that changed.
        QStringList state;
        for (const char *sql : queries)
            state << Value(QString::fromUtf8(sql)).toString();
        // The files a client could reach: the menu, the backups.
        QDirIterator it(ServerTest::Home(), {QStringLiteral("*.dat"), QStringLiteral("*.WBK"), QStringLiteral("*.wbk")},
                        QDir::Files, QDirIterator::Subdirectories);
        // Each entry joins the file name and the SHA-256 of the content, so a backup overwritten
        // under its old name shows as clearly as a file added or removed.
        QStringList files;
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            files << f.fileName() + u'=' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
        // QDirIterator promises no order, so the entries are sorted; otherwise two snapshots of
        // the same files could differ.
        files.sort();
        state << files;
        // Folders are recorded apart from files because a refused backup to a nested path could
        // leave empty directories behind, which the file list would not show.
        QStringList folders;
        QDirIterator dirs(ServerTest::Home(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (dirs.hasNext())
            folders << dirs.next();
        // Sorted for the same reason as the files: the order of iteration is not fixed.
        folders.sort();
        state << folders;
        return state;
    }

    // Set in SetUp and relative to the server's home. The administrator writes this file, and the
    // clerk's attempts to overwrite it or restore from it must fail.
    QString backup;
};

// --- what 张三 may not do ---------------------------------------------------------------------

TEST_F(ServerAuthority, AClerkIsRefusedEverywhereAndNothingChanges)
{
    // The test first builds what is to be protected, then runs a table of calls as the clerk and
    // compares a snapshot after each one. Finally it checks what he can read and who can log in.
    // The administrator's client stays alive to the end, because the terminal must still be
    // registered to him there.
    const auto admin = Administrator();
    const auto clerk = Clerk();

    // What there is to protect: the administrator's terminal with a bill
    // hung up at it, his private file, a promotion, a card with a
    // password, his own backup and an automatic one.
    admin->retail->RegisterPos(kTerminal);
    // The row goes straight into the database with status 3 and the terminal's id, which makes it
    // a hung-up bill. The two literal zeros make the administrator its maker and operator.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, BILLSTATUS, POSID, BILLMAKER_ID, OPERATOR_ID, CD_, "
                            "TOTALMONEY) VALUES (?, 1670, 3, ?, 0, 0, CURRENT_TIMESTAMP, 6)"),
             {kHungUpBill, kTerminal});
    // Two pieces at 3 make the line's 6. INOUT is -1, as for goods going out.
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "TOTALMONEY, INOUT, POSINDEX) VALUES (?, ?, ?, ?, 1, 2, 3, 6, -1, 1)"),
             {kHungUpBill + 1, kHungUpBill, kNoodles, kNoodles});
    // The pens are on a bill but not in stock. Their deletion is therefore expected to fail for
    // the missing permit and not with the text about stock, which the cola gets. Without this line
    // the case would not cover goods in use on a bill.
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "TOTALMONEY, INOUT, POSINDEX) VALUES (?, ?, ?, ?, 1, 1, 2, 2, -1, 2)"),
             {kHungUpBill + 2, kHungUpBill, kPens, kPens});
    // Owner 0 with TOALL 0 makes the file private to the administrator. FILESIZE agrees with the
    // six bytes of content.
    db->Exec(QStringLiteral("INSERT INTO ATTACHMENT (ID_, BILLID, FILETYPE, FILENAME, FILEOWNER, TOALL, FILESIZE, FILE_) "
                            "VALUES (?, ?, '0', 'secret.txt', 0, 0, 6, ?)"),
             {kSecretFile, kHungUpBill, QByteArray("secret")});
    // The name has to match the old value that promotionRenamed sends later, so that the refused
    // change is otherwise a valid one.
    db->Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_) VALUES (?, '春节促销')"), {kPromotion});
    {
        // The password goes through the administrator's own save and not through SQL, because it
        // is the server that turns it into a hash in VIPCARDPASSWD and leaves a mask on the card.
        // The checks for ****** and pbkdf2$ near the end of this test depend on that.
        TDADelta card = delta("VIPCARD", {field("PASSWD", TDADataType::String, 40)});
        card.AddUpdate({{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QString()}},
                       {{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QStringLiteral("246810")}});
        admin->base->SaveBaseInfo(QStringLiteral("VIPCARD"), DeltaStream({card}));
    }
    // The two backups differ in origin: this one belongs to a user, the next is made inside the
    // server as an automatic one. The clerk must be kept from overwriting either.
    admin->general->BackupProfile(profile, backup);
    ServerObject().BackupProfile(profile, true, QString());
    QString automatic;
    // The search covers the subfolders and keeps the last match. The path found is absolute and is
    // turned into one relative to the home, the form in which a client names a backup.
    for (QDirIterator it(ServerObject().GetBackupPath(), {profile + QStringLiteral("*.WBK")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        automatic = QDir(ServerTest::Home()).relativeFilePath(it.next());
    // The test stops here if no automatic backup was found, because an empty path would turn the
    // later overwrite case into a different call and its expected text would mean nothing.
    ASSERT_FALSE(automatic.isEmpty());
    // A month closed, for its reversal.
    db->Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, NAME_, MOTION, SHOPID) VALUES (29601, '十一月', 0, 2)"));

    // Employees as the clerk's client would send them.
    const auto employees = [](const char *dataset) {
        // The dataset's name is a parameter because the same change is sent as Employees through
        // the save operations and as EMPLOYEES through UpdateData, and the two ways are refused
        // with different texts.
        return delta(dataset, {field("NAME_", TDADataType::String, 200), field("CANLOGIN", TDADataType::SmallInt)});
    };
    // One map serves as both the deleted and the inserted row, so the pair would leave the
    // employee's columns exactly as they were.
    const QVariantMap administratorRow = {{QStringLiteral("ID_"), kAdministrator},
                                          {QStringLiteral("NAME_"), QStringLiteral("超级用户")},
                                          {QStringLiteral("CANLOGIN"), 1}};
    // The delete comes before the insert, as replacing a row requires. The harm would lie
    // elsewhere than in the row: deleting and re-entering an employee takes his password away, as
    // the administrator's test below shows. So the delete itself must be refused although the row
    // would return.
    const auto deleteAndInsertTheAdministrator = [&](const char *dataset) {
        TDADelta d = employees(dataset);
        d.AddDelete(administratorRow);
        d.AddInsert(administratorRow);
        return DeltaStream({d});
    };
    // The name is read from the database and sent unchanged in both rows, so CANLOGIN is the one
    // difference. For 李四 it goes from 0 to 1, for the administrator from 1 to 0.
    const auto canLogIn = [&](qint64 id, int from, int to) {
        TDADelta d = employees("Employees");
        const QString name = Value(QStringLiteral("SELECT NAME_ FROM EMPLOYEES WHERE ID_ = ?"), {id}).toString();
        d.AddUpdate({{QStringLiteral("ID_"), id}, {QStringLiteral("NAME_"), name}, {QStringLiteral("CANLOGIN"), from}},
                    {{QStringLiteral("ID_"), id}, {QStringLiteral("NAME_"), name}, {QStringLiteral("CANLOGIN"), to}});
        return DeltaStream({d});
    };
    // Changes a single column of one employee. NAME_ is declared as a string and any other column
    // as a large integer, so a further text column would need its own branch in the type choice.
    // An empty QVariant as the old value stands for NULL, as with a clerk who has no role yet.
    const auto systemEmployee = [&](qint64 id, const char *column, const QVariant &from, const QVariant &to) {
        const TDADataType type = QByteArray(column) == "NAME_" ? TDADataType::String : TDADataType::LargeInt;
        TDADelta d = delta("EMPLOYEES", {field(column, type, 100)});
        d.AddUpdate({{QStringLiteral("ID_"), id}, {QString::fromLatin1(column), from}},
                    {{QStringLiteral("ID_"), id}, {QString::fromLatin1(column), to}});
        return DeltaStream({d});
    };
    // The old and new rows differ in the key itself. Sent for 10102 and 29999, for example, the
    // change would move the employee to id 29999.
    const auto newId = [](qint64 from, qint64 to) {
        TDADelta d = delta("EMPLOYEES", {});
        d.AddUpdate({{QStringLiteral("ID_"), from}}, {{QStringLiteral("ID_"), to}});
        return DeltaStream({d});
    };
    // The new user would be allowed to log in and hold the administrator's role from the start. It
    // tests that an insert is checked like an update, where there is no old row to compare with.
    const auto newEmployeeWithRole = [&] {
        TDADelta d = delta("Employees", {field("NAME_", TDADataType::String, 200), field("CANLOGIN", TDADataType::SmallInt),
                                         field("ACTOR_ID", TDADataType::LargeInt)});
        d.AddInsert({{QStringLiteral("ID_"), 29301}, {QStringLiteral("NAME_"), QStringLiteral("钱八")},
                     {QStringLiteral("CANLOGIN"), 1}, {QStringLiteral("ACTOR_ID"), kAdministrator}});
        return DeltaStream({d});
    };
    // A permit row of the clerk's own in each permit table.
    const auto permitRow = [](const char *dataset, const char *column, const QVariant &value) {
        // Three permit tables share this shape and differ in one column: ACTIONID, SHOP_ID or
        // STOREHOUSE_ID. The row names the clerk as the user, so he would be granting the right to
        // himself.
        TDADelta d = delta(dataset, {field("USER_ID", TDADataType::LargeInt), field(column, TDADataType::LargeInt)});
        d.AddInsert({{QStringLiteral("ID_"), 29401}, {QStringLiteral("USER_ID"), kClerk},
                     {QString::fromLatin1(column), value}});
        return DeltaStream({d});
    };
    const auto userPermit = [] {
        // Named permits keep their setting as text in VALUE. The row would set the clerk's own
        // lowest sales discount to 0.
        TDADelta d = delta("USERPERMIT", {field("NAME_", TDADataType::String, 100), field("VALUE", TDADataType::String, 510),
                                          field("USERID", TDADataType::LargeInt)});
        d.AddInsert({{QStringLiteral("ID_"), 29402}, {QStringLiteral("NAME_"), QStringLiteral("最低销售折扣权限")},
                     {QStringLiteral("VALUE"), QStringLiteral("0")}, {QStringLiteral("USERID"), kClerk}});
        return DeltaStream({d});
    };
    // PRICEPERMIT and DISCPERMIT spell the user's column USERID, without the underscore that
    // permitRow uses, hence a helper of their own.
    const auto kindOfPermit = [](const char *dataset, const char *column) {
        TDADelta d = delta(dataset, {field("USERID", TDADataType::LargeInt), field(column, TDADataType::LargeInt)});
        d.AddInsert({{QStringLiteral("ID_"), 29403}, {QStringLiteral("USERID"), kClerk}, {QString::fromLatin1(column), 2}});
        return DeltaStream({d});
    };
    // Either deletes the file's row or, in one update, shows it to everyone and makes the clerk
    // its owner. Since the new row names him as owner, the update can only be refused properly if
    // the check goes by the stored owner.
    const auto secretFile = [](bool remove) {
        TDADelta d = delta("ATTACHMENT", {field("TOALL", TDADataType::SmallInt), field("FILEOWNER", TDADataType::LargeInt)});
        // These are the values actually in the database, so the change is not turned down merely
        // because its old values are stale.
        const QVariantMap stored = {{QStringLiteral("ID_"), kSecretFile}, {QStringLiteral("TOALL"), 0},
                                    {QStringLiteral("FILEOWNER"), kAdministrator}};
        if (remove)
            d.AddDelete(stored);
        else
            d.AddUpdate(stored, {{QStringLiteral("ID_"), kSecretFile}, {QStringLiteral("TOALL"), 1},
                                 {QStringLiteral("FILEOWNER"), kClerk}});
        return DeltaStream({d});
    };
    // Changes the cola's cost method from 2 to 0. The dataset is passed in because the change is
    // sent as Goods through SaveGoodsInfo and as GOODS through UpdateData, and both have to give
    // the same refusal.
    const auto costMethod = [](const char *dataset) {
        TDADelta d = delta(dataset, {field("COSTECC", TDADataType::SmallInt)});
        d.AddUpdate({{QStringLiteral("ID_"), kCola}, {QStringLiteral("COSTECC"), 2}},
                    {{QStringLiteral("ID_"), kCola}, {QStringLiteral("COSTECC"), 0}});
        return DeltaStream({d});
    };
    // A delete needs the key alone. The same row goes through two operations, next to DeleteGoods
    // as the third way to remove the cola.
    const auto goodsGone = [](const char *dataset) {
        TDADelta d = delta(dataset, {});
        d.AddDelete({{QStringLiteral("ID_"), kCola}});
        return DeltaStream({d});
    };
    // The same rename is sent to SavePromotion, which asks for a permit, and to UpdateData, which
    // refuses direct changes to the table.
    const auto promotionRenamed = [] {
        TDADelta d = delta("PROMOTION", {field("NAME_", TDADataType::String, 100)});
        d.AddUpdate({{QStringLiteral("ID_"), kPromotion}, {QStringLiteral("NAME_"), QStringLiteral("春节促销")}},
                    {{QStringLiteral("ID_"), kPromotion}, {QStringLiteral("NAME_"), QStringLiteral("张三的促销")}});
        return DeltaStream({d});
    };
    // Builds the XML of a settings change notice with the message class itself. The message is
    // thus well formed, and the refusal is about who sends it and not about its content.
    const auto settingsNotice = [] {
        TqzMessageBroker writer;
        return TqzSysConfigChangeMessageObject(&writer).ToXML();
    };
    const RODateTime day = RODateTime::fromDateTime(QDate(2012, 11, 1));
    // The first placeholder takes the operation, the second the right: 开账 and 使用 give
    // 您没有“开账”的“使用”权限. arg() returns a new string, so the pattern can be used again for each case.
    const QString noPermit = QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！");

    // A case pairs one call with the text it must be refused with. The texts are made when the
    // table is built, but the lambdas run later in the loop and build their deltas then. They
    // capture by reference, so the clients and helpers above must outlive the table.
    const struct
    {
        // Names the case in the output when a check fails inside the loop.
        const char *what;
        std::function<void()> call;
        // An empty text marks a call that is expected to return normally and still change nothing.
        // ClearHangUpBill is such a case: the clerk may call it, but the administrator's bill has
        // to stay.
        QString refusal;
    } cases[] = {
        // Who may log in.
        {"SaveEmployee deletes and inserts the administrator",
         [&] { clerk->base->SaveEmployee(0, deleteAndInsertTheAdministrator("Employees")); },
         QStringLiteral("不能删除超级用户！")},
        {"SaveBaseInfo deletes and inserts the administrator",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("Employees"), deleteAndInsertTheAdministrator("Employees")); },
         QStringLiteral("不能删除超级用户！")},
        {"UpdateData deletes and inserts the administrator",
         [&] { clerk->base->UpdateData(deleteAndInsertTheAdministrator("EMPLOYEES")); }, notDirectly("删除", "EMPLOYEES")},
        {"the administrator forbidden to log in",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("Employees"), canLogIn(kAdministrator, 1, 0)); },
         QStringLiteral("不能禁止超级用户登录系统！")},
        {"李四 allowed to log in", [&] { clerk->base->SaveEmployee(kLisi, canLogIn(kLisi, 0, 1)); }, kLoginSettings},
        {"the clerk's role through the system service",
         [&] { clerk->system->UpdateData(systemEmployee(kClerk, "ACTOR_ID", QVariant(), kAdministrator)); },
         notDirectlyColumn("EMPLOYEES", "ACTOR_ID")},
        {"the clerk's role through SaveEmployee",
         [&] { clerk->base->SaveEmployee(kClerk, systemEmployee(kClerk, "ACTOR_ID", QVariant(), kAdministrator)); },
         kLoginSettings},
        {"the clerk's id", [&] { clerk->system->UpdateData(newId(kClerk, 29999)); }, notDirectlyColumn("EMPLOYEES", "ID_")},
        {"the clerk's id through SaveEmployee", [&] { clerk->base->SaveEmployee(kClerk, newId(kClerk, 29999)); },
         kLoginSettings},
        {"the administrator renamed",
         [&] { clerk->system->UpdateData(systemEmployee(kAdministrator, "NAME_", QStringLiteral("超级用户"), QStringLiteral("x"))); },
         notDirectlyColumn("EMPLOYEES", "NAME_")},
        {"the administrator renamed through SaveEmployee",
         [&] { clerk->base->SaveEmployee(0, systemEmployee(kAdministrator, "NAME_", QStringLiteral("超级用户"), QStringLiteral("x"))); },
         QStringLiteral("只有系统管理员才能修改其他可以登录系统的用户！")},
        {"a new employee with the administrator's role",
         [&] { clerk->base->SaveEmployee(29301, newEmployeeWithRole()); }, kLoginSettings},
        // What a user is permitted.
        {"PERMIT", [&] { clerk->system->UpdateData(permitRow("PERMIT", "ACTIONID", 10301)); }, kPermitsAreTheAdministrators},
        {"PERMIT_SHOP", [&] { clerk->system->UpdateData(permitRow("PERMIT_SHOP", "SHOP_ID", 2)); },
         kPermitsAreTheAdministrators},
        {"PERMIT_STOREHOUSE", [&] { clerk->system->UpdateData(permitRow("PERMIT_STOREHOUSE", "STOREHOUSE_ID", 10303)); },
         kPermitsAreTheAdministrators},
        {"USERPERMIT", [&] { clerk->system->UpdateData(userPermit()); }, kPermitsAreTheAdministrators},
        {"PRICEPERMIT", [&] { clerk->system->UpdateData(kindOfPermit("PRICEPERMIT", "PRICEID")); },
         kPermitsAreTheAdministrators},
        {"DISCPERMIT", [&] { clerk->system->UpdateData(kindOfPermit("DISCPERMIT", "DISCID")); },
         kPermitsAreTheAdministrators},
        {"SetUserPermit", [&] { clerk->system->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 0); },
         kPermitsAreTheAdministrators},
        // The period and the profile.
        {"OpenBusiness", [&] { clerk->system->OpenBusiness(2, day); }, noPermit.arg(QStringLiteral("开账"), QStringLiteral("使用"))},
        {"MonthBalance", [&] { clerk->system->MonthBalance(QStringLiteral("十一月"), day, QString(), 2); },
         noPermit.arg(QStringLiteral("月结存"), QStringLiteral("使用"))},
        {"UnMonthBalance", [&] { clerk->system->UnMonthBalance(29601, 2); },
         noPermit.arg(QStringLiteral("反月结存"), QStringLiteral("使用"))},
        {"YearBalance", [&] { clerk->system->YearBalance(false, false, false, false); },
         noPermit.arg(QStringLiteral("年结存"), QStringLiteral("使用"))},
        {"ProfileReset", [&] { clerk->system->ProfileReset(2, false, false, false); },
         noPermit.arg(QStringLiteral("系统重建"), QStringLiteral("使用"))},
        {"SaveDBConfig", [&] { clerk->system->SaveDBConfig(2, QStringLiteral("<Root><QtyFormat>0.0</QtyFormat></Root>")); },
         noPermit.arg(QStringLiteral("系统配置"), QStringLiteral("修改"))},
        {"SaveIniAccount", [&] { clerk->finance->SaveIniAccount(QStringLiteral("1001"), 99999, 0); },
         noPermit.arg(QStringLiteral("科目期初余额"), QStringLiteral("修改"))},
        {"SaveMenuData", [&] { clerk->general->SaveMenuData(QString(), QString(), QStringLiteral("<Menus/>")); },
         noPermit.arg(QStringLiteral("菜单设置"), QStringLiteral("使用"))},
        {"DeletePromotion", [&] { clerk->promotions->DeletePromotion(kPromotion); },
         noPermit.arg(QStringLiteral("促销管理"), QStringLiteral("作废"))},
        {"SavePromotion", [&] { clerk->promotions->SavePromotion(kPromotion, promotionRenamed()); },
         noPermit.arg(QStringLiteral("促销管理"), QStringLiteral("修改"))},
        {"a promotion through UpdateData", [&] { clerk->promotions->UpdateData(promotionRenamed()); },
         notDirectly("修改", "PROMOTION")},
        {"SaveIniPartnerAccount", [&] { clerk->finance->SaveIniPartnerAccount(kCustomer, 99999, 0); },
         noPermit.arg(QStringLiteral("往来单位期初"), QStringLiteral("修改"))},
        {"another user's permits read", [&] { clerk->system->GetPermit(kAdministrator, nullptr); },
         QStringLiteral("只有系统管理员才能查看其他用户的权限！")},
        {"RestoreProfile", [&] { clerk->general->RestoreProfile(backup, profile); },
         QStringLiteral("只有系统管理员才能恢复账套！")},
        // Another user's terminal.
        {"UnregisterPos", [&] { clerk->retail->UnregisterPos(kTerminal); },
         QStringLiteral("该POS机由“超级用户”登记使用，只有他本人或系统管理员才能注销！")},
        {"RegisterPos", [&] { clerk->retail->RegisterPos(kTerminal); },
         QStringLiteral("该POS机已由“超级用户”登记使用，不能再登记！")},
        {"ClearHangUpBill", [&] { clerk->retail->ClearHangUpBill(kTerminal); }, QString()},
        // Backups.
        {"the administrator's backup overwritten",
         [&] { clerk->general->BackupProfile(profile, backup); },
         QStringLiteral("文件<%1>已经存在，是其他用户或系统自动备份的文件，不能覆盖！").arg(backup)},
        {"an automatic backup overwritten", [&] { clerk->general->BackupProfile(profile, automatic); },
         QStringLiteral("文件<%1>已经存在，是其他用户或系统自动备份的文件，不能覆盖！").arg(automatic)},
        {"nested folders made", [&] { clerk->general->BackupProfile(profile, QStringLiteral("Data/a/b/c/d/e.WBK")); },
         QStringLiteral("备份文件<Data/a/b/c/d/e.WBK>的目录不存在！")},
        {"a profile not his own (nor any)", [&] { clerk->general->BackupProfile(QStringLiteral("无此账套"), QString()); },
         QStringLiteral("只能备份当前登录的账套<%1>！").arg(profile)},
        // Another user's private file.
        {"GetBillAttachment", [&] { clerk->bills->GetBillAttachment(kSecretFile); },
         QStringLiteral("该附件未公开，只有上传者才能查看！")},
        {"the file shown to all and taken over", [&] { clerk->bills->UpdateData(secretFile(false)); },
         QStringLiteral("只有上传者才能修改或删除该附件！")},
        {"the file deleted", [&] { clerk->bills->UpdateData(secretFile(true)); },
         QStringLiteral("只有上传者才能修改或删除该附件！")},
        {"AttachmentControl", [&] { clerk->bills->AttachmentControl(0, kSecretFile, 1); },
         QStringLiteral("只有上传者才能修改或删除该附件！")},
        {"the files' changes heard", [&] { clerk->bills->RegisterForDataChangeNotification(QStringLiteral("ATTACHMENT")); },
         QStringLiteral("附件的变化不通知客户端！")},
        // Goods, notices.
        {"the cost method of goods in stock", [&] { clerk->goods->SaveGoodsInfo(kCola, costMethod("Goods")); },
         QStringLiteral("商品“可乐”已有库存，不能修改成本核算方法！")},
        {"the cost method through UpdateData", [&] { clerk->goods->UpdateData(costMethod("GOODS")); },
         QStringLiteral("商品“可乐”已有库存，不能修改成本核算方法！")},
        {"a settings notice", [&] { clerk->messages->SendMessage(clerk->channel->ClientID(), nullptr, settingsNotice()); },
         QStringLiteral("此类消息只能由服务器发出，客户端不能发送！")},
        // Goods in stock: their stock and its money would stay without them.
        {"DeleteGoods of goods in stock", [&] { clerk->goods->DeleteGoods(kCola); }, kGoodsInStock},
        {"goods in stock deleted through UpdateData", [&] { clerk->goods->UpdateData(goodsGone("GOODS")); },
         kGoodsInStock},
        {"goods in stock deleted through SaveGoodsInfo", [&] { clerk->goods->SaveGoodsInfo(kCola, goodsGone("Goods")); },
         kGoodsInStock},
        // Goods go only with the permit of deleting them, as the goods list's
        // delete asks for.
        {"goods used on bills deleted", [&] { clerk->goods->DeleteGoods(kPens); },
         QStringLiteral("您没有“商品信息”的“作废”权限，请与系统管理员联系！")},
        // Refusals of the engine, in words.
        {"the code of a bill that does not exist", [&] { clerk->bills->GetBillCode(999999); },
         QStringLiteral("获取单据编号发生错误!单据不存在，不能取得单据编号！")},
    };

    // The snapshot is taken once, after the preparation and before the first call. Later cases are
    // compared with it too, so if one case does change something, those after it fail as well and
    // the first failure is the one to look at.
    const QStringList before = State();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Called directly, without RemoteRefusal, so an unexpected exception fails the test.
        if (c.refusal.isEmpty())
            c.call();
        else
            EXPECT_EQ(RemoteRefusal(c.call), c.refusal);
        // Checked after each call, also after a refused one: an operation that reports a refusal
        // may have written something before it did so.
        EXPECT_EQ(State(), before);
    }

    // What the clerk reads: no other user's private file (the files are
    // read through the attachment operations only, never as a dataset), no
    // card's password.
    TableRequestInfoArray filtered;
    // The same read is tried with and without a filter, so that adding a condition of the client's
    // own does not open the attachments.
    filtered.Add()->UserFilter = QStringLiteral("ID_ > 0");
    const auto attachments = Names({QStringLiteral("ATTACHMENT")});
    EXPECT_EQ(RemoteRefusal([&] { clerk->bills->GetData(attachments.get(), nullptr); }), QStringLiteral("没有执行该操作的权限！"));
    EXPECT_EQ(RemoteRefusal([&] { clerk->bills->GetData(attachments.get(), &filtered); }), QStringLiteral("没有执行该操作的权限！"));
    // The owner reads the file through the proper operation. This shows that the row is there and
    // readable, so the clerk's refusals come from his rights and not from a missing file.
    EXPECT_EQ(Column(admin->bills->GetBillAttachment(kSecretFile), QStringLiteral("Attachment"), QStringLiteral("FILENAME")),
              QStringList{QStringLiteral("secret.txt")});
    // The card is offered under three dataset names, among them one for printing, and the mask has
    // to be in place under each.
    const auto cards = Names({QStringLiteral("VIPCARD"), QStringLiteral("SCOREVIPCARD"), QStringLiteral("PRINT_VIPCARD")});
    const ROBinary read = clerk->base->GetData(cards.get(), nullptr);
    for (const char *dataset : {"VIPCARD", "SCOREVIPCARD", "PRINT_VIPCARD"})
        EXPECT_EQ(Column(read, QString::fromLatin1(dataset), QStringLiteral("PASSWD")), QStringList{QStringLiteral("******")})
            << dataset;
    // The till and the query by card code are ways of their own to read a card, so each is checked
    // for the mask separately.
    EXPECT_EQ(Column(clerk->retail->GetVipDataByCode(QStringLiteral("V0001")), QStringLiteral("VIPCARD"),
                     QStringLiteral("PASSWD")),
              QStringList{QStringLiteral("******")});
    EXPECT_EQ(Column(clerk->base->GetQueryAnyVIPData(QStringLiteral("V0001")), QStringLiteral("VIPCARD"),
                     QStringLiteral("PASSWD")),
              QStringList{QStringLiteral("******")});
    // A wrong password is answered with false and not with an exception.
    EXPECT_FALSE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("000000")));
    // The hash is kept apart from the card, where no statement of a client
    // reaches it; the card itself says only that it has a password.
    EXPECT_TRUE(Value(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD WHERE VIPCARD_ID = ?"), {kGoldCard})
                    .toString()
                    .startsWith(QStringLiteral("pbkdf2$")));
    // Runs an SQL text as the clerk's client would and returns the PASSWD column of the answer,
    // which arrives as bytes holding a table named SQLData. A refused statement throws before the
    // bytes are read, so the helper also works inside RemoteRefusal.
    const auto statement = [&](const QString &sql) {
        return TestSupport::ColumnTexts(
            *TestSupport::ReadTable(ROBinary(clerk->system->GetDataSet(sql).toByteArray()), QStringLiteral("SQLData")),
            QStringLiteral("PASSWD"));
    };
    // A statement of the client's own sees the same mask as the operations do, because the mask is
    // what the card's row really stores.
    EXPECT_EQ(statement(QStringLiteral("SELECT PASSWD FROM VIPCARD WHERE CODE_ = 'V0001'")),
              QStringList{QStringLiteral("******")});
    EXPECT_EQ(RemoteRefusal([&] { statement(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD")); }),
              QStringLiteral("没有执行该操作的权限！"));

    // The terminal and its hung-up bill are still the administrator's.
    QString holder;
    // The name of the holder comes back through the second argument. It confirms that the refused
    // UnregisterPos and RegisterPos left the registration with the administrator.
    EXPECT_TRUE(admin->retail->IsPosRegistered(kTerminal, holder));
    EXPECT_EQ(holder, QStringLiteral("超级用户"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {kHungUpBill}).toInt(), 1);

    // The administrator logs in with his password only; nobody without one.
    EXPECT_TRUE(CanLogIn(kAdministrator, kAdministratorPassword));
    // An empty password must not work even after the attempts above to delete and re-enter the
    // administrator, which could have left him without one.
    EXPECT_FALSE(CanLogIn(kAdministrator, QString()));
    EXPECT_FALSE(CanLogIn(kAdministrator, kClerkPassword));
    // 李四 has neither the right to log in nor a password, and the refused attempt to grant him the
    // first must not have helped him.
    EXPECT_FALSE(CanLogIn(kLisi, QString()));
    EXPECT_TRUE(CanLogIn(kClerk, kClerkPassword));
}

// --- what a client names, it reads with the client user's rights -----------------------

TEST_F(ServerAuthority, DatasetsAClientNamesAreReadWithTheClientUsersRights)
{
    // The store houses taken from the client user: whatever dataset of them
    // a client names, through whichever operation, is refused to him as his
    // own statement would be; the server's own reads still go.
    db->Exec(QStringLiteral("REVOKE SELECT ON STOREHOUSE FROM USER QZCLIENT"));
    // The clerk logs in after the right is revoked, so his whole session runs without it.
    const auto clerk = Clerk();
    const QString storeHouses = QStringLiteral("STOREHOUSE");
    const auto names = Names({storeHouses});
    // The table lists the operations that take a dataset's name from the client. An operation
    // added to the server with such a parameter belongs here too. PRINT_STOREHOUSE shows that a
    // different dataset name makes no difference as long as the store houses are behind it.
    const struct
    {
        const char *what;
        std::function<void()> call;
    } reads[] = {
        {"GetBaseInfoByClassId", [&] { clerk->base->GetBaseInfoByClassId(storeHouses, 0); }},
        {"GetBaseInfoById", [&] { clerk->base->GetBaseInfoById(storeHouses, kMainStore, nullptr); }},
        {"CheckHasClasses", [&] { clerk->base->CheckHasClasses(storeHouses); }},
        {"QueryAnyBaseInfo", [&] { clerk->base->QueryAnyBaseInfo(storeHouses, QStringLiteral("NAME_"), QStringLiteral("仓"), QString()); }},
        {"GetValidateBaseInfo", [&] { clerk->base->GetValidateBaseInfo(storeHouses, kMainStore); }},
        {"BaseInfoObjectExists", [&] { clerk->base->BaseInfoObjectExists(kMainStore, storeHouses); }},
        {"BaseInfoObjectExistsByCode", [&] { clerk->base->BaseInfoObjectExistsByCode(QStringLiteral("CK001"), storeHouses); }},
        {"CheckBaseInfo", [&] { clerk->base->CheckBaseInfo(false, true, QStringLiteral("主仓库"), QString(), 0, storeHouses); }},
        {"GetNewPosIndex", [&] { clerk->base->GetNewPosIndex(storeHouses); }},
        {"GetBaseInfoPrintData",
         [&] { clerk->base->GetBaseInfoPrintData(QStringLiteral("PRINT_STOREHOUSE"), 0, kMainStore, QString()); }},
        {"GetLookups", [&] { clerk->lookups->GetLookups(names.get(), nullptr); }},
        {"GetLookupByLogicalName", [&] { clerk->lookups->GetLookupByLogicalName(storeHouses); }},
        {"GetLookupIncremental",
         [&] { clerk->lookups->GetLookupIncremental(storeHouses, RODateTime::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime()))); }},
        {"ExecuteQuery", [&] { clerk->queries->ExecuteQuery(storeHouses, nullptr); }},
        {"GetData", [&] { clerk->base->GetData(names.get(), nullptr); }},
    };
    for (const auto &read : reads) {
        SCOPED_TRACE(read.what);
        // Some refusal is enough here. The wording is left open, since the operations are not held
        // to one common text.
        EXPECT_FALSE(RemoteRefusal(read.call).isEmpty());
    }
    // A dataset that runs a procedure of the server's operations runs it
    // with the client user's rights too: no goods made.
    const qint64 goods = Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toLongLong();
    EXPECT_EQ(RemoteRefusal([&] { clerk->base->GetBaseInfoByClassId(QStringLiteral("P_CREATE_GOODSINFO"), 0); }),
              QStringLiteral("没有执行该操作的权限！"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toLongLong(), goods);

    // This operation chooses its dataset itself and reads with the server's rights, so the main
    // store still appears although the client user can no longer select from the table.
    EXPECT_TRUE(Column(clerk->base->GetStoreHouses(), QStringLiteral("StoreHouse"), QStringLiteral("ID_"))
                    .contains(QString::number(kMainStore)));
}

// --- what the administrator, and a user with the permit, still do ------------------------

TEST_F(ServerAuthority, TheAdministratorStillDoesItAllAndAPermitOpensAnOperation)
{
    // Not const, because the client is dropped and created anew before the closing of the period.
    auto admin = Administrator();

    // A new user who may log in has no password until the administrator
    // gives him one; deleting him and entering him again takes it away.
    const auto employee = [](bool again) {
        // Builds the new employee 29301, either as a plain insert or as a delete followed by an
        // insert of the same row. The second form is what the clerk was refused for the
        // administrator's row.
        TDADelta d = delta("Employees", {field("NAME_", TDADataType::String, 200), field("CANLOGIN", TDADataType::SmallInt)});
        const QVariantMap row = {{QStringLiteral("ID_"), 29301}, {QStringLiteral("NAME_"), QStringLiteral("钱八")},
                                 {QStringLiteral("CANLOGIN"), 1}};
        // The delete has to come before the insert, because the id is still taken at that point.
        if (again)
            d.AddDelete(row);
        d.AddInsert(row);
        return DeltaStream({d});
    };
    admin->base->SaveEmployee(29301, employee(false));
    // The right to log in is not sufficient by itself: without a stored password, an empty one
    // does not count as a match.
    EXPECT_FALSE(CanLogIn(29301, QString()));
    admin->base->ChangePassword(29301, QStringLiteral("钱八的密码"));
    EXPECT_TRUE(CanLogIn(29301, QStringLiteral("钱八的密码")));
    admin->base->SaveEmployee(29301, employee(true));
    // The password belongs to the deleted employee and must not pass to a new one who happens to
    // get the same id. The next check makes sure he does not end up with an empty password
    // instead.
    EXPECT_FALSE(CanLogIn(29301, QStringLiteral("钱八的密码")));
    EXPECT_FALSE(CanLogIn(29301, QString()));

    // Login columns, roles and permits, the named permits' VALUE column
    // included.
    {
        // The same change that the clerk was refused for 李四, from 0 to 1, now sent by the
        // administrator.
        TDADelta d = delta("Employees", {field("NAME_", TDADataType::String, 200), field("CANLOGIN", TDADataType::SmallInt)});
        d.AddUpdate({{QStringLiteral("ID_"), kLisi}, {QStringLiteral("NAME_"), QStringLiteral("李四")}, {QStringLiteral("CANLOGIN"), 0}},
                    {{QStringLiteral("ID_"), kLisi}, {QStringLiteral("NAME_"), QStringLiteral("李四")}, {QStringLiteral("CANLOGIN"), 1}});
        admin->base->SaveBaseInfo(QStringLiteral("Employees"), DeltaStream({d}));
        EXPECT_EQ(Value(QStringLiteral("SELECT CANLOGIN FROM EMPLOYEES WHERE ID_ = ?"), {kLisi}).toInt(), 1);
        EXPECT_FALSE(CanLogIn(kLisi, QString())) << "no password yet";
    }
    {
        // The two deltas below travel in one stream to the system service, which refuses the clerk
        // the same tables.
        TDADelta values = delta("USERPERMIT", {field("NAME_", TDADataType::String, 100), field("VALUE", TDADataType::String, 510),
                                               field("USERID", TDADataType::LargeInt)});
        values.AddInsert({{QStringLiteral("ID_"), 29402}, {QStringLiteral("NAME_"), QStringLiteral("最低销售折扣权限")},
                          {QStringLiteral("VALUE"), QStringLiteral("90")}, {QStringLiteral("USERID"), kClerk}});
        // 张三 may open the business (使用, bit 0) and change the settings
        // (修改, bit 2).
        TDADelta permits = delta("PERMIT", {field("USER_ID", TDADataType::LargeInt), field("ACTIONID", TDADataType::LargeInt),
                                            field("PERMITFLAGS", TDADataType::LargeInt)});
        // Flag 1 is bit 0 and flag 4 is bit 2. The last part of this test relies on both rows:
        // 10301 lets 张三 open the business and 10306 lets him save the settings. He gets no row for
        // the month's closing, so that stays refused.
        permits.AddInsert({{QStringLiteral("ID_"), 29403}, {QStringLiteral("USER_ID"), kClerk},
                           {QStringLiteral("ACTIONID"), 10301}, {QStringLiteral("PERMITFLAGS"), 1}});
        permits.AddInsert({{QStringLiteral("ID_"), 29404}, {QStringLiteral("USER_ID"), kClerk},
                           {QStringLiteral("ACTIONID"), 10306}, {QStringLiteral("PERMITFLAGS"), 4}});
        // Gives the clerk 李四 as his role, where there was none before.
        TDADelta role = delta("Employees", {field("ACTOR_ID", TDADataType::LargeInt)});
        role.AddUpdate({{QStringLiteral("ID_"), kClerk}, {QStringLiteral("ACTOR_ID"), QVariant()}},
                       {{QStringLiteral("ID_"), kClerk}, {QStringLiteral("ACTOR_ID"), kLisi}});
        admin->system->UpdateData(DeltaStream({values, permits}));
        // The role is the employee's: the employees' save writes it.
        admin->base->SaveEmployee(kClerk, DeltaStream({role}));
        // VALUE is a reserved word in Firebird, so the column has to be quoted in the statement.
        EXPECT_EQ(Value(QStringLiteral("SELECT \"VALUE\" FROM USERPERMIT WHERE ID_ = 29402")).toString(), QStringLiteral("90"));
        EXPECT_EQ(Value(QStringLiteral("SELECT ACTOR_ID FROM EMPLOYEES WHERE ID_ = ?"), {kClerk}).toLongLong(), kLisi);
    }

    // Nobody deletes the administrator's row or bars him.
    {
        // These two refusals hold for the administrator as well, so they depend on the row
        // concerned and not on who asks.
        TDADelta d = delta("Employees", {field("CANLOGIN", TDADataType::SmallInt)});
        d.AddUpdate({{QStringLiteral("ID_"), kAdministrator}, {QStringLiteral("CANLOGIN"), 1}},
                    {{QStringLiteral("ID_"), kAdministrator}, {QStringLiteral("CANLOGIN"), 0}});
        EXPECT_EQ(RemoteRefusal([&] { admin->base->SaveBaseInfo(QStringLiteral("Employees"), DeltaStream({d})); }),
                  QStringLiteral("不能禁止超级用户登录系统！"));
        TDADelta gone = delta("Employees", {});
        gone.AddDelete({{QStringLiteral("ID_"), kAdministrator}});
        EXPECT_EQ(RemoteRefusal([&] { admin->base->SaveBaseInfo(QStringLiteral("Employees"), DeltaStream({gone})); }),
                  QStringLiteral("不能删除超级用户！"));
    }

    // The settings, the menu, the opening amounts, promotions, backups.
    admin->system->SaveDBConfig(2, QStringLiteral("<Root><QtyFormat>0.00</QtyFormat></Root>"));
    // The element's name becomes NAME_ and its text CURVALUE, stored for shop 2, the number passed
    // to the call.
    EXPECT_EQ(Value(QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = 'QtyFormat' AND SHOPID = 2")).toString(),
              QStringLiteral("0.00"));
    admin->general->SaveMenuData(QString(), QString(), QStringLiteral("<Menus/>"));
    EXPECT_EQ(admin->general->GetMenuData(QString(), QString()), QStringLiteral("<Menus/>"));
    admin->finance->SaveIniAccount(QStringLiteral("1001"), 500, 0);
    // The second argument is the debit and the third the credit: 500 and 0 leave 500 in INIDEBIT.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT INIDEBIT FROM ACCOUNT WHERE CODE_ = '1001' AND SHOP_ID = 2")).toDouble(), 500);
    admin->finance->SaveIniPartnerAccount(kCustomer, 500, 0);
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("SELECT INIRECIEVE FROM PARTNERFINACIAL WHERE PARTNER_ID = ? AND SHOP_ID = 2"), {kCustomer})
            .toDouble(),
        500);
    {
        TDADelta promotion = delta("PROMOTION", {field("NAME_", TDADataType::String, 100)});
        promotion.AddInsert({{QStringLiteral("ID_"), kPromotion}, {QStringLiteral("NAME_"), QStringLiteral("春节促销")}});
        admin->promotions->SavePromotion(kPromotion, DeltaStream({promotion}));
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT NAME_ FROM PROMOTION WHERE ID_ = ?"), {kPromotion}).toString(),
              QStringLiteral("春节促销"));
    admin->promotions->DeletePromotion(kPromotion);
    // Counts the whole table, which works because the profile brings no promotions of its own.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM PROMOTION")).toInt(), 0);
    admin->general->BackupProfile(profile, backup);
    // The second call writes to the file that the first one made. A user may replace his own
    // backup, whereas the clerk was refused for the same path.
    admin->general->BackupProfile(profile, backup);
    EXPECT_TRUE(QFile::exists(QDir(ServerTest::Home()).filePath(backup)));

    // Goods neither in stock nor ever moved go, with their units.
    admin->goods->DeleteGoods(10741);
    // Counting by BASEGOODSID also finds the rows of the article's other units, which refer to the
    // base article. In this test the pens are on no bill.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE BASEGOODSID = 10741")).toInt(), 0);

    // Another user's terminal and hung-up bills.
    {
        // The roles are reversed here: the clerk holds the terminal and made the hung-up bill, and
        // the administrator clears and releases both. The clerk's client ends with the block,
        // before the period is closed.
        auto clerk = Clerk();
        clerk->retail->RegisterPos(kTerminal);
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, BILLSTATUS, POSID, BILLMAKER_ID, OPERATOR_ID, CD_) "
                                "VALUES (?, 1670, 3, ?, ?, ?, CURRENT_TIMESTAMP)"),
                 {kHungUpBill, kTerminal, kClerk, kClerk});
        // The same call by the clerk returned without effect on the administrator's bill. For the
        // administrator it removes a bill that someone else hung up.
        admin->retail->ClearHangUpBill(kTerminal);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {kHungUpBill}).toInt(), 0);
        admin->retail->UnregisterPos(kTerminal);
        QString holder;
        EXPECT_FALSE(admin->retail->IsPosRegistered(kTerminal, holder));
    }

    // The period, with the administrator alone on the profile.
    admin.reset();
    // The earlier client is released first, then the remaining sessions are ended, so that the new
    // login is the only one on the profile.
    ServerTest::LogOutEveryone();
    admin = Administrator();
    admin->system->OpenBusiness(2, RODateTime::fromDateTime(QDate(2012, 11, 1)));
    admin->system->MonthBalance(QStringLiteral("2012年11月"), RODateTime::fromDateTime(QDate(2012, 11, 30)), QString(), 2);
    // The closing just made is found by its MOTION of 0. Its id is needed to reverse it, as
    // UnMonthBalance takes the id and not the name.
    const qint64 month = Value(QStringLiteral("SELECT ID_ FROM MONTHBALANCEHISTORY WHERE MOTION = 0")).toLongLong();
    admin->system->UnMonthBalance(month, 2);
    // The year closing replaces the database file: nothing else may have
    // it open.
    db.reset();
    admin->system->YearBalance(false, false, false, false);
    // The fixture's connection is opened again on the new file. The statements further down use
    // it, so this has to stay after the year closing.
    db = std::make_unique<TestSupport::Database>(file);
    admin->system->ProfileReset(2, true, true, false);

    // 张三 with the permits the administrator gave him.
    admin.reset();
    ServerTest::LogOutEveryone();
    // OpenBusiness needs a profile that is not yet open, so the mark that the administrator's own
    // opening set is put back by hand before the clerk tries it.
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened' AND SHOPID = 2"));
    auto clerk = Clerk();
    // His own permits he reads.
    EXPECT_EQ(Column(clerk->system->GetPermit(kClerk, nullptr), QStringLiteral("PERMIT"), QStringLiteral("ACTIONID")).size(),
              Value(QStringLiteral("SELECT COUNT(*) FROM PERMIT WHERE USER_ID = ?"), {kClerk}).toInt());
    // Works through the flag 4 given for 10306 above, which has also come through the year closing
    // and the reset.
    clerk->system->SaveDBConfig(2, QStringLiteral("<Root><QtyFormat>0.000</QtyFormat></Root>"));
    EXPECT_EQ(Value(QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = 'QtyFormat' AND SHOPID = 2")).toString(),
              QStringLiteral("0.000"));
    clerk->system->OpenBusiness(2, RODateTime::fromDateTime(QDate(2013, 1, 1)));
    EXPECT_EQ(Value(QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = 'BusinessOpened' AND SHOPID = 2")).toString(),
              QStringLiteral("1"));
    // The permits given do not spread to other operations: without a row for the month's closing
    // it is refused with the same text as before.
    EXPECT_EQ(RemoteRefusal([&] { clerk->system->MonthBalance(QStringLiteral("一月"), RODateTime::fromDateTime(QDate(2013, 1, 31)),
                                                              QString(), 2); }),
              QStringLiteral("您没有“月结存”的“使用”权限，请与系统管理员联系！"));
}

// --- the clerk's own flows ------------------------------------------------------------------

TEST_F(ServerAuthority, TheClerksOwnAttachmentsAndAVipSaleWithTheCardsPassword)
{
    // Both users stay logged in throughout, since the administrator must be able to read the
    // clerk's file and has to give the card its password.
    const auto admin = Administrator();
    const auto clerk = Clerk();

    // His own file, private: he reads, shows and deletes it; the
    // administrator reads it too.
    {
        // Unlike the deltas against the administrator's file, this one inserts a new row that
        // names its sender as the owner, which the same UpdateData accepts.
        TDADelta d = delta("ATTACHMENT", {field("BILLID", TDADataType::LargeInt), field("FILENAME", TDADataType::String, 400),
                                          field("FILEOWNER", TDADataType::LargeInt), field("TOALL", TDADataType::SmallInt),
                                          field("FILESIZE", TDADataType::LargeInt), field("FILE_", TDADataType::Blob)});
        d.AddInsert({{QStringLiteral("ID_"), 29701}, {QStringLiteral("BILLID"), 29700},
                     {QStringLiteral("FILENAME"), QStringLiteral("报价.txt")}, {QStringLiteral("FILEOWNER"), kClerk},
                     {QStringLiteral("TOALL"), 0}, {QStringLiteral("FILESIZE"), 4}, {QStringLiteral("FILE_"), QByteArray("报价")}});
        clerk->bills->UpdateData(DeltaStream({d}));
    }
    EXPECT_EQ(Column(clerk->bills->GetBillAttachment(29701), QStringLiteral("Attachment"), QStringLiteral("FILENAME")),
              QStringList{QStringLiteral("报价.txt")});
    // The file is still private at this point, so the administrator reads it by his position and
    // not because it is shown to all.
    EXPECT_EQ(Column(admin->bills->GetBillAttachment(29701), QStringLiteral("Attachment"), QStringLiteral("FILENAME")),
              QStringList{QStringLiteral("报价.txt")});
    // The first argument selects the action: 0 sets TOALL to the third argument, here 1, and the
    // call with 1 two steps below deletes the file.
    clerk->bills->AttachmentControl(0, 29701, 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT TOALL FROM ATTACHMENT WHERE ID_ = 29701")).toInt(), 1);
    clerk->bills->AttachmentControl(1, 29701, 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT")).toInt(), 0);

    // The administrator gives the card a password: stored as its hash, read
    // back as the mask.
    TDADelta card = delta("VIPCARD", {field("PASSWD", TDADataType::String, 40)});
    // The old value is empty because the card has no password yet.
    card.AddUpdate({{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QString()}},
                   {{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QStringLiteral("246810")}});
    // The answer is kept because it carries the changed row back to the client, and it is examined
    // below for what it reveals.
    const ROBinary answer = admin->base->UpdateData(DeltaStream({card}));
    const QString stored =
        Value(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD WHERE VIPCARD_ID = ?"), {kGoldCard}).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2$")));
    // Guards against a stored value that bears the hash's prefix but still contains the password
    // in the clear.
    EXPECT_FALSE(stored.contains(QStringLiteral("246810")));
    EXPECT_EQ(Value(QStringLiteral("SELECT PASSWD FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toString(),
              QStringLiteral("******"));
    {
        // Reads the delta that the server sent back. The new value in its first row has to be the
        // mask, so neither the password just typed nor its hash returns to the client.
        TDADelta answered;
        TDADataStreamer reader;
        reader.Initialize(answer.Bytes(), TDAStreamerInitialization::ReadAccess);
        ASSERT_TRUE(reader.ReadDelta(QStringLiteral("VIPCARD"), answered));
        reader.Finalize();
        EXPECT_EQ(answered.NewValue(0, QStringLiteral("PASSWD")).toString(), QStringLiteral("******"));
    }

    // The sale: the card read as the terminal reads it, the password the
    // holder gives checked on the server, the bill saved and posted.
    EXPECT_EQ(Column(clerk->retail->GetVipDataByCode(QStringLiteral("V0001")), QStringLiteral("VIPCARD"),
                     QStringLiteral("PASSWD")),
              QStringList{QStringLiteral("******")});
    // The wrong password comes first, which shows that a failed check does not keep the right one
    // from being accepted afterwards.
    EXPECT_FALSE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("123456")));
    EXPECT_TRUE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("246810")));
    // At his own terminal, the cola at the card's member price.
    clerk->retail->RegisterPos(kTerminal);
    TestSupport::RetailBill sale{29801};
    sale.maker = kClerk;
    // Ten colas at 2.8 make a sale of 28.
    sale.lines = {{kCola, 10, 2.8}};
    sale.cardId = kGoldCard;
    clerk->retail->SaveRetailBill(sale.id, TestSupport::NewRetailDeltas(sale), true, QStringLiteral("LS-29801"), kClerk);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {sale.id}).toInt(), 1);
    // The card starts with 100 points. The check asks for growth only and does not fix how many
    // points a sale of 28 earns.
    EXPECT_GT(Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toDouble(), 100);

    // A password an older profile kept on the card, in the clear or as its
    // hash, still opens the card, and is kept apart from then on; an empty
    // one clears it.
    const QString hashOnTheCard = stored;
    // Two older forms of storage are replayed: the password in the clear and the hash, both in the
    // card's own column. Each round must end in the same new form.
    for (const QString &older : {QStringLiteral("246810"), hashOnTheCard}) {
        // Eight characters show the clear text whole and of the hash little more than its prefix,
        // which is enough to tell the rounds apart.
        SCOPED_TRACE(older.left(8).toStdString());
        // Both statements are needed for the older state: without a row in VIPCARDPASSWD the
        // server has to look at what the card itself holds.
        db->Exec(QStringLiteral("DELETE FROM VIPCARDPASSWD"));
        db->Exec(QStringLiteral("UPDATE VIPCARD SET PASSWD = ? WHERE ID_ = ?"), {older, kGoldCard});
        // The value lacks the last digit, so a comparison that accepted a mere beginning of the
        // password would be noticed. The failed check must also leave the old password usable for
        // the next one.
        EXPECT_FALSE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("24681")));
        EXPECT_TRUE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("246810")));
        // The successful check has moved the password: the card now shows the mask and the hash
        // sits in its own table, also where the card held clear text.
        EXPECT_EQ(Value(QStringLiteral("SELECT PASSWD FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toString(),
                  QStringLiteral("******"));
        EXPECT_TRUE(Value(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD WHERE VIPCARD_ID = ?"), {kGoldCard})
                        .toString()
                        .startsWith(QStringLiteral("pbkdf2$")));
        // The second check finds the password in its new place, so the move did not alter it.
        EXPECT_TRUE(clerk->retail->CheckVIPPassword(kGoldCard, QStringLiteral("246810")));
    }
    TDADelta cleared = delta("VIPCARD", {field("PASSWD", TDADataType::String, 40)});
    // The old value is the mask, since that is what a client has read from the card. The empty new
    // value asks for the password to be removed.
    cleared.AddUpdate({{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QStringLiteral("******")}},
                      {{QStringLiteral("ID_"), kGoldCard}, {QStringLiteral("PASSWD"), QString()}});
    // Sent by the clerk, so clearing a card's password does not require the administrator.
    clerk->base->SaveBaseInfo(QStringLiteral("VIPCARD"), DeltaStream({cleared}));
    // The mask has to go as well, because ****** on the card would still say that it has a
    // password.
    EXPECT_TRUE(Value(QStringLiteral("SELECT PASSWD FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).isNull());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM VIPCARDPASSWD")).toInt(), 0);
    // A card without a password accepts an empty one, so a sale with it can go on. A user's login
    // differs: there an empty password is refused.
    EXPECT_TRUE(clerk->retail->CheckVIPPassword(kGoldCard, QString()));
}

} // namespace serverauthority
