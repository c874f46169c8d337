#pragma once
// The till ("零售单"), the retail module's one action: a form action whose
// tab is the point of sale (TfmRetail). Opened with a parameter "BillId"
// (the action controller opens retail bills so), it previews that bill's
// receipt. Its id is fixed: the profiles' permit rows and print styles
// name it.

#include "qzBillTypeActions.h"
#include "qzFormAction.h"

namespace qzRetailIds {
inline constexpr qint64 Retail = qzBillTypeActions::Retail.ActionId; // "零售单"
} // namespace qzRetailIds

class TqzRetailAction : public TqzFormAction
{
    Q_OBJECT
public:
    using TqzFormAction::TqzFormAction;

    static void RegisterSelf(const TqzActionClass &cls);
    // Selling, and printing and previewing receipts.
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);

    // Shows the till; its terminal goes on line the first time.
    bool Execute() override;
    bool ExecuteWithParams(const TqzParams &params) override;
    int GetActionImageIndex() override { return 45; }
};
