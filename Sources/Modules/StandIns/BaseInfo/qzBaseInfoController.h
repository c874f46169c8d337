#pragma once
// qzBaseInfo.so: the base-information module's controller. It registers
// the four list actions of the home page and the VIP cards' list under
// fixed ids, and the editors of their kinds, which it takes away again
// before the module goes.

#include "qzClientModuleController.h"

namespace qzBaseInfoIds {
inline constexpr qint64 Goods = 10001;      // "商品信息"
inline constexpr qint64 StoreHouse = 10002; // "仓库信息"
inline constexpr qint64 Employees = 10003;  // "职员信息"
inline constexpr qint64 Partner = 10004;    // "往来单位"
inline constexpr qint64 VipCard = 10005;    // "会员卡"
// Not this module's: the permit that a card's class (its price at the
// till) is changed under, as the server checks it.
inline constexpr qint64 PriceManagement = 10031; // "价格管理"
} // namespace qzBaseInfoIds

class TqzBaseInfoController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzBaseInfoController();
    TqzModuleType GetModuleType() override { return mtBaseInfo; }
    void RegisterModuleActions() override;
    void UnregisterModuleActions() override;
};
