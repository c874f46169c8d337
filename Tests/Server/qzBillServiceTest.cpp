// The bill service over 127.0.0.1, each test on a copy of the demo
// profile: bill reads, print data and styles, unit texts, manual score
// changes, deleting drafts, split templates, agency stock, price
// protections, attachments, and the commands no client runs.

#include "BillFixture.h"

#include "RemoteRefusal.h"

#include "DADelta.h"

namespace {

// Bills and the rows around them are put into the database by SQL or the fixture's helpers; the
// tests then work through a logged-in service and compare its answers with those rows. Changes
// made through the service are checked by direct queries or by reading them back. SaleWithRows
// supplies the full sale that reading, printing and deleting tests share. It takes the ids from id
// to id + 5, so further bills in a test need ids beyond those. Refused calls go through
// RemoteRefusal, which hands back the text to compare.
class qzBillService : public BillFixture
{
protected:
    // A sale with two lines (given out of their order), a payment, an extra
    // row and a serial number.
    void SaleWithRows(qint64 id)
    {
        Bill(id, kSale, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-20121203-0001"), 10803);
        // The fourth argument is the position in the bill and the fifth the quantity: 2 of goods
        // 10702 come second, 5 of goods 10701 first. Inserting them the wrong way round shows
        // whether a read puts them in order.
        Line(id + 2, id, 10702, 2, 2);
        Line(id + 1, id, 10701, 1, 5);
        db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (?, ?, 3001, 50)"),
                 {id + 3, id});
        db->Exec(QStringLiteral("INSERT INTO BILLEXTRA (ID_, BILL_ID, CURRENTREMAIN) VALUES (?, ?, 80)"), {id + 4, id});
        // The serial number hangs on line id + 1, the one for goods 10701.
        db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, BILLID, BILLDETAILID, SEQUENCECODE) "
                                "VALUES (?, ?, ?, 'SN-1')"),
                 {id + 5, id, id + 1});
    }
};

// --- reads ------------------------------------------------------------------------------

TEST_F(qzBillService, BillDataAnswersTheDatasetsAskedForInTheirOrder)
{
    SaleWithRows(40001);
    const auto bills = LogIn();
    // The answer keeps one order whatever order was asked for: bill, lines, payment, serial
    // numbers, extra row. Bill, lines and extra row come unasked, names match in any letter case,
    // and an unknown name such as Other is passed over.
    const struct {
        QStringList asked;
        QStringList answered;
    } cases[] = {
        {{"BillPayment"}, {"BILL", "BILLDETAIL", "BILLPAYMENT", "BILLEXTRA"}},
        {{}, {"BILL", "BILLDETAIL", "BILLEXTRA"}},
        {{"sequencedetail", "Other", "BILLPAYMENT"}, {"BILL", "BILLDETAIL", "BILLPAYMENT", "SEQUENCEDETAIL", "BILLEXTRA"}},
    };
    for (const auto &c : cases) {
        const ROBinary stream = bills->GetBillData(40001, Names(c.asked).get());
        EXPECT_EQ(DatasetNames(stream), c.answered) << c.asked.join(u',').toStdString();
        EXPECT_EQ(Column(stream, "Bill", "ID_"), QStringList{"40001"});
        EXPECT_EQ(Column(stream, "BillDetail", "ID_"), (QStringList{"40002", "40003"})); // in line order
        EXPECT_EQ(Column(stream, "BillExtra", "CURRENTREMAIN"), QStringList{"80"});
    }
    // No list at all is treated like the empty one.
    EXPECT_EQ(DatasetNames(bills->GetBillData(40001, nullptr)), (QStringList{"BILL", "BILLDETAIL", "BILLEXTRA"}));

    // A bill that does not exist: the datasets without rows.
    const ROBinary none = bills->GetBillData(49999, Names({"BillPayment", "SequenceDetail"}).get());
    // The three datasets that come unasked and the two asked for.
    EXPECT_EQ(DatasetNames(none).size(), 5);
    for (const QString &name : DatasetNames(none))
        EXPECT_TRUE(Column(none, name, "ID_").isEmpty()) << name.toStdString();
}

