/*
 * Registers the till's action with its form and permits, and runs it: the base class brings up the
 * form, then the till is opened on it, and a bill's receipt is previewed if one was asked for.
 */
#include "qzRetailAction.h"

#include "fuRetail.h"

#include "qzActionManager.h"
#include "qzParams.h"

void TqzRetailAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzRetailIds::Retail, QStringLiteral("零售单"), cls, &TfmRetail::staticMetaObject,
                                       atRetail);
}

void TqzRetailAction::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptDo, ptPrint, ptPrintPreview}, true);
}

bool TqzRetailAction::Execute()
{
    if (!TqzFormAction::Execute())
        return false;
    if (auto *till = qobject_cast<TfmRetail *>(GetActionForm()))
        till->Open();
    return true;
}

// The till is opened before any preview; without "BillId" this does the same as Execute().
bool TqzRetailAction::ExecuteWithParams(const TqzParams &params)
{
    if (!Execute())
        return false;
    const TDAParam *bill = params.Find(QStringLiteral("BillId"));
    if (bill)
        if (auto *till = qobject_cast<TfmRetail *>(GetActionForm()))
            till->PreviewBill(bill->Value().toLongLong());
    return true;
}
