#pragma once
// The promotion service: promotions and the goods they cover. A business
// service: it serves logged-in sessions only, on a connection of the caller's
// profile (pooled, 50 instances). An operation without an implementation yet
// answers the remote exception that says so.

#include "qzLibrary_qzPromotionService_Intf.h"
#include "qzSuperService.h"

class TqzPromotionService : public TqzSuperService, public IqzPromotionService
{
public:
    TqzPromotionService();
};
