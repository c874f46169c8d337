#pragma once
// The base of the bill actions: a form action that starts a new bill when
// it runs, unless told to open an existing one (OpenBill) instead. The
// client's bill handler derives from it and does the loading.

#include "qzFormAction.h"
#include "qzTypes.h"

class IqzBillForm;
class TqzBillConfiguration;
class TqzBillDataObject;
class TqzBillGoodsList;
class TqzBillRecalc;

class TqzBillActionBase : public TqzFormAction
{
    Q_OBJECT
public:
    using TqzFormAction::TqzFormAction;

    // The bill on screen, as the bill's helper objects read it.
    qint64 BillId = 0;
    QString BillCode;
    TqzBillStatus BillStatus = bsNormal;
    // Set while a new bill has been made and not yet saved or opened.
    bool NewBillPending = false;
    // True from the first step of the handler's destruction on.
    bool IsDestroying = false;

    // The helper objects, made and owned by the bill handler (nullptr
    // until it made them).
    TqzBillConfiguration *BillConfig = nullptr;
    TqzBillDataObject *BillDataObject = nullptr;
    TqzBillGoodsList *GoodsList = nullptr;
    TqzBillRecalc *Recalc = nullptr;

    // The action form as a bill form; nullptr without one.
    IqzBillForm *GetFormIntf();

    // Whether Execute starts a new bill; the controller clears it before
    // it runs the action to open a bill.
    bool AutoNewBill = true;

    // Loads the bill into the form; with checkToSave, unsaved changes of
    // the bill shown are offered for saving first.
    virtual void OpenBill(qint64 billId, bool checkToSave) = 0;

    // Waits for the business to be opened, besides the user's permit.
    static void UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                     bool &needBusinessOpened);
};
