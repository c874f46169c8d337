#pragma once
// How the services of qzLibrary are registered when the program loads, each
// under its name with its class factory and generated invoker:
//
// - the eight business services come from pools of 50 instances made when
//   first needed, a call that finds all of them busy failing at once;
// - the login, general and system services get a new instance per call;
// - every service but the login and general services serves logged-in
//   sessions only (the framework's check, made where the call is
//   activated).
//
// A service that has no schema of its own yet gets an empty one under its
// name: the inherited data-access operations then answer that the datasets
// asked for are unknown.

#include "DASchema.h"
#include "TROClassFactory.h"
#include "qzSessions.h"

#include <memory>

namespace qzServiceRegistration {

inline std::shared_ptr<const TDASchema> EmptySchema(const QString &serviceName)
{
    auto schema = std::make_shared<TDASchema>();
    schema->SetName(serviceName);
    return schema;
}

// A business service: pooled, logged-in sessions only.
template <class TService>
std::unique_ptr<TROClassFactory> PooledBusinessService(const QString &name, const ROServiceInfo &invoker)
{
    auto factory = std::make_unique<TROPooledClassFactory>(
        name, [] { return std::make_unique<TService>(); }, invoker, TROPooledClassFactory::DefaultPoolSize);
    InstallLoggedInSessionCheck(*factory);
    return factory;
}

// A new instance for every call; loggedInOnly adds the framework's check.
template <class TService>
std::unique_ptr<TROClassFactory> PerCallService(const QString &name, const ROServiceInfo &invoker,
                                                bool loggedInOnly)
{
    auto factory = std::make_unique<TROClassFactory>(name, [] { return std::make_unique<TService>(); }, invoker);
    if (loggedInOnly)
        InstallLoggedInSessionCheck(*factory);
    return factory;
}

} // namespace qzServiceRegistration
