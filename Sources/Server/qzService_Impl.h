#pragma once
// The general service: what a client asks around its login and for
// administration, before it has logged in (it needs no session object): the
// profiles, the server's clock and version, the database client's version,
// the users of a profile, backups and the client's menu data. A data-access
// service with an empty schema and the default permissions, a new instance
// for every call.

#include "DataAbstractService.h"
#include "qzLibrary_Intf.h"

class TqzService : public TDataAbstractService, public IqzService
{
public:
    // The build identification of this server program in ServerVersionInfo:
    // application kind 1 (the application server), version kind 1 (专业版),
    // series 1.
    static constexpr qint32 AppType = 1;
    static constexpr qint32 VersionType = 1;
    static constexpr qint32 SeriesType = 1;

    TqzService();

    // The names of the profiles in the list's order, without "Nolvo" (any
    // case).
    std::unique_ptr<StringArray> GetConnections() override;
    // The server's local date and time.
    RODateTime GetServerTime() override;
    // The version of the database client library; empty when the engine
    // does not load.
    QString GetFBVersion() override;
    // The build's identification, the application version, and the
    // profile's version and series type (empty and 1 for an unknown
    // profile). A version not read yet is read now, with every other one
    // still unknown, and the server window refills its profile grid.
    std::unique_ptr<ServerVersionInfo> GetServerVersionInfo(const QString &AProfileName) override;
};
