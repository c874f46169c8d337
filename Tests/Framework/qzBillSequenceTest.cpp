// Serial numbers on bill lines against the server program over 127.0.0.1,
// each test on its own copy of the demo profile: purchases that enter the
// numbers of 智能手机 in the serial-number dialog, sales that choose them
// from the stock of 主仓库 (P_SEQUENCESELECTOR), the count and duplicate
// checks before a save, the out-stock list of a line whose store house
// changes, the fast add; and the dialog on its own: batches, files, entry
// and selection mode, the read-only dialog of an audited bill.

#include "DemoIds.h"
#include "BillFormFixture.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillSequenceSupport.h"
#include "fuSequenceCode.h"
#include "qzCalcEdit.h"
#include "qzClientDBUtils.h"
#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "cxGrid.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtTest/QTest>

namespace {

using namespace DemoIds;

using namespace BillFormTest;


// The numbers in the dialog's table, in its order.
QStringList Codes(TDADataTable &table)
{
    // Reads the rows by number rather than stepping through the table with First and Next, and
    // looks the field's position up once before the loop. The order of the result is part of what
    // the tests compare.
    QStringList codes;
    const int code = table.Fields().IndexOf(QStringLiteral("SequenceCode"));
    for (int i = 0; i < table.RecordCount(); ++i)
        codes << table.RowValues(i).value(code).toString();
    return codes;
}

// Takes one cell by record number, counted from 0, and field name. The field's position is looked
// up on each call, so the caller needs no knowledge of the column order.
QVariant Column(TDADataTable &table, int row, const char *field)
{
    return table.RowValues(row).value(table.Fields().IndexOf(QString::fromLatin1(field)));
}

// Answers the serial-number dialog: the step gets it; it closes with OK
// unless the step closed it.
ModalAnswers::Answer OnSerialDialog(std::function<void(TfmSequenceCode &)> step, bool ok = true)
{
    // The step is moved into the returned answer because it runs later, when the dialog opens.
    // Variables that a step captures by reference must therefore outlive the ModalAnswers that
    // holds it.
    return [step = std::move(step), ok](QWidget *window) {
        auto *dialog = qobject_cast<TfmSequenceCode *>(window);
        // A window of another kind fails the test and is dismissed at once. Left open, it would
        // keep its modal loop running and the test would hang instead of reporting the failure.
        if (!dialog) {
            ADD_FAILURE() << "not the serial-number dialog: " << DialogTest::Describe(window);
            DialogTest::Dismiss(window);
            return;
        }
        step(*dialog);
        // Visibility is asked twice because OK may be refused and leave the dialog open. The
        // reject then ends the modal loop in that case, and it is also the way out when ok is
        // false, which closes the dialog as a cancel.
        if (dialog->isVisible()) {
            if (ok)
                dialog->actOk->trigger();
            if (dialog->isVisible())
                dialog->reject();
        }
    };
}

// Fills the batch fields and triggers the action that turns them into numbers. The number is
// padded with zeros to the given digits and set between prefix and suffix: SN, 8, 11, 3, X gives
// SN008X, SN009X, SN010X and SN011X. A number longer than the digits is kept whole, so 120 with 1
// digit stays 120.
void BatchAdd(TfmSequenceCode &dialog, const QString &prefix, int start, int end, int digits, const QString &suffix)
{
    dialog.edPrefix->setText(prefix);
    dialog.edStartNumber->setValue(start);
    dialog.edEndNumber->setValue(end);
    dialog.edDigit->setValue(digits);
    dialog.edPostfix->setText(suffix);
    dialog.actBatchAdd->trigger();
}

// Goes through the input field and its button as a user would. In entry mode the number becomes a
// new row; in selection mode a number that is in the list gets ticked and one that is not is added
// as a foreign row.
void Type(TfmSequenceCode &dialog, const QString &code)
{
    dialog.edFreecode->setText(code);
    dialog.btnAdd->click();
}

class BillSequenceTest : public BillFormFixture
{
protected:
    // The bills are closed before the base fixture takes down what they run on, and with their
    // changes dropped, so that no question about saving comes up when no ModalAnswers is there to
    // answer it.
    void TearDown() override
    {
        CloseBills();
        BillFormFixture::TearDown();
    }
    // Closes the bills on screen without asking to save them.
    void CloseBills()
    {
        // The exchange empties the list before the loop, so a second call, such as the one from
        // TearDown after PurchasePhones has closed its own bill, does not touch handlers that were
        // already dealt with.
        for (TqzBillActionHandler *h : std::exchange(running, {})) {
            if (!h->BillDataObject)
                continue;
            // Rows still in edit are posted first, so that their changes are among the deltas
            // cleared below. Clearing first would leave an open edit that could make a new change
            // afterwards.
            for (TDADataTable *table : h->GetBillDataSetsNotNil())
                if (table->Active() && TqzClientDBUtils::DataSetInEdit(*table))
                    table->Post();
            TqzClientDBUtils::ClearDeltas(h->GetBillDataSetsNotNil());
            h->NewBillPending = false;
        }
        // Not each test starts the client: the one on moves and their red-word copy works by SQL
        // alone. The controller is therefore asked to close its bills just when there is a host.
        if (host)
            ActionController()->CloseAll();
    }

