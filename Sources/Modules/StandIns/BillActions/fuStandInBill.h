#pragma once
// The bill form of the module's transfers and settlements: the shared bill
// form with what their headers need. A transfer ("调拨单") names the store
// house its goods leave ("调出仓库", the bill's SRCSTOREHOUSE_ID) beside
// the one they enter ("调入仓库") and has no partner or money; a
// settlement ("收款单", "付款单") has a partner and the money received or
// paid, and no lines and no store house. A stock count ("盘点单") has its
// store house and day ("盘点日期") and shows the quantities counted, the
// books' and their difference instead of prices and money.

#include "fuBillAction.h"

class TfmStandInBill : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmStandInBill(QWidget *parent = nullptr);

    TybDBBaseInfoEdit *edSrcStoreHouse;
    // "合并盘点单" of stock counts (TfmMergeStockCheck), for a user who
    // may make new ones.
    QAction *actMergeStockCheck = nullptr;

    // The header of the handler's bill type.
    void SetActionObject(TqzActionHandler *actionObject) override;
    // The source store house's item too.
    TdxLayoutItem *FindLayoutItem(QWidget *control) override;
    // A stock check's quantity columns are named after what its bill
    // holds: counts, or the differences made from them.
    void AfterFillBillData() override;
    void UpdateActions() override;

protected:
    QWidget *GetFirstFocusControl() override;
    void AddCustomButtons() override;

private:
    void showCountCaptions();
    TdxLayoutItem *m_srcStoreHouseItem = nullptr;
};
