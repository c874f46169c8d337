// Bill screens of the client against the server program over 127.0.0.1,
// each test on its own copy of the demo profile with the business opened:
// the bill actions "Purchase" and "Sale" of qzTestBills.so run by the
// action controller on a real page control, through the built qzSystem.so
// and qzBillActions.so. Lines are written through the bill's data object
// as the bill form writes them. The client reaches the server through a
// relay that keeps the requests as they went on the wire.

#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "RequestLog.h"
#include "DemoIds.h"
#include "ServerEnvironment.h"
#include "BillClient.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillPoster.h"
#include "Actions/qzBillRecalc.h"
#include "Actions/qzBillValidator.h"
#include "Actions/qzGridColumnController.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzROMapping.h"

#include "fServerDataModule.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "TROSuperTcpServer.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>


namespace {

using namespace DemoIds;


// One goods line as Fill writes it. It holds no money, because the line's total is worked out from
// quantity and price by the handler's own Recalc, as with 120 at 1.9 giving 228.
struct Line
{
    qint64 goods;
    double qty;
    double price;
};

// One SaveBillData request as it went to the server.
struct Save
{
    qint64 billId;
    QStringList deltas; // in stream order
    bool fillCode;
    QByteArray stream;
};

// Fixture holding the path of the test's database copy. SetUp makes the copy and grants the
// clerk's rights, and each test then calls StartClient itself, so it can still alter the database
// before the login. Run opens a bill page, Fill writes header and lines, and the SQL readers look
// straight into the database, past the client, so they see what the server really stored.
class BillActionTest : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The copy is named after the running test, so tests with different names don't share data
        // and each one can count on the demo figures it starts from.
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        // 张三 may run, create and edit both bills, but not change other
        // users' bills.
        for (qint64 id : {9201, 9202})
            ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                         "VALUES (%1, 10101, %2, 7)")
                                              .arg(80000 + id)
                                              .arg(id));
        // The value '0' withholds the right to change other users' bills. The clerk test needs
        // this row: it expects the administrator's draft to open read-only while the clerk's own
        // stays editable.
        ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                                                     "VALUES (89002, 10101, '修改其它人单据', '0')"));
        // The demo profile's usual name now leads to this copy, so the login needs no knowledge of
        // the test's file. It has to happen before StartClient.
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override { StopClient(); }

    // The client program as after its login dialog, logged in as the user.
    void StartClient(qint64 user = kAdministrator, const QString &password = kAdministratorPassword)
    {
        StartBillClient(user, password);
        // A failed ASSERT leaves this helper but not the test that called it, so a test would go
        // on after a failed start and stop at its own null check of the handler.
        ASSERT_TRUE(ClientConfig()->BusinessOpened);
    }
    void StopClient()
    {
        // The callback closes the open bill pages as part of the shutdown. The clerk test also
        // calls this in mid-test to change users on the same database copy.
        StopBillClient([] { ActionController()->CloseAll(); });
    }

    // The saves sent so far, oldest first.
    QList<Save> Saves() const
    {
        // Each kept request is decoded anew on every call, so the result covers everything since
        // the client started or since the last requests->Clear(). Tests index the list from 0 and
        // therefore depend on that starting point.
        QList<Save> saves;
        for (const QByteArray &bytes : requests->Requests(u"SaveBillData")) {
            TROBinMessage message;
            message.ReadFromStream(bytes);
            Save save;
            save.billId = message.Read(u"ABillId").ReadInt64();
            save.stream = message.Read(u"ADeltas").ReadBinary().Bytes();
            // The binary parameter is itself a stream of deltas. The names come out in the order
            // they were written, which lets a test check that the bill goes before its lines.
            TDADataStreamer stream;
            stream.Initialize(save.stream);
            save.deltas = stream.DeltaNames();
            save.fillCode = message.Read(u"AFillCode").ReadBoolean();
            saves << save;
        }
        return saves;
    }

    // Runs the bill action (a new bill on screen) and answers its handler.
    TqzBillActionHandler *Run(const QString &name)
    {
        // EXPECT is used here because a gtest ASSERT can't stand in a function that returns a
        // value. The result may thus be null after a failure, and callers check it with ASSERT_NE
        // before using it.
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        // The handler is looked up by action name, not returned by ExecuteAction. After the page
        // was closed and the action run again, a pointer from an earlier call must be replaced by
        // this result.
        auto *handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        EXPECT_NE(handler, nullptr);
        return handler;
    }

    // The header and lines of a goods bill, written as the bill form writes
    // them; the goods join the handler's goods list as chosen goods do.
    static void Fill(TqzBillActionHandler *h, qint64 partner, const QList<Line> &lines, int inOut)
    {
        // Needs a bill on screen that may be edited, normally a fresh one from Run or NewBill.
        // Nothing is sent to the server here: the values stay as unsaved changes until the test
        // calls SaveBill.
        TqzBillDataObject *data = h->BillDataObject;
        data->SetBillValueBatch({{QStringLiteral("Partner_Id"), partner},
                                 {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                 {QStringLiteral("Operator_Id"), kAdministrator}});
        // The header is posted before the first line is appended, so its values are settled in the
        // table when the lines are worked on.
        data->PostBillDataSet();
        TDADataTable *detail = h->GetDetailDataSet();
        for (const Line &l : lines) {
            detail->Append();
            // Each line gets its own id from the framework. INOUT carries the direction: the tests
            // pass 1 for goods coming in and -1 for goods going out. Quantities stay positive in
            // both cases.
            data->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                       {QStringLiteral("Goods_Id"), l.goods},
                                       {QStringLiteral("BaseGoodsId"), l.goods},
                                       {QStringLiteral("GoodsRate"), 1},
                                       {QStringLiteral("INOUT"), inOut},
                                       {QStringLiteral("Qty"), l.qty},
                                       {QStringLiteral("Price"), l.price}});
            // Runs between writing the values and Post, while the row is still open for editing,
            // so the calculated money is posted together with quantity and price.
            h->Recalc->CalcTotalMoney(*detail);
            detail->Post();
            // The goods list is kept apart from the detail table, so appending a row doesn't by
            // itself put the goods there. The form does this when goods are chosen, and Fill has
            // to do it by hand.
            h->GoodsList->AddGoods(l.goods);
        }
    }

    // Runs the step with the message boxes it opens answered by the
    // buttons given (by index); answers their texts.
    template <class F>
    static QStringList Answered(QList<int> buttons, F &&step)
    {
        // Button 0 is the first button of a box and 1 the second. The answers are used in the
        // order given, and an empty list stands for a step that should ask nothing.
        QList<ModalAnswers::Answer> answers;
        for (int b : buttons)
            answers << ModalAnswers::Button(b);
        // Must exist before the step starts: a modal box holds up the step until it is answered,
        // so nothing after step() could still press the button.
        ModalAnswers modal(answers);
        step();
        return modal.texts;
    }

    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }
    // Quantity first, money second, both for the main store, which is also the store Fill writes
    // into the header.
    std::pair<double, double> StockOf(qint64 goods) const { return BillClient::StockOf(database, goods, kMainStore); }
    // The column is named as in the database, such as PAY or RECIEVE. Demo partners may start with
    // a balance, so the tests compare the difference from a value read earlier.
    double Account(qint64 partner, const char *column) const
    {
        return PartnerAccount(database, partner, column);
    }
    // The stored status as the tests see it: 0 for a saved draft, 1 after posting, 2 after a red
    // word. Handler->BillStatus is the client's own view, so both are checked.
    int Status(qint64 bill) const
    {
        return Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = %1").arg(bill)).toInt();
    }
    // A NULL code and an empty one both read as an empty string here, which is what the test of
    // codes given at posting compares with.
    QString Code(qint64 bill) const
    {
        return Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = %1").arg(bill)).toString();
    }

    // Path of this test's database copy, set in SetUp and used by every SQL helper of the fixture.
    QString database;
};

