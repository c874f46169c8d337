#pragma once
// The query service: the named queries and reports, trees, warnings and the
// other dedicated queries. A business service: it serves logged-in sessions
// only, on a connection of the caller's profile (pooled, 50 instances). An
// operation without an implementation yet answers the remote exception that
// says so.

#include "qzLibrary_qzQueryService_Intf.h"
#include "qzSuperService.h"

class TqzQueryService : public TqzSuperService, public IqzQueryService
{
public:
    TqzQueryService();
};
