#include "qzBillService_Impl.h"

#include "qzLibrary_qzBillService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzBillService>(
    QStringLiteral("qzBillService"), TqzBillService_Invoker::ServiceInfo());

} // namespace

TqzBillService::TqzBillService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzBillService")));
}
