#pragma once
// The system service: database configuration, periods, SQL of the system
// module, permits, print styles, logs and backups. A business service: it
// serves logged-in sessions only, on a connection of the caller's profile (a
// new instance for every call). An operation without an implementation yet
// answers the remote exception that says so.

#include "qzLibrary_qzSystemService_Intf.h"
#include "qzSuperService.h"

class TqzSystemService : public TqzSuperService, public IqzSystemService
{
public:
    TqzSystemService();
};