TEST_F(qzBillService, NewBillAnswersAWholeSixtyFourBitIdAndEmptyDatasets)
{
    // Puts the next id above 2147483647, the largest signed 32-bit value, so an id cut down to 32
    // bits on the way would come back wrong.
    db->Exec(QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 3000000000"));
    const auto bills = LogIn();
    std::unique_ptr<BillInfo> info;
    // One call gives two results: info holds the new id and the type, the stream holds the tables
    // without rows.
    const ROBinary stream = bills->NewBill(QStringLiteral("sale"), info, Names({"BillPayment"}).get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->BillId, Q_INT64_C(3000000001));
    EXPECT_EQ(info->BillTypeId, kSale);
    // The code comes back as it was asked for, in small letters, whereas GetBillInfo answers SALE.
    EXPECT_EQ(info->BillTypeCode, QStringLiteral("sale"));
    EXPECT_EQ(DatasetNames(stream), (QStringList{"BILL", "BILLDETAIL", "BILLPAYMENT", "BILLEXTRA"}));
    EXPECT_TRUE(Column(stream, "Bill", "ID_").isEmpty());

    EXPECT_EQ(bills->BillTypeCodeToId(QStringLiteral("Purchase")), kPurchase);
    // Type codes match in any letter case, but an unknown one is refused and not answered with -1
    // as an unknown bill code is.
    EXPECT_EQ(RemoteRefusal([&] { bills->BillTypeCodeToId(QStringLiteral("NOSUCH")); }),
              QStringLiteral("找不到单据类别！NOSUCH"));
    // The whole text with its quotes is looked up as one code and repeated in the refusal.
    EXPECT_EQ(RemoteRefusal([&] { bills->NewBill(QStringLiteral("x' OR '1'='1"), info, nullptr); }),
              QStringLiteral("找不到单据类别！x' OR '1'='1"));
}

TEST_F(qzBillService, SmallReadsFindBillsByIdCodeAndType)
{
    SaleWithRows(40001);
    Bill(40011, kPurchase, 0, QDateTime(QDate(2012, 12, 4), QTime(9, 0)), QStringLiteral("JH-1'2"));
    // This second sale is the neighbour that browsing by type has to find, with the purchase 40011
    // lying between the two.
    Bill(40021, kSale, 0);
    const auto bills = LogIn(kClerk, QStringLiteral("张三"));

    EXPECT_TRUE(bills->CheckBillExists(40001));
    EXPECT_FALSE(bills->CheckBillExists(49999));
    EXPECT_EQ(bills->BillCodeToId(QStringLiteral("JH-1'2")), 40011); // a quote is a character of the code
    // -1 means not found here, and for GetBillTypeIdByBillId, NextBillId and PrevBillId as well.
    EXPECT_EQ(bills->BillCodeToId(QStringLiteral("nothing' OR ''='")), -1);
    EXPECT_EQ(bills->BillIdToCode(40001), QStringLiteral("XS-20121203-0001"));
    EXPECT_EQ(bills->BillIdToCode(49999), QString());
    EXPECT_EQ(bills->GetBillTypeIdByBillId(40011), kPurchase);
    EXPECT_EQ(bills->GetBillTypeIdByBillId(49999), -1);

    // Browsing bills of one type, by id.
    EXPECT_EQ(bills->NextBillId(40001, QStringLiteral("SALE")), 40021);
    // After the last bill of the type there is no return to the first.
    EXPECT_EQ(bills->NextBillId(40021, QStringLiteral("sale")), -1);
    EXPECT_EQ(bills->PrevBillId(40021, QStringLiteral("Sale")), 40001);
    EXPECT_EQ(bills->PrevBillId(40001, QStringLiteral("sale")), -1);
    // The starting bill need not be of the type asked for: from a sale the next purchase is found
    // by its greater id.
    EXPECT_EQ(bills->NextBillId(40001, QStringLiteral("purchase")), 40011);

    const auto info = bills->GetBillInfo(40001);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->BillId, 40001);
    EXPECT_EQ(info->BillCode, QStringLiteral("XS-20121203-0001"));
    EXPECT_EQ(info->BillTypeCode, QStringLiteral("SALE"));
    EXPECT_EQ(info->BillTypeName, QStringLiteral("销售出库单"));
    EXPECT_EQ(info->BillMakerName, QStringLiteral("超级用户"));
    EXPECT_EQ(info->PartnerId, 10803);
    // -1 and not 0 stands for a bill without a point of sale.
    EXPECT_EQ(info->PosId, -1);
    // Money is held in ten-thousandths, so 1000000 is 100.
    EXPECT_EQ(info->TotalMoney.value, 1000000);
    EXPECT_EQ(info->BillDate.toDateTime(), QDateTime(QDate(2012, 12, 3), QTime(10, 0)));
    // An unknown bill is answered with an object whose id is 0 and not with a null pointer, so
    // callers must look at the id.
    const auto none = bills->GetBillInfo(49999);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->BillId, 0);

    EXPECT_EQ(Column(bills->GetBillPaymentType(40001), "BillPayment", "MONEY"), QStringList{"50"});
}

