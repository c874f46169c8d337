#pragma once
// The controller of qzRepair.so, the repair-service module: one per
// process, made when the library is first asked for it. It registers the
// module's actions with their fixed ids, in the order of the module's
// action table, and while the module is registered the fault editor is
// the editor of repair faults (unless another module gave one first).

#include "qzBillTypeActions.h"
#include "qzClientModuleController.h"

namespace qzRepairIds {
// The fixed action ids, in registration order; the server keys the users'
// permits by them.
inline constexpr qint64 RepairManage = 0x48D9471B01735078;           // "维修管理"
inline constexpr qint64 RepairIn = qzBillTypeActions::RepairIn.ActionId; // "维修接件单"
inline constexpr qint64 DoRepair = qzBillTypeActions::DoRepair.ActionId; // "维修单"
inline constexpr qint64 RepairOver = qzBillTypeActions::RepairOver.ActionId; // "维修取件单"
inline constexpr qint64 RepairConvert = qzBillTypeActions::RepairConvert.ActionId; // "维修品转库单"
inline constexpr qint64 RepairStockReport = 0x329AB028016C5078;      // "维修品库存查询"
inline constexpr qint64 RepairLoss = qzBillTypeActions::RepairLoss.ActionId; // "维修品报损单"
inline constexpr qint64 RepairOverflow = qzBillTypeActions::RepairOverflow.ActionId; // "维修品报溢单"
inline constexpr qint64 RepairFaultClass = 0x204733C701655078;       // "维修故障类别"
inline constexpr qint64 RepairFault = 0x53AC6E0F01785078;            // "维修故障"
inline constexpr qint64 RepairUncompleteReport = 0x76DDC0E900915078; // "维修时限报警"
inline constexpr qint64 RepairHistoryReport = 0x513831EB01785078;    // "维修记录查询"
} // namespace qzRepairIds

class TqzRepairController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzRepairController();

    TqzModuleType GetModuleType() override { return mtRepair; }
    void RegisterModuleActions() override;
    void UnregisterModuleActions() override;
};
