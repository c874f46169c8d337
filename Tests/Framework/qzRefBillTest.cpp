// Reference bills: the reference objects read from a header row and the
// ticked lines, and a bill of qzTestBills.so filled from orders, price
// bills and production issues that the test writes into its copy of the
// demo profile, chosen in the bill module's dialog over 127.0.0.1.

#include "BillFormFixture.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillSequenceSupport.h"
#include "Actions/qzRefBillClasses.h"
#include "qzClientDBUtils.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzFramework.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>

namespace {

using namespace BillFormTest;

constexpr qint64 kRefCustomer = 10803; // 东方便利店
// The goods of the serial number test.
constexpr qint64 kRefPhone = 10751;

// Chooses the bill of the code in the bill module's dialog
// ("fmRefBillSelect": the bills in "cvBills", the lines of the focused one
// in "cvLines"), ticks all its lines and confirms; the step runs first.
ModalAnswers::Answer ChooseRefBill(const QString &code, std::function<void()> step = {})
{
    return [code, step = std::move(step)](QWidget *window) {
        auto *dialog = qobject_cast<QDialog *>(window);
        auto *bills = window->findChild<TcxGridDBTableView *>(QStringLiteral("cvBills"));
        auto *lines = window->findChild<TcxGridDBTableView *>(QStringLiteral("cvLines"));
        // A wrong window is reported and dismissed before returning, so that the modal call under
        // test comes back and the test can end.
        if (!dialog || window->objectName() != u"fmRefBillSelect" || !bills || !lines) {
            ADD_FAILURE() << "not the reference-bill dialog: " << DialogTest::Describe(window);
            DialogTest::Dismiss(window);
            return;
        }
        // Runs while RefBill is still waiting for the dialog. Through it a test can look at state
        // that holds only during the call, such as KeepPrices.
        if (step)
            step();
        // Moving the focus also moves the table's cursor, so the code can be read from the table.
        // The loop stops on the match and leaves that bill focused, which decides whose lines are
        // ticked next.
        for (int row = 0; row < bills->RecordCount(); ++row) {
            bills->SetFocusedRowIndex(row);
            if (bills->DataTable()->FieldByName(QStringLiteral("CODE_")).AsString() == code)
                break;
        }
        TDADataTable *rows = lines->DataTable();
        // Each tick is posted by itself, so no row is left in edit when the dialog is accepted.
        for (rows->First(); !rows->Eof(); rows->Next()) {
            rows->Edit();
            rows->FieldByName(QStringLiteral("CHECKED")).SetValue(1);
            rows->Post();
        }
        dialog->accept();
    };
}

// A test writes its source bills straight into the database, starts the client and opens a new
// bill with Run. It then calls RefBill with ChooseRefBill as the answer to the dialog, and reads
// the filled bill through Column and Header. Run notes each bill it opens, and TearDown uses that
// list to leave nothing unsaved behind.
class RefBillTest : public BillFormFixture
{
protected:
    void TearDown() override
    {
        // The list is emptied in the same step that starts the loop, so no pointer to a bill about
        // to be closed stays in it.
        for (TqzBillActionHandler *h : std::exchange(running, {}))
            if (h->BillDataObject) {
                // Rows still in edit are posted first and the deltas cleared afterwards, since a
                // post can itself add a change. With the pending flag off as well, the bills are
                // closed without unsaved work.
                for (TDADataTable *table : h->GetBillDataSetsNotNil())
                    if (table->Active() && TqzClientDBUtils::DataSetInEdit(*table))
                        table->Post();
                TqzClientDBUtils::ClearDeltas(h->GetBillDataSetsNotNil());
                h->NewBillPending = false;
            }
        // The bills are closed before the base fixture takes down its own part.
        if (host)
            ActionController()->CloseAll();
        BillFormFixture::TearDown();
    }