TEST_F(qzBillService, BillGoodsAreTheGoodsOfTheLinesAndNoneWithoutLines)
{
    SaleWithRows(40001);
    Bill(40011, kSale, 0);
    const auto bills = LogIn();
    const auto goods = bills->GetBillGoodsInfo(40001);
    ASSERT_TRUE(goods);
    ASSERT_EQ(goods->Count(), 2);
    EXPECT_EQ(goods->Items(0)->id, 10701);
    EXPECT_EQ(goods->Items(0)->name, QStringLiteral("可乐"));
    EXPECT_EQ(goods->Items(1)->id, 10702);
    // Goods 10702 is the larger unit of 10701, and BaseGoodsId leads back to the goods the
    // quantities are based on.
    EXPECT_EQ(goods->Items(1)->BaseGoodsId, 10701);
    // A bill without lines gives a null list, not an empty one.
    EXPECT_EQ(bills->GetBillGoodsInfo(40011), nullptr);
}

TEST_F(qzBillService, CredencesOfARedWordedBillAreThoseOfItsCopy)
{
    // Status 2 marks the red-worded bill. Its copy has status 1 and points back through
    // SPECIAL_ID; the bill itself gets no pointer to the copy, so the copy has to be found by that
    // column.
    Bill(40001, kSale, 2);
    Bill(40002, kSale, 1);
    db->Exec(QStringLiteral("UPDATE BILL SET SPECIAL_ID = 40001 WHERE ID_ = 40002"));
    db->Exec(QStringLiteral("INSERT INTO CREDENCE (ID_, BILL_ID, ACCOUNT_ID, DEBIT, CREDIT) VALUES (40101, 40001, 2003, 300, 0)"));
    db->Exec(QStringLiteral("INSERT INTO CREDENCE (ID_, BILL_ID, ACCOUNT_ID, DEBIT, CREDIT) VALUES (40102, 40002, 2003, -300, 0)"));
    Bill(40011, kSale, 1);
    db->Exec(QStringLiteral("INSERT INTO CREDENCE (ID_, BILL_ID, ACCOUNT_ID, DEBIT, CREDIT) VALUES (40103, 40011, 2003, 7, 0)"));
    const auto bills = LogIn();
    // Asked for the original, the read answers -300 from the copy and leaves out the bill's own
    // 300.
    EXPECT_EQ(Column(bills->GetBillCredence(40001), "Credence", "DEBIT"), QStringList{"-300"});
    // Without a copy the bill's own entries are answered.
    EXPECT_EQ(Column(bills->GetBillCredence(40011), "Credence", "DEBIT"), QStringList{"7"});
}

// --- print data and styles --------------------------------------------------------------

