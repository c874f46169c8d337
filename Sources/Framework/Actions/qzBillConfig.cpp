/*
 * Derives a bill's type, goods flag and numbering rules from the handler's action descriptor and
 * the client settings. LoadDefaults stores the type code that IsBillType compares, so it has to
 * run before the type and numbering-at-save questions. The numbering methods read the client
 * settings anew at each call.
 */
#include "qzBillConfig.h"

#include "qzBillActionBase.h"

#include "qzClientClasses.h"

void TqzBillConfiguration::LoadDefaults()
{
    // Without a descriptor the type code becomes empty and IsGoodsBill false.
    const TqzActionDescriptor *descriptor = m_handler ? m_handler->Properties() : nullptr;
    BillTypeCode = descriptor ? descriptor->BillTypeCode : QString();
    IsGoodsBill = descriptor && descriptor->HasGoodsDetail;
    CanMultiInfo = ClientConfig()->CanMultiInfo;
}

bool TqzBillConfiguration::IsBillType(const QString &code) const
{
    return BillTypeCode.compare(code, Qt::CaseInsensitive) == 0;
}

bool TqzBillConfiguration::IsBillType(const QStringList &codes) const
{
    return codes.contains(BillTypeCode, Qt::CaseInsensitive);
}

bool TqzBillConfiguration::IsActionType(TqzActionType type) const
{
    const TqzActionDescriptor *descriptor = m_handler ? m_handler->Properties() : nullptr;
    return descriptor && descriptor->ActionType == type;
}

bool TqzBillConfiguration::IsActionType(std::initializer_list<TqzActionType> types) const
{
    for (TqzActionType type : types) {
        if (IsActionType(type))
            return true;
    }
    return false;
}

bool TqzBillConfiguration::GetCanMultiInfo() const
{
    return IsBillType(QStringLiteral("StockCheck")) ? CanMultiInfo : ClientConfig()->CanMultiInfo;
}

bool TqzBillConfiguration::GetNewBillCodeAfterPost() const
{
    return ClientConfig()->NewBillNumberAfterPost;
}

bool TqzBillConfiguration::GetNewBillCodeAfterSave() const
{
    // With NewBillNumberAfterPost on, "StockCheck" gives false but "IniGoodsStock" true, so for
    // the latter both numbering methods answer true.
    return !ClientConfig()->NewBillNumberAfterPost ||
           IsBillType(QStringList{QStringLiteral("IniGoodsStock"), QStringLiteral("IniAngencyIn"),
                                  QStringLiteral("IniAngencyOut")});
}
