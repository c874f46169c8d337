#include "qzFrameworkHooks.h"

TqzFrameworkHooks &FrameworkHooks()
{
    static TqzFrameworkHooks hooks;
    return hooks;
}
