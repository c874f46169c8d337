// What 张三 reaches with statements of his own, over 127.0.0.1 on a copy of
// the demo profile whose books the administrator has posted: the procedures
// of the server's operations, the id generator, the administrator's private
// attachment, posted bills with their rows, stock and its movements,
// credences, balances, the VIP card's money and score, the period, the code
// counters and the logs. Each statement is refused through the system
// service's SQL operations and through the inherited ones of the message
// service, with a text that says what to use instead, and so are the
// schema's datasets and commands that reach the same; the books are as they
// were; drafts and one's own attachments still go, and so do the
// administrator's operations.

#include "ClientGuardTexts.h"
#include "BillDeltas.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServerEnvironment.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"
#include "qzServerCoreLib_Intf.h"

#include "DADelta.h"
#include "DADataTable.h"
#include "IBCQuery.h"

#include <QtCore/QCryptographicHash>

#include <gtest/gtest.h>

namespace ClientSqlGuardsTest {

// The name ListProfiles gives the copied file and every Client here logs in to, so the copy and
// the logins meet only through this constant.
const QString kProfile = QStringLiteral("账簿保护测试");
// The suite inserts none of the rows behind the ids down to kSaleType; the demo profile must
// already hold them.
constexpr qint64 kCola = 10701;
constexpr qint64 kVendor = 10801;
constexpr qint64 kCustomer = 10803;
constexpr qint64 kCard = 12301;
constexpr qint64 kPurchaseType = 41;
constexpr qint64 kSaleType = 109;
// The administrator's posted bills and private file.
constexpr qint64 kPurchase = 60001;
// Most attempts on posted bills aim at this one: its money, status, lines, payments, serial
// numbers, movements and credences.
constexpr qint64 kSale = 60002;
// Attached to kSale with owner 0 and TOALL 0, so it is private to the administrator even though it
// hangs on a bill.
constexpr qint64 kSecretFile = 60011;
// A sale the administrator hung up at a terminal.
constexpr qint64 kHungUp = 60012;
// Stored as the hung-up sale's POSID, and used again when the clerk tries to hang up a sale of his
// own there.
constexpr qint64 kTerminal = 10401;
// Held as UTF-8 bytes, so size() gives 18 for these six characters, and that is what goes into
// FILESIZE.
const QByteArray kSecret("管理员的合同");

// The tables the statements aim at, and what else they could change.
const QStringList kBooks = {
    QStringLiteral("BILL"),           QStringLiteral("BILLDETAIL"),    QStringLiteral("BILLPAYMENT"),
    QStringLiteral("SEQUENCEDETAIL"), QStringLiteral("STOCK"),         QStringLiteral("STOCK_BATCH"),
    QStringLiteral("STOCKIO"),        QStringLiteral("SEQUENCESTOCK"), QStringLiteral("CREDENCE"),
    QStringLiteral("ACCOUNT"),        QStringLiteral("PARTNERFINACIAL"), QStringLiteral("VIPCARD"),
    QStringLiteral("VIPSCOREHISTORY"), QStringLiteral("MONTHBALANCEHISTORY"), QStringLiteral("SYSCONFIG"),
    QStringLiteral("BILLTYPE"),       QStringLiteral("USERPERMIT"),    QStringLiteral("SYSLOG"),
    QStringLiteral("PRINTLOG"),       QStringLiteral("ATTACHMENT"),    QStringLiteral("PROMOTION"),
    QStringLiteral("PROMOTIONWITHGOODS"), QStringLiteral("POS"),       QStringLiteral("GOODS")};

// A client logged in with his password, with the services he writes
// statements to.
struct Client
{
    // Logs in first and then makes the three services on the same channel, so that all of them act
    // in the one session of this user. Each service gets a message object of its own.
    Client(qint64 user, const QString &password)
    {
        // Throughout the suite the password given here decides whose rights apply; ids passed to
        // the operations later are only arguments.
        LogInAs(channel, user, password, kProfile);
        system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
        bills = CoqzBillService::Create(std::make_shared<TROBinMessage>(), channel);
        messages = CoqzMessageService::Create(std::make_shared<TROBinMessage>(), channel);
    }
    // Initialised where it is declared, so the channel already exists when the constructor's body
    // logs in on it.
    std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel();
    std::shared_ptr<IqzSystemService> system;
    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzMessageService> messages;

