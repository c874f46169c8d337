// Payments of a bill on the bill form of qzTestBills.so, over 127.0.0.1 to
// the server program on copies of the demo profile: the payment box, its
// dialog "支付方式" and the fast edit write the bill's payment rows, which
// the server saves in BILLPAYMENT and posting books to the payment types'
// accounts.

#include "BillFormFixture.h"

#include "fuPaymentTypeEditor.h"
#include "qzPaymentBox.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "cxEdit.h"
#include "cxGrid.h"

namespace {

using namespace BillFormTest;

constexpr qint64 kBank = 12101; // the demo's 银行转账, into 100201

// Each test starts from a saved purchase of 200 with no payment on it. The tests open the box's
// dialog or use its fast edit, then compare two places the box writes to: the payment rows, read
// through Rows, and the CurMoney field of the bill's header. Tests that go on to save or post then
// ask the database for the same amounts.
class Payments : public BillFormFixture
{
protected:
    void SetUp() override
    {
        BillFormFixture::SetUp();
        // The order matters: the base fixture first, then the client, then the lookups, and last
        // the bill form, whose payment box takes its types from a list table.
        StartClient();
        // The payment types as the client program loads its lookups.
        Framework()->GetLookupInterface()->RefreshLookupByTableName(QStringLiteral("PAYMENTTYPE"));
        h = RunPurchase();
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // h, box and payments without checking them again.
        ASSERT_NE(h, nullptr);
        SavePurchase(h, 100, 2); // 200 owed to the vendor
        // The cast also gives null when the control is of another class, which the next line
        // reports.
        box = qobject_cast<TqzPaymentBox *>(h->GetFormIntf()->GetFormControl(QStringLiteral("edPayment")));
        ASSERT_NE(box, nullptr);
        payments = h->BillDataObject->GetPaymentDataSet();
        ASSERT_NE(payments, nullptr);
    }

    // Types the amounts into the dialog and presses "确定".
    static ModalAnswers::Answer Pay(QList<std::pair<qint64, double>> amounts, bool *couldEdit = nullptr)
    {
        // The answer runs later, when the dialog is up, so the amounts are captured by value.
        // couldEdit is only a pointer, and its target must outlive the dialog.
        return [amounts, couldEdit](QWidget *w) {
            auto *dialog = qobject_cast<TfmPaymentTypeEditor *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("支付方式"));
            // Read before anything is typed. Both the dialog and the amount column must allow
            // editing for the flag to become true.
            if (couldEdit)
                *couldEdit = dialog->CanEdit() && !dialog->AmountColumn()->Properties()->ReadOnly;
            TDADataTable &rows = dialog->mdPaymentType();
            // A type the dialog does not offer is passed over in silence. A test that names such a
            // type learns of it only from the rows afterwards.
            for (const auto &[type, amount] : amounts)
                if (rows.Locate(QStringLiteral("PaymentTypeId"), {type})) {
                    // Writes to the dialog's own table and not through the grid, so a read-only
                    // column does not stop it. The read-only test relies on this.
                    rows.Edit();
                    rows.FieldByName(QStringLiteral("Total")).SetValue(amount);
                    rows.Post();
                }
            dialog->actOk->trigger();
        };
    }
    // The payment rows as type=money, in table order.
    QStringList Rows() const
    {
        // Walks the live table of the bill and leaves its cursor at the end. The amounts are
        // printed in Qt's shortest form, so 100 gives "100" and 50.5 gives "50.5".
        QStringList rows;
        for (payments->First(); !payments->Eof(); payments->Next())
            rows << QStringLiteral("%1=%2")
                        .arg(payments->FieldByName(QStringLiteral("PaymentType_Id")).AsLargeInt())
                        .arg(payments->FieldByName(QStringLiteral("Money")).AsFloat());
        return rows;
    }
    // The header's paid amount, kept apart from the rows. Checking it beside Rows shows that the
    // box keeps both in step.
    double CurMoney() const { return h->GetBillDataSet()->FieldByName(QStringLiteral("CurMoney")).AsFloat(); }
    // The table behind the box's list of types. A change here shows in the next dialog and in the
    // fast edit.
    TDADataTable &Types() const { return *box->ListSource->DataTable(); }
    // Sets one flag of a payment type in the box's list. The Locate must succeed first, otherwise
    // the edit would hit whichever type the cursor stands on.
    void SetType(qint64 id, const char *field, int value)
    {
        ASSERT_TRUE(Types().Locate(QStringLiteral("ID_"), {id}));
        Types().Edit();
        Types().FieldByName(QString::fromLatin1(field)).SetValue(value);
        Types().Post();
    }

