#pragma once
// The bill form of the module's transfers and settlements: the shared bill
// form with what their headers need. A transfer ("调拨单") names the store
// house its goods leave ("调出仓库", the bill's SRCSTOREHOUSE_ID) beside
// the one they enter ("调入仓库") and has no partner or money; a
// settlement ("收款单", "付款单") has a partner and the money received or
// paid, and no lines and no store house.

#include "fuBillAction.h"

class TfmStandInBill : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmStandInBill(QWidget *parent = nullptr);

    TybDBBaseInfoEdit *edSrcStoreHouse;

    // The header of the handler's bill type.
    void SetActionObject(TqzActionHandler *actionObject) override;
    // The source store house's item too.
    TdxLayoutItem *FindLayoutItem(QWidget *control) override;

protected:
    QWidget *GetFirstFocusControl() override;

private:
    TdxLayoutItem *m_srcStoreHouseItem = nullptr;
};
