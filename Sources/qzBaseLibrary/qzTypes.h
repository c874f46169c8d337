#pragma once
// The system-wide business enumerations. Their member names and ordinals are
// contracts: remote structures and message attributes carry the ordinal, the
// object-to-XML storage writes the member name, and some ordinals are stored
// in profile databases. Never reorder, rename or insert members.
//
// Each enumeration is registered with Qt's meta-object system, so its members
// are reachable by name (QMetaEnum::fromType<TqzBillStatus>()) and it can be
// the type of a Q_PROPERTY. The members are also brought into the global
// scope, as the system's code names them without qualification (bsNormal).
//
// A Q_PROPERTY must name the type with its namespace,
//   Q_PROPERTY(qzTypes::TqzBillStatus Status ...)
// or moc does not see that it is an enumeration and the property has no
// member names (QMetaProperty::isEnumType() is false).

#include <QtCore/QList>
#include <QtCore/QObject>

namespace qzTypes {
Q_NAMESPACE

enum TqzTreeType { ttPartner, ttGoods, ttStoreHouse, ttDepartment, ttAccount };
Q_ENUM_NS(TqzTreeType)

enum TqzBillOpenMode { bomOpen, bomNew };
Q_ENUM_NS(TqzBillOpenMode)

// The bill states; BILL.BILLSTATUS stores 0 to 2, and the retail service
// stores 3 for a hung-up retail bill although bsHangup is 4 here.
enum TqzBillStatus { bsNormal, bsAudited, bsRedWord, bsDiscarded, bsHangup, bsCanNotNew };
Q_ENUM_NS(TqzBillStatus)

enum TqzGoodsSelectType { gstAny, gstCode, gstBarCode, gstName, gstPy };
Q_ENUM_NS(TqzGoodsSelectType)

// The last two members begin with "gl", not "glt".
enum TqzGoodsLookupType {
    gltName, gltUnit, gltCode, gltBarcode, gltSpecial, gltExpProperty1, gltExpProperty2,
    gltExpProperty3, gltExpProperty4, gltHelpUnit, glGuaranteeDays, glOverDate
};
Q_ENUM_NS(TqzGoodsLookupType)

enum TqzSelectType {
    stGoods, stUser, stGoodsType, stVendor, stCustomer, stStoreHouse, stAccount, stDepartment,
    stPOS, stShop, stPartner, stBillType, stMaterialFlowCompany, stFactory
};
Q_ENUM_NS(TqzSelectType)

enum TqzCondition {
    pcEqual, pcDifferent, pcMajor, pcLess, pcMajorOrEqual, pcLessOrEqual, pcLike, pcIn,
    pcContaining, pcIsNull, pcIsNotNull, pcBetween
};
Q_ENUM_NS(TqzCondition)

enum TqzBackupTimeType { bttDay, bttWeek, bttMonth };
Q_ENUM_NS(TqzBackupTimeType)

enum TqzQueryType { qtSQL, qtStoredProc };
Q_ENUM_NS(TqzQueryType)

enum TqzDialogType { pdtHint, pdtWarn, pdtError, pdtQuery, pdtNormal };
Q_ENUM_NS(TqzDialogType)

enum TqzButtonType { pbtOk, pbtCancel, pbtYes, pbtNo, pbtExit };
Q_ENUM_NS(TqzButtonType)

enum TqzDialogResult { pdrOk, pdrCancel, pdrYes, pdrNo, pdrExit, pdrNone };
Q_ENUM_NS(TqzDialogResult)

// Also the server kind of qzConsts.
enum TqzServerType { stHTTP, stTCP };
Q_ENUM_NS(TqzServerType)

enum TqzRetailMode { rmView, rmEdit, rmVIP };
Q_ENUM_NS(TqzRetailMode)

enum TqzPromotionType { ptSale, ptRetail };
Q_ENUM_NS(TqzPromotionType)

enum TqzCostECCType { etFIFO, etLIFO, etAvg, etManual };
Q_ENUM_NS(TqzCostECCType)

// The kind of a base-information record. The ordinal travels in the
// base-information registry, lists and change messages; the member name is
// the root element of a base-information list's XML. bitNone marks no kind
// (also: no record is being edited).
enum TqzBaseInfoType {
    bitCompany, bitDepartMent, bitEmployee, bitRole, bitGoodsClass, bitPartnerClass,
    bitStoreHouseClass, bitGoods, bitPartner, bitStoreHouse, bitAccount, bitPaymentType,
    bitVIPCardClass, bitVIPCard, bitVIPScore, bitShop, bitBillType, bitPos,
    bitMaterialFlowCompany, bitPushMoneyPlan, bitBarCodeType, bitRepairFaultClass,
    bitRepairFault, bitPriceProtect, bitFactoryClass, bitFactory, bitNone
};
Q_ENUM_NS(TqzBaseInfoType)

} // namespace qzTypes

using qzTypes::TqzTreeType;
using qzTypes::TqzBillOpenMode;
using qzTypes::TqzBillStatus;
using qzTypes::TqzGoodsSelectType;
using qzTypes::TqzGoodsLookupType;
using qzTypes::TqzSelectType;
using qzTypes::TqzCondition;
using qzTypes::TqzBackupTimeType;
using qzTypes::TqzQueryType;
using qzTypes::TqzDialogType;
using qzTypes::TqzButtonType;
using qzTypes::TqzDialogResult;
using qzTypes::TqzServerType;
using qzTypes::TqzRetailMode;
using qzTypes::TqzPromotionType;
using qzTypes::TqzCostECCType;
using qzTypes::TqzBaseInfoType;
using enum qzTypes::TqzTreeType;
using enum qzTypes::TqzBillOpenMode;
using enum qzTypes::TqzBillStatus;
using enum qzTypes::TqzGoodsSelectType;
using enum qzTypes::TqzGoodsLookupType;
using enum qzTypes::TqzSelectType;
using enum qzTypes::TqzCondition;
using enum qzTypes::TqzBackupTimeType;
using enum qzTypes::TqzQueryType;
using enum qzTypes::TqzDialogType;
using enum qzTypes::TqzButtonType;
using enum qzTypes::TqzDialogResult;
using enum qzTypes::TqzServerType;
using enum qzTypes::TqzRetailMode;
using enum qzTypes::TqzPromotionType;
using enum qzTypes::TqzCostECCType;
using enum qzTypes::TqzBaseInfoType;

// A growable array of record ids.
using TqzIdListType = QList<qint64>;
// A growable array of dialog buttons.
using TqzButtonTypeArray = QList<TqzButtonType>;