    // These three are set in SetUp and not deleted by the fixture.
    TqzBillActionHandler *h = nullptr;
    TqzPaymentBox *box = nullptr;
    TDADataTable *payments = nullptr;
};

// Follows two amounts the whole way: from the dialog to the rows and the header, by SaveBill into
// BILLPAYMENT, and by PostBill into the bookings of each type's account.
TEST_F(Payments, TwoTypesAreSavedAndBookedToTheirAccounts)
{
    // Enter in the empty box opens the dialog.
    EXPECT_EQ(Answered({Pay({{kCash, 100}, {kBank, 50.5}})},
                       [&] { EXPECT_TRUE(box->DoEditKeyDown(Qt::Key_Return, Qt::NoModifier)); }),
              QStringList());
    EXPECT_FALSE(TfmPaymentTypeEditor::Exists());
    // Straight after the dialog the box shows the bare amounts. RefreshDisplayText below builds
    // the text anew as money with two decimals, so 50.5 becomes ￥50.50.
    EXPECT_EQ(box->Text(), QStringLiteral("现金 100;银行转账 50.5"));
    EXPECT_DOUBLE_EQ(CurMoney(), 150.5);
    EXPECT_EQ(Rows(), (QStringList{"3001=100", "12101=50.5"}));
    box->RefreshDisplayText();
    EXPECT_EQ(box->Text(), QStringLiteral("现金 ￥100.00;银行转账 ￥50.50"));
    // The tool tip holds the same parts as the text, separated by a carriage return instead of a
    // semicolon.
    EXPECT_EQ(box->toolTip(), QStringLiteral("现金 ￥100.00\r银行转账 ￥50.50"));
    // Now Enter goes on to the form, unless Ctrl is held.
    EXPECT_FALSE(box->DoEditKeyDown(Qt::Key_Return, Qt::NoModifier));
    // The dialog is closed without OK, so the rows checked next must be the same as before.
    EXPECT_EQ(Answered({ModalAnswers::Close()},
                       [&] { EXPECT_TRUE(box->DoEditKeyDown(Qt::Key_Return, Qt::ControlModifier)); }),
              QStringList());
    EXPECT_EQ(Rows(), (QStringList{"3001=100", "12101=50.5"}));

    h->SaveBill();
    const qint64 bill = h->BillId;
    // The inner ORDER BY fixes the order in which LIST joins the rows, and the cast fixes two
    // decimals. Without them the text could differ from run to run or in its digits.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(PAYMENTTYPE_ID || '=' || CAST(MONEY AS DECIMAL(18,2)), ';') FROM "
                                   "(SELECT * FROM BILLPAYMENT WHERE BILL_ID = %1 ORDER BY PAYMENTTYPE_ID)")
                        .arg(bill))
                  .toString(),
              QStringLiteral("3001=100.00;12101=50.50"));
    h->PostBill();
    // Fatal, because a bill that was not posted has no bookings for the sums below.
    ASSERT_EQ(h->BillStatus, bsAudited);
    // Credit less debit on one account, for this bill alone. Money paid out is credited, so a
    // payment comes out positive. With no booking SUM is null, and COALESCE turns it into 0, which
    // then fails the comparison plainly.
    const auto paidFrom = [&](const char *code) {
        return Value(QStringLiteral("SELECT COALESCE(SUM(C.CREDIT), 0) - COALESCE(SUM(C.DEBIT), 0) FROM CREDENCE C "
                                    "JOIN ACCOUNT A ON A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = %1 AND A.CODE_ = '%2'")
                         .arg(bill)
                         .arg(QLatin1StringView(code)))
            .toDouble();
    };
    // 3001 is booked to account 1001 and 12101 to 100201, each with its own amount and not the
    // total of 150.5.
    EXPECT_DOUBLE_EQ(paidFrom("1001"), 100);
    EXPECT_DOUBLE_EQ(paidFrom("100201"), 50.5);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT CURMONEY FROM BILL WHERE ID_ = %1").arg(bill)).toDouble(), 150.5);
}

