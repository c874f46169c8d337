#pragma once
// A function registered for its permits alone: the server checks the
// permits of some client actions that this client has no window for, and
// an owner gives a clerk those rights in the permit window ("用户权限"),
// which lists the registered actions with the permit kinds each
// registers. Such an action shows in no menu and, run, opens nothing.
//
// A module describes each one as a constant and derives a class with
// Q_OBJECT (the class name tells the actions apart):
//
//     constexpr TqzPermitOnlyKind kShop{10025, "门店信息", atBaseInfo, {ptNew, ptEdit, ptDelete}};
//     class TShopPermitAction : public TqzPermitOnlyAction<kShop>
//     {
//         Q_OBJECT
//     public:
//         using TqzPermitOnlyAction::TqzPermitOnlyAction;
//     };

#include "qzActionManager.h"
#include "qzActions.h"

#include <initializer_list>

struct TqzPermitOnlyKind
{
    qint64 Id;
    const char *Name; // the action's registered name, UTF-8
    TqzActionType Group;
    // The permit kinds the window shows for it, in this order.
    std::initializer_list<TqzPermitType> Kinds;
};

template <const TqzPermitOnlyKind &Kind>
class TqzPermitOnlyAction : public TqzNonFormAction
{
public:
    using TqzNonFormAction::TqzNonFormAction;

    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(Kind.Id, QString::fromUtf8(Kind.Name), cls, nullptr, Kind.Group);
    }
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor)
    {
        descriptor.AddPermitTypes(Kind.Kinds, true);
    }
    // Listed, never offered to run.
    static void UpdateActionUIStatus(const TqzActionClass &, bool &enabled, bool &visible, bool &needBusinessOpened)
    {
        enabled = false;
        visible = true;
        needBusinessOpened = false;
    }
    bool Execute() override { return false; }
};
