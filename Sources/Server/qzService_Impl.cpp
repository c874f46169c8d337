#include "qzService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzServerUtils.h"
#include "qzUtils.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PerCallService<TqzService>(
    QStringLiteral("qzService"), TqzService_Invoker::ServiceInfo(), false);

} // namespace

TqzService::TqzService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzService")));
}

std::unique_ptr<StringArray> TqzService::GetConnections()
{
    auto names = std::make_unique<StringArray>();
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (name.compare(kDefaultProfileName, Qt::CaseInsensitive) != 0)
            names->Add(name);
    }
    return names;
}

RODateTime TqzService::GetServerTime()
{
    return RODateTime::fromDateTime(QDateTime::currentDateTime());
}

QString TqzService::GetFBVersion()
{
    return TqzServerDBUtils::FBClientVersion();
}

std::unique_ptr<ServerVersionInfo> TqzService::GetServerVersionInfo(const QString &AProfileName)
{
    TqzServerObject &server = ServerObject();
    auto info = std::make_unique<ServerVersionInfo>();
    info->AppType = AppType;
    info->VersionType = VersionType;
    info->SeriesType = SeriesType;
    info->ProfileVersion = server.GetProfileVersion(AProfileName);
    info->ProfileSeriesType = server.GetProfileSeriesType(AProfileName);
    info->Version = TqzSysUtils::GetApplicationVersion();
    if (info->ProfileVersion.isEmpty()) {
        server.GetProfileList()->RefreshProfileVersions(true);
        info->ProfileVersion = server.GetProfileVersion(AProfileName);
        PostMessage(server.ServerWindowHandle(), WM_REFRESH_PROFILES, 0, 0);
    }
    return info;
}