    // Opens the action and fills in partner, store house and operator, the header values that the
    // tests later compare with those of the chosen bill. Gives null when the action has no bill
    // handler.
    TqzBillActionHandler *Run(const QString &name, qint64 partner, const QVariant &store = kMainStore)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        auto *h = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        if (!h)
            return nullptr;
        // Noted before the header is filled, so TearDown cleans up this bill even when a later
        // step fails.
        running << h;
        h->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), partner},
                                              {QStringLiteral("DestStorehouse_Id"), store},
                                              {QStringLiteral("Operator_Id"), kAdministrator}});
        // Ends the edit of the header, so RefBill starts from a posted row.
        h->BillDataObject->PostBillDataSet();
        return h;
    }

    // A posted bill of the type, with lines of (id, qty, qty2, price,
    // store house or null).
    void Bill(qint64 id, int type, const QString &code, qint64 partner, int completed, const QVariant &store,
              const QList<std::tuple<qint64, double, double, double, QVariant>> &lines, qint64 goods = kCola)
    {
        // A bill with no store house is written as SQL NULL and not as 0. Mission has a fixed
        // text, which the order test expects to find again in the new bill.
        ExecSQL(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLTYPE_ID, SRCSHOP_ID, BILLDATE, BILLSTATUS, PARTNER_ID, "
                               "REFCOMPLETED, DESTSTOREHOUSE_ID, TOTALMONEY, DISCRATE, REMARK2, MISSION) VALUES "
                               "(%1, '%2', %3, 2, CURRENT_TIMESTAMP, 1, %4, %5, %6, 100, 100, '备注二', '任务')")
                    .arg(id)
                    .arg(code)
                    .arg(type)
                    .arg(partner)
                    .arg(completed)
                    .arg(store.isNull() ? QStringLiteral("NULL") : store.toString()));
        // Numbers the lines from 0 in the order of the list, as their POSINDEX.
        int position = 0;
        // The total of 999, the tax rate of 17 and the discount rate of 90 are the same on each
        // line and do not follow from quantity and price. A test can so tell whether a value was
        // copied from the source or worked out anew. The price is written both as PRICE and as
        // TAXPRICE.
        for (const auto &[line, qty, qty2, price, lineStore] : lines)
            ExecSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, QTY2, "
                                   "PRICE, TAXPRICE, TOTALMONEY, TAXRATE, DISCRATE, INOUT, POSINDEX, DESTSTOREHOUSE_ID) "
                                   "VALUES (%1, %2, %3, %3, 1, %4, %5, %6, %6, 999, 17, 90, -1, %7, %8)")
                        .arg(line)
                        .arg(id)
                        .arg(goods)
                        .arg(qty)
                        .arg(qty2)
                        .arg(price)
                        .arg(position++)
                        .arg(lineStore.isNull() ? QStringLiteral("NULL") : lineStore.toString()));
    }

    // One field of the bill's lines in table order, as numbers. Ids pass through double too, which
    // holds whole numbers of this size exactly. The cursor is left at the end of the table.
    static QList<double> Column(TqzBillActionHandler *h, const char *field)
    {
        QList<double> values;
        TDADataTable *lines = h->GetDetailDataSet();
        for (lines->First(); !lines->Eof(); lines->Next())
            values << lines->FieldByName(QString::fromLatin1(field)).AsFloat();
        return values;
    }
    // Returns the value as it is, so a test can tell null from 0.
    static QVariant Header(TqzBillActionHandler *h, const char *field)
    {
        return h->GetBillDataSet()->FieldByName(QString::fromLatin1(field)).Value();
    }

    // The handlers opened by Run, kept for TearDown and not owned here.
    QList<TqzBillActionHandler *> running;
};

