#pragma once
// The form of the hand-back bill: the task's take-in code, the customer's
// contact, the repair type and fees with the advance, the amount due and
// the amount received in the header; two levels of lines, the replacement
// goods lent at take-in ("代用商品", each returned or sold) and the parts
// used in the repair ("配件/商品列表", read when its tab is chosen); below
// them the goods under repair and the customer's repair history.

#include "fuBillAction.h"

class QCheckBox;
class TcxImageComboBox;
class TqzRepairGoodsPanel;

class TfmRepairOver : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairOver(QWidget *parent = nullptr);

    TcxCustomEdit *edRefBillCode;
    TcxImageComboBox *edRepairType;
    TcxCustomEdit *edFee1;
    TcxCustomEdit *edFee2;
    TcxCustomEdit *edStoredMoney;
    QCheckBox *ckShowRepairGoodsInfo;
    TqzRepairGoodsPanel *RepairGoods;
    // The parts level and its table.
    TcxGridLevel *lvBilldetail1;
    TcxGridDBTableView *cvBillDetail1;
    TDADataTable cdsMaterials{QStringLiteral("P_GETMATERIALS")};

    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    void InitDetailColumns() override;
    void AddRefBillButtons() override {}
    // The sales amount is focusable only on a sold line of goods.
    void UpdateActions() override;
    // A returned line sells nothing.
    void DetailFieldChanged(TDADataTable &table, TDAField &field) override;
    // Fills the goods page from the server's row of the bill's task;
    // answers the goods id (Null without a row).
    QVariant LoadRepairGoodsInfo(qint64 billId);
    // The history of the partner and goods, while its page is shown.
    void RefreshHistory();
    // The parts of the bill's task from the server (none without a task).
    void LoadMaterials();
    void ckShowRepairGoodsInfoClick();
    void BillDetailGridActiveTabChanged(TcxGridLevel *level);

protected:
    QWidget *GetFirstFocusControl() override;

private:
    void buildHeader();
    void buildMaterials();
};
