#pragma once
// The login service: the multi-database login of the data-access layer
// (Logout, Login with the profile's name) and the client's own login
// (ClientLogin, IsUserLogin). It opens the sessions every other service
// serves, so it needs no session object itself; a new instance for every
// call. An operation without an implementation yet answers the remote
// exception that says so.

#include "TROService.h"
#include "qzLibrary_Intf.h"

class TLoginService : public TROService, public ILoginService
{
public:
    TLoginService();
};