// Follows one article through the whole life of two bills: bought and posted, sold and posted, and
// the sale then taken back. After the red word, stock and receivable must be exactly where they
// stood before the sale.
TEST_F(BillActionTest, PurchaseSaleAndRedWordMoveStockAndAccounts)
{
    StartClient();
    // Read before any bill is posted, so that the later checks measure what the bills themselves
    // moved.
    const double payable = Account(kVendor, "PAY");
    const double receivable = Account(kCustomer, "RECIEVE");

    TqzBillActionHandler *purchase = Run(QStringLiteral("Purchase"));
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->BillStatus, bsNormal);
    // The flag marks a bill the server hasn't stored yet. It drops with the first successful save
    // and, as the cut-off test shows, stays up when a save fails.
    EXPECT_TRUE(purchase->NewBillPending);
    EXPECT_GT(purchase->BillId, 0);
    EXPECT_FALSE(purchase->Modified()); // the header defaults alone ask nothing
    Fill(purchase, kVendor, {{kCola, 120, 1.9}}, 1);
    EXPECT_TRUE(purchase->Modified());
    purchase->SaveBill();
    const qint64 purchaseId = purchase->BillId;
    // One stream: the bill's delta, then the lines'; the extra table had no
    // changes and sent nothing.
    const QList<Save> saves = Saves();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].billId, purchaseId);
    EXPECT_EQ(saves[0].deltas, (QStringList{QStringLiteral("Bill"), QStringLiteral("BillDetail")}));
    EXPECT_TRUE(saves[0].fillCode);
    // Prefix, day and running number. The copy is fresh, so this is the first purchase code drawn
    // for today and ends in 0001.
    const QString code = QStringLiteral("JH-%1-0001").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(purchase->BillCode, code);
    // The drawn code has to arrive in three places: the handler, the stored row and the client's
    // bill table. The last matters because the code was made after the table's delta had been
    // sent.
    EXPECT_EQ(Code(purchaseId), code);
    EXPECT_EQ(purchase->GetBillDataSet()->FieldByName(QStringLiteral("Code_")).AsString(), code);
    EXPECT_FALSE(purchase->NewBillPending);
    EXPECT_FALSE(purchase->Modified());
    // 120 × 1.9 = 228, the total of the single line carried up into the header.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").arg(purchaseId)).toDouble(), 228);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1").arg(purchaseId)).toInt(), 1);
    // The extra table had no changes: nothing of it was sent.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLEXTRA WHERE BILL_ID = %1").arg(purchaseId)).toInt(), 0);

    purchase->PostBill();
    EXPECT_EQ(Status(purchaseId), 1);
    EXPECT_EQ(purchase->BillStatus, bsAudited); // reopened as posted
    EXPECT_TRUE(purchase->GetBillDataSet()->ReadOnly());
    // The purchase adds 120 pieces and 228 in money. The copy therefore started with 240 pieces
    // worth 384, and the stock now averages 612 / 360 = 1.7 a piece.
    EXPECT_NEAR(StockOf(kCola).first, 360, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 612, 1e-9);
    EXPECT_NEAR(Account(kVendor, "PAY") - payable, 228, 1e-9);

    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"));
    ASSERT_NE(sale, nullptr);
    // Sold at 3.0, but the stock is relieved at its average cost: 100 × 1.7 = 170, so 612 - 170
    // leaves 442. The selling price shows up in the receivable instead, as 100 × 3.0 = 300.
    Fill(sale, kCustomer, {{kCola, 100, 3.0}}, -1);
    sale->SaveBill();
    sale->PostBill();
    const qint64 saleId = sale->BillId;
    EXPECT_EQ(Status(saleId), 1);
    EXPECT_NEAR(StockOf(kCola).first, 260, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 442, 1e-9);
    EXPECT_NEAR(Account(kCustomer, "RECIEVE") - receivable, 300, 1e-9);

    // The red word keeps the bill and its id and marks it with status 2. It puts the 100 pieces
    // back at the 170 they left with, and both tables stay locked.
    sale->RedWordBill();
    EXPECT_EQ(Status(saleId), 2);
    EXPECT_EQ(sale->BillId, saleId);
    EXPECT_EQ(sale->BillStatus, bsRedWord);
    EXPECT_TRUE(sale->GetBillDataSet()->ReadOnly());
    EXPECT_TRUE(sale->GetDetailDataSet()->ReadOnly());
    EXPECT_NEAR(StockOf(kCola).first, 360, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 612, 1e-9);
    EXPECT_NEAR(Account(kCustomer, "RECIEVE") - receivable, 0, 1e-9);
    // A red-worded bill has nothing more to red-word.
    EXPECT_THROW(sale->RedWordBill(), EqzError);
}

