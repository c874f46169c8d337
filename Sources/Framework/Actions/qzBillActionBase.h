#pragma once
// The base of the bill actions: a form action that starts a new bill when
// it runs, unless told to open an existing one (OpenBill) instead. The
// client's bill handler derives from it and does the loading.

#include "qzFormAction.h"

class TqzBillActionBase : public TqzFormAction
{
    Q_OBJECT
public:
    using TqzFormAction::TqzFormAction;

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