    // Opens the bill by its action name and fills the header that AddPhoneLine reads later, so it
    // has to come first. It returns null when the action has no bill handler, which the calling
    // test has to check before using the result.
    TqzBillActionHandler *Run(const QString &name, qint64 partner)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        auto *h = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        if (!h)
            return nullptr;
        // Noted before the header is filled, so that CloseBills finds the bill even if a later
        // step of the test fails.
        running << h;
        h->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), partner},
                                              {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                              {QStringLiteral("Operator_Id"), kAdministrator}});
        // Posts the header so that it is not left in edit while lines are added. Partner, store
        // house and operator are then in place for the goods lookup and the save.
        h->BillDataObject->PostBillDataSet();
        return h;
    }

    // A new line of the phone in the main store house, its goods put on by
    // the handler, which opens the dialog.
    static void AddPhoneLine(TqzBillActionHandler *h, int inOut, ModalAnswers::Answer answer)
    {
        // Stands in for the goods picker: it asks for the goods record with the bill's own partner
        // and date and the handler's settings, then hands it to AddDetailGoods. inOut is 1 for a
        // purchase and -1 for a sale.
        TqzBillConfiguration *c = h->BillConfig;
        TDADataTable *bill = h->GetBillDataSet();
        std::unique_ptr<TqzGoodsArray> goods = Framework()->GetBaseInfoInterface()->GetGoodsInfoList(
            QStringLiteral("~%1~").arg(kPhone), bill->FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(),
            kMainStore, bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), h->GetStockCheckDate(),
            ClientConfig()->ShopId, inOut, c->GetRecentPrice, c->GetTrackInfo, c->GetOtherPriceInfo,
            c->GetPromotionInfo, c->GetNeedFillMultiInfo(), 1);
        // A failed ASSERT returns from this helper alone. The calling test goes on and will report
        // follow-up failures, so the first message is the one to read.
        ASSERT_TRUE(goods && goods->GetCount() > 0);
        TDADataTable *lines = h->GetDetailDataSet();
        // Id, direction and store house go on the line before the goods do, because AddDetailGoods
        // opens the dialog. The serial rows are tied to the line's id, and the stock on offer
        // depends on its store house.
        lines->Append();
        h->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                                {QStringLiteral("INOUT"), inOut},
                                                {QStringLiteral("DestStorehouse_Id"), kMainStore}});
        // The answer has to be in place before the next call, which does not return until the
        // dialog has closed. One answer is queued because one dialog is expected.
        ModalAnswers modal({std::move(answer)});
        h->AddDetailGoods(goods->GetItem(0));
        // Comes after the dialog because the quantity is the count of the numbers taken there. The
        // money is worked out from that quantity and the line posted last, with both values on it.
        h->Recalc->CalcTotalMoney(*lines);
        lines->Post();
    }

    // A posted purchase of the phones SN008X … SN011X into the main store.
    void PurchasePhones()
    {
        // Gives a sale test its stock. The four numbers come from the batch 8 to 11, and the sale
        // tests rely on exactly these codes, so a change here changes what they expect to be
        // offered.
        TqzBillActionHandler *h = Run(QStringLiteral("SerialPurchase"), kVendor);
        ASSERT_NE(h, nullptr);
        AddPhoneLine(h, 1, OnSerialDialog([](TfmSequenceCode &d) { BatchAdd(d, QStringLiteral("SN"), 8, 11, 3, QStringLiteral("X")); }));
        h->SaveBill();
        h->PostBill();
        ASSERT_EQ(h->BillStatus, bsAudited);
        // Takes the purchase off the screen before the test opens its own bill. If the ASSERT
        // above fails, this line is skipped and TearDown does the closing.
        CloseBills();
    }

    // Reads the row the detail table stands on, as Qty does below. A test with more than one line
    // has to move the table to the wanted line first.
    static qint64 LineId(TqzBillActionHandler *h)
    {
        return h->GetDetailDataSet()->FieldByName(QStringLiteral("Id_")).AsLargeInt();
    }
    static double Qty(TqzBillActionHandler *h)
    {
        return h->GetDetailDataSet()->FieldByName(QStringLiteral("Qty")).AsFloat();
    }
    static TqzBillSequenceProcessor *Serials(TqzBillActionHandler *h) { return h->SequenceProcessor(); }
    // The serial rows of the current line.
    static QStringList LineCodes(TqzBillActionHandler *h)
    {
        // The serial table holds the rows of the whole bill. The filter narrows it to the current
        // line before Codes reads it, and it is not lifted here, so later reads of that table see
        // the narrowed rows too.
        Serials(h)->FilterSequenceDataSet();
        return Codes(*h->BillDataObject->GetSequenceDetailDataSet());
    }

    // The bills opened by Run and not yet closed. The list does not own the handlers; CloseBills
    // empties it.
    QList<TqzBillActionHandler *> running;
};

TEST_F(BillSequenceTest, APurchaseEntersABatchOfNumbersAndPostsThemIntoStock)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialPurchase"), kVendor);
    ASSERT_NE(h, nullptr);
    QStringList shown;
    QString caption;
    // The list is read inside the step, after the batch and before OK, because the dialog's table
    // belongs to the dialog and is to be looked at while that is open.
    AddPhoneLine(h, 1, OnSerialDialog([&](TfmSequenceCode &d) {
                     caption = d.windowTitle();
                     BatchAdd(d, QStringLiteral("SN"), 8, 11, 3, QStringLiteral("X"));
                     shown = Codes(*d.cdsMain);
                 }));
    EXPECT_EQ(caption, QStringLiteral("序列号生成"));
    EXPECT_EQ(shown, (QStringList{"SN008X", "SN009X", "SN010X", "SN011X"}));
    // The test does not set a quantity. The 4 comes from the dialog, as the count of the numbers 8
    // to 11.
    EXPECT_EQ(Qty(h), 4);
    EXPECT_EQ(LineCodes(h), shown);
    h->SaveBill();
    h->PostBill();
    ASSERT_EQ(h->BillStatus, bsAudited);
    // The inner query sorts the codes so that the joined text can be compared as one string,
    // whatever order the rows are stored in.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(SEQUENCECODE, ',') FROM (SELECT SEQUENCECODE FROM SEQUENCESTOCK "
                                   "WHERE GOODSID = %1 AND STOREHOUSEID = %2 ORDER BY SEQUENCECODE)")
                        .arg(kPhone)
                        .arg(kMainStore))
                  .toString(),
              QStringLiteral("SN008X,SN009X,SN010X,SN011X"));
    // Saved with the bill, each new and with the line's keys.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLID = %1 AND BILLDETAILID = %2 "
                                   "AND GOODSID = %3 AND ISNEW = 1")
                        .arg(h->BillId)
                        .arg(LineId(h))
                        .arg(kPhone))
                  .toInt(),
              4);

    // The audited bill shows its numbers read-only.
    h->OpenBill(h->BillId, false);
    ASSERT_EQ(h->BillStatus, bsAudited);
    // Puts the reloaded bill on its line, since the double click below opens the dialog for the
    // current line.
    h->GetDetailDataSet()->First();
    // The starting values are the opposite of what is expected, as is the 0 for rows. If the
    // dialog does not open or the step does not run, the checks fail instead of passing on
    // untouched values.
    bool okShown = true, deleteShown = true, inputEnabled = true;
    QString tip;
    int rows = 0;
    {
        ModalAnswers modal({OnSerialDialog(
            [&](TfmSequenceCode &d) {
                okShown = d.btnOk->isVisible();
                deleteShown = d.actDel->isVisible() || d.actDelAll->isVisible();
                inputEnabled = d.gbInput->isEnabled();
                tip = d.lblTip->isVisible() ? d.lblTip->text() : QString();
                rows = d.cdsMain->RecordCount();
            },
            false)});
        // Called in place of a real double click on the quantity cell. The sender is null here,
        // and the line is the one the detail table stands on.
        Serials(h)->OnQtyDblClick(nullptr);
    }
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(deleteShown);
    EXPECT_FALSE(inputEnabled);
    EXPECT_EQ(tip, QStringLiteral("提示：已审核或红冲状态下不能编辑"));
    EXPECT_EQ(rows, 4);
}

