#pragma once
// Ids of rows of the demo profile (Data/Demo.WDB) that the client tests
// work with, once for every file of a program: files compiled in one batch
// share a scope, so each cannot keep copies of its own. A file takes them
// with `using namespace DemoIds;`.

#include <QtCore/QtGlobal>

namespace DemoIds {

// Partners.
inline constexpr qint64 kVendor = 10801;      // 华南饮品批发有限公司
inline constexpr qint64 kOtherVendor = 10802; // 广州日用品供应站
inline constexpr qint64 kCustomer = 10803;    // 东方便利店, price kind 1, may owe up to 10000

// Store houses.
inline constexpr qint64 kMainStore = 10301; // 主仓库
inline constexpr qint64 kShopStore = 10302; // 门店仓库

// Goods and their classes.
inline constexpr qint64 kColaClass = 10222; // the goods class of 可乐 and its box
inline constexpr qint64 kCola = 10701;      // "可乐", 330ml, moving average, 240 @1.6 in 主仓库; 2.50 at price kind 1, discount 95
inline constexpr qint64 kColaBox = 10702;   // "可乐", 330ml*24
inline constexpr qint64 kWater = 10711;     // 480 @0.9 in 主仓库
inline constexpr qint64 kNoodles = 10721;   // first in first out, 120 in 主仓库
inline constexpr qint64 kNoodleBox = 10722; // the same by the box of 12
inline constexpr qint64 kPen = 10741;       // no stock, no cost
inline constexpr qint64 kPhone = 10751;     // 智能手机, serial numbers, moving average

// Bill types.
inline constexpr qint64 kPurchaseType = 41; // 采购单
inline constexpr qint64 kSaleType = 109;    // 销售单

// Payment types.
inline constexpr qint64 kCash = 3001; // 现金, the default payment type

} // namespace DemoIds