// A save that can't reach the server must lose nothing: the deltas and the new-bill flag survive,
// and the next SaveBill sends the same changes. The channel's port is switched to play the loss
// and the return of the server.
TEST_F(BillActionTest, ASaveCutOffFromTheServerKeepsTheChangesForTheNextSave)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    Fill(h, kVendor, {{kCola, 3, 1.9}}, 1);
    const std::shared_ptr<TROSuperTcpChannel> channel = host->Channel();
    const quint16 port = channel->Port();
    quint16 nobody;
    {
        // Listening for a moment gets a port number from the system. The socket closes at the end
        // of the block, so a connection to that port finds no listener.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        nobody = closed.serverPort();
    }
    // The server goes away after the client last heard from it.
    channel->SetPort(nobody);
    // Makes the client believe it is still connected, so SaveBill goes ahead with its request and
    // the failure comes from the call itself.
    Framework()->Connected = true;
    // EXPECT_THROW sits inside the step so that the exception ends there and Answered can still
    // return the texts. The user is told first, and EqzAbort then ends the action without a second
    // message.
    const QStringList tips = Answered({0}, [&] { EXPECT_THROW(h->SaveBill(), EqzAbort); });
    ASSERT_EQ(tips.size(), 1) << tips.join(u'|').toStdString();
    EXPECT_TRUE(tips[0].startsWith(QStringLiteral("保存单据失败!"))) << tips[0].toStdString();
    // The text must be longer than its fixed beginning, which shows that a reason was added after
    // it.
    EXPECT_GT(tips[0].size(), QStringLiteral("保存单据失败!").size());
    EXPECT_TRUE(h->GetDetailDataSet()->HasDelta());
    EXPECT_TRUE(h->NewBillPending);

    // Back again: the channel connects anew and the save sends what was
    // kept.
    channel->SetPort(port);
    h->SaveBill();
    EXPECT_FALSE(h->GetDetailDataSet()->HasDelta());
    // Exactly one row: the kept line was neither lost nor stored twice by the two attempts.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1").arg(h->BillId)).toInt(), 1);
}

// Saves five times with one handler and checks when a code is asked for. The choice shows twice:
// in the stored codes and in the fill-code flag of each request, which is compared as a whole at
// the end.
TEST_F(BillActionTest, TheCodeIsDrawnWhenTheBillIsNewOrMovedToAnotherDay)
{
    StartClient();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    TqzBillActionHandler *h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    Fill(h, kVendor, {{kCola, 1, 1.9}}, 1);
    h->SaveBill();
    EXPECT_EQ(h->BillCode, QStringLiteral("JH-%1-0001").arg(today));

    // Saved again on the same day: the code stays.
    h->BillDataObject->SetBillValue(QStringLiteral("Remark"), QStringLiteral("再存一次"));
    h->SaveBill();
    EXPECT_EQ(Code(h->BillId), QStringLiteral("JH-%1-0001").arg(today));

    // Moved to another day: a code of that day.
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    // The code contains the day, so a changed BillDate makes the old code wrong and the save asks
    // for a new one. The check covers the prefix and the day and leaves the running number open.
    h->BillDataObject->SetBillValue(QStringLiteral("BillDate"), yesterday);
    h->SaveBill();
    EXPECT_TRUE(h->BillCode.startsWith(
        QStringLiteral("JH-%1-").arg(yesterday.date().toString(QStringLiteral("yyyyMMdd")))))
        << h->BillCode.toStdString();
    EXPECT_EQ(Code(h->BillId), h->BillCode);

    // Codes given at posting: a new bill is saved without one ...
    ClientConfig()->NewBillNumberAfterPost = true;
    // The bill on screen was just saved, so NewBill can replace it without a question.
    ASSERT_TRUE(h->NewBill());
    Fill(h, kVendor, {{kCola, 1, 1.9}}, 1);
    h->SaveBill();
    EXPECT_EQ(Code(h->BillId), QString());

    // ... but an initial-stock bill draws its code at saving all the same
    // (on books still to be opened: the server takes opening stock only
    // before the opening).
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened'"));
    // Turns the purchase handler into an initial-stock bill by changing its configuration. It is
    // set before NewBill so that the new bill is built under that type.
    h->BillConfig->BillTypeCode = QStringLiteral("IniGoodsStock");
    ASSERT_TRUE(h->NewBill());
    // Opening stock comes from no partner, hence the id 0.
    Fill(h, 0, {{kCola, 1, 1.9}}, 1);
    h->SaveBill();
    EXPECT_FALSE(Code(h->BillId).isEmpty());
    EXPECT_EQ(Code(h->BillId), h->BillCode);

    QList<bool> fillCodes;
    for (const Save &save : Saves())
        fillCodes << save.fillCode;
    // In order: new bill, same day again, moved to yesterday, code left to the posting, and
    // initial stock. Each SaveBill above must have sent one request for the list to match.
    EXPECT_EQ(fillCodes, (QList<bool>{true, false, true, false, true}));
}

TEST_F(BillActionTest, BrowsingStopsAtTheNewestBillAndOpensIdsAbove32Bits)
{
    // Done before the client starts, so that the ids it draws come from the new range. 3000000000
    // is above 2147483647, the largest signed 32-bit number, and an id squeezed into an int
    // anywhere on the way would no longer match.
    ServerTest::ExecSQL(database, QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 3000000000"));
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    Fill(h, kVendor, {{kCola, 1, 1.9}}, 1);
    h->SaveBill();
    const qint64 first = h->BillId;
    ASSERT_GT(first, qint64(2147483647));
    ASSERT_TRUE(h->NewBill());
    // The second bill has quantity 2 and the first 1, so the quantity tells which bill's lines are
    // on screen after browsing.
    Fill(h, kVendor, {{kCola, 2, 1.9}}, 1);
    h->SaveBill();
    const qint64 second = h->BillId;

    // Starts as true so that the later EXPECT_FALSE can pass only if NextBill really returned
    // false.
    bool moved = true;
    EXPECT_EQ(Answered({0}, [&] { moved = h->NextBill(); }), QStringList{QStringLiteral("没有下一张单据！")});
    EXPECT_FALSE(moved);
    EXPECT_EQ(h->BillId, second);
    EXPECT_EQ(h->GetDetailDataSet()->RecordCount(), 1);

    EXPECT_TRUE(h->PrevBill());
    EXPECT_EQ(h->BillId, first);
    // Read as a 64-bit value, since the id wouldn't fit the 32-bit accessor.
    EXPECT_EQ(h->GetBillDataSet()->FieldByName(QStringLiteral("id_")).AsLargeInt(), first);
    EXPECT_EQ(h->GetDetailDataSet()->FieldByName(QStringLiteral("Qty")).AsFloat(), 1);
    EXPECT_EQ(h->GoodsList->GetCount(), 1); // the goods list follows the bill
    EXPECT_FALSE(h->NewBillPending);
}

// The same database is used by two logins, one after the other. The administrator leaves a draft
// behind, and the clerk then meets it next to a draft of his own.
TEST_F(BillActionTest, AClerkEditsHisOwnDraftsButNotTheAdministrators)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    Fill(h, kVendor, {{kCola, 1, 1.9}}, 1);
    h->SaveBill();
    const qint64 administrators = h->BillId;
    StopClient();

    StartClient(kClerk, kClerkPassword);
    h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->GetBillDataSet()->ReadOnly()); // a new bill of his own
    Fill(h, kVendor, {{kCola, 2, 1.9}}, 1);
    h->SaveBill();
    const qint64 own = h->BillId;

    // Opening needs no right to change: the foreign draft comes up, but header and lines are both
    // locked.
    h->OpenBill(administrators, true);
    EXPECT_EQ(h->BillId, administrators);
    EXPECT_TRUE(h->GetBillDataSet()->ReadOnly());
    EXPECT_TRUE(h->GetDetailDataSet()->ReadOnly());
    // Back to the clerk's own bill in the same handler. The lock has to be worked out for each
    // bill opened, or it would linger from the one before.
    h->OpenBill(own, true);
    EXPECT_FALSE(h->GetBillDataSet()->ReadOnly());
    EXPECT_FALSE(h->GetDetailDataSet()->ReadOnly());
}