TEST_F(BillSequenceTest, ASaleChoosesFromTheStockOfItsStoreHouse)
{
    StartClient();
    PurchasePhones();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    ASSERT_NE(h, nullptr);
    QStringList offered;
    QString caption;
    // The offer is read before the two numbers are typed. Typing a number that is in stock ticks
    // its row, so the list keeps its four rows while the line takes two of them.
    AddPhoneLine(h, -1, OnSerialDialog([&](TfmSequenceCode &d) {
                     caption = d.windowTitle();
                     offered = Codes(*d.cdsMain);
                     Type(d, QStringLiteral("SN008X"));
                     Type(d, QStringLiteral("SN010X"));
                 }));
    EXPECT_EQ(caption, QStringLiteral("序列号选择"));
    EXPECT_EQ(offered, (QStringList{"SN008X", "SN009X", "SN010X", "SN011X"}));
    EXPECT_EQ(Qty(h), 2);
    EXPECT_EQ(LineCodes(h), (QStringList{"SN008X", "SN010X"}));
    // Opened again, the line's own numbers come first, ticked, and the
    // stock offers only the others.
    QStringList again;
    {
        // The dialog is closed as a cancel, so this look at the list does not change the line that
        // is saved next.
        ModalAnswers modal({OnSerialDialog([&](TfmSequenceCode &d) { again = Codes(*d.cdsMain); }, false)});
        Serials(h)->OnQtyDblClick(nullptr);
    }
    EXPECT_EQ(again, (QStringList{"SN008X", "SN010X", "SN009X", "SN011X"}));

    h->SaveBill();
    h->PostBill();
    ASSERT_EQ(h->BillStatus, bsAudited);
    // Posting the sale takes its two numbers out of stock: of SN008X to SN011X, bought in one
    // purchase, SN009X and SN011X are left.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(SEQUENCECODE, ',') FROM (SELECT SEQUENCECODE FROM SEQUENCESTOCK "
                                   "WHERE GOODSID = %1 ORDER BY SEQUENCECODE)")
                        .arg(kPhone))
                  .toString(),
              QStringLiteral("SN009X,SN011X"));
}

