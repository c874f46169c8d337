/*
 * Registers the system functions under their fixed ids and runs them when called.
 * SystemActionClasses gives out the class records, and each class supplies its id and caption, its
 * permit types where it declares them, and its rule for being shown. An Execute here runs the base
 * Execute first and then hands over to a dialog class, whose result it returns; the profile backup
 * instead asks for a file name and calls the server itself. The opening of the business and the
 * closings both read BusinessOpened from the shared ClientConfig, with opposite effect on their
 * visibility.
 */
#include "qzSystemActions.h"

#include "fuChangePassword.h"
#include "fuMonthBalance.h"
#include "fuOpenBusiness.h"
#include "fuPromotion.h"
#include "fuSystemConfig.h"
#include "fuUserPermit.h"
#include "fuYearBalance.h"

#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzPermitOnlyAction.h"

#include "qzLibrary_Intf.h"

#include "qzExceptions.h"

#include "TROBinMessage.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QInputDialog>

void TqzOpenBusinessAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::OpenBusiness, QStringLiteral("开账"), cls, nullptr, atSystem);
}

void TqzOpenBusinessAction::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                                 bool &needBusinessOpened)
{
    // The base decides first and the lines below only narrow its answer, so a function it hides or
    // disables stays that way.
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

// Inherited by the month and year closings, which declare no rule of their own. With
// BusinessOpened false, needBusinessOpened becomes true and both visible and enabled end false;
// with it true, needBusinessOpened is false and the base's visible stands.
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

// Only the registration differs from the month's closing: Execute is inherited, so this id opens
// the same dialog under a permit of its own.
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

void TqzProfileBackupAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::ProfileBackup, QStringLiteral("账套备份"), cls, nullptr, atSystem);
}

bool TqzProfileBackupAction::Execute()
{
    TqzNonFormAction::Execute();
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("fmProfileBackup"));
    dialog.setWindowTitle(QStringLiteral("账套备份"));
    dialog.setLabelText(QStringLiteral("备份账套“%1”到文件（服务器主目录下的相对路径，扩展名.WBK；\n"
                                       "不填则由服务器命名并存入备份目录）：")
                            .arg(ClientConfig()->ProfileName));
    dialog.setOkButtonText(QStringLiteral("备份"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // Cancelling returns false before any call to the server.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        TqzClientUtils::BeginWait();
        // The guard ends the wait on every way out of the try block. On a failure it runs before
        // the handlers below, so the tip appears when the wait is already over.
        const auto restore = qScopeGuard([] { TqzClientUtils::EndWait(); });
        // An input of blanks only is trimmed to an empty name, which leaves the naming to the
        // server.
        CoqzService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel())
            ->BackupProfile(ClientConfig()->ProfileName, dialog.textValue().trimmed());
    } catch (const EqzAbort &) {
        // Caught ahead of the general handler so that an abort goes on to the caller and is not
        // shown as a failure tip.
        throw;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        return false;
    }
    TqzClientUtils::ShowTip(QStringLiteral("账套备份成功！"));
    return true;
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
    // The dialog opens without ptEdit too; it is told by this flag whether the user holds it.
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

void TqzPromotionAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzSystemIds::Promotion, QStringLiteral("促销管理"), cls, nullptr, atPriceManager);
}

// Execute asks for ptEdit and ptDelete by these same types, so the two places must be changed
// together.
void TqzPromotionAction::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptDo, ptEdit, ptDelete}, true);
}

bool TqzPromotionAction::Execute()
{
    TqzNonFormAction::Execute();
    return TfmPromotion::Execute(HasPermit(ptEdit), HasPermit(ptDelete));
}

namespace {

constexpr TqzPermitOnlyKind kProfileReset{qzSystemIds::ProfileReset, "系统重建", atSystem, {ptDo}};
constexpr TqzPermitOnlyKind kMenuSetup{qzSystemIds::MenuSetup, "菜单设置", atSystem, {ptDo}};

// Q_OBJECT in a source file needs the include of the .moc file at the end; without it the
// meta-object code of these two classes would be missing.
class TqzProfileResetPermitAction : public TqzPermitOnlyAction<kProfileReset>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TqzMenuSetupPermitAction : public TqzPermitOnlyAction<kMenuSetup>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

} // namespace

// A new function must be added here to be among the records handed out. TqzOpenBooksAction is left
// out, being only the common base of the closings with no id of its own.
std::vector<const TqzActionClass *> SystemActionClasses()
{
    return {&ActionClassOf<TqzOpenBusinessAction>(),   &ActionClassOf<TqzMonthBalanceAction>(),
            &ActionClassOf<TqzUnMonthBalanceAction>(), &ActionClassOf<TqzYearBalanceAction>(),
            &ActionClassOf<TqzProfileBackupAction>(),  &ActionClassOf<TqzChangePasswordAction>(),
            &ActionClassOf<TqzSystemConfigAction>(),   &ActionClassOf<TqzUserPermitAction>(),
            &ActionClassOf<TqzPromotionAction>(),      &ActionClassOf<TqzProfileResetPermitAction>(),
            &ActionClassOf<TqzMenuSetupPermitAction>()};
}

#include "qzSystemActions.moc"
