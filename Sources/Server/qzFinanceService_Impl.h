#pragma once
// The finance service: credences, balances, initial amounts and the
// settlement assignment of bills. A business service: it serves logged-in
// sessions only, on a connection of the caller's profile (pooled, 50
// instances). An operation without an implementation yet answers the remote
// exception that says so.

#include "qzLibrary_qzFinanceService_Intf.h"
#include "qzSuperService.h"

class TqzFinanceService : public TqzSuperService, public IqzFinanceService
{
public:
    TqzFinanceService();
};
