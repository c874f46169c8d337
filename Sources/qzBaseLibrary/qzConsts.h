#pragma once
// Permits, permit groups, form and server kinds and the system's sender
// identifier. Like every enumeration of the system, the members and their
// ordinals are contracts of the XML and wire formats (see qzTypes.h).

#include "qzSet.h"
#include "qzTypes.h"

#include <QtCore/QUuid>

namespace qzConsts {
Q_NAMESPACE

enum TqzPermitType {
    ptDo, ptNew, ptEdit, ptDelete, ptPrint, ptPrintPreview, ptAudit, ptRed, ptViewCost,
    ptExport, ptViewCredence, ptExcel, ptAttachment
};
Q_ENUM_NS(TqzPermitType)

// The permit groups; "Angency" is how the system spells it.
enum TqzActionType {
    atSystem, atIniAccount, atBaseInfo, atPurchaseBill, atPurchaseReport, atSaleBill,
    atSaleReport, atStockBill, atStockReport, atFinanceBill, atFinanceReport, atRetail,
    atRetailReport, atAngencyBill, atAngencyReport, atOtherReport, atPriceManager,
    atPushMoney, atRepair, atFood
};
Q_ENUM_NS(TqzActionType)

enum TqzFormType { ftBill, ftQuery, ftDialog, ftOther };
Q_ENUM_NS(TqzFormType)

enum TqzSequenceSupportType { stNone, stInput, stOutPut, stDynamic };
Q_ENUM_NS(TqzSequenceSupportType)

} // namespace qzConsts

using qzConsts::TqzPermitType;
using qzConsts::TqzActionType;
using qzConsts::TqzFormType;
using qzConsts::TqzSequenceSupportType;
using enum qzConsts::TqzPermitType;
using enum qzConsts::TqzActionType;
using enum qzConsts::TqzFormType;
using enum qzConsts::TqzSequenceSupportType;

using TqzPermitTypeSet = TqzSet<TqzPermitType>;
using TqzActionTypeSet = TqzSet<TqzActionType>;

// The caption of each permit, indexed by TqzPermitType.
extern const QString TqzPermitTypeCaption[13];
// The caption of each permit group, indexed by TqzActionType.
extern const QString PERMIT_GROUP[20];

// The sender identifier that the server writes into the header of every
// message it sends itself, so that a client can tell server messages from
// those of other clients.
inline constexpr QUuid SysGUID{0xC5AE0B57, 0x17B2, 0x44B4, 0x95, 0xC2, 0x3C, 0xA9, 0xEB, 0xF2, 0xC5, 0xCF};
