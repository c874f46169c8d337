#pragma once
// The lookup service: the goods selectors and the lookup datasets of the
// client. A business service: it serves logged-in sessions only, on a
// connection of the caller's profile (pooled, 50 instances). An operation
// without an implementation yet answers the remote exception that says so.

#include "qzLibrary_Intf.h"
#include "qzSuperService.h"

class TqzLookupService : public TqzSuperService, public IqzLookupService
{
public:
    TqzLookupService();
};
