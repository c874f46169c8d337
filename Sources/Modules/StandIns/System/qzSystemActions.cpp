#include "qzSystemActions.h"

#include "fuChangePassword.h"
#include "fuMonthBalance.h"
#include "fuOpenBusiness.h"
#include "fuSystemConfig.h"
#include "fuUserPermit.h"
#include "fuYearBalance.h"

#include "qzActionManager.h"
#include "qzClientClasses.h"

void TqzOpenBusinessAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::OpenBusiness, QStringLiteral("开账"), cls, nullptr, atSystem);
}

void TqzOpenBusinessAction::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                                 bool &needBusinessOpened)
{
    TqzNonFormAction::UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    // Books are opened once.
    visible = visible && !ClientConfig()->BusinessOpened;
    enabled = enabled && visible;
}

bool TqzOpenBusinessAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmOpenBusiness::Execute();
}

void TqzOpenBooksAction::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                              bool &needBusinessOpened)
{
    TqzNonFormAction::UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    needBusinessOpened = !ClientConfig()->BusinessOpened;
    visible = visible && ClientConfig()->BusinessOpened;
    enabled = enabled && visible;
}

void TqzMonthBalanceAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::MonthBalance, QStringLiteral("月结存"), cls, nullptr, atSystem);
}

bool TqzMonthBalanceAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmMonthBalance::Execute();
}

void TqzUnMonthBalanceAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::UnMonthBalance, QStringLiteral("反月结存"), cls, nullptr,
                                       atSystem);
}

void TqzYearBalanceAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::YearBalance, QStringLiteral("年结存"), cls, nullptr, atSystem);
}

bool TqzYearBalanceAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmYearBalance::Execute();
}

void TqzChangePasswordAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::ChangePassword, QStringLiteral("修改密码"), cls, nullptr, atSystem);
}

bool TqzChangePasswordAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmChangePassword::Execute();
}

void TqzSystemConfigAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::SystemConfig, QStringLiteral("系统配置"), cls, nullptr, atSystem);
}

void TqzSystemConfigAction::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptDo, ptEdit}, true);
}

bool TqzSystemConfigAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmSystemConfig::Execute(HasPermit(ptEdit));
}

void TqzUserPermitAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::UserPermit, QStringLiteral("用户权限"), cls, nullptr, atSystem);
}

bool TqzUserPermitAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmUserPermit::Execute();
}

std::vector<const TqzActionClass *> SystemActionClasses()
{
    return {&ActionClassOf<TqzOpenBusinessAction>(),   &ActionClassOf<TqzMonthBalanceAction>(),
            &ActionClassOf<TqzUnMonthBalanceAction>(), &ActionClassOf<TqzYearBalanceAction>(),
            &ActionClassOf<TqzChangePasswordAction>(), &ActionClassOf<TqzSystemConfigAction>(),
            &ActionClassOf<TqzUserPermitAction>()};
}