TEST_F(Payments, ZeroDeletesReadOnlyChangesNothingAndAStoppedTypeKeepsItsRow)
{
    Answered({Pay({{kCash, 100}, {kBank, 50.5}})}, [&] { box->DoButtonClick(0); });
    // Cash is not named here and yet keeps its 100, because the dialog opens with the amounts
    // already on the bill. The 0 removes the bank row, and the paid amount falls from 150.5 to
    // 100.
    Answered({Pay({{kBank, 0}})}, [&] { box->DoButtonClick(0); });
    EXPECT_EQ(Rows(), QStringList{"3001=100"});
    EXPECT_DOUBLE_EQ(CurMoney(), 100);

    // Read-only: the amounts cannot be typed, and OK changes nothing.
    payments->SetReadOnly(true);
    // Starts as true, so that false afterwards proves that the answer ran and read the dialog.
    bool couldEdit = true;
    // The 7 still gets into the dialog's own table, since Pay writes there directly. That the rows
    // stay at 100 therefore shows that OK itself holds back.
    Answered({Pay({{kCash, 7}}, &couldEdit)}, [&] { box->DoButtonClick(0); });
    EXPECT_FALSE(couldEdit);
    EXPECT_EQ(Rows(), QStringList{"3001=100"});
    EXPECT_DOUBLE_EQ(CurMoney(), 100);
    payments->SetReadOnly(false);

    // A type no longer in use is not offered; its row stays as it was.
    Answered({Pay({{kBank, 20}})}, [&] { box->DoButtonClick(0); });
    // Comes after the bank row of 20 was made, so the bill now holds a payment of a type that the
    // dialog leaves out.
    SetType(kBank, "Stoped", 1);
    Answered({[&](QWidget *w) {
        auto *dialog = qobject_cast<TfmPaymentTypeEditor *>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->mdPaymentType().Locate(QStringLiteral("PaymentTypeId"), {kBank}));
        // The footer adds up the offered types only: cash 100, without the 20 of the stopped type.
        EXPECT_EQ(dialog->View()->FooterText(dialog->AmountColumn()).trimmed(), QStringLiteral("合计: ￥100.00"));
        // Pay only builds an answer. It is called at once on the window that is already open,
        // which types the 70 and presses OK.
        Pay({{kCash, 70}})(w);
    }},
             [&] { box->DoButtonClick(0); });
    EXPECT_EQ(Rows(), (QStringList{"3001=70", "12101=20"}));

    // The bill read-only: the box opens nothing.
    h->GetBillDataSet()->SetReadOnly(true);
    // No answer is lined up for this click, so a dialog opened here would have nobody to close it.
    box->DoButtonClick(0);
    EXPECT_FALSE(TfmPaymentTypeEditor::Exists());
    h->GetBillDataSet()->SetReadOnly(false);
    h->SaveBill();
    // Two rows, cash 70 and bank 20: the row of the stopped type is saved with the bill.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = %1").arg(h->BillId)).toInt(), 2);
}

TEST_F(Payments, TheFastEditMakesOnePaymentOfTheDefaultType)
{
    // Two payments come first, to show that the fast edit replaces them both and does not just
    // change one.
    Answered({Pay({{kCash, 10}, {kBank, 5}})}, [&] { box->DoButtonClick(0); });
    TcxCustomEdit *fast = box->FastEdit();
    ASSERT_NE(fast, nullptr);
    fast->SetEditValue(88);
    // Called by hand after the value is set. The amount of 88 goes to cash, the default type, and
    // the rows of 10 and 5 are gone.
    box->DoFastEditValueChanged(fast);
    EXPECT_EQ(Rows(), QStringList{"3001=88"});
    EXPECT_DOUBLE_EQ(CurMoney(), 88);
    EXPECT_EQ(box->Text(), QStringLiteral("现金 ￥88.00"));

    h->SaveBill();
    // One text checks the number of rows and their sum together, so a leftover row cannot hide
    // behind a correct sum.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) || '/' || CAST(SUM(MONEY) AS DECIMAL(18,2)) FROM BILLPAYMENT "
                                   "WHERE BILL_ID = %1")
                        .arg(h->BillId))
                  .toString(),
              QStringLiteral("1/88.00"));

    // Without a default type the amount goes back to 0.
    SetType(kCash, "IsDefault", 0);
    fast->SetEditValue(60);
    // The refusal is a message box followed by EqzAbort. EXPECT_THROW sits inside the step, so the
    // exception ends there and Answered can still hand back the message text.
    EXPECT_EQ(Answered({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(box->DoFastEditValueChanged(fast), EqzAbort); }),
              QStringList{QStringLiteral("请先在基本信息中配置缺省支付方式!")});
    EXPECT_EQ(fast->EditValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(CurMoney(), 0);
    EXPECT_EQ(Rows(), QStringList{"3001=88"});
    h->SaveBill();
}

