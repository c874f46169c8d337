#pragma once
// The retail service: retail bills, the online points of sale, retail prices
// and VIP cards. A business service: it serves logged-in sessions only, on a
// connection of the caller's profile (pooled, 50 instances). An operation
// without an implementation yet answers the remote exception that says so.

#include "qzLibrary_qzRetailService_Intf.h"
#include "qzSuperService.h"

class TqzRetailService : public TqzSuperService, public IqzRetailService
{
public:
    TqzRetailService();
};
