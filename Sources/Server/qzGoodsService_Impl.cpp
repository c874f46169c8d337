#include "qzGoodsService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PooledBusinessService<TqzGoodsService>(
    QStringLiteral("qzGoodsService"), TqzGoodsService_Invoker::ServiceInfo());

} // namespace

TqzGoodsService::TqzGoodsService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzGoodsService")));
}