// Checks the menu state of a bill action before and after the opening of the books, and then the
// fixed traits of the handler: its permits, its interfaces and its configuration.
TEST_F(BillActionTest, BillActionsWaitForTheBusinessToBeOpened)
{
    StartClient();
    const TqzActionClass *cls = ActionRepository()->GetActionClass(QStringLiteral("Sale"));
    ASSERT_NE(cls, nullptr);
    for (bool opened : {true, false}) {
        ClientConfig()->BusinessOpened = opened;
        // Set afresh in each round, so a value the update function fails to write can't be carried
        // over from the round before.
        bool enabled = false, visible = false, needOpen = false;
        cls->UpdateActionUIStatus(*cls, enabled, visible, needOpen);
        EXPECT_EQ(enabled, opened);
        EXPECT_TRUE(visible);
        EXPECT_EQ(needOpen, !opened);
    }
    // The loop ended with unopened books. The flag must be back before the action is run below.
    ClientConfig()->BusinessOpened = true;

    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    // Compared as a sequence, so the order of the permit types counts as well as their presence.
    EXPECT_EQ(h->Properties()->PermitTypes.Types(),
              (std::vector<TqzPermitType>{ptDo, ptNew, ptEdit, ptDelete, ptPrintPreview, ptPrint, ptAudit, ptRed,
                                          ptViewCredence, ptExport, ptExcel, ptAttachment}));
    // The interface is looked up by its Qt interface id among the objects registered with the
    // handler. One that nobody registered, such as IqzBillSupport, yields null.
    EXPECT_EQ(h->QueryInterface(qobject_interface_iid<IqzBillValidator *>()), h->Validator);
    EXPECT_EQ(h->QueryInterface(qobject_interface_iid<IqzBillGoods *>()), h->GoodsList);
    EXPECT_EQ(h->QueryInterface(qobject_interface_iid<IqzBillActionHandler *>()), h);
    EXPECT_EQ(h->QueryInterface(qobject_interface_iid<IqzBillSupport *>()), nullptr);
    const int count = h->InterfaceCount();
    h->RegisterInterface<IqzBillGoods>(h->Validator); // the first stays
    EXPECT_EQ(h->InterfaceCount(), count);
    EXPECT_EQ(h->QueryInterface(qobject_interface_iid<IqzBillGoods *>()), h->GoodsList);
    EXPECT_TRUE(h->BillConfig->IsGoodsBill);
    EXPECT_TRUE(h->BillConfig->AutoReCalc);
    // The type is given in capitals on purpose: case doesn't matter in the comparison.
    EXPECT_TRUE(h->IsBillType(QStringLiteral("SALE")));
}

