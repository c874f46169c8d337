// Saving bills through the bill service over 127.0.0.1, each test on a copy
// of the demo profile: the datasets of one bill in one transaction with its
// code, the refusal of posted bills, rows of other bills, voided bills, and
// the save lock.

#include "BillFixture.h"

#include "RemoteRefusal.h"
#include "qzServerLocks.h"

#include <functional>

namespace {

class qzBillServiceSaving : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        bills = LogIn();
    }
    static TDADelta PaymentDelta()
    {
        return TDADelta(QStringLiteral("BillPayment"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                        TDAFieldDef(QStringLiteral("BILL_ID"), TDADataType::LargeInt),
                                                        TDAFieldDef(QStringLiteral("PAYMENTTYPE_ID"), TDADataType::LargeInt),
                                                        TDAFieldDef(QStringLiteral("MONEY"), TDADataType::Float)});
    }

    std::shared_ptr<IqzBillService> bills;
};

TEST_F(qzBillServiceSaving, ANewBillIsSavedWithItsCodeAndLaterDeltasChangeOnlyWhatTheyName)
{
    const QString code = bills->SaveBillData(
        50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}, {kCola, 2, 3.0, -1}}), true);
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50001")).toString(), code);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = 50001")), 2);
    EXPECT_TRUE(Value(QStringLiteral("SELECT CD_ FROM BILLDETAIL WHERE ID_ = 50002")).toDateTime().isValid());

    // Lines only, and a payment without a header: the header stays.
    db->Exec(QStringLiteral("UPDATE BILL SET REMARK = '手工' WHERE ID_ = 50001"));
    TDADelta lines = LineDelta();
    lines.AddUpdate({{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 10}}, {{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 12}});
    lines.AddDelete({{"ID_", 50003}, {"BILL_ID", 50001}});
    TDADelta payment = PaymentDelta();
    payment.AddInsert({{"ID_", 50009}, {"BILL_ID", 50001}, {"PAYMENTTYPE_ID", 3001}, {"MONEY", 30}});
    EXPECT_EQ(bills->SaveBillData(50001, TestSupport::DeltaStream({payment, lines}), false), QString());
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE BILL_ID = 50001")).toDouble(), 12);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = 50001")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT MONEY FROM BILLPAYMENT WHERE BILL_ID = 50001")).toDouble(), 30);
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM BILL WHERE ID_ = 50001")).toString(), QStringLiteral("手工"));
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50001")).toString(), code);
}

TEST_F(qzBillServiceSaving, APostedBillIsRefusedWithItsAuditorExceptAnOrder)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), true);
    const auto info = PostInfo(50001);
    bills->PostBill(info.get());
    const QDateTime posted = Value(QStringLiteral("SELECT MD_ FROM BILL WHERE ID_ = 50001")).toDateTime();

    TDADelta lines = LineDelta();
    lines.AddUpdate({{"ID_", 50002}, {"BILL_ID", 50001}}, {{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 99}});
    EXPECT_EQ(RemoteRefusal([&] { bills->SaveBillData(50001, TestSupport::DeltaStream({lines}), false); }),
              QStringLiteral("当前单据已被\"超级用户\"于\"%1\"审核(红冲)，不能再进行保存操作！")
                  .arg(posted.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    EXPECT_TRUE(RemoteRefusal([&] { bills->SaveDiscardedBillData(50001, TestSupport::DeltaStream({lines})); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 10);

    // A posted order keeps what was delivered on it.
    bills->SaveBillData(50011, NewBillDeltas(50011, kSaleOrder, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), true);
    const auto order = PostInfo(50011);
    bills->PostBill(order.get());
    TDADelta delivered = LineDelta();
    delivered.AddUpdate({{"ID_", 50012}, {"BILL_ID", 50011}}, {{"ID_", 50012}, {"BILL_ID", 50011}, {"QTY", 8}});
    bills->SaveBillData(50011, TestSupport::DeltaStream({delivered}), false);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50012")).toDouble(), 8);
}

// A row of another bill, named by its key, its new owner or its old one,
// is refused and nothing of the save is written.
TEST_F(qzBillServiceSaving, RowsOfAnotherBillAreRefusedAndNothingIsWritten)
{
    // 50001 has the lines 50002 and 50003, 50011 the line 50012 and a payment.
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer,
                                             {{kCola, 10, 3.0, -1}, {kCola, 1, 3.0, -1}}),
                        false);
    bills->SaveBillData(50011, NewBillDeltas(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 5, 3.0, -1}}), false);
    db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (50019, 50011, 3001, 5)"));

    // The bill's own change, with a bad change beside it (in the same delta
    // when it is one of lines, as the client sends them).
    const auto withOwnChange = [](const std::function<void(TDADelta &)> &bad, TDADelta other) {
        TDADelta lines = LineDelta();
        lines.AddUpdate({{"ID_", 50002}, {"BILL_ID", 50001}}, {{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 20}});
        if (other.LogicalName().isEmpty()) {
            bad(lines);
            return TestSupport::DeltaStream({lines});
        }
        bad(other);
        return TestSupport::DeltaStream({lines, other});
    };
    const struct {
        const char *what;
        std::function<void(TDADelta &)> bad;
        TDADelta delta; // without a name: a change of lines
    } cases[] = {
        {"another bill's header",
         [](TDADelta &d) { d.AddUpdate({{"ID_", 50011}}, {{"ID_", 50011}, {"REMARK", QStringLiteral("改了别人的单")}}); },
         BillDelta()},
        {"its line, its old owner lied about",
         [](TDADelta &d) { d.AddUpdate({{"ID_", 50012}, {"BILL_ID", 50001}}, {{"ID_", 50012}, {"BILL_ID", 50001}, {"QTY", 1}}); },
         TDADelta()},
        {"a line moved to it",
         [](TDADelta &d) { d.AddUpdate({{"ID_", 50003}, {"BILL_ID", 50001}}, {{"ID_", 50003}, {"BILL_ID", 50011}}); },
         TDADelta()},
        {"a line inserted into it",
         [](TDADelta &d) { d.AddInsert({{"ID_", 50005}, {"BILL_ID", 50011}, {"GOODS_ID", kCola}, {"BASEGOODSID", kCola}}); },
         TDADelta()},
        {"its payment deleted, no owner sent", [](TDADelta &d) { d.AddDelete({{"ID_", 50019}}); }, PaymentDelta()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(RemoteRefusal([&] { bills->SaveBillData(50001, withOwnChange(c.bad, c.delta), false); })
                        .startsWith(QStringLiteral("单据数据中有不属于此单据的记录")));
        EXPECT_TRUE(RemoteRefusal([&] { bills->SaveDiscardedBillData(50001, withOwnChange(c.bad, c.delta)); })
                        .startsWith(QStringLiteral("作废单据发生错误!单据数据中有不属于此单据的记录")));
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 10);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50012")).toDouble(), 5);
    EXPECT_TRUE(Value(QStringLiteral("SELECT REMARK FROM BILL WHERE ID_ = 50011")).isNull());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE ID_ = 50019")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE ID_ = 50005")), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILL_ID FROM BILLDETAIL WHERE ID_ = 50003")).toLongLong(), 50001);
    EXPECT_FALSE(ServerLocks().IsLocked(sltSaveBill));

    // The bill's own rows alone pass.
    bills->SaveBillData(50001, withOwnChange([](TDADelta &) {}, TDADelta()), false);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 20);
}