TEST_F(BillSequenceTest, TheStockListStandsAsAtTheEndOfAnEarlierDay)
{
    StartClient();
    PurchasePhones();
    // The purchase is dated yesterday; a sale of SN009X today.
    ExecSQL(QStringLiteral("UPDATE BILL SET BILLDATE = CURRENT_DATE - 1 WHERE BILLTYPE_ID = 41"));
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    AddPhoneLine(h, -1, OnSerialDialog([](TfmSequenceCode &d) { Type(d, QStringLiteral("SN009X")); }));
    h->SaveBill();
    h->PostBill();
    ASSERT_EQ(h->BillStatus, bsAudited);
    // Asks the server procedure directly for the phone's numbers in the main store house as at a
    // day, sorted and joined into one text. With no rows the text is empty.
    const auto stock = [this](const QString &day) {
        return Value(QStringLiteral("SELECT LIST(SEQUENCECODE, ',') FROM (SELECT SEQUENCECODE FROM "
                                    "P_SEQUENCESELECTOR(%1, %2, 0, '%3') ORDER BY SEQUENCECODE)")
                         .arg(kPhone)
                         .arg(kMainStore)
                         .arg(day))
            .toString();
    };
    // The date 1900-01-01 lies before both bills and still gives a list: it asks for the present
    // stock, not for that day. SN009X, sold today, is missing from it.
    EXPECT_EQ(stock(QStringLiteral("1900-01-01")), QStringLiteral("SN008X,SN010X,SN011X"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = QDate::currentDate().addDays(-2).toString(QStringLiteral("yyyy-MM-dd"));
    // At the end of yesterday the purchase is in and today's sale is not, so SN009X is back in the
    // list. A day earlier the purchase had not happened either, and the list is empty.
    EXPECT_EQ(stock(yesterday), QStringLiteral("SN008X,SN009X,SN010X,SN011X"));
    EXPECT_EQ(stock(before), QString());
}

// The history follows the numbers through a move between store houses and
// the red-word copy that moves them back, each bill posted by the
// profile's engine: bought four days ago, SN1 and SN2 moved to the shop two
// days ago and moved back yesterday by the copy, SN3 moved and left there.
TEST_F(BillSequenceTest, TheStockListFollowsAMoveAndItsRedWordCopy)
{
    // The bills are dated at noon, while the lists below are asked for by date without a time. A
    // bill of day 4 must be counted as at day 4, which shows that the date covers the whole day.
    const auto day = [](int daysAgo) {
        return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(12, 0))
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    // A bill of one line of the phone with its numbers, posted; a copy
    // (special) takes the source's lines as its own old ones and their
    // numbers stay on the source.
    const auto post = [&](qint64 id, int type, int daysAgo, const QString &partner, qint64 src, qint64 dest,
                          int inOut, const QStringList &codes, qint64 special = 0) {
        // The ids are built from one number: the bill takes id, its line id + 1 and its serial
        // rows id + 2 onwards. Bill 950000 with three numbers uses 950000 to 950004, so callers
        // must space their ids further apart than that; here it is 100.
        ExecSQL(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                               "TOTALMONEY, DESTSTOREHOUSE_ID, SRCSTOREHOUSE_ID, OPERATOR_ID, SPECIAL_ID) VALUES "
                               "(%1, 'S%1', '%2', %3, 2, 0, %4, %5, %6, %7, %8, %9)")
                    .arg(id)
                    .arg(day(daysAgo))
                    .arg(type)
                    .arg(partner)
                    .arg(codes.size() * 1000)
                    .arg(dest)
                    .arg(src > 0 ? QString::number(src) : QStringLiteral("NULL"))
                    .arg(kAdministrator)
                    .arg(special > 0 ? QString::number(special) : QStringLiteral("NULL")));
        ExecSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, SRCSTOREHOUSE_ID, "
                               "POSINDEX, OLDID) VALUES (%1, %2, %3, %3, 1, %4, 1000, 100, 1000, %5, 0, %6, %7, %8, 1, %9)")
                    .arg(id + 1)
                    .arg(id)
                    .arg(kPhone)
                    .arg(codes.size())
                    .arg(codes.size() * 1000)
                    .arg(inOut)
                    .arg(dest)
                    .arg(src > 0 ? QString::number(src) : QStringLiteral("NULL"))
                    .arg(special > 0 ? QString::number(special + 1) : QStringLiteral("NULL")));
        // A number is marked new just when the bill brings it in, with inOut 1; a move, with 0,
        // carries numbers that exist already. For a copy the list is empty and the loop writes
        // nothing.
        for (int i = 0; i < codes.size(); ++i)
            ExecSQL(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW) "
                                   "VALUES (%1, %2, %3, %4, '%5', %6)")
                        .arg(id + 2 + i)
                        .arg(kPhone)
                        .arg(id)
                        .arg(id + 1)
                        .arg(codes[i])
                        .arg(inOut == 1 ? 1 : 0));
        // The procedure answers with the text of its refusal, and an empty answer means the bill
        // is posted. The second argument is 1 for a copy and 0 for an ordinary bill.
        const QString refusal = Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, %2, '', 0, 1)")
                                          .arg(id)
                                          .arg(special > 0 ? 1 : 0))
                                    .toString();
        // Returns from the lambda alone. That is why the calls below are wrapped in
        // ASSERT_NO_FATAL_FAILURE, which ends the test when a bill was not posted.
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    };
    constexpr int kPurchase = 41, kMove = 1667;
    const QString vendor = QString::number(kVendor);
    // The order matters: the purchase puts the numbers into the main store house before they are
    // moved, and the copy 950300 comes last because it names bill 950100 and its line.
    ASSERT_NO_FATAL_FAILURE(post(950000, kPurchase, 4, vendor, 0, kMainStore, 1, {"SN1", "SN2", "SN3"}));
    ASSERT_NO_FATAL_FAILURE(post(950100, kMove, 2, QStringLiteral("NULL"), kMainStore, kShopStore, 0, {"SN1", "SN2"}));
    ASSERT_NO_FATAL_FAILURE(post(950200, kMove, 2, QStringLiteral("NULL"), kMainStore, kShopStore, 0, {"SN3"}));
    ASSERT_NO_FATAL_FAILURE(post(950300, kMove, 1, QStringLiteral("NULL"), kMainStore, kShopStore, 0, {}, 950100));
    // Posting the copy changes its source as well: the first move now has status 2. The list must
    // still count that move for the day on which it stood.
    ASSERT_EQ(Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = 950100")).toInt(), 2);

    // Each number with the store house it stood in (any store house), and
    // the lists of the two store houses.
    const auto where = [this](const QString &asAt, qint64 store) {
        // Labels a number main or shop by its store house; whatever is not the main one reads as
        // shop, which fits because these bills use just the two. A store of 0 asks for both at
        // once.
        return Value(QStringLiteral("SELECT LIST(SEQUENCECODE || ':' || IIF(STOREHOUSEID = %1, 'main', 'shop'), ',') "
                                    "FROM (SELECT SEQUENCECODE, STOREHOUSEID FROM P_SEQUENCESELECTOR(%2, %3, 0, '%4') "
                                    "ORDER BY SEQUENCECODE)")
                         .arg(kMainStore)
                         .arg(kPhone)
                         .arg(store)
                         .arg(asAt))
            .toString();
    };
    const auto asAt = [](int daysAgo) { return QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate); };
    // For each day the list over both store houses must be the sum of the two single lists. Two
    // days ago the moves put SN1 to SN3 in the shop; yesterday the copy brought SN1 and SN2 back,
    // and SN3 stayed there, as it does in the present stock.
    const struct
    {
        QString asAt;
        QString all, main, shop;
    } cases[] = {
        {asAt(5), QString(), QString(), QString()},
        {asAt(4), "SN1:main,SN2:main,SN3:main", "SN1:main,SN2:main,SN3:main", QString()},
        {asAt(3), "SN1:main,SN2:main,SN3:main", "SN1:main,SN2:main,SN3:main", QString()},
        {asAt(2), "SN1:shop,SN2:shop,SN3:shop", QString(), "SN1:shop,SN2:shop,SN3:shop"},
        {asAt(1), "SN1:main,SN2:main,SN3:shop", "SN1:main,SN2:main", "SN3:shop"},
        {QStringLiteral("1900-01-01"), "SN1:main,SN2:main,SN3:shop", "SN1:main,SN2:main", "SN3:shop"},
    };
    for (const auto &c : cases) {
        // Names the day in a failure message, since the same three checks run for each case.
        SCOPED_TRACE(c.asAt.toStdString());
        EXPECT_EQ(where(c.asAt, 0), c.all);
        EXPECT_EQ(where(c.asAt, kMainStore), c.main);
        EXPECT_EQ(where(c.asAt, kShopStore), c.shop);
    }
}

