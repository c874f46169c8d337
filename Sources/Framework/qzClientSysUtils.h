#pragma once
// The client's process-wide state of windows: whether a modal window of
// the system is showing.

#include "qzUtils.h"

class TqzClientSysUtils : public TqzSysUtils
{
public:
    static void BeginModaling();
    static void EndModaling();
    static bool IsModaling();
};