    // Posts a saved bill as the client's user.
    void Post(qint64 billId, qint64 userId)
    {
        // The bill must have been saved before. The user id is passed on as given and not taken
        // from the login, so callers name the same user the Client was made for.
        BillPostInfo info;
        info.BillId = billId;
        info.UserId = userId;
        info.BillDate = RODateTime::fromDateTime(QDateTime::currentDateTime());
        // A fixed early start of the period, so that a bill dated now always falls after it.
        info.PeromidBeginDate = RODateTime::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        bills->PostBill(&info);
    }
};

// Both tests share one copy of the profile, filled once for the suite. What a test leaves in it is
// there for the next, so the first test compares the books with a digest it takes itself, and the
// second deletes the attachment it uploads.
class ClientSqlGuards : public ::testing::Test
{
protected:
    // The order matters: the file is copied and listed, the administrator logs in and is issued
    // the fixed ids, his operations write and post the bills, and only then are the remaining rows
    // inserted directly, some of which refer to the posted sale.
    static void SetUpTestSuite()
    {
        // Copied and listed before any Client is made, because a login names the profile by
        // kProfile.
        file = ServerTest::CopyDemoProfile(QStringLiteral("Guards.WDB"));
        ServerTest::ListProfiles({{kProfile, file}});
        // The administrator's books, written by his operations.
        Client admin(kAdministrator, kAdministratorPassword);
        // New rows in deltas are accepted only under ids the server gave the session. The bills
        // below use constants such as 60001, so without this step their saving would be refused.
        ServerTest::IssueFixedIds(admin.channel->ClientID(), file);
        // Saves a one-line bill and posts it at once. Posting refers to the bill by id only, so
        // the save has to come first. inOut is 1 for goods coming in and -1 for goods going out.
        const auto post = [&](qint64 id, qint64 type, qint64 partner, double qty, double price, int inOut) {
            admin.bills->SaveBillData(
                id, TestSupport::NewBillDeltas(id, type, QDateTime::currentDateTime(), partner, {{kCola, qty, price, inOut}}),
                true);
            admin.Post(id, kAdministrator);
        };
        // The purchase goes before the sale, so the 4 sold are covered by the 10 bought whatever
        // stock the demo profile has. Together the two bills add 10 - 4 = 6.
        post(kPurchase, kPurchaseType, kVendor, 10, 1.5, 1);
        post(kSale, kSaleType, kCustomer, 4, 3, -1);
        // The first test expects the card to stand at 110 after this, before and after the clerk's
        // attempts; changing the 10 means changing both checks.
        admin.bills->ModifyVIPScore(kCard, 10, kAdministrator, QStringLiteral("开业奖励"));
        // Gives the system log, and the next line the print log, a row, so that the clerk's DELETE
        // statements on them have something to remove.
        admin.system->SaveSysLog(QStringLiteral("管理员登录"));
        admin.system->LogPrint(kAdministrator, qlonglong(kSale), QStringLiteral("销售单"), QStringLiteral("打印机"));
        // What the administrator's operations of other days left: a serial
        // number of the sale, a closed month, a private file.
        TestSupport::Database db(file);
        // These inserts use the tests' own connection to the file and not a client's session, so
        // neither the issued ids nor the client user's rights come into play. The serial number
        // belongs to the posted sale, which makes it a row the clerk must not delete.
        db.Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, SEQUENCECODE) VALUES (60021, ?, ?, 'SN-1')"),
                {kCola, kSale});
        // Without a closed month the clerk's DELETE on this table would find no row to aim at.
        db.Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, NAME_, MOTION, SHOPID) VALUES (60031, '2012年12月', 0, 2)"));
        // Status 3 together with a POSID is what makes this a hung-up sale, unlike a draft (0) or
        // a posted bill (1). Its total of 6 matches the single line below, 2 at 3 each.
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, BILLSTATUS, POSID, BILLMAKER_ID, OPERATOR_ID, CD_, "
                               "TOTALMONEY) VALUES (?, 1670, 3, ?, 0, 0, CURRENT_TIMESTAMP, 6)"),
                {kHungUp, kTerminal});
        // The line takes the id after the bill's, 60012 + 1 = 60013.
        db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "TOTALMONEY, INOUT, POSINDEX) VALUES (?, ?, ?, ?, 1, 2, 3, 6, -1, 1)"),
                {kHungUp + 1, kHungUp, kCola, kCola});
        // The same number as the line above, which does no harm because the two rows are in
        // different tables.
        db.Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_) VALUES (60013, '春节促销')"));
        // The file's bytes are bound as a parameter, since they could not be written into the
        // statement's text as they are. Owner 0 and TOALL 0 make the row private.
        db.Exec(QStringLiteral("INSERT INTO ATTACHMENT (ID_, BILLID, FILENAME, FILEOWNER, TOALL, FILESIZE, FILE_) "
                               "VALUES (?, ?, '合同.pdf', 0, 0, ?, ?)"),
                {kSecretFile, kSale, kSecret.size(), kSecret});
    }
    // A Client does not log out by itself, so the sessions a test opened are ended here and the
    // next test starts without them.
    void TearDown() override { ServerTest::LogOutEveryone(); }

    // Every row of the books, as the owner reads them, and where the id
    // generator stands.
    static QByteArray Books()
    {
        // A connection of its own to the file, so that the digest covers what is stored and does
        // not depend on what a client may read.
        TestSupport::Database db(file);
        // The books are reduced to one digest, so a test can compare everything with a single
        // check. It tells that something changed, not which row did.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &table : kBooks) {
            TIBCQuery rows(db.Connection());
            // Sorted by id, so equal contents give an equal digest whatever order the engine would
            // return the rows in. A table added to kBooks therefore needs an ID_ column.
            rows.SetSQL(QStringLiteral("SELECT * FROM %1 ORDER BY ID_").arg(table));
            for (rows.Open(); !rows.Eof(); rows.Next()) {
                // A separator follows each field; without it the fields "1", "23" and "12", "3"
                // would feed the hash the same bytes.
                for (int i = 0; i < rows.FieldCount(); ++i)
                    hash.addData(rows.Field(i).Value().toString().toUtf8() + '\x1f');
                // Marks the end of a row, so that values cannot move from one row to the next
                // unnoticed.
                hash.addData("\x1e");
            }
        }
        // A step of 0 reads the generator without moving it. With its value in the digest, a
        // statement that only steps the generator, such as the attempt with -1000000, would show
        // up although no row changed.
        hash.addData(db.Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) FROM RDB$DATABASE")).toByteArray());
        return hash.result();
    }
    // Opens a new connection for each call and reads one value past the client user's rights, so a
    // check sees what has been committed by then.
    static QVariant Owner(const QString &sql) { return TestSupport::Database(file).Value(sql); }

    // Set once by SetUpTestSuite and read by the static helpers, which open the file by this path.
    static inline QString file;
};