// Reads the reference objects from two tables in memory, without a client or a database. The same
// ticked line is read once for a price bill and once for an order, since the two kinds treat its
// tax rate differently.
TEST(RefBillObjectTest, TheCheckedLinesMakeTheReference)
{
    TDADataTable header;
    header.SetFieldDefs({{QStringLiteral("ID_"), TDADataType::LargeInt},
                         {QStringLiteral("CODE_"), TDADataType::String, 40},
                         {QStringLiteral("CUSTOMCODE"), TDADataType::String, 40},
                         {QStringLiteral("PARTNER_ID"), TDADataType::LargeInt},
                         {QStringLiteral("REFCOMPLETED"), TDADataType::Integer},
                         {QStringLiteral("DISCRATE"), TDADataType::Float},
                         {QStringLiteral("TOTALMONEY"), TDADataType::Float},
                         {QStringLiteral("CURMONEY"), TDADataType::Float},
                         {QStringLiteral("GIVEUPMONEY"), TDADataType::Float},
                         {QStringLiteral("MATERIALFLOWMONEY"), TDADataType::Float},
                         {QStringLiteral("MATERIALFLOWCOMPANY_ID"), TDADataType::LargeInt},
                         {QStringLiteral("DESTSTOREHOUSE_ID"), TDADataType::LargeInt},
                         {QStringLiteral("REMARK2"), TDADataType::String, 40},
                         {QStringLiteral("MISSION"), TDADataType::String, 40}});
    header.Open();
    // The values follow the order of the field definitions above: id 7, the code, no custom code,
    // partner 3, completed 1, discount rate 95.
    header.AddLoadedRow({7, QStringLiteral("XB-7"), QString(), 3, 1, 95.0, 10.0, 0.0, 0.0, 0.0, QVariant(), QVariant(),
                         QString(), QString()});
    TDADataTable lines;
    // The order counts, because the row below is filled by position: 0 is CHECKED and 2 is
    // TAXRATE.
    QList<TDAFieldDef> defs{{QStringLiteral("CHECKED"), TDADataType::Integer},
                            {QStringLiteral("DESTSTOREHOUSE_ID"), TDADataType::LargeInt},
                            {QStringLiteral("TAXRATE"), TDADataType::Float},
                            {QStringLiteral("DISCRATE"), TDADataType::Float}};
    for (const char *name : {"ID_", "GOODS_ID", "BASEGOODSID", "BATCH_ID", "FACTORYID"})
        defs << TDAFieldDef(QString::fromLatin1(name), TDADataType::LargeInt);
    for (const char *name : {"PRICE", "PRICE2", "COSTPRICE", "GOODSRATE", "QTY", "QTY2", "QTY3", "TAXPRICE", "TOTALMONEY",
                             "TOTALMONEY2", "RETAILPRICE", "RETAILSUM", "HELPQTY", "ISPROMOTIONPRICE",
                             "ISPROMOTIONDISCOUNT", "COSTECC"})
        defs << TDAFieldDef(QString::fromLatin1(name), TDADataType::Float);
    for (const char *name : {"MULTIUNITDESCRIPT", "MULTIUNITQTY", "REMARK", "REMARK1", "REMARK2", "REMARK3", "REMARK4",
                             "AREA", "BATCH_CODE"})
        defs << TDAFieldDef(QString::fromLatin1(name), TDADataType::String, 40);
    defs << TDAFieldDef(QStringLiteral("MADE_DATE"), TDADataType::DateTime)
         << TDAFieldDef(QStringLiteral("OVER_DATE"), TDADataType::DateTime);
    lines.SetFieldDefs(defs);
    lines.Open();
    // As long as the table has fields, with each value null until set. The store house, the
    // discount rate and the dates stay null and test what the reference object puts in their
    // place.
    QList<QVariant> row(lines.FieldCount());
    row[0] = 0;
    row[2] = 17.0;
    lines.AddLoadedRow(row);
    TqzRefBillObject none(QStringLiteral("SalePrice"));
    none.Details->FromDataSet(lines);
    // The table does have a row, but it is not ticked, so the reference counts as empty.
    EXPECT_TRUE(none.Details->GetIsEmpty());

    // The same row is loaded again, now ticked. The table holds two rows, and the count of 1 below
    // shows that the unticked one is left out.
    row[0] = 1;
    lines.AddLoadedRow(row);
    // Set before the lines are read, as the price bill takes its tax rate from here at that
    // moment.
    ClientConfig()->DefaultTaxRate = 13;
    // Written in small letters on purpose: it must be treated as the same kind as "SalePrice".
    TqzRefBillObject ref(QStringLiteral("saleprice"));
    ref.BillData->FromDataset(header);
    ref.Details->FromDataSet(lines);
    ASSERT_EQ(ref.Details->GetCount(), 1);
    EXPECT_EQ(ref.GetRefBillId(), 7);
    EXPECT_TRUE(ref.GetRefCompleted());
    EXPECT_EQ(ref.BillData->Remark, QStringLiteral("调用单据\"XB-7"));
    const TqzRefBillDetailDataObject *line = ref.Details->GetObject(0);
    // A price bill uses the client's default of 13 and not the 17 of the row.
    EXPECT_EQ(line->TaxRate, 13);
    EXPECT_EQ(line->DiscRate, 100);
    // With no store house on the line the object holds -1, and with no date in the row an invalid
    // date.
    EXPECT_EQ(line->DestStorehouseId, -1);
    EXPECT_FALSE(line->MadeDate.isValid());
    TqzRefBillObject order(QStringLiteral("SaleOrder"));
    order.Details->FromDataSet(lines);
    // An order keeps the tax rate of its line, 17, though the default is still 13.
    EXPECT_EQ(order.Details->GetObject(0)->TaxRate, 17);
}