TEST_F(BillSequenceTest, ANumberTwiceInTheBillStopsTheSave)
{
    StartClient();
    PurchasePhones();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    AddPhoneLine(h, -1, OnSerialDialog([](TfmSequenceCode &d) { Type(d, QStringLiteral("SN009X")); }));
    // A second line of the phone, its number taken by the fast input.
    TDADataTable *lines = h->GetDetailDataSet();
    // This line is built by hand, with the goods id written straight into it instead of going
    // through AddDetailGoods. No dialog opens, so none has to be answered here.
    lines->Append();
    h->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                            {QStringLiteral("Goods_Id"), kPhone},
                                            {QStringLiteral("BaseGoodsId"), kPhone},
                                            {QStringLiteral("GoodsRate"), 1},
                                            {QStringLiteral("INOUT"), -1},
                                            {QStringLiteral("Price"), 1800},
                                            {QStringLiteral("DestStorehouse_Id"), kMainStore}});
    lines->Post();
    TDADataTable fast;
    fast.SetFieldDefs({{QStringLiteral("SEQUENCECODE"), TDADataType::String, 200},
                       {QStringLiteral("Remark"), TDADataType::String, 100}});
    fast.Open();
    fast.AddLoadedRow({QStringLiteral("SN009X"), QString()});
    // Puts the number on the current line without the dialog and sets the line's quantity as well,
    // hence the second Post before the save.
    Serials(h)->AddSequenceCodeFast(fast);
    lines->Post();
    // The message is answered with its first button, and the save then ends with EqzAbort. Both
    // are checked: the user is told which number is doubled, and the save does not go on.
    const QStringList texts = Answered({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(h->SaveBill(), EqzAbort); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("商品“智能手机”的序列号“SN009X”发生重复，请检查！")});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLID = %1").arg(h->BillId)).toInt(), 0);
    // Neither the numbers nor the bill itself may have reached the database, so a refused save
    // leaves no half-written bill behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(h->BillId)).toInt(), 0);
}

TEST_F(BillSequenceTest, AFractionalQuantityNeedsTheWholeNumberOfRows)
{
    StartClient();
    PurchasePhones();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    AddPhoneLine(h, -1, OnSerialDialog([](TfmSequenceCode &d) {
                     Type(d, QStringLiteral("SN008X"));
                     Type(d, QStringLiteral("SN009X"));
                 }));
    TDADataTable *lines = h->GetDetailDataSet();
    lines->Edit();
    // The dialog had set the quantity to 2, the count of its numbers. At 2.6 the line needs three
    // serial rows, so the two it has are one too few and the save is refused.
    lines->FieldByName(QStringLiteral("Qty")).SetValue(2.6);
    lines->Post();
    QStringList texts = Answered({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(h->SaveBill(), EqzAbort); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("序列号管理的商品数量与序列号明细不符，请核对！")});
    // The third number makes it whole.
    {
        // The dialog opens with SN008X and SN009X still ticked, so typing one more number and
        // confirming gives the line three.
        ModalAnswers modal({OnSerialDialog([](TfmSequenceCode &d) { Type(d, QStringLiteral("SN010X")); })});
        Serials(h)->OnQtyDblClick(nullptr);
    }
    // Confirming the dialog has put the count back into the quantity. The 2.6 is set again so that
    // the save is tried with a fraction and not with a plain 3.
    lines->Edit();
    lines->FieldByName(QStringLiteral("Qty")).SetValue(2.6);
    lines->Post();
    h->SaveBill();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLID = %1").arg(h->BillId)).toInt(), 3);
}

TEST_F(BillSequenceTest, AStoreHouseChangeDropsTheLinesNumbersOnce)
{
    StartClient();
    PurchasePhones();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    AddPhoneLine(h, -1, OnSerialDialog([](TfmSequenceCode &d) {
                     Type(d, QStringLiteral("SN008X"));
                     Type(d, QStringLiteral("SN009X"));
                 }));
    ASSERT_EQ(LineCodes(h).size(), 2);
    TDADataTable *lines = h->GetDetailDataSet();
    // The change goes through the table like a user's edit. The numbers on the line belong to the
    // main store house and do not fit the new one; the next opening of the dialog shows whether
    // they are gone.
    lines->Edit();
    lines->FieldByName(QStringLiteral("DestStorehouse_Id")).SetValue(kShopStore);
    lines->Post();
    // The shop's store house holds none: the number typed is a foreign one.
    QStringList first;
    {
        ModalAnswers modal({OnSerialDialog([&](TfmSequenceCode &d) {
            first = Codes(*d.cdsMain);
            Type(d, QStringLiteral("SN008X"));
        })});
        Serials(h)->OnQtyDblClick(nullptr);
    }
    EXPECT_TRUE(first.isEmpty());
    // The list maps a line's id to the store house its numbers were taken for. After the dialog it
    // must hold the shop's, and at() throws if the line has no entry.
    EXPECT_EQ(Serials(h)->BillOutStockList.at(LineId(h)), kShopStore);
    QStringList second;
    {
        // The line's store house has not changed since the last opening, so SN008X has to stay. If
        // the numbers were dropped at each opening, the one just typed would be lost here.
        ModalAnswers modal({OnSerialDialog([&](TfmSequenceCode &d) { second = Codes(*d.cdsMain); }, false)});
        Serials(h)->OnQtyDblClick(nullptr);
    }
    EXPECT_EQ(second, QStringList{QStringLiteral("SN008X")});
    EXPECT_EQ(LineCodes(h), QStringList{QStringLiteral("SN008X")});
}