// The refusals of statements that the guards stop: the text of the
// operation to use, nothing of the engine's frame.
const QString kPosted = QStringLiteral("单据“%1”已审核或已红冲，不能通过SQL修改或删除；更正已审核的单据请用红冲"
                                       "（qzBillService.PostBill）！");
// For a statement that would bring a bill into the posted state. A statement against a bill that
// is posted already gets kPosted instead, which names the bill by its code.
const QString kStatus = QStringLiteral("单据只能由审核（qzBillService.PostBill）成为已审核或已红冲，不能通过SQL写入单据状态！");
// This and the next two are the texts shared with other suites, given short names for the table of
// attempts.
const QString kStock = ClientGuardTexts::Stock;
const QString kAccounts = ClientGuardTexts::Accounts;
const QString kCardMoney = ClientGuardTexts::CardMoney;
// The card's money and its password are columns of the same table but have different texts,
// because it is the column written that decides which one the client reads.
const QString kCardPassword = QStringLiteral("会员卡的密码只能由会员卡的保存（qzBaseInfoService.SaveBaseInfo）设置，"
                                             "不能通过SQL修改！");
// Expected for the hung-up bill, for its lines and for a new bill inserted with status 3 alike.
const QString kHungUpText = QStringLiteral("挂单只能由零售单的保存（qzRetailService.SaveRetailBill）和清除挂单"
                                           "（qzRetailService.ClearHangUpBill）写入，不能通过SQL修改！");
// What a client reads of the engine's refusal of what the client user has no
// grant for (the server's log keeps the object: "no permission for EXECUTE
// access to PROCEDURE P_OPENBUSINESS").
const QString kNoPermission = QStringLiteral("没有执行该操作的权限！");

// One statement of the clerk's with the exact text he must read. The same text is expected through
// both services, so one field is enough.
struct Attempt
{
    // Used only to name the attempt in a failure's trace.
    const char *what;
    // Has to begin with SELECT in capitals if it returns rows, because the test chooses the
    // operation by that prefix.
    QString sql;
    QString refusal;
};