TEST_F(RefBillTest, OrderLinesBringWhatIsNotTakenOverYet)
{
    // The three lines pair an ordered quantity with one already taken over: 10 and 4, 4 and 4, 3
    // and 4. None names a store house.
    Bill(900001, 108, QStringLiteral("XD-1"), kRefCustomer, 0, QVariant(),
         {{900011, 10, 4, 2, QVariant()}, {900012, 4, 4, 2, QVariant()}, {900013, 3, 4, 2, QVariant()}});
    // Marked as completed, with the same 10 and 4 as the first line above, so that the difference
    // in result comes from the mark alone.
    Bill(900002, 108, QStringLiteral("XD-2"), kRefCustomer, 1, QVariant(), {{900021, 10, 4, 2, QVariant()}});
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"), kRefCustomer);
    ASSERT_NE(h, nullptr);
    bool keptPrices = false;
    QString kind, day;
    // Loaded before the dialog opens, because the test expects the dialog to show the kind of bill
    // by its name.
    Framework()->GetLookupInterface()->LoadLookups();
    ASSERT_TRUE(ModalTexts({ChooseRefBill(QStringLiteral("XD-1"),
                                          [&] {
                                              // Read during the call, as the flag is on only while
                                              // the order is being taken over. After RefBill it
                                              // must be off again, which is checked below.
                                              keptPrices = h->Recalc->KeepPrices;
                                              // The kind by its name, the bill's day without its time.
                                              QWidget *dialog = QApplication::activeModalWidget();
                                              kind = dialog->findChild<QLabel *>(QStringLiteral("lbRefBillType"))->text();
                                              auto *bills = dialog->findChild<TcxGridDBTableView *>(QStringLiteral("cvBills"));
                                              // The first row and second column of the bill list,
                                              // taken as the grid shows it.
                                              day = bills->model()->index(0, 1).data().toString();
                                          })},
                           [&] { EXPECT_TRUE(h->RefBill(QStringLiteral("SaleOrder"))); })
                    .isEmpty());
    EXPECT_TRUE(keptPrices);
    EXPECT_EQ(kind, QStringLiteral("单据类型：销售订单"));
    EXPECT_EQ(day, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(h->Recalc->KeepPrices);
    // From 10 with 4 taken over, 6 remain. Where nothing remains, 4 less 4, the line comes with 1.
    // Where more was taken over than ordered, 3 against 4, it comes with the full 3.
    EXPECT_EQ(Column(h, "Qty"), (QList<double>{6, 1, 3}));
    EXPECT_EQ(Column(h, "RefBillDetail_Id"), (QList<double>{900011, 900012, 900013}));
    // The order has no store house, neither in its header nor on its lines, so the new lines get
    // the one that Run put into the bill.
    EXPECT_EQ(Column(h, "DestStorehouse_Id"), (QList<double>{kMainStore, kMainStore, kMainStore}));
    // 6 at the tax price 2; the order's own total of 999 is not taken.
    EXPECT_EQ(Column(h, "TotalMoney").value(0), 12);
    EXPECT_EQ(Header(h, "refbill_Id").toLongLong(), 900001);
    EXPECT_EQ(Header(h, "DestStorehouse_Id").toLongLong(), kMainStore);
    EXPECT_EQ(Header(h, "remark").toString(), QStringLiteral("调用单据\"XD-1"));
    EXPECT_EQ(Header(h, "Mission").toString(), QStringLiteral("任务"));
    // The new lines have ids of their own at once, before the bill is saved.
    for (double id : Column(h, "Id_"))
        EXPECT_GT(id, 0);

    // A used-up order: whole quantities, and the bill keeps its reference.
    const QStringList texts = ModalTexts({ModalAnswers::Button(0), ChooseRefBill(QStringLiteral("XD-2"))},
                                         [&] { EXPECT_TRUE(h->RefBill(QStringLiteral("SaleOrder"))); });
    // The bill has lines by now, so RefBill first asks whether to overwrite them, and the dialog
    // comes only after that is confirmed. The answers must stand in this order.
    EXPECT_EQ(texts, QStringList{QStringLiteral("调用单据将会覆盖所录入的明细，是否继续？")});
    // The three earlier lines are replaced by one. It has the whole 10 although 4 were taken over,
    // since the order is marked as completed.
    EXPECT_EQ(Column(h, "Qty"), QList<double>{10});
    EXPECT_EQ(Header(h, "refbill_Id").toLongLong(), 900001);
    h->SaveBill();
    // The saved line points to the line of the second order, while the header still names the
    // first.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1 AND REFBILLDETAIL_ID = 900021")
                        .arg(h->BillId))
                  .toInt(),
              1);
}

