#pragma once
// The kinds of client plug-in module; the module catalogue lists its modules
// by this kind. Members and ordinals are contracts (see qzTypes.h).

#include <QtCore/QObject>

namespace qzModuleTypes {
Q_NAMESPACE

enum TqzModuleType {
    mtSystem, mtBaseInfo, mtBill, mtQuery, mtRetail, mtSequence, mtMaterialFlow, mtPushMoney, mtRepair
};
Q_ENUM_NS(TqzModuleType)

} // namespace qzModuleTypes

using qzModuleTypes::TqzModuleType;
using enum qzModuleTypes::TqzModuleType;