TEST_F(BillSequenceTest, TheQuantityCellOfASerialLineOpensTheDialog)
{
    StartClient();
    PurchasePhones();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialSale"), kCustomer);
    AddPhoneLine(h, -1, OnSerialDialog([](TfmSequenceCode &d) { Type(d, QStringLiteral("SN008X")); }));
    TcxGridDBTableView *view = h->GetFormIntf()->GetDetailView();
    TcxGridDBColumn *qty = h->GetFormIntf()->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"));
    ASSERT_NE(qty, nullptr);
    // The row is focused before its cell goes into edit, because what the quantity cell offers
    // depends on the line it belongs to.
    view->SetFocusedRowIndex(0);
    const QModelIndex cell = view->model()->index(0, qty->Index());
    view->edit(cell);
    auto *editor = qobject_cast<TqzCalcEdit *>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    // The quantity of a serial line is the count of its numbers, so it cannot be typed. The hint
    // tells the user to double-click instead.
    EXPECT_TRUE(editor->InnerEdit()->isReadOnly());
    EXPECT_EQ(editor->Properties()->Hint, QStringLiteral("双击此处可录入序列号"));
    QStringList shown;
    {
        ModalAnswers modal({OnSerialDialog([&](TfmSequenceCode &d) { shown = Codes(*d.cdsMain); }, false)});
        ASSERT_TRUE(editor->Properties()->OnDblClick);
        // Calls the handler that the editor carries instead of sending a mouse event, after
        // checking that there is one. The line's own SN008X comes first, then the rest of the
        // stock.
        editor->Properties()->OnDblClick(editor);
    }
    EXPECT_EQ(shown, (QStringList{"SN008X", "SN009X", "SN010X", "SN011X"}));
    // closeEditor is a protected slot of the item view, so it is reached by name through the
    // meta-object. The cell leaves edit before a second line is added.
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));

    // A line of goods without serial numbers types its quantity.
    TDADataTable *lines = h->GetDetailDataSet();
    lines->Append();
    h->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                            {QStringLiteral("Goods_Id"), kCola},
                                            {QStringLiteral("BaseGoodsId"), kCola},
                                            {QStringLiteral("INOUT"), -1},
                                            {QStringLiteral("Qty"), 2}});
    lines->Post();
    // This line did not pass through AddDetailGoods, so its goods are made known to the handler's
    // list here, before the quantity column is asked how to treat them.
    h->GoodsList->AddGoods(kCola);
    TcxCustomEditProperties *properties = qty->Properties();
    // Moves to the cola line, as the column is prepared for the current one. Read-only state, hint
    // and double-click handler that a phone line needs must not remain for it.
    lines->Last();
    Serials(h)->GetPropertiesForEdit(qty, properties);
    EXPECT_FALSE(qty->Properties()->ReadOnly);
    EXPECT_TRUE(qobject_cast<TqzCalcEditProperties *>(qty->Properties())->Hint.isEmpty());
    EXPECT_FALSE(qobject_cast<TqzCalcEditProperties *>(qty->Properties())->OnDblClick);
}

TEST_F(BillSequenceTest, AFastAddTakesConsecutiveIds)
{
    StartClient();
    TqzBillActionHandler *h = Run(QStringLiteral("SerialPurchase"), kVendor);
    TDADataTable *lines = h->GetDetailDataSet();
    lines->Append();
    h->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                            {QStringLiteral("Goods_Id"), kPhone},
                                            {QStringLiteral("BaseGoodsId"), kPhone},
                                            {QStringLiteral("INOUT"), 1}});
    TDADataTable fast;
    fast.SetFieldDefs({{QStringLiteral("SEQUENCECODE"), TDADataType::String, 200},
                       {QStringLiteral("Remark"), TDADataType::String, 100}});
    fast.Open();
    for (const char *code : {"F1", "F2", "F3"})
        fast.AddLoadedRow({QString::fromLatin1(code), QStringLiteral("快速")});
    // Takes the numbers for the line that is still being added: the quantity becomes 3, and the
    // serial rows carry the line's id and the remark from the input.
    Serials(h)->AddSequenceCodeFast(fast);
    EXPECT_EQ(Qty(h), 3);
    TDADataTable *serials = h->BillDataObject->GetSequenceDetailDataSet();
    ASSERT_EQ(serials->RecordCount(), 3);
    const qint64 first = Column(*serials, 0, "Id_").toLongLong();
    for (int i = 0; i < 3; ++i) {
        // The three rows get a run of ids from one block: with a first id of 500 they would be
        // 500, 501 and 502. The order of the input rows is kept.
        EXPECT_EQ(Column(*serials, i, "Id_").toLongLong(), first + i);
        EXPECT_EQ(Column(*serials, i, "BillDetailId").toLongLong(), LineId(h));
        EXPECT_EQ(Column(*serials, i, "Remark").toString(), QStringLiteral("快速"));
    }
    // The block is the server's: the next id lies beyond it.
    EXPECT_GT(Framework()->GetId(), first + 2);
    // The fast add must also enter the line in the map of store houses, as the dialog does,
    // although no dialog was opened here.
    EXPECT_EQ(Serials(h)->BillOutStockList.count(LineId(h)), 1u);
}

