#include "qzLookupService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzLookupService>(
    QStringLiteral("qzLookupService"), TqzLookupService_Invoker::ServiceInfo());

} // namespace

TqzLookupService::TqzLookupService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzLookupService")));
}
