#pragma once
// The till's small dialogs, keyboard-driven: Enter confirms, Esc cancels
// the step (the sale stays as it was).
//
// - TfmRetailCard ("会员卡"): the card's code and its password; the till
//   asks the server whether the password is the card's.
// - TfmRetailPay ("收款"): what is due and one amount per payment type of
//   the profile (the default type, cash, takes the whole due first); the
//   change is given from cash; split payments add up to what is due.
// - TfmRetailPickup ("取单"): the terminal's hung-up sales of today;
//   "取单" takes the chosen one, "清除挂单" deletes them all.

#include "qzRetailSale.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

class TfmRetailCard : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRetailCard(QWidget *parent = nullptr);
    QLineEdit *edCardCode;
    QLineEdit *edPassword;
    QString Code() const;
    QString Password() const;

protected:
    // Enter in the code goes on to the password.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// One payment type as the till offers it.
struct TqzRetailPaymentType
{
    qint64 Id = 0;
    QString Name;
    bool Cash = false;
};

class TfmRetailPay : public QDialog
{
    Q_OBJECT
public:
    TfmRetailPay(double due, const QList<TqzRetailPaymentType> &types, QWidget *parent = nullptr);

    QLabel *lbDue;
    QLabel *lbReceived;
    QLabel *lbChange;
    // "edPay" + the type's id, in the types' order.
    QList<QLineEdit *> Edits;

    // What each type pays of the due (cash less the change), and what was
    // handed over; valid once accepted.
    QList<TqzRetailPayment> Payments() const { return m_payments; }
    double Received() const { return m_received; }

    void accept() override;

private:
    double typed(int index) const;
    void refresh();

    double m_due;
    QList<TqzRetailPaymentType> m_types;
    QList<TqzRetailPayment> m_payments;
    double m_received = 0;
};

class TfmRetailPickup : public QDialog
{
    Q_OBJECT
public:
    TfmRetailPickup(TqzRetailSale &sale, QWidget *parent = nullptr);

    QTableWidget *gdBills;
    // The bill chosen; 0 when none.
    qint64 BillId() const;
    // Deletes the terminal's hung-up sales once the user agrees.
    void ClearAll();

    void accept() override;

private:
    void load();

    TqzRetailSale &m_sale;
    QList<TqzHungUpBill> m_bills;
};

// Money as the till shows it: two decimals.
QString RetailMoneyText(double money);
// A quantity without trailing zeros.
QString RetailQtyText(double qty);
