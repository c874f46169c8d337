#include "qzRetailService_Impl.h"

#include "qzLibrary_qzRetailService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzRetailService>(
    QStringLiteral("qzRetailService"), TqzRetailService_Invoker::ServiceInfo());

} // namespace

TqzRetailService::TqzRetailService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzRetailService")));
}
