#include "qzFrameworkHooks.h"

#include "qzActionController.h"
#include "qzMenuController.h"

// Running an action and updating the menus reach the action and menu
// controllers unless a caller puts something else in their place.
TqzFrameworkHooks TqzFrameworkHooks::Defaults()
{
    TqzFrameworkHooks hooks;
    hooks.UpdateUIStatus = TqzMenuController::UpdateBuiltMenus;
    hooks.ExecuteAction = TqzActionController::ExecuteFromEvent;
    return hooks;
}

TqzFrameworkHooks &FrameworkHooks()
{
    static TqzFrameworkHooks hooks = TqzFrameworkHooks::Defaults();
    return hooks;
}