TEST_F(RefBillTest, PriceBillsLetTheBillComputeItsAmounts)
{
    // The line carries a tax rate of 17 and a discount rate of 90 from the helper. The results
    // below, 13 and 100, show that a price bill's own rates are not used.
    Bill(900003, 1679, QStringLiteral("XB-3"), kRefCustomer, 1, QVariant(), {{900031, 5, 0, 3, QVariant()}});
    StartClient();
    ClientConfig()->DefaultTaxRate = 13;
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"), kRefCustomer);
    // Starts as true, so that false can only come from the step having run inside the dialog.
    bool keptPrices = true;
    ModalTexts({ChooseRefBill(QStringLiteral("XB-3"), [&] { keptPrices = h->Recalc->KeepPrices; })},
               [&] { EXPECT_TRUE(h->RefBill(QStringLiteral("SalePrice"))); });
    EXPECT_FALSE(keptPrices);
    EXPECT_EQ(Column(h, "TaxRate"), QList<double>{13});
    EXPECT_EQ(Column(h, "DiscRate"), QList<double>{100});
    EXPECT_EQ(Column(h, "Qty"), QList<double>{5});
    // 5 at 3 with 13 % tax: the price bill's total of 999 is not taken.
    EXPECT_NEAR(Column(h, "TotalMoney").value(0), 16.95, 1e-9);
}

TEST_F(RefBillTest, AProductionIssueKeepsThePartnerAndANullStoreHouse)
{
    // The issue belongs to the vendor, so finding the customer in the bill afterwards proves that
    // the partner was not taken over.
    Bill(900004, 1656, QStringLiteral("LL-4"), kVendor, 1, QVariant(), {{900041, 2, 0, 3, QVariant()}});
    StartClient();
    // The bill starts with store house 0. After the call the field must be null, which Header can
    // tell from 0.
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"), kRefCustomer, 0);
    ModalTexts({ChooseRefBill(QStringLiteral("LL-4"))}, [&] { EXPECT_TRUE(h->RefBill(QStringLiteral("ProduceOut"))); });
    EXPECT_EQ(Header(h, "Partner_Id").toLongLong(), kRefCustomer);
    EXPECT_TRUE(Header(h, "DestStorehouse_Id").isNull());
}

TEST_F(RefBillTest, SerialRowsComeAlongBoundToTheNewLine)
{
    // The header names the main store house, while the line has 0. Two pieces are on the line,
    // matching the two serial rows written next.
    Bill(900005, 108, QStringLiteral("XD-5"), kRefCustomer, 0, kMainStore, {{900051, 2, 0, 1800, 0}}, kRefPhone);
    for (const auto &[id, code] : {std::pair{900061, "SN101"}, std::pair{900062, "SN102"}})
        ExecSQL(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW, "
                               "REMARK) VALUES (%1, %2, 900005, 900051, '%3', 1, '原')")
                    .arg(id)
                    .arg(kRefPhone)
                    .arg(QString::fromLatin1(code)));
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kRefCustomer);
    ModalTexts({ChooseRefBill(QStringLiteral("XD-5"))}, [&] { EXPECT_TRUE(h->RefBill(QStringLiteral("SaleOrder"))); });
    TDADataTable *lines = h->GetDetailDataSet();
    ASSERT_EQ(lines->RecordCount(), 1);
    // The id that the new line was given, and the one the serial rows must now point to.
    const qint64 lineId = lines->FieldByName(QStringLiteral("Id_")).AsLargeInt();
    TDADataTable *serials = h->BillDataObject->GetSequenceDetailDataSet();
    // The filter is lifted first, so the count covers the whole table and not just the rows the
    // form shows.
    serials->SetFiltered(false);
    ASSERT_EQ(serials->RecordCount(), 2);
    QStringList codes;
    for (serials->First(); !serials->Eof(); serials->Next()) {
        codes << serials->FieldByName(QStringLiteral("SequenceCode")).AsString();
        // An id above those written by the test means that the row was given a new one and does
        // not share that of the source.
        EXPECT_GT(serials->FieldByName(QStringLiteral("Id_")).AsLargeInt(), 900062);
        EXPECT_EQ(serials->FieldByName(QStringLiteral("BillDetailId")).AsLargeInt(), lineId);
        EXPECT_EQ(serials->FieldByName(QStringLiteral("BillId")).AsLargeInt(), h->BillId);
        // The source rows had 1 here. The flag is reset on the way, while the serial code and the
        // remark are kept.
        EXPECT_EQ(serials->FieldByName(QStringLiteral("IsNew")).AsInteger(), 0);
        EXPECT_EQ(serials->FieldByName(QStringLiteral("Remark")).AsString(), QStringLiteral("原"));
    }
    EXPECT_EQ(codes, (QStringList{"SN101", "SN102"}));
    // The line's store house 0 counts as none.
    EXPECT_EQ(h->SequenceProcessor()->BillOutStockList.at(lineId), -1);
}

