#pragma once
// The bill service: reading, saving, posting, red-wording, copying and
// printing bills, bill codes and bills built from others. A business service:
// it serves logged-in sessions only, on a connection of the caller's profile
// (pooled, 50 instances). An operation without an implementation yet answers
// the remote exception that says so.

#include "qzLibrary_qzBillService_Intf.h"
#include "qzSuperService.h"

class TqzBillService : public TqzSuperService, public IqzBillService
{
public:
    TqzBillService();
};