TEST_F(qzBillServiceSaving, AVoidedBillsChangesAreSavedInOneTransaction)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), false);
    TDADelta header = BillDelta();
    header.AddUpdate({{"ID_", 50001}}, {{"ID_", 50001}, {"REMARK", QStringLiteral("作废")}});
    TDADelta lines = LineDelta();
    lines.AddDelete({{"ID_", 50002}, {"BILL_ID", 50001}});
    bills->SaveDiscardedBillData(50001, TestSupport::DeltaStream({header, lines}));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM BILL WHERE ID_ = 50001")).toString(), QStringLiteral("作废"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = 50001")), 0);

    // A failure keeps everything and says what it was.
    TDADelta again = BillDelta();
    again.AddUpdate({{"ID_", 50001}}, {{"ID_", 50001}, {"REMARK", QStringLiteral("再改")}});
    TDADelta broken = LineDelta();
    broken.AddInsert({{"ID_", 50003}, {"BILL_ID", 50001}, {"GOODS_ID", kCola}, {"BASEGOODSID", kCola}});
    broken.AddInsert({{"ID_", 50003}, {"BILL_ID", 50001}, {"GOODS_ID", kCola}, {"BASEGOODSID", kCola}});
    EXPECT_TRUE(RemoteRefusal([&] { bills->SaveDiscardedBillData(50001, TestSupport::DeltaStream({again, broken})); })
                    .startsWith(QStringLiteral("作废单据发生错误!")));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM BILL WHERE ID_ = 50001")).toString(), QStringLiteral("作废"));
}

