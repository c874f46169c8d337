#include "qzSystemService_Impl.h"

#include "qzLibrary_qzSystemService_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PerCallService<TqzSystemService>(
    QStringLiteral("qzSystemService"), TqzSystemService_Invoker::ServiceInfo(), true);

} // namespace

TqzSystemService::TqzSystemService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzSystemService")));
}
