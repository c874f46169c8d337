#include "qzFrameworkHooks.h"

#include "qzActionController.h"
#include "qzMenuController.h"

namespace {

// Running an action and updating the menus reach the action and menu
// controllers unless a caller puts something else in their place.
TqzFrameworkHooks defaultHooks()
{
    TqzFrameworkHooks hooks;
    hooks.UpdateUIStatus = TqzMenuController::UpdateBuiltMenus;
    hooks.ExecuteAction = TqzActionController::ExecuteFromEvent;
    return hooks;
}

} // namespace

TqzFrameworkHooks &FrameworkHooks()
{
    static TqzFrameworkHooks hooks = defaultHooks();
    return hooks;
}
