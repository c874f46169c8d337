#include "LoginService_Impl.h"

#include "qzLibrary_Invk.h"
#include "qzServiceRegistration.h"

namespace {

const std::unique_ptr<TROClassFactory> factory = qzServiceRegistration::PerCallService<TLoginService>(
    QStringLiteral("LoginService"), TLoginService_Invoker::ServiceInfo(), false);

} // namespace

TLoginService::TLoginService() = default;