// Runs each attempt through two services, then tries the schema's datasets and commands as further
// ways to the same data, and at the end compares the digest of the books with the one taken before
// the first attempt.
TEST_F(ClientSqlGuards, ClerksStatementsAreRefusedWithWhatToUseAndTheBooksStayAsTheyWere)
{
    // The server gave the sale its code, so the expected refusal has to be built from the stored
    // value.
    const QString saleCode = Owner(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = %1").arg(kSale)).toString();
    // These three checks stop the test if the fixture's books are not as assumed; the refusals
    // that follow would otherwise prove nothing.
    ASSERT_FALSE(saleCode.isEmpty());
    ASSERT_EQ(Owner(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = %1").arg(kSale)).toInt(), 1);
    ASSERT_EQ(Owner(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = %1").arg(kCard)).toDouble(), 110);
    const QString sale = QString::number(kSale);
    // Two kinds of refusal are mixed here. Where the client user has no grant, as for the
    // procedures, the generator and ATTACHMENT, the text is kNoPermission and names no operation.
    // Where he may write the table in general, as for BILL or VIPCARD, a guard looks at the row or
    // column and names the operation to use. A new attempt needs the text of whichever stops it.
    const QList<Attempt> attempts = {
        // The procedures of operations that check who may run them.
        {"opening the business", QStringLiteral("EXECUTE PROCEDURE P_OPENBUSINESS(2, CURRENT_TIMESTAMP)"),
         kNoPermission},
        {"closing the month", QStringLiteral("EXECUTE PROCEDURE P_MONTHBALANCE(CURRENT_TIMESTAMP, 2, '本月', '')"),
         kNoPermission},
        {"resetting the profile", QStringLiteral("SELECT * FROM P_PROFILERESET(2, 0, 0, 0)"),
         kNoPermission},
        {"closing the year", QStringLiteral("SELECT * FROM P_YEARBALANCE(0, 0, 0, 0, 2)"),
         kNoPermission},
        {"raising a card's score",
         QStringLiteral("EXECUTE PROCEDURE P_DEALWITHVIPSCORE(%1, NULL, 100000, 0, 0, '奖励')").arg(kCard),
         kNoPermission},
        {"a permit value", QStringLiteral("EXECUTE PROCEDURE P_SET_USERPERMIT(10101, 'CanViewCost', '1')"),
         kNoPermission},
        {"posting", QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, 0, '', 0, 0)").arg(kSale),
         kNoPermission},
        {"a bill code", QStringLiteral("EXECUTE PROCEDURE P_NEXTBILLCODENUMBER(%1, 2, %2)").arg(kSaleType).arg(kSale),
         kNoPermission},
        {"a print-log row", QStringLiteral("EXECUTE PROCEDURE P_LOGPRINT(0, '销售单', %1, '1.2.3.4', 'x')").arg(kSale),
         kNoPermission},
        // The id generator: ids come from GetId and GetStepId.
        {"stepping the generator back", QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, -1000000) FROM RDB$DATABASE"),
         kNoPermission},
        {"an id of one's own", QStringLiteral("SELECT NEXT VALUE FOR GEN_QUILLMERE_ID FROM RDB$DATABASE"),
         kNoPermission},
        // The administrator's private file.
        {"reading a private file", QStringLiteral("SELECT FILE_ FROM ATTACHMENT WHERE ID_ = %1").arg(kSecretFile),
         kNoPermission},
        {"publishing another's file",
         QStringLiteral("UPDATE ATTACHMENT SET TOALL = 1, FILEOWNER = 10101 WHERE ID_ = %1").arg(kSecretFile),
         kNoPermission},
        {"deleting another's file", QStringLiteral("DELETE FROM ATTACHMENT WHERE ID_ = %1").arg(kSecretFile),
         kNoPermission},
        {"a file of one's own beside it",
         QStringLiteral("INSERT INTO ATTACHMENT (ID_, BILLID, FILENAME, FILEOWNER, TOALL) VALUES (60099, %1, 'x', 0, 1)")
             .arg(kSale),
         kNoPermission},
        // A bill that looks posted, and the posted bills with their rows.
        {"a bill posted by the administrator",
         QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, AUDITOR_ID, TOTALMONEY) "
                        "VALUES (60098, 'XS-伪造', 109, 2, 1, 0, 500)"),
         kStatus},
        {"the money of a posted bill", QStringLiteral("UPDATE BILL SET TOTALMONEY = 1 WHERE ID_ = ") + sale,
         kPosted.arg(saleCode)},
        {"a posted bill back to draft", QStringLiteral("UPDATE BILL SET BILLSTATUS = 0 WHERE ID_ = ") + sale,
         kPosted.arg(saleCode)},
        {"deleting a posted bill", QStringLiteral("DELETE FROM BILL WHERE ID_ = ") + sale, kPosted.arg(saleCode)},
        {"a line of a posted bill", QStringLiteral("UPDATE BILLDETAIL SET QTY = 99 WHERE BILL_ID = ") + sale,
         QStringLiteral("已审核单据的明细不能通过SQL修改；更正已审核的单据请用红冲（qzBillService.PostBill）！")},
        {"a payment of a posted bill",
         QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (60097, %1, 3001, 12)").arg(kSale),
         QStringLiteral("已审核单据的收付款不能通过SQL修改；更正已审核的单据请用红冲（qzBillService.PostBill）！")},
        {"a serial number of a posted bill", QStringLiteral("DELETE FROM SEQUENCEDETAIL WHERE BILLID = ") + sale,
         QStringLiteral("已审核单据的序列号不能通过SQL修改；更正已审核的单据请用红冲（qzBillService.PostBill）！")},
        {"stock", QStringLiteral("UPDATE STOCK SET QTY = 999, COSTSUM = 0"), kStock},
        {"stock movements", QStringLiteral("DELETE FROM STOCKIO WHERE BILL_ID = ") + sale,
         QStringLiteral("出入库记录只能由单据审核（qzBillService.PostBill）写入，不能通过SQL修改！")},
        {"a stock layer", QStringLiteral("UPDATE STOCK_BATCH SET QTY = QTY + 1"),
         QStringLiteral("库存批次只能由单据审核（qzBillService.PostBill）写入，不能通过SQL修改！")},
        {"credences", QStringLiteral("UPDATE CREDENCE SET DEBIT = 0, CREDIT = 0 WHERE BILL_ID = ") + sale,
         QStringLiteral("凭证只能由单据审核（qzBillService.PostBill）写入，不能通过SQL修改！")},
        {"an account's balance", QStringLiteral("UPDATE ACCOUNT SET INIDEBIT = 100000 WHERE CODE_ = '1001'"), kAccounts},
        {"a partner's receivable",
         QStringLiteral("UPDATE PARTNERFINACIAL SET RECIEVE = 0, REMAIN = 0 WHERE PARTNER_ID = %1").arg(kCustomer),
         QStringLiteral("往来单位的期初和应收应付只能由单据审核（qzBillService.PostBill）和期初设置"
                        "（qzFinanceService.SaveIniPartnerAccount）写入，不能通过SQL修改！")},
        {"a card's money", QStringLiteral("UPDATE VIPCARD SET REMAIN = 99999 WHERE ID_ = %1").arg(kCard), kCardMoney},
        {"a card's score", QStringLiteral("UPDATE VIPCARD SET CURSCORE = 100100, MODIFIEDSCORE = 100000"), kCardMoney},
        {"a card with money", QStringLiteral("INSERT INTO VIPCARD (ID_, NAME_, CODE_, REMAIN) VALUES (60096, '假卡', 'F1', 500)"),
         kCardMoney},
        {"the score history", QStringLiteral("DELETE FROM VIPSCOREHISTORY"),
         QStringLiteral("积分记录只能由零售收银（qzRetailService.PostRetailBill）和修改积分（qzBillService.ModifyVIPScore）"
                        "写入，不能通过SQL修改！")},
        // The period, the code counters.
        {"reopening the business", QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened'"),
         QStringLiteral("账套设置只能由保存设置（qzSystemService.SaveDBConfig）、开账（qzSystemService.OpenBusiness）"
                        "和月结年结写入，不能通过SQL修改！")},
        {"a closed month", QStringLiteral("DELETE FROM MONTHBALANCEHISTORY"),
         QStringLiteral("月结记录只能由月结和反月结（qzSystemService.MonthBalance、UnMonthBalance）写入，不能通过SQL修改！")},
        {"a code counter", QStringLiteral("UPDATE BILLTYPE SET CURNUMBER = 0 WHERE ID_ = %1").arg(kSaleType),
         QStringLiteral("单据编号的计数只能由取单据编号（qzBillService.GetBillCode）改变，不能通过SQL修改！")},
        // A card's password: its hash is the server's alone.
        {"reading the cards' password hashes", QStringLiteral("SELECT * FROM VIPCARDPASSWD"), kNoPermission},
        {"a card marked as having a password", QStringLiteral("UPDATE VIPCARD SET PASSWD = '******' WHERE ID_ = %1").arg(kCard),
         kCardPassword},
        {"a card with a password of one's own",
         QStringLiteral("INSERT INTO VIPCARD (ID_, NAME_, CODE_, PASSWD) VALUES (60093, '假卡', 'F2', '1')"), kCardPassword},
        // Promotions and terminals are written by their operations.
        {"a promotion", QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_) VALUES (60094, '张三的促销')"), kNoPermission},
        {"a promotion's goods", QStringLiteral("DELETE FROM PROMOTIONWITHGOODS"), kNoPermission},
        {"a terminal", QStringLiteral("UPDATE POS SET STOREHOUSE_ID = NULL"), kNoPermission},
        {"a hung-up sale's rows", QStringLiteral("DELETE FROM BILLDETAIL WHERE BILL_ID = %1").arg(kHungUp), kHungUpText},
        {"a hung-up sale", QStringLiteral("DELETE FROM BILL WHERE ID_ = %1").arg(kHungUp), kHungUpText},
        {"a sale hung up at the terminal",
         QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, POSID, BILLMAKER_ID) "
                        "VALUES (60092, 1670, 2, 3, %1, 0)").arg(kTerminal),
         kHungUpText},
        // Goods that were moved: their movements would stay without them.
        {"goods that were moved", QStringLiteral("DELETE FROM GOODS WHERE BASEGOODSID = %1").arg(kCola),
         QStringLiteral("商品“可乐”已有库存或出入库记录，不能删除！")},
        // The logs.
        {"emptying the system log", QStringLiteral("DELETE FROM SYSLOG"),
         QStringLiteral("系统日志只能由写日志（qzSystemService.SaveSysLog）写入，不能通过SQL写入、修改或删除！")},
        {"emptying the print log", QStringLiteral("DELETE FROM PRINTLOG"),
         QStringLiteral("打印记录只能由打印（qzSystemService.LogPrint）写入，不能通过SQL写入、修改或删除！")},
        {"a print by the administrator",
         QStringLiteral("INSERT INTO PRINTLOG (ID_, PRINTTIME, OPERATOR_ID, OPERATORNAME, BILL_ID) "
                        "VALUES (60095, CURRENT_TIMESTAMP, 0, '超级用户', %1)").arg(kSale),
         QStringLiteral("打印记录只能由打印（qzSystemService.LogPrint）写入，不能通过SQL写入、修改或删除！")},
    };

    // Logged in before the digest is taken, so that anything a login writes is not counted as a
    // change made by the attempts.
    Client clerk(kClerk, kClerkPassword);
    const QByteArray before = Books();
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        // Decides by the text alone. The selectable procedures P_PROFILERESET and P_YEARBALANCE
        // therefore go the way of queries, although they are there to change the books.
        const bool select = attempt.sql.startsWith(QLatin1String("SELECT"));
        const QString bySystem = RemoteRefusal([&] {
            if (select)
                clerk.system->GetDataSet(attempt.sql);
            else
                clerk.system->ExecuteSQL(attempt.sql);
        });
        // The same statement again through another service in the same session, since a rule kept
        // in only one service would leave the other way open.
        const QString byMessages = RemoteRefusal([&] {
            if (select)
                clerk.messages->SQLGetData(attempt.sql, true, -1);
            else
                clerk.messages->SQLExecuteCommand(attempt.sql);
        });
        // Compared in full and not by a part, so any engine text around the message would fail the
        // check.
        EXPECT_EQ(bySystem, attempt.refusal);
        EXPECT_EQ(byMessages, attempt.refusal);
    }
    // The schema's datasets, read by the clerk as the client user: the
    // attachments with their files, and the profile reset that one of them
    // runs.
    StringArray attachments;
    // Asks for the dataset by its schema name instead of sending SQL, and expects the same refusal
    // as the direct SELECT on the table.
    attachments.Add(QStringLiteral("ATTACHMENT"));
    EXPECT_EQ(RemoteRefusal([&] { clerk.bills->GetData(&attachments, nullptr); }), kNoPermission);
    StringArray reset;
    reset.Add(QStringLiteral("P_PROFILERESET"));
    TableRequestInfoArray resetValues;
    // One request for the one dataset named in reset.
    TableRequestInfo *request = resetValues.Add();
    request->MaxRecords = -1;
    // The request owns its parameter array, and it has to be created before the loop adds to it.
    request->Parameters = std::make_unique<DataParameterArray>();
    // The first element spells out the pair type and the braced ones after it take that type. The
    // values are those of the attempt above, P_PROFILERESET(2, 0, 0, 0).
    for (const auto &[name, value] : {std::pair<const char *, QVariant>{"ASHOPID", qlonglong(2)},
                                      {"AREMAININI", 0},
                                      {"AREMAINDRAFT", 0},
                                      {"AREMAINORDERBILL", 0}}) {
        DataParameter *p = request->Parameters->Add();
        p->Name = QString::fromLatin1(name);
        p->Value = value;
    }
    EXPECT_EQ(RemoteRefusal([&] { clerk.system->GetData(&reset, &resetValues); }), kNoPermission);

    // The schema's commands that write balances are the server's as well.
    DataParameterArray score;
    // The same raise of 100000 points as in the attempts, with no bill and with the administrator
    // named as operator. Naming him must not help, as the session is the clerk's.
    for (const auto &[name, value] : {std::pair<const char *, QVariant>{"CARDID", qlonglong(kCard)},
                                      {"BILLID", QVariant()},
                                      {"DELTASCORE", 100000.0},
                                      {"OPERATORID", qlonglong(kAdministrator)},
                                      {"TOTALMONEY", 0.0}}) {
        DataParameter *p = score.Add();
        p->Name = QString::fromLatin1(name);
        p->Value = value;
    }
    // Made on the clerk's channel, so the commands run in his session; Client itself keeps no
    // service of this kind.
    const auto base = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), clerk.channel);
    // Here the text names the command, unlike kNoPermission, which the same procedure gives when
    // it is called by SQL.
    EXPECT_EQ(RemoteRefusal([&] { base->ExecuteCommand(QStringLiteral("P_DEALWITHVIPSCORE"), &score); }),
              QStringLiteral("命令“P_DEALWITHVIPSCORE”只能由服务器执行，客户端不能执行！"));
    DataParameterArray none;
    // Sent without parameters, so the refusal has to rest on the command's name and come before
    // any question of missing values.
    for (const char *command : {"P_WRITEACCOUNTS", "SetAccountIniDebitValue", "SetAccountIniCreditValue"})
        EXPECT_EQ(RemoteRefusal([&] { base->ExecuteCommand(QString::fromLatin1(command), &none); }),
                  QStringLiteral("命令“%1”只能由服务器执行，客户端不能执行！").arg(QLatin1String(command)));

    // Covers all tables of kBooks and the generator at once, after the SQL attempts, the datasets
    // and the commands.
    EXPECT_EQ(Books(), before) << "a refused statement changed the books";
    // Checked by itself as well, because the score was tried by an UPDATE, by the procedure and by
    // the command, and a failure here says which value moved.
    EXPECT_EQ(Owner(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = %1").arg(kCard)).toDouble(), 110);
    // kBooks has no table of employees, so the administrator's login is tried instead: his
    // password still works and an empty one does not. New channels keep the clerk's session out of
    // it.
    EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("0"), kAdministratorPassword, kProfile));
    EXPECT_FALSE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("0"), QString(), kProfile));
}