// Set-up faults and the checks of a payment row, on tables of the test's
// own.
TEST(PaymentTypeEditor, SetUpFaultsAndRowChecks)
{
    // The tables must be declared before the data source, and that before the box: C++ destroys
    // locals in reverse, so the box goes while its source still exists.
    TDADataTable rows(QStringLiteral("BillPayment"));
    rows.SetFieldDefs({{QStringLiteral("ID_"), TDADataType::LargeInt},
                       {QStringLiteral("CD_"), TDADataType::DateTime},
                       {QStringLiteral("MD_"), TDADataType::DateTime},
                       {QStringLiteral("Bill_Id"), TDADataType::LargeInt},
                       {QStringLiteral("PaymentType_Id"), TDADataType::LargeInt},
                       {QStringLiteral("Money"), TDADataType::Float}});
    rows.Open();
    TDADataSource rowSource(&rows);
    TqzPaymentBox box;
    // Gives the message of an EqzError, or an empty text when the step ran through. Exceptions of
    // other kinds pass on and fail the test.
    const auto raised = [](auto &&step) {
        try {
            step();
        } catch (const EqzError &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // The box checks DataSource before the list source, so the second message can be reached only
    // once the first property is set.
    EXPECT_EQ(raised([&] { box.DoButtonClick(0); }), QStringLiteral("没有设置DataSource属性"));
    box.DataSource = &rowSource;
    EXPECT_EQ(raised([&] { box.DoButtonClick(0); }), QStringLiteral("没有设置ListDataSource属性"));
    EXPECT_FALSE(TfmPaymentTypeEditor::Exists());

    // The dialog is not shown. Its handlers for a new row and for posting are called directly on
    // the row being added.
    TfmPaymentTypeEditor dialog;
    rows.Append();
    // The failed call leaves the appended row open, and the same row is filled below once the id
    // event is set.
    EXPECT_EQ(raised([&] { dialog.DoNewRecord(rows); }), QStringLiteral("请先设置TqzPaymentBox.OnGetNewId事件"));
    dialog.OnGetNewId = [](qint64 &id) { id = 777; };
    dialog.BillId = 42;
    dialog.DoNewRecord(rows);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID_")).AsLargeInt(), 777);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("Bill_Id")).AsLargeInt(), 42);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("Money")).AsFloat(), 0);
    // The new row has no payment type yet, and the message asks for one. The amounts are tried
    // only after a type is set.
    EXPECT_EQ(ModalTexts({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(dialog.DoBeforePost(rows), EqzAbort); }),
              QStringList{QStringLiteral("请选择支付方式！")});
    rows.FieldByName(QStringLiteral("PaymentType_Id")).SetValue(kCash);
    // A negative and an empty amount are refused with the same message. The row is never posted,
    // so Cancel below drops it.
    for (const QVariant &money : {QVariant(-1.0), QVariant()}) {
        rows.FieldByName(QStringLiteral("Money")).SetValue(money);
        EXPECT_EQ(ModalTexts({ModalAnswers::Button(0)}, [&] { EXPECT_THROW(dialog.DoBeforePost(rows), EqzAbort); }),
                  QStringList{QStringLiteral("金额不能小于零或等于空值,请检查!")});
    }
    rows.Cancel();

    // The total is the exact sum of the amounts above 0; an empty amount
    // counts nothing.
    TDADataTable &amounts = dialog.mdPaymentType();
    // Added as plain doubles, 0.1 and 0.2 give 0.30000000000000004, which is not equal to 0.3. The
    // strict comparison below therefore fails if the total is summed that way. The empty amount
    // and the -5 must be missing from the summary as well as from the total.
    const struct
    {
        qint64 type;
        const char *name;
        QVariant amount;
    } typed[] = {{1, "甲", 0.1}, {2, "乙", 0.2}, {3, "丙", QVariant()}, {4, "丁", -5.0}};
    for (const auto &t : typed) {
        amounts.Append();
        amounts.FieldByName(QStringLiteral("PaymentTypeId")).SetValue(t.type);
        amounts.FieldByName(QStringLiteral("PaymentTypeName")).SetValue(QString::fromUtf8(t.name));
        amounts.FieldByName(QStringLiteral("Total")).SetValue(t.amount);
        amounts.Post();
    }
    dialog.BuildReturnValue();
    EXPECT_EQ(dialog.Summary, QStringLiteral("甲 0.1;乙 0.2"));
    EXPECT_EQ(dialog.Total, 0.3);
}

} // namespace
