#pragma once
// The base-information service: goods, partners, employees, accounts, VIP
// cards, points of sale and the other base information, with their checks,
// saving and editing marks. A business service: it serves logged-in sessions
// only, on a connection of the caller's profile (pooled, 50 instances). An
// operation without an implementation yet answers the remote exception that
// says so.

#include "qzLibrary_Intf.h"
#include "qzSuperService.h"

class TqzBaseInfoService : public TqzSuperService, public IqzBaseInfoService
{
public:
    TqzBaseInfoService();
};