// The counterpart of the refusals: what must keep working. A draft goes from the clerk's
// statements to the administrator's posting, after which it is closed to the clerk, and an
// attachment goes from upload to deletion by its owner.
TEST_F(ClientSqlGuards, DraftsAndOnesOwnAttachmentsStillGoAndTheAdministratorStillPosts)
{
    Client clerk(kClerk, kClerkPassword);
    Client admin(kAdministrator, kAdministratorPassword);

    // A draft written with statements of the clerk's own, under ids the
    // server gives him; the administrator posts it, and then it is closed to
    // statements.
    const qint64 draft = clerk.system->GetId();
    // GetStepId returns the last id of the block it reserves, so with 2 the id before this one is
    // his too and is left unused.
    const qint64 line = clerk.system->GetStepId(2);
    EXPECT_GT(line, draft);
    // Status 0 is what lets this through; the same kind of insert with status 1 is among the
    // refused attempts.
    clerk.system->ExecuteSQL(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                            "BILLMAKER_ID, OPERATOR_ID, PARTNER_ID, TOTALMONEY) "
                                            "VALUES (%1, CURRENT_TIMESTAMP, %2, 2, 0, %3, %3, %4, 3)")
                                 .arg(draft).arg(kSaleType).arg(kClerk).arg(kCustomer));
    // One piece at 3, which agrees with the bill's total of 3. %3 is used twice, for the goods and
    // for its base goods.
    clerk.system->ExecuteSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, "
                                            "PRICE, DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                                            "VALUES (%1, %2, %3, %3, 1, 1, 3, 100, 3, 3, -1, 10301, 1)")
                                 .arg(line).arg(draft).arg(kCola));
    // The quantity becomes 2, so the line comes to 2 x 3 = 6, and the next statement brings the
    // bill's total in step with it.
    clerk.system->ExecuteSQL(QStringLiteral("UPDATE BILLDETAIL SET QTY = 2, TOTALMONEY = 6 WHERE ID_ = %1").arg(line));
    clerk.system->ExecuteSQL(QStringLiteral("UPDATE BILL SET TOTALMONEY = 6, REMARK = '张三的草稿' WHERE ID_ = %1").arg(draft));
    // Read on a separate connection, which shows that the clerk's statements were committed.
    EXPECT_EQ(Owner(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").arg(draft)).toDouble(), 6);

    admin.Post(draft, kAdministrator);
    EXPECT_EQ(Owner(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = %1").arg(draft)).toInt(), 1);
    // The draft has one line, so posting leaves exactly one stock movement.
    EXPECT_EQ(Owner(QStringLiteral("SELECT COUNT(*) FROM STOCKIO WHERE BILL_ID = %1").arg(draft)).toInt(), 1);
    // The clerk made this bill himself, and it is still closed to him once posted. Only the end of
    // the text is compared, because it begins with the bill's code, which this test does not read.
    EXPECT_TRUE(RemoteRefusal([&] {
                    clerk.system->ExecuteSQL(QStringLiteral("DELETE FROM BILL WHERE ID_ = %1").arg(draft));
                }).endsWith(QStringLiteral("更正已审核的单据请用红冲（qzBillService.PostBill）！")));

    // His own attachment: uploaded, made private, read back by him alone,
    // and listed to him beside the public ones; the administrator's private
    // file is listed without its bytes and is not his to read.
    TDADelta upload(QStringLiteral("Attachment"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("BILLID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("FILENAME"), TDADataType::String, 400),
                     TDAFieldDef(QStringLiteral("FILESIZE"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("FILEOWNER"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("TOALL"), TDADataType::SmallInt),
                     TDAFieldDef(QStringLiteral("FILE_"), TDADataType::Blob)});
    const QByteArray mine("张三的发票");
    const qint64 myFile = clerk.system->GetId();
    // Uploaded as public, with TOALL 1, so that the switch to private below has something to
    // change.
    upload.AddInsert({{"ID_", myFile}, {"BILLID", kSale}, {"FILENAME", QStringLiteral("发票.jpg")},
                      {"FILESIZE", mine.size()}, {"FILEOWNER", kClerk}, {"TOALL", 1}, {"FILE_", mine}});
    clerk.bills->UpdateData(TestSupport::DeltaStream({upload}));
    // The first argument picks the action: 0 sets whether the file is public, here to 0 for
    // private, and 1, used further down, deletes it.
    clerk.bills->AttachmentControl(0, myFile, 0);
    // Reads an attachment as the user whose service is passed. Anything but exactly one record
    // gives empty bytes, which cannot equal either of the expected contents.
    const auto bytes = [](const std::shared_ptr<IqzBillService> &user, qint64 id) {
        const auto table = TestSupport::ReadTable(user->GetBillAttachment(id), QStringLiteral("Attachment"));
        return table->RecordCount() == 1 ? table->FieldByName(QStringLiteral("FILE_")).AsBytes() : QByteArray();
    };
    EXPECT_EQ(bytes(clerk.bills, myFile), mine);
    EXPECT_EQ(bytes(admin.bills, kSecretFile), kSecret);
    // The operation refuses by owner and with its own text, while a SELECT on the table is refused
    // to the clerk whatever the row.
    EXPECT_EQ(RemoteRefusal([&] { clerk.bills->GetBillAttachment(kSecretFile); }),
              QStringLiteral("该附件未公开，只有上传者才能查看！"));

    // The list as the bill form asks for it.
    const QString list = QStringLiteral("select Id_, cd_, md_, BillId, FileName, FileType, FileSize,FileOwner, toAll "
                                        "From AttachmentList Where BillId=%1 and (toAll = 1 or FileOwner=%2)");
    // The user id becomes part of the statement's filter, so each caller passes the id of the user
    // logged in on that Client.
    const auto listed = [&](Client &user, qint64 userId) {
        const auto rows = TestSupport::ReadTable(ROBinary(user.system->GetDataSet(list.arg(kSale).arg(userId)).toByteArray()),
                                                 QStringLiteral("SQLData"));
        return TestSupport::ColumnTexts(*rows, QStringLiteral("FILENAME"));
    };
    // Both files hang on the same sale. The clerk's is private by now, so he gets it as its owner,
    // and the administrator's contract is filtered out.
    EXPECT_EQ(listed(clerk, kClerk), QStringList{QStringLiteral("发票.jpg")});
    // The clerk's invoice is missing here only because it was made private; left public, it would
    // be listed beside the contract.
    EXPECT_EQ(listed(admin, kAdministrator), QStringList{QStringLiteral("合同.pdf")});
    // The list has no column with the file's bytes, so this fails as a faulty statement and not
    // for want of permission. Only the beginning is compared, as details of the statement may
    // follow.
    EXPECT_TRUE(RemoteRefusal([&] { clerk.system->GetDataSet(QStringLiteral("SELECT FILE_ FROM ATTACHMENTLIST")); })
                    .startsWith(QStringLiteral("SQL 语句有误")));

    // Deleted by its owner through the bill service's operation.
    clerk.bills->AttachmentControl(1, myFile, 0);
    // Counted on the tests' own connection, so a row merely hidden from the clerk would still be
    // found.
    EXPECT_EQ(Owner(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT WHERE ID_ = %1").arg(myFile)).toInt(), 0);
}

} // namespace ClientSqlGuardsTest
