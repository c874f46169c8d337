#pragma once
// The till of qzRetail.so, the tab of the action "零售单". Its head names the
// terminal ("cbPos", on line while the till is open), the store house the
// goods leave ("cbStoreHouse"), the cashier and the shift (since when the
// till is open); the lines of the sale ("gdLines"), the running total in
// large type ("lbTotal"), the VIP card with its score and balance, and the
// one input line ("edInput") where a scanner types a bar code and Enter, or
// the cashier a goods code or name.
//
// Everything is keyboard-driven:
//   F2 数量   F3 改价   F4 会员   F5 挂单   F6 取单   F7 折让
//   F8 退货   F9 整单取消   F11 重打小票   F12 收款   Del 删除行
//   ↑ ↓ the line the keys work on
// F2, F3 and F7 turn the input line into the step's input (Enter applies
// it); Esc cancels the step, never the bill. A paid sale prints its
// receipt in the till's print style.

#include "qzRetailSale.h"

#include "qzFormIntf.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TqzRetailAction;
class TqzRetailPrinter;
struct TqzRetailPaymentType;

class TfmRetail : public QWidget, public IqzActionForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm)
    // For whoever drives the till from outside the module (a test): the
    // last bill paid, the step (0 goods, 1 quantity, 2 price, 3 money
    // given up) and the receipt's printer (a TqzPrinter).
    Q_PROPERTY(qint64 LastBillId READ LastBillId)
    Q_PROPERTY(int StepNumber READ StepNumber)
public:
    Q_INVOKABLE explicit TfmRetail(QWidget *parent = nullptr);
    ~TfmRetail() override;

    enum class Step { Goods, Qty, Price, GiveUp };

    // Puts the chosen terminal on line (asking first when another user
    // works at it) and makes the till ready; raises when it cannot.
    void Open();
    // The receipt of a retail bill in the preview.
    void PreviewBill(qint64 billId);

    Step CurrentStep() const { return m_step; }
    int StepNumber() const { return int(m_step); }
    Q_INVOKABLE QObject *ReceiptPrinter();
    TqzRetailSale *Sale() const { return m_sale.get(); }
    // The receipt's printer, made on first use.
    TqzRetailPrinter *Printer();
    qint64 PosId() const;
    // The last bill paid here; 0 before.
    qint64 LastBillId() const { return m_lastBillId; }

    // The commands, also reachable by their keys.
    void EnterInput();
    void CancelStep();
    void BeginQty();
    void BeginPrice();
    void BeginGiveUp();
    void AskCard();
    void HangUp();
    void PickUp();
    void ToggleReturn();
    void CancelBill();
    void DeleteLine();
    void LineUp();
    void LineDown();
    void Pay();
    void Reprint();

    // IqzActionForm
    TqzActionHandler *GetActionObject() override;
    void SetActionObject(TqzActionHandler *action) override;
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }
    TdxBarManager *GetBarManager() override { return m_bars; }
    void SetBarManager(TdxBarManager *bars) override { m_bars = bars; }
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override;
    QObject *GetFormComponent(const QString &name) override;
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    // Asks before goods entered and not paid are left.
    bool CanExit() override;
    QAction *FindAction(const QString &name) override;
    void SetControlFocus(const QString &name) override;
    TcxGrid *GetExportGrid() override { return nullptr; }
    TcxLookAndFeelKind GetUIStyle() override { return lfUltraFlat; }

    QComboBox *cbPos;
    QComboBox *cbStoreHouse;
    QLabel *lbOperator;
    QLabel *lbShift;
    QLabel *lbMode;
    QTableWidget *gdLines;
    QLabel *lbPrompt;
    QLineEdit *edInput;
    QLabel *lbTotal;
    QLabel *lbQty;
    QLabel *lbGiveUp;
    QLabel *lbCardCode;
    QLabel *lbCardName;
    QLabel *lbCardScore;
    QLabel *lbCardBalance;
    QLabel *lbLastBill;
    QLabel *lbChange;
    QLabel *lbStatus;

private:
    QAction *addCommand(const char *name, const QString &caption, const QKeySequence &key, void (TfmRetail::*run)());
    // Runs a step; a failure is told as a tip and the till goes on.
    void guarded(const std::function<void()> &step);
    void setStep(Step step, const QString &prompt);
    void addGoods(const QString &text);
    void refresh();
    void showCard(const TqzRetailCard &card);
    int currentLine() const;
    QList<TqzRetailPaymentType> paymentTypes() const;
    void fillPlaces();
    void registerPos(qint64 posId);
    void takeTerminalsStoreHouse(qint64 posId);
    void unregisterPos();
    // The receipt where the settings send it ("ReceiptOutput"); a reprint
    // (F11) goes to the printer even when receipts are off.
    void printReceipt(qint64 billId, const QString &code, bool reprint);

    TqzRetailAction *m_action = nullptr;
    TdxBarManager *m_bars = nullptr;
    std::shared_ptr<class IqzRetailService> m_service;
    std::unique_ptr<TqzRetailSale> m_sale;
    std::unique_ptr<TqzRetailPrinter> m_printer;
    Step m_step = Step::Goods;
    qint64 m_registeredPos = 0;
    qint64 m_lastBillId = 0;
    QString m_lastCode;
    QDateTime m_openedAt;
    // The card the panel shows: the sale's, or the last sale's after it
    // was paid (with its new score) until the next goods.
    TqzRetailCard m_shownCard;
};