// Drives CheckBill through a table of bills, each broken in one respect or just barely right. All
// cases share one handler and one BillConfig, so the loop below resets both around every case.
TEST_F(BillActionTest, TheValidatorsChecks)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    TqzClientConfig *config = ClientConfig();
    // The period starts at midnight ten days ago. Today's bills lie inside it, and dayBefore,
    // eleven days ago, falls just outside.
    config->PeromidBeginDate = QDateTime(QDate::currentDate().addDays(-10), QTime(0, 0));
    const QDateTime dayBefore = config->PeromidBeginDate.addDays(-1);
    TDADataTable *bill = h->GetBillDataSet();
    TDADataTable *lines = h->GetDetailDataSet();
    // Writes one header field and posts at once, so the validator finds the value in the table and
    // not in an open edit. An empty QVariant clears the field.
    const auto set = [&](const char *field, const QVariant &value) {
        h->BillDataObject->SetBillValue(QString::fromLatin1(field), value);
        bill->Post();
    };
    // Appends a bare line without price or total and without touching the goods list. An empty
    // goods value makes the line without goods that several cases need.
    const auto addLine = [&](const QVariant &goods, double qty) {
        lines->Append();
        h->BillDataObject->SetDetailValueBatch(
            {{QStringLiteral("id_"), Framework()->GetId()}, {QStringLiteral("Goods_Id"), goods},
             {QStringLiteral("Qty"), qty}, {QStringLiteral("INOUT"), -1}});
        lines->Post();
    };
    // A line of one cola from the store house with its share of the freight.
    const auto addStoreLine = [&](const QVariant &storeHouse, const QVariant &freight) {
        addLine(kCola, 1);
        lines->Edit();
        lines->FieldByName(QStringLiteral("DestStorehouse_Id")).SetValue(storeHouse);
        lines->FieldByName(QStringLiteral("TotalMoney3")).SetValue(freight);
        lines->Post();
    };

    // answers are the buttons to press in order, passes is the expected result of CheckBill, and
    // tips are the texts that must appear, no more and no fewer. A case with passes false and no
    // tips is refused silently.
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        QList<int> answers;
        bool passes;
        QStringList tips;
    };
    ASSERT_NE(h->GetFormIntf()->GetGridColumn(QStringLiteral("qty")), nullptr);
    // The caption is read from the grid, because the tip names the quantity by its column heading.
    const QString qtyCaption = h->GetFormIntf()->GetGridColumn(QStringLiteral("qty"))->Caption();
    // The box shows the tip's carriage return as a line break.
    const QString beforeBegin = QStringLiteral("制单日期不能小于本期开始日期:\n“%1”!")
                                    .arg(config->PeromidBeginDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    // The first two cases add no line, yet expect just the header's tip: the header is checked
    // before the lines, and the first objection ends the check.
    const QList<Case> cases{
        {"no bill maker", [&] { set("BillMaker_Id", QVariant()); }, {0}, false, {QStringLiteral("请选择制单人！")}},
        {"no operator", [&] { set("Operator_Id", QVariant()); }, {0}, false, {QStringLiteral("请选择经办人！")}},
        {"sale before the period", [&] { set("BillDate", dayBefore); addLine(kCola, 1); }, {0}, false,
         {beforeBegin}},
        {"initial stock before the period",
         [&] { h->BillConfig->BillTypeCode = QStringLiteral("IniGoodsStock"); set("BillDate", dayBefore);
               // The same date that stops a sale is accepted here, because opening stock naturally
               // dates from before the period.
               addLine(kCola, 1); },
         {}, true, {}},
        {"due date before the bill date",
         [&] { h->BillConfig->UseHopeDate = true; set("HopeDate", QDateTime::currentDateTime().addDays(-1));
               // HopeDate is looked at because UseHopeDate is on. Yesterday lies before today's
               // bill date, and the sale's wording speaks of the date of receipt.
               addLine(kCola, 1); },
         {0}, false, {QStringLiteral("收款日期不能小于制单日期")}},
        {"due date before the bill date, type without a tip",
         [&] { h->BillConfig->UseHopeDate = true; h->BillConfig->BillTypeCode = QStringLiteral("StockCheck");
               set("HopeDate", QDateTime::currentDateTime().addDays(-1)); addLine(kCola, 1); },
         {}, false, {}},
        {"one line without goods", [&] { addLine(QVariant(), 1); }, {0}, false, {QStringLiteral("请选择商品!")}},
        {"a second line without goods, deleted", [&] { addLine(kCola, 1); addLine(QVariant(), 1); }, {0}, true,
         {QStringLiteral("单据明细中存在没有选择商品的行，是否删除此行信息？")}},
        {"a second line without goods, kept", [&] { addLine(kCola, 1); addLine(QVariant(), 1); }, {1}, false,
         {QStringLiteral("单据明细中存在没有选择商品的行，是否删除此行信息？")}},
        {"a sale of nothing", [&] { addLine(kCola, 0); }, {0}, false, {qtyCaption + QStringLiteral("必须大于0,请重新输入！")}},
        {"a stock count of nothing",
         [&] { h->BillConfig->BillTypeCode = QStringLiteral("StockCheck"); addLine(kCola, 0); }, {}, true, {}},
        {"a store house on every line",
         [&] { h->BillConfig->MultiStoreHouse = true; addStoreLine(kMainStore, QVariant()); addStoreLine(kShopStore, QVariant()); },
         {}, true, {}},
        {"a line without its store house",
         [&] { h->BillConfig->MultiStoreHouse = true; addStoreLine(kMainStore, QVariant()); addStoreLine(QVariant(), QVariant()); },
         {0}, false, {QStringLiteral("请选择仓库！")}},
        {"a store house of id 0", [&] { h->BillConfig->MultiStoreHouse = true; addStoreLine(0, QVariant()); }, {0}, false,
         {QStringLiteral("请选择仓库！")}},
        // 10.00 shared by three lines of equal quantity: 3.3333, 3.3333 and
        // 3.3334 add up to it exactly.
        {"freight shared out to the cent with its carrier",
         [&] { h->BillConfig->HasFreight = true; set("TotalMoney1", 10.0); set("Vendor_Id", kVendor);
               // Vendor_Id names the carrier. It is set here so that the sharing alone decides;
               // the carrier's absence has its own case below.
               for (double share : {3.3333, 3.3333, 3.3334}) addStoreLine(kMainStore, share); },
         {}, true, {}},
        {"freight shares short of the total by a ten-thousandth",
         [&] { h->BillConfig->HasFreight = true; set("TotalMoney1", 10.0); set("Vendor_Id", kVendor);
               // Three times 3.3333 is 9.9999, and the missing 0.0001 is enough for a refusal.
               for (double share : {3.3333, 3.3333, 3.3333}) addStoreLine(kMainStore, share); },
         {0}, false, {QStringLiteral("运费分摊不正确，请检查!")}},
        {"freight shares without a total",
         [&] { h->BillConfig->HasFreight = true; addStoreLine(kMainStore, 0.5); }, {0}, false,
         {QStringLiteral("运费分摊不正确，请检查!")}},
        {"freight without its carrier",
         [&] { h->BillConfig->HasFreight = true; set("TotalMoney1", 0.3);
               // As doubles 0.1 + 0.2 gives 0.30000000000000004, not 0.3. The tip expected is the
               // one about the carrier, so the sum must already have been accepted: the comparison
               // may not trip over such binary remainders.
               for (double share : {0.1, 0.2}) addStoreLine(kMainStore, share); },
         {0}, false, {QStringLiteral("请选择运输单位!")}},
        {"no freight, no carrier",
         [&] { h->BillConfig->HasFreight = true; addStoreLine(kMainStore, QVariant()); }, {}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change these settings on the shared configuration. They are put back before
        // NewBill, so every bill starts as a plain sale whatever the case before it did.
        h->BillConfig->BillTypeCode = QStringLiteral("Sale");
        h->BillConfig->UseHopeDate = false;
        h->BillConfig->MultiStoreHouse = false;
        h->BillConfig->HasFreight = false;
        ASSERT_TRUE(h->NewBill());
        set("Operator_Id", kAdministrator);
        set("BillDate", QDateTime::currentDateTime());
        // Comes after the defaults, so a case can overwrite the operator or the date just set.
        c.setUp();
        // Starts as the opposite of what is expected, so the check below can't succeed on a value
        // CheckBill never returned.
        bool passed = !c.passes;
        EXPECT_EQ(Answered(c.answers, [&] { passed = h->Validator->CheckBill(); }), c.tips);
        EXPECT_EQ(passed, c.passes);
        // Throws the bill away unsaved, lines first. An open edit is cancelled before the posted
        // changes are undone, and the next NewBill then meets tables with no pending changes.
        for (TDADataTable *table : {lines, bill}) {
            if (TqzClientDBUtils::DataSetInEdit(*table))
                table->Cancel();
            table->CancelUpdates();
        }
    }

    // Without recalculation a line's total follows its subtotal, and a
    // line without one keeps the total it was given.
    h->BillConfig->BillTypeCode = QStringLiteral("Sale");
    h->BillConfig->UseHopeDate = false;
    // With recalculation off, CheckBill itself brings the line totals into step, so it writes to
    // the lines as well as judging them.
    h->BillConfig->AutoReCalc = false;
    ASSERT_TRUE(h->NewBill());
    set("Operator_Id", kAdministrator);
    set("BillDate", QDateTime::currentDateTime());
    // Both lines are given a total of 12.25. The first has no DetailSum and keeps it, while the
    // second has 7.5 there and must come out with 7.5.
    for (const QVariant &sum : {QVariant(), QVariant(7.5)}) {
        addLine(kCola, 2);
        lines->Edit();
        lines->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(12.25);
        lines->FieldByName(QStringLiteral("DetailSum")).SetValue(sum);
        lines->Post();
    }
    bool passed = false;
    EXPECT_EQ(Answered({}, [&] { passed = h->Validator->CheckBill(); }), QStringList());
    EXPECT_TRUE(passed);
    QList<double> totals;
    for (lines->First(); !lines->Eof(); lines->Next())
        totals << lines->FieldByName(QStringLiteral("TOTALMONEY")).AsFloat();
    EXPECT_EQ(totals, (QList<double>{12.25, 7.5}));
    lines->CancelUpdates();
    bill->CancelUpdates();
    // Back to the setting the sale bill came with, since the handler is still in use below.
    h->BillConfig->AutoReCalc = true;

    // Without a save action the bill on screen is never replaced.
    QObject *save = h->FindFormAction(QStringLiteral("actSave"));
    ASSERT_NE(save, nullptr);
    // Renaming the action hides it from the lookup by name, which stands in for a form without a
    // save action. The name is given back right after the check.
    save->setObjectName(QStringLiteral("actSaveGone"));
    EXPECT_FALSE(h->Validator->CheckToSave());
    save->setObjectName(QStringLiteral("actSave"));
}

// Runs the same steps for a sale and a purchase. The direction alone decides the outcome: lines of
// the same goods going out are joined, while lines coming in stay separate.
TEST_F(BillActionTest, ChosenGoodsMergeIntoTheirLineOnlyWhenGoingOut)
{
    StartClient();
    ClientConfig()->CanMultiInfo = false;
    for (const auto &[action, inOut, merged] :
         {std::tuple{"Sale", -1, true}, std::tuple{"Purchase", 1, false}}) {
        SCOPED_TRACE(action);
        TqzBillActionHandler *h = Run(QString::fromLatin1(action));
        ASSERT_NE(h, nullptr);
        // Two lines of the same water, 3 and 1. Joined they make one line of 4; otherwise both
        // remain and the first still shows 3.
        Fill(h, kCustomer, {{kWater, 3, 1.5}, {kWater, 1, 1.5}}, inOut);
        TqzGoodsInfo water;
        water.BaseGoodsId = kWater;
        water.CostEcc = 0;
        // The answer is false when the goods were merged into a line already there, and true when
        // the lines were left alone.
        EXPECT_EQ(h->Validator->CheckSelectedGoods(&water), !merged);
        TDADataTable *lines = h->GetDetailDataSet();
        EXPECT_EQ(lines->RecordCount(), merged ? 1 : 2);
        lines->First();
        EXPECT_EQ(lines->FieldByName(QStringLiteral("Qty")).AsFloat(), merged ? 4 : 3);
        // Several lines of one goods are allowed: no merge at all.
        ClientConfig()->CanMultiInfo = true;
        const int count = lines->RecordCount();
        EXPECT_TRUE(h->Validator->CheckSelectedGoods(&water));
        EXPECT_EQ(lines->RecordCount(), count);
        // Switched off again for the second round of the loop, which has to start under the same
        // setting as the first.
        ClientConfig()->CanMultiInfo = false;
        // The bill was never saved. Undoing its changes first lets CloseAll close the page without
        // asking about them.
        lines->CancelUpdates();
        h->GetBillDataSet()->CancelUpdates();
        EXPECT_TRUE(ActionController()->CloseAll());
    }
}

// One handler goes through three sales in turn: one refused for stock, one given up at the cost
// dialog, and one posted past the credit limit. After each, status and stock are read from the
// database to see whether the posting really happened.
TEST_F(BillActionTest, ThePostersRefusalsAndCreditQuestion)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);

    // Short of stock, with negative stock not allowed.
    ClientConfig()->CanNegtiveStock = false;
    // 500 are wanted and 480 are there. The refusal comes as a box and PostBill returns normally,
    // leaving the bill a draft and the stock at 480.
    Fill(h, kCustomer, {{kWater, 500, 1.5}}, -1);
    h->SaveBill();
    EXPECT_EQ(Answered({0}, [&] { h->PostBill(); }),
              QStringList{QStringLiteral("“矿泉水”库存数量不够，请尝试用其它仓库出库！")});
    EXPECT_EQ(Status(h->BillId), 0);
    EXPECT_NEAR(StockOf(kWater).first, 480, 1e-9);
    ClientConfig()->CanNegtiveStock = true;

    // No cost price, and the entry cancelled: nothing, silently.
    ASSERT_TRUE(h->NewBill());
    Fill(h, kCustomer, {{kPen, 1, 2.0}}, -1);
    h->SaveBill();
    // The second button cancels the cost dialog. The list of texts stays empty although a dialog
    // was answered, because nothing is reported after the user has given up.
    EXPECT_EQ(Answered({1}, [&] { h->PostBill(); }), QStringList());
    EXPECT_EQ(Status(h->BillId), 0);
    EXPECT_EQ(h->BillStatus, bsNormal);

    // Past the customer's credit: asked, and posted past it.
    ASSERT_TRUE(h->NewBill());
    // 420 × 25 = 10500, more than the customer's credit allows. The quantity stays under the 480
    // in stock, so the credit question is the only one; 480 - 420 leaves the 60 checked below.
    Fill(h, kCustomer, {{kWater, 420, 25}}, -1);
    h->SaveBill();
    EXPECT_EQ(Answered({0}, [&] { h->PostBill(); }),
              QStringList{QStringLiteral("此往来单位将会超出应收信用额度，是否继续？")});
    EXPECT_EQ(Status(h->BillId), 1);
    // Confirming the question sets this flag in the posting data, which lets the posting go past
    // the limit.
    EXPECT_TRUE(h->Poster->PostInfo().IgnorOverCredit);
    EXPECT_EQ(h->Poster->PostInfo().UserId, kAdministrator);
    EXPECT_NEAR(StockOf(kWater).first, 60, 1e-9);
    // Posted once, refused the second time.
    EXPECT_EQ(Answered({0}, [&] { EXPECT_THROW(h->PostBill(), EqzAbort); }),
              QStringList{QStringLiteral("该单据已经审核，不能再次审核！")});
}

