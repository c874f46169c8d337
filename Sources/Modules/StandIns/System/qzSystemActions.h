#pragma once
// The system functions of qzSystem.so, each a dialog of the module:
// opening the business ("开账"), closing and reopening months ("月结存",
// "反月结存", one dialog) and closing the year ("年结存"), changing one's
// password ("修改密码"), the profile's settings ("系统配置") and the users
// and their permits ("用户权限"). The ids are fixed: the profiles' permit
// rows name them, and the server reads the permits of 开账, the closings
// and 系统配置 under the same ids (Sources/ServerCore/qzGuardedActions.h).

#include "qzActions.h"

#include <vector>

namespace qzSystemIds {
inline constexpr qint64 OpenBusiness = 10301;   // "开账"
inline constexpr qint64 MonthBalance = 10302;   // "月结存"
inline constexpr qint64 UnMonthBalance = 10303; // "反月结存"
inline constexpr qint64 YearBalance = 10304;    // "年结存"
inline constexpr qint64 ProfileReset = 10305;   // "系统重建"
inline constexpr qint64 SystemConfig = 10306;   // "系统配置"
inline constexpr qint64 MenuSetup = 10308;      // "菜单设置"
inline constexpr qint64 Promotion = 10309;      // "促销管理"
inline constexpr qint64 ChangePassword = 10311; // "修改密码"
inline constexpr qint64 UserPermit = 10312;     // "用户权限"
inline constexpr qint64 ProfileBackup = 10313;  // "账套备份"
} // namespace qzSystemIds

// Shown while the business is not opened, and only then.
class TqzOpenBusinessAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    static void UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                     bool &needBusinessOpened);
    bool Execute() override;
};

class TqzChangePasswordAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
};

// Seen with 使用, stored with 修改 (as the server asks).
class TqzSystemConfigAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    bool Execute() override;
};

class TqzUserPermitAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
};

// A function on the open books (the closings): hidden until the business
// is open.
class TqzOpenBooksAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                     bool &needBusinessOpened);
};

// The month's closing and reopening: both open the closings' dialog,
// whose buttons follow the two permits.
class TqzMonthBalanceAction : public TqzOpenBooksAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
};

class TqzUnMonthBalanceAction : public TqzMonthBalanceAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
};

class TqzYearBalanceAction : public TqzOpenBooksAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
};

// A backup of the profile the user works on, into a file the server
// names in its backup folder or one he names under the server's home
// (".WBK"); the server takes it from any logged-in user.
class TqzProfileBackupAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
};

// The promotions (TfmPromotion): seen with 使用, new ones and changes
// saved with 修改, deleted with 作废, as the server asks.
class TqzPromotionAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    bool Execute() override;
};

// The class records of the system functions, for the module controller;
// among them 系统重建 and 菜单设置, registered for their permits alone
// (the server checks them; this client has no window for them).
std::vector<const TqzActionClass *> SystemActionClasses();
