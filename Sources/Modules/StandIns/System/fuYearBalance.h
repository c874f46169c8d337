#pragma once
// "年结存": the year's closing. The user says what the new year keeps
// (draft bills, orders, promotion rules, price bills) and confirms; the
// server backs the profile up, clears what is not kept and carries the
// accounts' balances over (YearBalance). It refuses while another client
// works on the profile or a retail sale is not posted; its word is shown
// and the dialog stays.

#include <QtWidgets/QDialog>

class QCheckBox;
class QPushButton;

class TfmYearBalance : public QDialog
{
    Q_OBJECT
public:
    explicit TfmYearBalance(QWidget *parent = nullptr);

    QCheckBox *ckRemainDraft;
    QCheckBox *ckRemainOrderBill;
    QCheckBox *ckRemainPromotionRules;
    QCheckBox *ckRemainPriceBill;
    QPushButton *btnOk;

    static bool Execute(QWidget *parent = nullptr);

private:
    void yearBalance();
};