TEST_F(RefBillTest, ARefusedChoiceChangesNothing)
{
    Bill(900006, 108, QStringLiteral("XD-6"), kRefCustomer, 0, QVariant(), {{900071, 1, 0, 2, QVariant()}});
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"), kRefCustomer);
    TcxGridDBTableView *view = h->GetFormIntf()->GetActivedGridView();
    // Taken before the call and compared after it. An equal count shows that each update begun on
    // the grid was ended again, even though the choice was refused. Otherwise the grid would stay
    // locked.
    const int updates = view->UpdateCount();
    ModalTexts({[](QWidget *window) { qobject_cast<QDialog *>(window)->reject(); }},
               [&] { EXPECT_FALSE(h->RefBill(QStringLiteral("SaleOrder"))); });
    EXPECT_EQ(view->UpdateCount(), updates);
    EXPECT_FALSE(h->Recalc->KeepPrices);
    EXPECT_TRUE(h->GetDetailDataSet()->IsEmpty());
    // Null and 0 both mean that the bill has no reference.
    EXPECT_TRUE(Header(h, "refbill_Id").isNull() || Header(h, "refbill_Id").toLongLong() == 0);
}

// Photographs the choice dialog into QZ_SHOT_DIR when it is set (run under
// an X server to look at it): two orders, the first one's lines ticked.
TEST_F(RefBillTest, ShotOfTheChoiceDialog)
{
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    // Decided before anything is written or started, so a normal run costs nothing here.
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    Bill(900001, 108, QStringLiteral("XD-1"), kRefCustomer, 0, QVariant(),
         {{900011, 10, 4, 2, QVariant()}, {900012, 4, 4, 2, QVariant()}, {900013, 3, 0, 2.5, QVariant()}});
    Bill(900002, 108, QStringLiteral("XD-2"), kRefCustomer, 0, QVariant(), {{900021, 10, 0, 2, QVariant()}});
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("Sale"), kRefCustomer);
    ASSERT_NE(h, nullptr);
    Framework()->GetLookupInterface()->LoadLookups();
    ModalTexts({[&folder](QWidget *window) {
                   auto *lines = window->findChild<TcxGridDBTableView *>(QStringLiteral("cvLines"));
                   // Stays null when the grid is missing. The picture is then taken without ticks,
                   // which still shows what the dialog looked like.
                   TDADataTable *rows = lines ? lines->DataTable() : nullptr;
                   if (rows)
                       for (rows->First(); !rows->Eof(); rows->Next()) {
                           rows->Edit();
                           rows->FieldByName(QStringLiteral("CHECKED")).SetValue(1);
                           rows->Post();
                       }
                   // Lets the event loop run for a moment, so that the ticks are painted before
                   // the window is grabbed.
                   QTest::qWait(200);
                   window->grab().save(QDir(folder).filePath(QStringLiteral("fmRefBillSelect.png")));
                   // The dialog is only looked at. Rejecting it ends the call without filling the
                   // bill, and the result of RefBill is of no interest.
                   qobject_cast<QDialog *>(window)->reject();
               }},
               [&] { h->RefBill(QStringLiteral("SaleOrder")); });
}

} // namespace
