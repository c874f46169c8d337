/*
 * Keeps one process-wide provider under a mutex. A lookup copies it inside the lock and runs the
 * copy after the lock is released, so a slow provider does not hold up others and may itself call
 * SetRemoteServiceProvider.
 */
#include "qzRemoteServiceProvider.h"

#include "qzExceptions.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {

QMutex providerLock;
TqzRemoteServiceProvider provider;

} // namespace

void SetRemoteServiceProvider(TqzRemoteServiceProvider newProvider)
{
    QMutexLocker lock(&providerLock);
    provider = std::move(newProvider);
}

std::shared_ptr<TRORemoteService> GetRemoteService(const QString &serviceName)
{
    TqzRemoteServiceProvider current;
    {
        QMutexLocker lock(&providerLock);
        current = provider;
    }
    std::shared_ptr<TRORemoteService> service = current ? current(serviceName) : nullptr;
    if (!service)
        throw EqzError(QStringLiteral("找不到远程服务%1").arg(serviceName));
    return service;
}
