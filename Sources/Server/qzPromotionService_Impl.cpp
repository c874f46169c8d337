#include "qzPromotionService_Impl.h"

#include "qzLibrary_qzPromotionService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzPromotionService>(
    QStringLiteral("qzPromotionService"), TqzPromotionService_Invoker::ServiceInfo());

} // namespace

TqzPromotionService::TqzPromotionService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzPromotionService")));
}
