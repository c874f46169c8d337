#include "qzBaseInfoService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzBaseInfoService>(
    QStringLiteral("qzBaseInfoService"), TqzBaseInfoService_Invoker::ServiceInfo());

} // namespace

TqzBaseInfoService::TqzBaseInfoService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzBaseInfoService")));
}
