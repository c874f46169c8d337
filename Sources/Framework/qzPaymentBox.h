#pragma once
// The payment of a bill as the bill form shows it: a read-only button edit
// with one entry per payment type ("现金 ￥100.00;银行转账 ￥50.50"). Its
// button, a double click or Enter opens the dialog "支付方式"
// (TfmPaymentTypeEditor), whose amounts become the bill's payment rows and
// whose total goes into the bill field FieldName. The form's amount edit
// (FastEdit) can instead take one amount: it becomes a single payment of
// the default payment type.
//
//     box->DataSource = &paymentSource;       // the bill's payment rows
//     box->BillDataSource = &billSource;      // ID_, CurMoney
//     box->ListSource = types;                // Id_, Name_, Stoped, IsDefault
//     box->FieldName = "CurMoney";
//     box->OnGetNewId = [](qint64 &id) { id = Framework()->GetId(); };
//     box->SetFastEdit(edCurMoney);

#include "fuPaymentTypeEditor.h"

#include "cxEdit.h"

class TDADataSource;
class TDADataTable;

class TqzPaymentBox : public TcxButtonEdit
{
    Q_OBJECT
public:
    explicit TqzPaymentBox(QWidget *parent = nullptr);

    TDADataSource *DataSource = nullptr;
    TDADataSource *BillDataSource = nullptr;
    TDADataSource *ListSource = nullptr;
    QString FieldName;
    TGetIdEvent OnGetNewId;

    // The amount edit bound to the bill's CurMoney; its validation and
    // change are the box's from now on.
    TcxCustomEdit *FastEdit() const { return m_fastEdit; }
    void SetFastEdit(TcxCustomEdit *edit);

    // Opens the dialog (any button).
    void DoButtonClick(int buttonIndex) override;
    void DblClick() { DoButtonClick(0); }
    // Enter in an empty box, or with Ctrl, opens the dialog (true: the key
    // was taken); else the key goes on to the form.
    bool DoEditKeyDown(int key, Qt::KeyboardModifiers shift);
    // The fast edit's value became one payment of the default type.
    void DoFastEditValueChanged(TcxCustomEdit *sender);
    // The fast edit refused what was typed: the bill's amount comes back.
    void DoValidateFastEditValue(TcxCustomEdit *sender, QVariant &displayValue, QString &errorText, bool &error);

    // The first type in use marked as the default; -1 when there is none.
    qint64 GetDefaultPaymentTypeId();
    QWidget *GetParentForm() const { return window(); }
    // The name of the payment type; empty when there is none of that id.
    QString PaymentTypeIdToName(qint64 id);
    // "name ￥amount" per payment row, joined with ";" (the text) and with
    // a carriage return (the hint).
    void RefreshDisplayText();
    void RefreshHintText();

protected:
    void DoDblClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList entries();
    bool refundsAllowed() const;
    TDADataTable *payments() const;
    TDADataTable *bill() const;
    TDADataTable *types() const;
    // The fast edit's change handler, detached while the dialog is open.
    void attachFastEdit(bool attach);

    TcxCustomEdit *m_fastEdit = nullptr;
};
