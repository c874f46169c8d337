/*
 * Holds one borrowed controller pointer for the process; setting another does not delete the
 * former.
 */
#include "qzSelectorInterfaces.h"

namespace {

IqzBaseInfoSelectController *controller = nullptr;

} // namespace

void SetSelectController(IqzBaseInfoSelectController *value)
{
    controller = value;
}

IqzBaseInfoSelectController *SelectController()
{
    return controller;
}
