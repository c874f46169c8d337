#pragma once
// The form of the repair bill: the task's take-in code, repair type and
// fees in the header, the parts used as lines (each out of its own store
// house), and below them the goods under repair and the customer's repair
// history on two pages.

#include "fuBillAction.h"

class QCheckBox;
class TcxImageComboBox;
class TqzRepairGoodsPanel;

class TfmDoRepair : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmDoRepair(QWidget *parent = nullptr);

    TcxCustomEdit *edRefBillCode;
    TcxImageComboBox *edRepairType;
    TcxCustomEdit *edFee1;
    TcxCustomEdit *edFee2;
    QCheckBox *ckShowRepairGoodsInfo;
    // The goods under repair and the history below the lines.
    TqzRepairGoodsPanel *RepairGoods;

    void InitForm() override;
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    void InitDetailColumns() override;
    void AddRefBillButtons() override {}
    // New and delete line only on an editable list.
    void UpdateActions() override;
    // Fills the goods page from the server's row of the bill's task;
    // answers the goods id (Null without a row).
    QVariant LoadRepairGoodsInfo(qint64 billId);
    // The history of the partner and goods, while its page is shown.
    void RefreshHistory();
    void edRepairTypePropertiesChange();
    void ckShowRepairGoodsInfoClick();

protected:
    QWidget *GetFirstFocusControl() override;

private:
    void buildRepairHeader();
    QVariant billRepairType();

    QVariant m_repairType;
    bool m_typeChanging = false;
};