// An opening-stock bill gives the store house its opening stock when it is
// saved, again on each save, until the business is opened; a refusal of
// the profile keeps everything.
TEST_F(qzBillServiceSaving, OpeningStockBillsGiveTheOpeningStockOnEachSave)
{
    constexpr qint64 kOpeningStock = 1661;
    constexpr qint64 kShopStore = 10302;
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened'"));
    // Opening quantity and cost, then current quantity and cost.
    const auto stock = [&] {
        QStringList figures;
        for (const char *column : {"INIQTY", "INICOSTSUM", "QTY", "COSTSUM"})
            figures << QString::number(Value(QStringLiteral("SELECT COALESCE(%1, 0) FROM STOCK WHERE GOODSID = ? "
                                                            "AND STOREHOUSE_ID = ?")
                                                 .arg(QLatin1String(column)),
                                             {kCola, kShopStore})
                                           .toDouble());
        return figures.join(u'/');
    };
    bills->SaveBillData(50001, NewBillDeltas(50001, kOpeningStock, DaysAgo(0), QVariant(),
                                             {{kCola, 100, 1.5, 1, {}, 100, kShopStore}}),
                        true);
    EXPECT_EQ(stock(), QStringLiteral("100/150/100/150"));

    TDADelta lines = LineDelta();
    lines.AddUpdate({{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 100}}, {{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 80}});
    bills->SaveBillData(50001, TestSupport::DeltaStream({lines}), false);
    EXPECT_EQ(stock(), QStringLiteral("80/120/80/120"));

    TDADelta negative = LineDelta();
    negative.AddUpdate({{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", 80}}, {{"ID_", 50002}, {"BILL_ID", 50001}, {"QTY", -5}});
    EXPECT_EQ(RemoteRefusal([&] { bills->SaveBillData(50001, TestSupport::DeltaStream({negative}), false); }),
              QStringLiteral("商品“可乐”的期初数量不能为负数！"));
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 80);
    EXPECT_EQ(stock(), QStringLiteral("80/120/80/120"));

    // A voided one gives nothing any more; the opening stock entered by hand
    // stays. The client voids a bill by deleting its rows; no save makes a
    // bill red-worded.
    TDADelta redWorded = BillDelta();
    redWorded.AddUpdate({{"ID_", 50001}, {"BILLSTATUS", 0}}, {{"ID_", 50001}, {"BILLSTATUS", 2}});
    EXPECT_EQ(RemoteRefusal([&] { bills->SaveDiscardedBillData(50001, TestSupport::DeltaStream({redWorded})); }),
              QStringLiteral("作废单据发生错误!单据只能通过审核或红冲改变状态，不能直接保存！"));
    EXPECT_EQ(stock(), QStringLiteral("80/120/80/120"));
    TDADelta voidedLines = LineDelta();
    voidedLines.AddDelete({{"ID_", 50002}, {"BILL_ID", 50001}});
    TDADelta voided = BillDelta();
    voided.AddDelete({{"ID_", 50001}});
    bills->SaveDiscardedBillData(50001, TestSupport::DeltaStream({voidedLines, voided}));
    EXPECT_EQ(stock(), QStringLiteral("0/0/0/0"));
    EXPECT_NEAR(StockOf(kCola).first, 240, 1e-9);
}


// The inherited UpdateData is no way around the save's refusal: a posted
// bill's rows stay as posting left them, under any dataset name that writes
// them, and no bill becomes posted by it.
TEST_F(qzBillServiceSaving, UpdateDataLeavesPostedBillsAlone)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), true);
    bills->SaveBillData(50011, NewBillDeltas(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), true);
    const auto info = PostInfo(50001);
    bills->PostBill(info.get());

    const auto changeLine = [](const char *dataset, qint64 line, qint64 bill, double qty) {
        TDADelta delta(QLatin1String(dataset), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                TDAFieldDef(QStringLiteral("BILL_ID"), TDADataType::LargeInt),
                                                TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float)});
        delta.AddUpdate({{"ID_", line}}, {{"ID_", line}, {"BILL_ID", bill}, {"QTY", qty}});
        return TestSupport::DeltaStream({delta});
    };
    for (const char *dataset : {"BillDetail", "RefBillDetail", "BILLDETAILWITHNOCOST"}) {
        EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(changeLine(dataset, 50002, 50001, 99)); })
                        .contains(QStringLiteral("不能再进行保存操作")))
            << dataset;
    }
    // Nor moved into a draft, nor a draft's line moved into it.
    EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(changeLine("BillDetail", 50002, 50011, 99)); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(changeLine("BillDetail", 50012, 50001, 99)); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    TDADelta payment = PaymentDelta();
    payment.AddInsert({{"ID_", 50021}, {"BILL_ID", 50001}, {"PAYMENTTYPE_ID", 3001}, {"MONEY", 30}});
    EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(TestSupport::DeltaStream({payment})); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    TDADelta header = BillDelta();
    header.AddDelete({{"ID_", 50001}});
    EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(TestSupport::DeltaStream({header})); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(QTY) FROM BILLDETAIL WHERE BILL_ID IN (50001, 50011)")).toDouble(), 20);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = 50001")).toInt(), 0);
    EXPECT_EQ(Status(50001), 1);

    // A draft is marked posted only by posting.
    TDADelta marked = BillDelta();
    marked.AddUpdate({{"ID_", 50011}, {"BILLSTATUS", 0}}, {{"ID_", 50011}, {"BILLSTATUS", 1}});
    EXPECT_TRUE(RemoteRefusal([&] { bills->UpdateData(TestSupport::DeltaStream({marked})); })
                    .contains(QStringLiteral("只能通过审核")));
    EXPECT_EQ(Status(50011), 0);

    // A draft's rows change as before.
    bills->UpdateData(changeLine("BillDetail", 50012, 50011, 7));
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE ID_ = 50012")).toDouble(), 7);
}

} // namespace
