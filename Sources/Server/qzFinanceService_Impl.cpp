#include "qzFinanceService_Impl.h"

#include "qzLibrary_qzFinanceService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzFinanceService>(
    QStringLiteral("qzFinanceService"), TqzFinanceService_Invoker::ServiceInfo());

} // namespace

TqzFinanceService::TqzFinanceService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzFinanceService")));
}