TEST_F(qzBillService, PrintDataAnswersFourDatasetsWithEveryNameResolved)
{
    SaleWithRows(40001);
    // Names and texts in the print data are resolved from ids and codes such as these, and
    // GIVEUPMONEY goes into a total below.
    db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = 10101, DESTSTOREHOUSE_ID = 10301, GIVEUPMONEY = 5, "
                            "REPAIRTYPE = 2 WHERE ID_ = 40001"));
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET PRIORITY = 2, WARRANTTYPE = 0 WHERE ID_ = 40002"));
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET PRIORITY = NULL, WARRANTTYPE = 3 WHERE ID_ = 40003"));
    // A second serial number for the same line, to be joined with the first into one text.
    db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, BILLID, BILLDETAILID, SEQUENCECODE) "
                            "VALUES (40009, 40001, 40002, 'SN-2')"));
    const auto bills = LogIn();
    const ROBinary stream = bills->GetBillPrintData(40001, nullptr);
    EXPECT_EQ(DatasetNames(stream), (QStringList{"BILL_PRINT", "BILLDETAIL_PRINT", "PARTNER", "BILLEXTRA_PRINT"}));

    const auto header = TestSupport::ReadTable(stream, "bill_print");
    // Asserted before the fields are read, because they need a current row.
    ASSERT_EQ(header->RecordCount(), 1);
    EXPECT_EQ(header->FieldByName("BILLTYPENAME").AsString(), QStringLiteral("销售出库单"));
    EXPECT_EQ(header->FieldByName("OPERATOR").AsString(), QStringLiteral("张三"));
    EXPECT_EQ(header->FieldByName("BILLMAKER").AsString(), QStringLiteral("超级用户"));
    EXPECT_EQ(header->FieldByName("DESTSTOREHOUSE_NAME").AsString(), QStringLiteral("主仓库"));
    EXPECT_EQ(header->FieldByName("PARTNER_NAME").AsString(), QStringLiteral("东方便利店"));
    EXPECT_EQ(header->FieldByName("SRCSHOP_NAME").AsString(), QStringLiteral("总店"));
    // TOTALSUM adds the amount given up to the bill's money: 100 + 5 = 105.
    EXPECT_EQ(header->FieldByName("TOTALSUM").AsFloat(), 105);
    // The quantities of the two lines, 5 + 2.
    EXPECT_EQ(header->FieldByName("TOTALQTY").AsFloat(), 7);
    EXPECT_EQ(header->FieldByName("TOTALDETAILMONEY").AsFloat(), 21);
    // The code 2 set above arrives as its text, so a print form needs no table of codes.
    EXPECT_EQ(header->FieldByName("REPAIRTYPE").AsString(), QStringLiteral("上门维修"));

    const auto lines = TestSupport::ReadTable(stream, "BillDetail_Print");
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, "GOODSNAME"), (QStringList{"可乐", "可乐"}));
    // Both goods carry the same name, so the unit is what tells the two lines apart.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, "GOODSUNIT"), (QStringList{"瓶", "箱"}));
    // A line without serial numbers stays in the data with an empty list.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, "SEQLIST"), (QStringList{"SN-1,SN-2", ""}));
    // A priority of 2 gives 紧急, and null gives an empty text.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, "PRIORITY"), (QStringList{"紧急", ""}));
    // Here 0 is a value with a text of its own, 保内, and must not be treated like a missing one; 3
    // gives 保外.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, "WARRANTTYPE"), (QStringList{"保内", "保外"}));
    EXPECT_EQ(Column(stream, "Partner", "NAME_"), QStringList{"东方便利店"});
    EXPECT_EQ(Column(stream, "BillExtra_Print", "CURRENTREMAIN"), QStringList{"80"});

    // Without a partner, and for a bill that does not exist.
    Bill(40011, kSale, 0);
    const ROBinary plain = bills->GetBillPrintData(40011, nullptr);
    // The bill's row must survive although there is no partner to go with it.
    EXPECT_EQ(Column(plain, "bill_print", "BILLTYPENAME").size(), 1);
    EXPECT_TRUE(Column(plain, "Partner", "ID_").isEmpty());
    const ROBinary none = bills->GetBillPrintData(49999, nullptr);
    EXPECT_EQ(DatasetNames(none).size(), 4);
    for (const QString &name : DatasetNames(none))
        EXPECT_EQ(TestSupport::ReadTable(none, name)->RecordCount(), 0) << name.toStdString();
}

TEST_F(qzBillService, StylesAreTheRowsOfTheirOwner)
{
    db->Exec(QStringLiteral("INSERT INTO PRINTSTYLES (ID_, OWNER, NAME_, ISDEFAULT, STYLE) VALUES (40201, ?, '销售单A', 1, ?)"),
             {kSale, QByteArray("<report/>")});
    db->Exec(QStringLiteral("INSERT INTO PRINTSTYLES (ID_, OWNER, NAME_, ISDEFAULT) VALUES (40202, ?, '销售单B', 0)"),
             {kSale});
    db->Exec(QStringLiteral("INSERT INTO PRINTSTYLES (ID_, OWNER, NAME_, ISDEFAULT) VALUES (40203, ?, '采购单', 1)"),
             {kPurchase});
    const auto bills = LogIn();
    // The owner is the bill type, so the style of purchases stays out of the list for sales.
    EXPECT_EQ(Column(bills->GetStyles(kSale), "PrintStyles", "NAME_"), (QStringList{"销售单A", "销售单B"}));
    EXPECT_TRUE(Column(bills->GetStyles(1660), "PrintStyles", "ID_").isEmpty());
    // A single style is read by its own id, not by its owner, and brings its content with it.
    const auto style = TestSupport::ReadTable(bills->GetStyle(40201), "PrintStyles");
    ASSERT_EQ(style->RecordCount(), 1);
    EXPECT_EQ(style->FieldByName("STYLE").AsBytes(), QByteArray("<report/>"));
}

// --- the remaining operations -------------------------------------------------------------