// Goods without a cost price are given one by the user during the posting. The handler must save
// that price before it posts, and the test catches this save on the wire.
TEST_F(BillActionTest, MissingCostPricesAreEnteredSavedAndPosted)
{
    StartClient();
    ClientConfig()->CanNegtiveStock = true;
    // No warning about negative stock: the cost dialog should be the one window to open, as just
    // one answer is prepared for it.
    ClientConfig()->TipWhenNegativeStock = false;
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    Fill(h, kCustomer, {{kPen, 2, 2.0}}, -1);
    h->SaveBill();
    const qint64 id = h->BillId;
    // Drops the first save from the log, so Saves() below holds just what PostBill sent.
    requests->Clear();

    // The pen has no cost: the dialog lists its line, the user enters 1.25.
    QStringList costs;
    // Notes the value each box had, enters 1.25 and presses the first button. The number of noted
    // values is the number of lines the dialog listed.
    const auto enter = [&](QWidget *dialog) {
        const QList<QDoubleSpinBox *> boxes = dialog->findChildren<QDoubleSpinBox *>();
        for (QDoubleSpinBox *box : boxes) {
            costs << QString::number(box->value());
            box->setValue(1.25);
        }
        DialogTest::ButtonsOf(dialog).at(0)->click();
    };
    ModalAnswers::Answer answer = enter;
    {
        ModalAnswers modal({answer});
        h->PostBill();
    }
    EXPECT_EQ(costs.size(), 1);
    // Saved through the handler before the posting, the entered cost in
    // the line's delta; then posted (the posting writes the cost the
    // stock gave the goods going out).
    const QList<Save> saves = Saves();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].billId, id);
    TDADataStreamer stream;
    stream.Initialize(saves[0].stream);
    TDADelta lines;
    ASSERT_TRUE(stream.ReadDelta(QStringLiteral("BillDetail"), lines));
    ASSERT_EQ(lines.Count(), 1);
    // Taken from the delta and not from the database, where the posting may already have replaced
    // the entered cost.
    EXPECT_DOUBLE_EQ(lines.NewValue(0, QStringLiteral("COSTPRICE")).toDouble(), 1.25);
    EXPECT_FALSE(h->Modified());
    EXPECT_EQ(Status(id), 1);
    EXPECT_EQ(h->BillStatus, bsAudited);
}

