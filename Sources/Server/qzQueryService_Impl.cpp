#include "qzQueryService_Impl.h"

#include "qzLibrary_qzQueryService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzQueryService>(
    QStringLiteral("qzQueryService"), TqzQueryService_Invoker::ServiceInfo());

} // namespace

TqzQueryService::TqzQueryService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzQueryService")));
}
