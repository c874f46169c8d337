#pragma once
// The form of the take-in bill: the bill form with the customer's contact
// in the header, lines describing each item taken in (serial number,
// warranty, fault, suggestion, estimated fee, advance, replacement), and
// the customer's repair history below the lines.

#include "fuBillAction.h"

class QCheckBox;
class QGroupBox;
class TqzRepairHistory;

class TfmRepairIn : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairIn(QWidget *parent = nullptr);
    ~TfmRepairIn() override;

    TcxCustomEdit *edLinkMan;
    TcxCustomEdit *edLinkTel;
    TcxCustomEdit *edLinkAddr;
    QCheckBox *ckShowHistory;
    QGroupBox *gbHistory;
    TqzRepairHistory *History;

    void InitForm() override;
    // A line's goods, serial number or replacement changed: the item's
    // purchase data and warranty from the server, then the warranty state
    // from the purchase date and the client's today.
    void DetailFieldChanged(TDADataTable &table, TDAField &field) override;
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    void InitDetailColumns() override;
    // No reference bills.
    void AddRefBillButtons() override {}
    // The partner's repair history, when it is to be shown.
    void RefreshHistory();
    // The contact of the chosen partner and its history.
    void PartnerSelected();
    void ckShowHistoryClick();

protected:
    QWidget *GetFirstFocusControl() override;

private:
    void buildRepairColumns();
    void chooseFault();
    void readRepairInfo(TDADataTable &table, const QString &sequenceCode, bool keepPurchase);
    void updateWarrantType(TDADataTable &table);
    void takeLinesAdvance();

    bool m_changing = false;
    int m_linesListener = -1;
};