// The server's refusals of a red word, as the client tells them: a
// trigger of the test's copy refuses the red-word marking of a bill with
// the next text it was given, once per text.
TEST_F(BillActionTest, RedWordRefusals)
{
    // A queue of refusal texts inside the database. It is worked off in order of ID, and an empty
    // table lets the red word through.
    ServerTest::ExecSQL(database, QStringLiteral("CREATE TABLE T_REFUSALS (ID INTEGER NOT NULL PRIMARY KEY, "
                                                 "TEXT_ VARCHAR(200))"));
    // The text is removed in an autonomous transaction, which commits by itself. The exception
    // rolls back the surrounding update, and without the separate commit the removed row would
    // return and refuse every further try. The condition on status 1 to 2 leaves saving and
    // posting untouched.
    ServerTest::ExecSQL(database,
                        QStringLiteral("CREATE TRIGGER T_REFUSE_REDWORD FOR BILL BEFORE UPDATE AS "
                                       "DECLARE RID INTEGER; DECLARE REFUSAL VARCHAR(200); "
                                       "BEGIN "
                                       "  IF (OLD.BILLSTATUS = 1 AND NEW.BILLSTATUS = 2) THEN "
                                       "  BEGIN "
                                       "    IN AUTONOMOUS TRANSACTION DO "
                                       "    BEGIN "
                                       "      SELECT FIRST 1 ID, TEXT_ FROM T_REFUSALS ORDER BY ID INTO :RID, :REFUSAL; "
                                       "      IF (RID IS NOT NULL) THEN DELETE FROM T_REFUSALS WHERE ID = :RID; "
                                       "    END "
                                       "    IF (REFUSAL IS NOT NULL) THEN EXCEPTION E_QZ_ERROR REFUSAL; "
                                       "  END "
                                       "END"));
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    // Counts on through all cases, so the IDs stay unique and keep the order in which the texts
    // were added.
    int refusals = 0;
    // The text goes into the SQL between single quotes as it stands, so it must not contain an
    // apostrophe.
    const auto refuse = [&](const QStringList &texts) {
        for (const QString &text : texts)
            ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO T_REFUSALS (ID, TEXT_) VALUES (%1, '%2')")
                                              .arg(++refusals)
                                              .arg(text));
    };
    // Makes a fresh posted sale for each case and answers its id. It is called before refuse(), so
    // the refusal is waiting when the red word begins.
    const auto postedSale = [&] {
        EXPECT_TRUE(h->NewBill());
        Fill(h, kCustomer, {{kWater, 1, 1.5}}, -1);
        h->SaveBill();
        h->PostBill();
        EXPECT_EQ(h->BillStatus, bsAudited);
        return h->BillId;
    };

    // status is 2 when the red word went through in the end and 1 when the bill stayed posted.
    struct Case
    {
        const char *name;
        QStringList refusals;
        QList<ModalAnswers::Answer> answers;
        QStringList tips; // a tip ending in "…" is matched by its beginning
        int status;       // of the bill afterwards
        QString caption = {}; // of the question, when one is asked
    };
    const QString overPay = QStringLiteral("此往来单位将会超出应付信用额度，是否继续？");
    // Each case queues one refusal. Where the client tries again, after a yes to the payable
    // question or at once for the receivable, the queue is empty and the second try succeeds. The
    // other refusals end the attempt, with a message or, for an abort, without one.
    const QList<Case> cases{
        {"over the payable, confirmed", {QStringLiteral("OVERPAY 应付款超限")}, {ModalAnswers::Button(0)}, {overPay}, 2,
         QStringLiteral("确认")},
        {"over the payable, refused", {QStringLiteral("OVERPAY 应付款超限")}, {ModalAnswers::Button(1)}, {overPay}, 1,
         QStringLiteral("确认")},
        {"over the receivable: again at once", {QStringLiteral("OVERRECIEVE 应收款超限")}, {}, {}, 2},
        {"referred to by another bill", {QStringLiteral("BILL_REFED")}, {ModalAnswers::Button(0)},
         {QStringLiteral("反审核失败: 单据已被其它单据引用!")}, 1},
        {"aborted", {QStringLiteral("aborted by the operator")}, {}, {}, 1},
        {"any other refusal", {QStringLiteral("红冲被拒绝")}, {ModalAnswers::Button(0)},
         {QStringLiteral("红冲单据失败：…")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = postedSale();
        refuse(c.refusals);
        QStringList captions;
        QList<ModalAnswers::Answer> answers;
        // Wraps each answer to note the window's title before the box is closed. The answer is
        // captured by value because the loop variable is gone by the time the box opens.
        for (const ModalAnswers::Answer &answer : c.answers)
            answers << [&captions, answer](QWidget *w) {
                captions << w->windowTitle();
                answer(w);
            };
        QStringList tips;
        {
            ModalAnswers modal(answers);
            h->RedWordBill();
            // The texts are copied out while modal still exists, since it ends with this block.
            tips = modal.texts;
        }
        // ASSERT, because the loop below reads both lists by the same index.
        ASSERT_EQ(tips.size(), c.tips.size()) << tips.join(u'|').toStdString();
        for (int i = 0; i < tips.size(); ++i) {
            if (c.tips[i].endsWith(u'…')) {
                // chopped(1) takes off the "…" mark. The rest must begin the tip, and the server's
                // own text must appear in it, so the user learns the reason.
                EXPECT_TRUE(tips[i].startsWith(c.tips[i].chopped(1))) << tips[i].toStdString();
                EXPECT_TRUE(tips[i].contains(c.refusals.first())) << tips[i].toStdString();
            } else {
                EXPECT_EQ(tips[i], c.tips[i]);
            }
        }
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(captions, QStringList{c.caption});
        }
        EXPECT_EQ(Status(id), c.status);
        EXPECT_EQ(h->BillId, id);
        EXPECT_EQ(h->BillStatus, c.status == 2 ? bsRedWord : bsAudited);
        // An empty queue shows that the trigger really fired and the refusal was met, even in the
        // cases that show no message.
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM T_REFUSALS")).toInt(), 0);
    }
}