// Photographs the dialog into QZ_SHOT_DIR when it is set (run under an X
// server to look at it): entering a purchase's numbers, choosing a sale's
// from stock with a foreign number typed, and the audited purchase's.
TEST_F(BillSequenceTest, ShotsOfTheDialog)
{
    // The shots are for looking at, and the images are not compared with anything. Without a
    // folder the test is reported as skipped rather than passed.
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    const auto shot = [&folder](TfmSequenceCode &d, const char *name) {
        // Keeps the event loop running for 200 ms so that the dialog is laid out and painted
        // before it is grabbed.
        QTest::qWait(200);
        d.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    StartClient();
    TqzBillActionHandler *purchase = Run(QStringLiteral("SerialPurchase"), kVendor);
    ASSERT_NE(purchase, nullptr);
    AddPhoneLine(purchase, 1, OnSerialDialog([&](TfmSequenceCode &d) {
                     BatchAdd(d, QStringLiteral("SN"), 8, 11, 3, QStringLiteral("X"));
                     d.edRemark->setPlainText(QStringLiteral("首批到货"));
                     Type(d, QStringLiteral("SN100X"));
                     shot(d, "fmSequenceCode-entry");
                 }));
    purchase->SaveBill();
    purchase->PostBill();
    ASSERT_EQ(purchase->BillStatus, bsAudited);
    {
        ModalAnswers modal({OnSerialDialog([&](TfmSequenceCode &d) { shot(d, "fmSequenceCode-readonly"); }, false)});
        Serials(purchase)->OnQtyDblClick(nullptr);
    }
    // The purchase is closed here and not left to TearDown, so that the sale is opened without the
    // other bill on screen.
    CloseBills();

    TqzBillActionHandler *sale = Run(QStringLiteral("SerialSale"), kCustomer);
    ASSERT_NE(sale, nullptr);
    AddPhoneLine(sale, -1, OnSerialDialog([&](TfmSequenceCode &d) {
                     Type(d, QStringLiteral("SN009X"));
                     Type(d, QStringLiteral("SN010X"));
                     // No purchase has brought this number in, so it joins the list as a foreign
                     // one and shows in the picture beside the two ticked from stock.
                     Type(d, QStringLiteral("QT777"));
                     shot(d, "fmSequenceCode-selection");
                 }));
}

// The dialog on its own, over a serial table of its own.
class SequenceDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of these fields matters: AddRow fills a row by position, so a field put in or
        // moved before Selected shifts its values into the wrong columns.
        serials.SetFieldDefs({{QStringLiteral("Id_"), TDADataType::LargeInt},
                              {QStringLiteral("SequenceCode"), TDADataType::String, 200},
                              {QStringLiteral("Remark"), TDADataType::String, 400},
                              {QStringLiteral("IsNew"), TDADataType::Integer},
                              {QStringLiteral("Selected"), TDADataType::Integer},
                              {QStringLiteral("GoodsId"), TDADataType::LargeInt},
                              {QStringLiteral("BillId"), TDADataType::LargeInt},
                              {QStringLiteral("BillDetailId"), TDADataType::LargeInt},
                              {QStringLiteral("StoreHouseId"), TDADataType::LargeInt},
                              {QStringLiteral("Batch_Id"), TDADataType::LargeInt},
                              {QStringLiteral("cd_"), TDADataType::DateTime},
                              {QStringLiteral("md_"), TDADataType::DateTime}});
        serials.Open();
        // The stock on offer needs just the code and its remark. Ticks and marks belong to the
        // dialog's own table.
        stock.SetFieldDefs({{QStringLiteral("SequenceCode"), TDADataType::String, 200},
                            {QStringLiteral("Remark"), TDADataType::String, 400}});
        stock.Open();
        for (const char *code : {"S1", "S2", "S3"})
            stock.AddLoadedRow({QString::fromLatin1(code), QString()});
    }
    // A row of the line, as loaded with the bill.
    void AddRow(const QString &code, int isNew)
    {
        // Starts with one empty value per field and fills positions 0, 1, 3 and 4, which are Id_,
        // SequenceCode, IsNew and Selected. The id is fixed at 1, so this suits a test that adds a
        // single row.
        QList<QVariant> row(serials.FieldCount());
        row[0] = 1;
        row[1] = code;
        row[3] = isNew;
        row[4] = 1;
        serials.AddLoadedRow(row);
    }
    std::unique_ptr<TfmSequenceCode> Dialog(TqzSequenceSupportType type)
    {
        // The stock is handed over before the data source, so that it is there when the dialog
        // builds its list: in selection mode S1 to S3 are listed as soon as this returns. The
        // dialog points at the fixture's tables and must be gone before they are.
        auto dialog = std::make_unique<TfmSequenceCode>(type);
        dialog->StocksDataSet = &stock;
        dialog->SetDataSource(&source);
        return dialog;
    }

    // Declared ahead of the source, which takes its address. Members are destroyed in reverse
    // order, so the source goes before the table it points to.
    TDADataTable serials{QStringLiteral("SequenceDetail")};
    TDADataSource source{&serials};
    TDADataTable stock;
};

TEST_F(SequenceDialogTest, BatchesMakeTheirNumbersAndRefuseAnEndBelowTheStart)
{
    auto d = Dialog(stInput);
    // Start and end may be equal and then give one number. With 1 digit, 120 is neither cut nor
    // refused, since the digits are a least width.
    BatchAdd(*d, QString(), 120, 120, 1, QString());
    EXPECT_EQ(Codes(*d->cdsMain), QStringList{QStringLiteral("120")});
    QStringList texts =
        ModalTexts({ModalAnswers::Button(0)}, [&] { BatchAdd(*d, QStringLiteral("A"), 5, 4, 1, QString()); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("结束号不能小于起始号!")});
    EXPECT_EQ(d->cdsMain->RecordCount(), 1);
    // A number already listed: OK skips it, cancel stops at it.
    BatchAdd(*d, QStringLiteral("B"), 1, 2, 1, QString());
    // B1 and B2 are listed already and are asked about one after the other; OK on both lets the
    // batch run on to B3, the one number it adds.
    texts = ModalTexts({ModalAnswers::Button(0), ModalAnswers::Button(0)},
                       [&] { BatchAdd(*d, QStringLiteral("B"), 1, 3, 1, QString()); });
    EXPECT_EQ(texts, (QStringList{"序列号“B1”已存在,是否继续？", "序列号“B2”已存在,是否继续？"}));
    EXPECT_EQ(Codes(*d->cdsMain), (QStringList{"120", "B1", "B2", "B3"}));
    // The comparison ignores case, so b3 meets the listed B3. Cancel ends the whole batch there,
    // and b4 and b5 are not added although they are free.
    texts = ModalTexts({ModalAnswers::Button(1)}, [&] { BatchAdd(*d, QStringLiteral("b"), 3, 5, 1, QString()); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("序列号“b3”已存在,是否继续？")});
    EXPECT_EQ(Codes(*d->cdsMain), (QStringList{"120", "B1", "B2", "B3"}));
}

TEST_F(SequenceDialogTest, EntryModeRefusesANumberThatDiffersOnlyInCase)
{
    auto d = Dialog(stInput);
    Type(*d, QStringLiteral("AB1"));
    // Two refusals in one go: ab1 differs from AB1 in case alone, and a text of blanks counts as
    // empty. Neither adds a row.
    const QStringList texts = ModalTexts({ModalAnswers::Button(0), ModalAnswers::Button(0)}, [&] {
        Type(*d, QStringLiteral("ab1"));
        Type(*d, QStringLiteral("  "));
    });
    EXPECT_EQ(texts, (QStringList{"序列号“ab1”已存在!", "序列号不能为空!"}));
    EXPECT_EQ(Codes(*d->cdsMain), QStringList{QStringLiteral("AB1")});
    EXPECT_EQ(Column(*d->cdsMain, 0, "IsNew").toInt(), 1);
}

