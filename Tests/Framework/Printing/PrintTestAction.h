#pragma once
// The action the printing tests print for: registered once under 9801
// "商品信息打印", a bill action whose bill id the print log takes, with
// permits a test sets (all granted at first).

#include "Actions/qzBillActionBase.h"
#include "qzActionManager.h"
#include "qzActions.h"

#include <QtCore/QSet>

class TPrintTestAction : public TqzBillActionBase
{
    Q_OBJECT
public:
    using TqzBillActionBase::TqzBillActionBase;

    static constexpr qint64 kId = 9801;
    static QString Name() { return QStringLiteral("商品信息打印"); }
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(kId, Name(), cls, nullptr, atBaseInfo);
    }

    // A new handler of the registered class (registered on first use).
    static std::unique_ptr<TPrintTestAction> Make()
    {
        if (!ActionRepository()->ActionExists(kId))
            RegisterSelf(ActionClassOf<TPrintTestAction>());
        auto action = std::make_unique<TPrintTestAction>();
        action->Class = &ActionClassOf<TPrintTestAction>();
        return action;
    }

    void OpenBill(qint64 billId, bool) override { BillId = billId; }
    bool HasPermit(TqzPermitType kind) override { return !Refused.contains(kind); }
    QSet<TqzPermitType> Refused;
};