// Changes a column's heading and alignment, closes the page and opens it again. The layout must
// come back from storage and also survive the steps that set up the grid when a bill is opened.
TEST_F(BillActionTest, TheLineGridKeepsTheUsersLayout)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    TqzGridColumnController *columns = h->GetGridColumnController();
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->GridView(), h->GetFormIntf()->GetDetailView());
    EXPECT_EQ(columns->GetObjectName(), QStringLiteral("Sale"));
    EXPECT_TRUE(columns->NeverConfigured());
    // The form's designed columns are the managed ones.
    QStringList managed;
    // KeyCaption is the heading from the form's design. It stays the key of a column when the user
    // renames it, which is why the quantity is looked up by its old heading.
    for (TqzColumnProperty *p : columns->Properties())
        managed << p->KeyCaption;
    EXPECT_EQ(managed, (QStringList{QStringLiteral("商品"), QStringLiteral("数量"), QStringLiteral("单价"),
                                    QStringLiteral("金额")}));

    // The user renames the quantity and centres it.
    TqzColumnProperty *qty = columns->GetProperty(QStringLiteral("数量"));
    ASSERT_NE(qty, nullptr);
    qty->SetDisplayText(QStringLiteral("件数"));
    // 1 stands for centred, as the reopened column confirms below.
    qty->SetAlignMent(1);
    columns->SaveConfig();
    EXPECT_TRUE(ActionController()->CloseAll());

    // Opened again: the stored layout, and the alignment given again once
    // the quantity has its calculator and the bill was filled.
    h = Run(QStringLiteral("Sale"));
    ASSERT_NE(h, nullptr);
    columns = h->GetGridColumnController();
    ASSERT_NE(columns, nullptr);
    EXPECT_FALSE(columns->NeverConfigured());
    // Found by field name, here in capitals and elsewhere in small letters. The heading wouldn't
    // do, as it was just changed.
    TcxGridDBColumn *column = h->GetFormIntf()->GetGridColumn(QStringLiteral("QTY"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Caption(), QStringLiteral("件数"));
    EXPECT_EQ(column->PropertiesClassName(), QStringLiteral("TqzCalcEditProperties"));
    EXPECT_EQ(column->Alignment(), TcxAlignmentHorz::Center);

    // The column dialog of the line grid.
    QString title;
    const ModalAnswers::Answer close = [&](QWidget *w) {
        title = w->windowTitle();
        DialogTest::Dismiss(w);
    };
    {
        // The dialog is modal, so the answer that reads its title and dismisses it has to be ready
        // before GridCustomize is called.
        ModalAnswers modal({close});
        h->GridCustomize();
    }
    EXPECT_EQ(title, QStringLiteral("列配置"));
}

// Discards a saved draft and then tries the same on a posted bill. The draft vanishes with its
// lines, and the posted one must be left exactly as it was.
TEST_F(BillActionTest, ADiscardedBillLeavesNothingOnTheServer)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Purchase"));
    ASSERT_NE(h, nullptr);
    Fill(h, kVendor, {{kCola, 5, 1.9}, {kWater, 5, 0.9}}, 1);
    h->SaveBill();
    const qint64 id = h->BillId;
    // Two stored lines as the starting point. Without this check, the count of 0 after the discard
    // could also mean that nothing had ever been saved.
    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1").arg(id)).toInt(), 2);

    h->DiscardBill();
    EXPECT_EQ(h->BillStatus, bsDiscarded);
    // Both tables are closed, so no rows of the deleted bill remain to be edited or saved. The
    // handler itself stays usable.
    EXPECT_FALSE(h->GetBillDataSet()->Active());
    EXPECT_FALSE(h->GetDetailDataSet()->Active());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(Answered({0}, [&] { EXPECT_THROW(h->PostBill(), EqzAbort); }),
              QStringList{QStringLiteral("该单据已经废弃，不能审核！")});
    // A new bill after the discard fills the tables again.
    EXPECT_TRUE(h->NewBill());
    EXPECT_TRUE(h->GetBillDataSet()->Active());
    EXPECT_EQ(h->BillStatus, bsNormal);

    // A posted bill is not discarded: it stays on screen and on the server.
    Fill(h, kVendor, {{kCola, 5, 1.9}}, 1);
    h->SaveBill();
    h->PostBill();
    ASSERT_EQ(h->BillStatus, bsAudited);
    // The refusal comes before anything is removed: the line is still on screen and the stored
    // status is still 1.
    EXPECT_THROW(h->DiscardBill(), EqzError);
    EXPECT_EQ(h->GetDetailDataSet()->RecordCount(), 1);
    EXPECT_EQ(Status(h->BillId), 1);
}

} // namespace
