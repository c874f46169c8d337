#pragma once
// The class tabs that the lists' "类别" command opens, each the shared
// class form (TfmBaseInfoClass) over one class table: goods classes
// ("商品类别", GOODSCLASS), partner classes ("往来单位类别", PARTNERCLASS),
// store-house classes ("仓库类别", STOREHOUSECLASS) and departments
// ("部门信息", DEPARTMENT). Run with a class id as first parameter, the
// tab opens on that class.

#include "fuBaseInfoClass.h"

namespace qzBaseInfoIds {
inline constexpr qint64 GoodsClass = 10011;      // "商品类别"
inline constexpr qint64 StoreHouseClass = 10012; // "仓库类别"
inline constexpr qint64 Department = 10013;      // "部门信息"
inline constexpr qint64 PartnerClass = 10014;    // "往来单位类别"
} // namespace qzBaseInfoIds

// The class actions, for the controller to register.
QList<const TqzActionClass *> BaseInfoClassActions();