TEST_F(qzBillService, ManualScoreChangesStopAtZeroAndOnlyForTheSessionsUser)
{
    // The session's user is the operator that the changes below have to name.
    const auto clerk = LogIn(kClerk, QStringLiteral("张三"));
    // Reads the score from the database at each call, so the checks do not rely on an answer of
    // the service.
    const auto score = [&] { return Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = 12301")).toDouble(); };

    // 100 - 99.7 leaves 0.29999999999999716 in the card's double: taking
    // the 0.3 the card shows brings it to 0, not below.
    clerk->ModifyVIPScore(12301, -99.7, kClerk, QStringLiteral("兑换礼品"));
    EXPECT_NEAR(score(), 0.3, 1e-9);
    clerk->ModifyVIPScore(12301, -0.3, kClerk, QStringLiteral("兑换礼品"));
    EXPECT_NEAR(score(), 0, 1e-9);
    // Manual changes go into the history with -1 in place of a bill, one row for each of the two
    // so far.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VIPSCOREHISTORY WHERE CARDID = 12301 AND BILLID = -1 "
                                   "AND OPERATORID = 10101")),
              2);

    // Gives the card 0.5 to lose. Taking 1 would leave -0.5, far more than a rounding difference,
    // and is refused.
    clerk->ModifyVIPScore(12301, 0.5, kClerk, QString());
    EXPECT_EQ(RemoteRefusal([&] { clerk->ModifyVIPScore(12301, -1, kClerk, QString()); }),
              QStringLiteral("错误:手工冲减积分出现负数!"));
    EXPECT_NEAR(score(), 0.5, 1e-9);
    EXPECT_EQ(RemoteRefusal([&] { clerk->ModifyVIPScore(49999, 1, kClerk, QString()); }),
              QStringLiteral("错误:该VIP已被删除，请刷新重试！"));
    // Another operator than the session's user changes nothing.
    EXPECT_EQ(RemoteRefusal([&] { clerk->ModifyVIPScore(12301, 10, 0, QString()); }),
              QStringLiteral("错误:只能以当前登录的操作员修改积分！"));
    EXPECT_NEAR(score(), 0.5, 1e-9);
}

