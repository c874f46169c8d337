#pragma once
// The refusals of the profile's guard triggers (99_ClientGuards.sql) that
// the suites of the client's rights expect: what a client reads when its
// statement or delta would write what only the server's operations write.

#include <QtCore/QString>

namespace ClientGuardTexts {

inline const QString Stock = QStringLiteral("库存只能由单据审核（qzBillService.PostBill）和期初单据（qzBillService.SaveBillData）写入，"
                                            "不能通过SQL修改！");
inline const QString Accounts = QStringLiteral("科目的期初、发生额和余额只能由单据审核（qzBillService.PostBill）、期初设置"
                                               "（qzFinanceService.SaveIniAccount）和月结（qzSystemService.MonthBalance）写入，"
                                               "不能通过SQL修改！");
inline const QString CardMoney = QStringLiteral("会员卡的金额和积分只能由零售收银（qzRetailService.PostRetailBill）、修改积分"
                                                "（qzBillService.ModifyVIPScore）和会员卡的保存（qzBaseInfoService.SaveBaseInfo）"
                                                "写入，不能通过SQL修改！");
inline const QString Settings = QStringLiteral("账套设置只能由保存设置（qzSystemService.SaveDBConfig）、开账"
                                               "（qzSystemService.OpenBusiness）和月结年结写入，不能通过SQL修改！");
inline const QString MonthClosing = QStringLiteral("月结记录只能由月结和反月结（qzSystemService.MonthBalance、UnMonthBalance）"
                                                   "写入，不能通过SQL修改！");
inline const QString Auditor = QStringLiteral("单据的审核人只能由审核（qzBillService.PostBill）写入，不能直接修改！");

} // namespace ClientGuardTexts