TEST_F(SequenceDialogTest, SelectionModeTicksStockAndAddsForeignNumbersInRed)
{
    auto d = Dialog(stOutPut);
    ASSERT_EQ(Codes(*d->cdsMain), (QStringList{"S1", "S2", "S3"}));
    Type(*d, QStringLiteral("S2"));
    // X9 is not in the stock, so it is appended below it. Typing it again finds the row that is
    // now there and adds no second one.
    Type(*d, QStringLiteral("X9"));
    Type(*d, QStringLiteral("X9")); // typed twice: still one row
    EXPECT_EQ(Codes(*d->cdsMain), (QStringList{"S1", "S2", "S3", "X9"}));
    EXPECT_EQ(Column(*d->cdsMain, 1, "Selected").toInt(), 1);
    EXPECT_EQ(Column(*d->cdsMain, 0, "Selected").toInt(), 0);
    TcxGridDBTableView *view = d->cvSequenceCodeList;
    // The record number is turned into the grid's row first, because the view need not show the
    // records in table order. Record 3 is X9 and record 1 is S2.
    const QModelIndex foreign = view->model()->index(view->RowIndexOfRecord(3), d->colSequenceCode->Index());
    const QModelIndex stocked = view->model()->index(view->RowIndexOfRecord(1), d->colSequenceCode->Index());
    EXPECT_EQ(foreign.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A stocked number has no colour of its own: the model returns an invalid value and the view
    // uses its default, so red marks the foreign ones.
    EXPECT_FALSE(stocked.data(Qt::ForegroundRole).isValid());
    // Batches skip listed numbers without asking.
    BatchAdd(*d, QStringLiteral("S"), 3, 4, 1, QString());
    // S3 is in the list and is passed over; S4 is new and goes to the end. No message is expected,
    // so no answer is queued for the batch.
    EXPECT_EQ(Codes(*d->cdsMain), (QStringList{"S1", "S2", "S3", "X9", "S4"}));
    // Nothing ticked is refused before the bill's rows are touched.
    AddRow(QStringLiteral("OLD"), 1);
    // This dialog starts with OLD, the line's own row, first and ticked, and the stock below it
    // unticked. Taking the tick off OLD leaves nothing chosen.
    auto empty = Dialog(stOutPut);
    empty->cdsMain->First();
    empty->cdsMain->Edit();
    empty->cdsMain->FieldByName(QStringLiteral("Selected")).SetValue(0);
    empty->cdsMain->Post();
    const QStringList texts =
        ModalTexts({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(empty->SaveToDataSet(), EqzAbort); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("请至少选择一个序列号")});
    // The refusal must come before the line's rows are replaced. Otherwise a failed save would
    // already have removed OLD from the bill.
    EXPECT_EQ(Codes(serials), QStringList{QStringLiteral("OLD")});
}

TEST_F(SequenceDialogTest, AFileAddsEachNumberOnceAndRefusesOverlongLinesByName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("codes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString longLine(101, u'L');
    // Mixed line ends, an empty line, blanks around F2, F1 twice, the overlong line, f2 in another
    // case and a last line without an end. What is left is F1, F2 and F3.
    file.write((QStringLiteral("F1\r\n\r\n  F2  \nF1\n") + longLine + QStringLiteral("\nf2\nF3")).toUtf8());
    // Closing writes the buffered text to disk. LoadFromFile opens the file by its path and might
    // otherwise find it empty.
    file.close();
    auto d = Dialog(stInput);
    const QStringList texts = ModalTexts({ModalAnswers::Button(0)}, [&] { d->LoadFromFile(path); });
    EXPECT_EQ(Codes(*d->cdsMain), (QStringList{"F1", "F2", "F3"}));
    // The one message is for the overlong line and quotes it. Repeated and empty lines are passed
    // over without a question, unlike a repeated number in a batch in entry mode.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(longLine));
}

TEST_F(SequenceDialogTest, AReadOnlyDialogOffersNoChange)
{
    AddRow(QStringLiteral("R1"), 0);
    auto d = Dialog(stInput);
    // The read-only state is set on the dialog's own table before it is shown. The dialog has to
    // be shown for these checks, because a Qt widget counts as visible just when its window is.
    d->cdsMain->SetReadOnly(true);
    d->show();
    EXPECT_FALSE(d->btnOk->isVisible());
    EXPECT_FALSE(d->actDel->isVisible());
    EXPECT_FALSE(d->actDelAll->isVisible());
    EXPECT_FALSE(d->gbInput->isEnabled());
    EXPECT_TRUE(d->lblTip->isVisible());
    const QModelIndex remark = d->cvSequenceCodeList->model()->index(0, d->colRemark->Index());
    // The remark can be edited in the grid itself, so shutting the input box is not enough: the
    // cell must give up its editable flag as well.
    EXPECT_FALSE(remark.flags() & Qt::ItemIsEditable);
    d->hide();
    // An editable one: deleting a selected row takes its number off the list.
    auto e = Dialog(stInput);
    e->show();
    EXPECT_TRUE(e->actDel->isVisible() && e->actDel->isEnabled());
    EXPECT_TRUE(e->cvSequenceCodeList->model()->index(0, e->colRemark->Index()).flags() & Qt::ItemIsEditable);
    e->cvSequenceCodeList->SelectRow(0, false);
    e->actDel->trigger();
    EXPECT_TRUE(e->cdsMain->IsEmpty());
    // R1 can be entered again without the duplicate message, which shows that the delete also took
    // it off the list that new numbers are checked against.
    Type(*e, QStringLiteral("R1"));
    EXPECT_EQ(Codes(*e->cdsMain), QStringList{QStringLiteral("R1")});
    e->hide();
}

} // namespace
