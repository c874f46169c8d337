#pragma once
// The profile manager's entry to the profile upgrade (qzDBCompare).

#include "qzDBCompare.h"

// Progress of an upgrade: the component at work, how far it got of how much.
using TqzUpgradeProgress = TProgressUpdateEvent;