// The batch is one unit: a single posted bill in it keeps the drafts too.
TEST_F(qzBillService, BatchDeletionTakesEveryDraftOrNone)
{
    SaleWithRows(40001);                   // posted
    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 0 WHERE ID_ = 40001")); // now a draft with rows
    Bill(40011, kSale, 0);
    Line(40012, 40011, 10701, 1);
    Bill(40021, kSale, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("XS-POSTED"));
    const auto bills = LogIn();

    LargeIntArray withPosted;
    // The posted bill stands between the two drafts, so one comes before it and one after it;
    // neither may be gone when the call is refused.
    for (qint64 id : {40001, 40021, 40011})
        withPosted.Add(id);
    // The refusal names the bill by its code. Only this part is looked for, so other text may
    // stand around it.
    EXPECT_TRUE(RemoteRefusal([&] { bills->BatchDeleteBills(&withPosted); })
                    .contains(QStringLiteral("单据“XS-POSTED”已审核，不能删除！")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ IN (40001, 40011, 40021)")), 3);
    // The draft must keep its lines as well, not just its own row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = 40001")), 2);

    LargeIntArray drafts;
    drafts.Add(40001);
    drafts.Add(40011);
    bills->BatchDeleteBills(&drafts);
    // One is left, the posted 40021.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ IN (40001, 40011, 40021)")), 1);
    // Deleting a bill has to take its rows in these four tables with it.
    for (const char *sql : {"SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID IN (40001, 40011)",
                            "SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = 40001",
                            "SELECT COUNT(*) FROM BILLEXTRA WHERE BILL_ID = 40001",
                            "SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLID = 40001"})
        EXPECT_EQ(Count(QLatin1String(sql)), 0) << sql;

    // An empty list and a null one are both accepted without a refusal.
    LargeIntArray empty;
    bills->BatchDeleteBills(&empty);
    bills->BatchDeleteBills(nullptr);
}

TEST_F(qzBillService, SplitTemplatesRoundTrip)
{
    const auto bills = LogIn();
    // CD_ is not declared here, so the valid time read from it below is filled in on the server's
    // side.
    TDADelta header(QStringLiteral("SplitTemplete"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 200),
                     TDAFieldDef(QStringLiteral("SHOPID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("OPERATORID"), TDADataType::LargeInt)});
    header.AddInsert({{"ID_", 40301}, {"NAME_", QStringLiteral("可乐拆箱")}, {"SHOPID", 2}, {"OPERATORID", 0}});
    TDADelta detail(QStringLiteral("SplitTempleteDetail"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("TEMPLETEID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("GOODSID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float),
                     TDAFieldDef(QStringLiteral("INOUT"), TDADataType::SmallInt)});
    // INOUT is -1 for the goods taken out and 1 for those put in: one 箱 is opened and 24 瓶 come of
    // it.
    detail.AddInsert({{"ID_", 40311}, {"TEMPLETEID", 40301}, {"GOODSID", 10702}, {"QTY", 1}, {"INOUT", -1}});
    detail.AddInsert({{"ID_", 40312}, {"TEMPLETEID", 40301}, {"GOODSID", 10701}, {"QTY", 24}, {"INOUT", 1}});
    // The detail comes first in the stream; the header is applied first.
    bills->SaveSplitTemplete(TestSupport::DeltaStream({detail, header}));

    EXPECT_EQ(Column(bills->GetSplitTemplete(), "SplitTemplete", "NAME_"), QStringList{"可乐拆箱"});
    const ROBinary lines = bills->GetSplitTempleteDetail(40301);
    EXPECT_EQ(Column(lines, "SplitTempleteDetail", "GOODSNAME"), (QStringList{"可乐", "可乐"}));
    EXPECT_EQ(Column(lines, "SplitTempleteDetail", "QTY"), (QStringList{"1", "24"}));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CD_ FROM SPLITTEMPLETE WHERE ID_ = 40301")).toDateTime().isValid());

    // A change and a deletion; a failing change keeps everything as it was.
    TDADelta change(QStringLiteral("SplitTempleteDetail"), detail.Fields());
    change.AddUpdate({{"ID_", 40312}, {"QTY", 24}}, {{"ID_", 40312}, {"QTY", 12}});
    change.AddDelete({{"ID_", 40311}});
    TDADelta broken(QStringLiteral("SplitTemplete"), header.Fields());
    // Row 49999 does not exist, so this update has nothing to change and the save is refused.
    broken.AddUpdate({{"ID_", 49999}, {"NAME_", QStringLiteral("无")}}, {{"ID_", 49999}, {"NAME_", QStringLiteral("有")}});
    EXPECT_FALSE(RemoteRefusal([&] { bills->SaveSplitTemplete(TestSupport::DeltaStream({change, broken})); }).isEmpty());
    // Both lines are still there, so the deletion of 40311 in the same stream did not take hold.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SPLITTEMPLETEDETAIL WHERE TEMPLETEID = 40301")), 2);
    // The same change without the broken header goes through: 40311 is gone and 40312 has 12.
    bills->SaveSplitTemplete(TestSupport::DeltaStream({change}));
    EXPECT_EQ(Column(bills->GetSplitTempleteDetail(40301), "SplitTempleteDetail", "QTY"), QStringList{"12"});
}

TEST_F(qzBillService, AgencyStockUnitTextsAndPriceProtections)
{
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCK (ID_, GOODSID, PARTNERID, ANGENCYTYPE, SHOPID, QTY, TOTALMONEY) "
                            "VALUES (40401, 10701, 10801, 0, 2, 48, 76.8)"));
    // The stop dates lie around today: ten days ahead here, then yesterday, then today itself for
    // the other type.
    db->Exec(QStringLiteral("INSERT INTO PRICEPROTECT (ID_, NAME_, \"TYPE\", SHOPID, STOPDATE) "
                            "VALUES (40411, '春季价保', 0, 2, DATEADD(DAY, 10, CURRENT_DATE))"));
    db->Exec(QStringLiteral("INSERT INTO PRICEPROTECT (ID_, NAME_, \"TYPE\", SHOPID, STOPDATE) "
                            "VALUES (40412, '过期价保', 0, 2, DATEADD(DAY, -1, CURRENT_DATE))"));
    db->Exec(QStringLiteral("INSERT INTO PRICEPROTECT (ID_, NAME_, \"TYPE\", SHOPID, STOPDATE) "
                            "VALUES (40413, '销售价保', 1, 2, CURRENT_DATE)"));
    db->Exec(QStringLiteral("INSERT INTO PRICEPROTECTDETAIL (ID_, GOODSID, PRICEPROTECTID, PRICE) VALUES (40421, 10701, 40411, 2.5)"));
    const auto bills = LogIn();

    // The arguments are type, partner and goods. The two calls that expect null change one of them
    // at a time, first the type and then the goods.
    const auto stock = bills->GetAngencyGoodsInfo(0, 10801, 10701);
    ASSERT_TRUE(stock);
    EXPECT_DOUBLE_EQ(stock->Qty, 48);
    // 76.8 in ten-thousandths is 768000.
    EXPECT_EQ(stock->CostSum.value, 768000);
    // The cost price is not worked out from the sum and the quantity; 76.8 / 48 would be 1.6.
    EXPECT_EQ(stock->CostPrice.value, 0);
    EXPECT_EQ(bills->GetAngencyGoodsInfo(1, 10801, 10701), nullptr);
    EXPECT_EQ(bills->GetAngencyGoodsInfo(0, 10801, 10711), nullptr);

    // 50 of the base unit at 24 to the 箱 are 2 箱 and 2 瓶, since 50 = 2 * 24 + 2.
    const auto units = bills->GetMultiInfo(10701, 50);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->MultiUnitDescript, QStringLiteral("1箱=24瓶"));
    EXPECT_EQ(units->MultiUnitQty, QStringLiteral("2箱2瓶"));

    // The protection that stopped yesterday is left out, and so is the one of type 1.
    EXPECT_EQ(Column(bills->GetPriceProtect(0), "PriceProtect", "NAME_"), QStringList{"春季价保"});
    // A stop date of today still counts, so the last day is included.
    EXPECT_EQ(Column(bills->GetPriceProtect(1), "PriceProtect", "NAME_"), QStringList{"销售价保"});
    // The detail row was inserted without a name; NAME_ is that of its goods 10701.
    EXPECT_EQ(Column(bills->GetPriceProtectDetail(40411), "PriceProtectDetail", "NAME_"), QStringList{"可乐"});
}

TEST_F(qzBillService, AttachmentsRoundTripAndPrivateOnesStayTheirOwners)
{
    Bill(40001, kSale, 0);
    // Two sessions are open at once, so that what one of them changes is also read through the
    // other.
    const auto clerk = LogIn(kClerk, QStringLiteral("张三"));
    const auto admin = LogIn();
    // The upload as the client's attachment adapter applies it.
    TDADelta upload(QStringLiteral("Attachment"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("BILLID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("FILENAME"), TDADataType::String, 400),
                     TDAFieldDef(QStringLiteral("FILETYPE"), TDADataType::String, 40),
                     TDAFieldDef(QStringLiteral("FILESIZE"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("FILEOWNER"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("TOALL"), TDADataType::SmallInt),
                     TDAFieldDef(QStringLiteral("FILE_"), TDADataType::Blob)});
    // The length has to be given, because the data starts with a zero byte that would otherwise
    // end it at once. 17 is 2 bytes plus 5 characters of 3 bytes each in UTF-8.
    const QByteArray content("\x00\x01合同扫描件", 17);
    upload.AddInsert({{"ID_", 40501}, {"BILLID", 40001}, {"FILENAME", QStringLiteral("合同.pdf")}, {"FILETYPE", "316"},
                      {"FILESIZE", content.size()}, {"FILEOWNER", kClerk}, {"TOALL", 1}, {"FILE_", content}});
    clerk->UpdateData(TestSupport::DeltaStream({upload}));

    // Gives the content, or an empty array if there is not exactly one row. It does not catch a
    // refusal, so the refused read below goes through RemoteRefusal instead.
    const auto read = [](const std::shared_ptr<IqzBillService> &user) {
        const auto table = TestSupport::ReadTable(user->GetBillAttachment(40501), "Attachment");
        return table->RecordCount() == 1 ? table->FieldByName("FILE_").AsBytes() : QByteArray();
    };
    EXPECT_EQ(read(clerk), content);
    EXPECT_EQ(read(admin), content);

    // Made private by its owner: the owner and the administrator read it,
    // another user neither reads it nor opens it again.
    clerk->AttachmentControl(0, 40501, 0);
    // A first argument of 0 writes the third into TOALL; 1, used further down, deletes the row.
    EXPECT_EQ(Value(QStringLiteral("SELECT TOALL FROM ATTACHMENT WHERE ID_ = 40501")).toInt(), 0);
    EXPECT_EQ(read(clerk), content);
    EXPECT_EQ(read(admin), content);
    // Changed directly in the database, so that the clerk now faces a closed file that belongs to
    // somebody else.
    db->Exec(QStringLiteral("UPDATE ATTACHMENT SET FILEOWNER = 10102 WHERE ID_ = 40501")); // 李四's file
    EXPECT_EQ(RemoteRefusal([&] { clerk->GetBillAttachment(40501); }),
              QStringLiteral("该附件未公开，只有上传者才能查看！"));
    EXPECT_EQ(RemoteRefusal([&] { clerk->AttachmentControl(0, 40501, 1); }),
              QStringLiteral("只有上传者才能修改或删除该附件！"));
    // Deletion is held to the same rule as the change of the flag and refused with the same text.
    EXPECT_EQ(RemoteRefusal([&] { clerk->AttachmentControl(1, 40501, 0); }),
              QStringLiteral("只有上传者才能修改或删除该附件！"));
    EXPECT_EQ(Value(QStringLiteral("SELECT TOALL FROM ATTACHMENT WHERE ID_ = 40501")).toInt(), 0);

    // Deletion whatever the flag says.
    admin->AttachmentControl(1, 40501, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT WHERE ID_ = 40501")), 0);
    // Once the row is gone the read answers an empty table, not a refusal.
    EXPECT_EQ(TestSupport::ReadTable(admin->GetBillAttachment(40501), "Attachment")->RecordCount(), 0);
}

// An upload is the session user's: an empty owner is stamped with him,
// another owner is refused, and another user's row is neither changed nor
// deleted through the inherited UpdateData.
TEST_F(qzBillService, AnUploadedAttachmentIsTheSessionUsers)
{
    Bill(40001, kSale, 0);
    const auto clerk = LogIn(kClerk, QStringLiteral("张三"));
    const QList<TDAFieldDef> fields{TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                    TDAFieldDef(QStringLiteral("BILLID"), TDADataType::LargeInt),
                                    TDAFieldDef(QStringLiteral("FILENAME"), TDADataType::String, 400),
                                    TDAFieldDef(QStringLiteral("FILEOWNER"), TDADataType::LargeInt),
                                    TDAFieldDef(QStringLiteral("TOALL"), TDADataType::SmallInt)};
    // Sends one insert in which only the id and the owner vary, so the owner decides between
    // acceptance and refusal.
    const auto upload = [&](qint64 id, const QVariant &owner) {
        TDADelta delta(QStringLiteral("Attachment"), fields);
        delta.AddInsert({{"ID_", id}, {"BILLID", 40001}, {"FILENAME", QStringLiteral("a.txt")}, {"FILEOWNER", owner},
                         {"TOALL", 1}});
        clerk->UpdateData(TestSupport::DeltaStream({delta}));
    };
    upload(40511, QVariant());
    EXPECT_EQ(Value(QStringLiteral("SELECT FILEOWNER FROM ATTACHMENT WHERE ID_ = 40511")).toLongLong(), kClerk);
    // 0 is a real owner, the administrator, and must not be taken for an empty one.
    EXPECT_EQ(RemoteRefusal([&] { upload(40512, 0); }), QStringLiteral("只能以当前用户的身份上传附件！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT WHERE ID_ = 40512")), 0);

    // The administrator's file: 张三 neither takes it over nor deletes it.
    db->Exec(QStringLiteral("INSERT INTO ATTACHMENT (ID_, BILLID, FILENAME, FILEOWNER, TOALL) "
                            "VALUES (40513, 40001, 'b.txt', 0, 1)"));
    TDADelta takeOver(QStringLiteral("Attachment"), fields);
    // The old values name the administrator and the new ones the clerk. If the new owner decided,
    // writing one's own id would be enough to take a file over.
    takeOver.AddUpdate({{"ID_", 40513}, {"BILLID", 40001}, {"FILENAME", QStringLiteral("b.txt")}, {"FILEOWNER", 0},
                        {"TOALL", 1}},
                       {{"ID_", 40513}, {"BILLID", 40001}, {"FILENAME", QStringLiteral("b.txt")}, {"FILEOWNER", kClerk},
                        {"TOALL", 1}});
    EXPECT_EQ(RemoteRefusal([&] { clerk->UpdateData(TestSupport::DeltaStream({takeOver})); }),
              QStringLiteral("只有上传者才能修改或删除该附件！"));
    TDADelta remove(QStringLiteral("Attachment"), fields);
    // The deletion gives the true owner 0, so it is refused because the file is another user's,
    // not because the values disagree with the row.
    remove.AddDelete({{"ID_", 40513}, {"BILLID", 40001}, {"FILENAME", QStringLiteral("b.txt")}, {"FILEOWNER", 0},
                      {"TOALL", 1}});
    EXPECT_EQ(RemoteRefusal([&] { clerk->UpdateData(TestSupport::DeltaStream({remove})); }),
              QStringLiteral("只有上传者才能修改或删除该附件！"));
    // After both refusals the owner is still the administrator.
    EXPECT_EQ(Value(QStringLiteral("SELECT FILEOWNER FROM ATTACHMENT WHERE ID_ = 40513")).toLongLong(), 0);
}

// Both ways of running a command are tried with the same name, since a command closed to one of
// them must not be open through the other.
TEST_F(qzBillService, NoCommandOfTheSchemaRunsForClients)
{
    const auto bills = LogIn();
    // A command added to the schema is not covered by this test until its name stands in this
    // list.
    for (const char *command :
         {"P_AUDITBILL_EX", "P_AUDITBILL", "P_GETBILLCODEINFO", "P_VALIDATEBILLCODE", "P_DELETE_BILL",
          "P_DEALWITHVIPSCORE", "cmdCopyBill", "cmdCreateBillDraft", "cmdSetBillTypeCurNumber"}) {
        // The parameters stay empty. The expected text is about the command's name, so the refusal
        // must not turn into a complaint about missing values.
        DataParameterArray params;
        const QString refusal = QStringLiteral("命令“%1”只能由服务器执行，客户端不能执行！").arg(QLatin1String(command));
        EXPECT_EQ(RemoteRefusal([&] { bills->ExecuteCommand(QLatin1String(command), &params); }), refusal);
        std::unique_ptr<DataParameterArray> outputs;
        EXPECT_EQ(RemoteRefusal([&] { bills->ExecuteCommandEx(QLatin1String(command), &params, outputs); }), refusal);
    }
}

} // namespace
