#include "qzService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzServerUtils.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PerCallService<TqzService>(
    QStringLiteral("qzService"), TqzService_Invoker::ServiceInfo(), false);

} // namespace

TqzService::TqzService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzService")));
}

RODateTime TqzService::GetServerTime()
{
    return RODateTime::fromDateTime(QDateTime::currentDateTime());
}

QString TqzService::GetFBVersion()
{
    return TqzServerDBUtils::FBClientVersion();
}
