/*
 * Finds a bill type's action by a linear scan over a table of pointers to the header's constants.
 */
#include "qzBillTypeActions.h"

namespace {

namespace A = qzBillTypeActions;

// A constant added to the header must be listed here too, or neither function below sees it.
constexpr const TqzBillTypeAction *kActions[] = {
    &A::Purchase,   &A::Sale,       &A::PurchaseReturn,   &A::SaleReturn,   &A::PurchaseOrder, &A::SaleOrder,
    &A::SendIn,     &A::SendOut,    &A::Overflow,         &A::Loss,         &A::ProduceIn,     &A::ProduceOut,
    &A::ProduceOutReturn, &A::MoveGoods, &A::StockCheck, &A::Receive,     &A::Pay,          &A::Retail,        &A::RetailReturn,
    &A::RepairIn,   &A::DoRepair,   &A::RepairOver,       &A::RepairConvert, &A::RepairLoss,   &A::RepairOverflow,
    &A::SequenceChange,
};

} // namespace

std::span<const TqzBillTypeAction *const> BillTypeActions()
{
    return kActions;
}

const TqzBillTypeAction *FindBillTypeAction(const QString &billTypeCode)
{
    // Outer blanks and case do not matter, so " sale " finds Sale; an empty code matches no row.
    const QString code = billTypeCode.trimmed();
    for (const TqzBillTypeAction *action : kActions)
        if (code.compare(QLatin1String(action->BillTypeCode), Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}
