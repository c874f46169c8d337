#pragma once
// The goods service: goods, prices, batches, bar codes and store places. A
// business service: it serves logged-in sessions only, on a connection of the
// caller's profile (pooled, 50 instances). An operation without an
// implementation yet answers the remote exception that says so.

#include "qzLibrary_Intf.h"
#include "qzSuperService.h"

class TqzGoodsService : public TqzSuperService, public IqzGoodsService
{
public:
    TqzGoodsService();
};
