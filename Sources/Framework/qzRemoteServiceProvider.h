#pragma once
// Where the framework's calls by name get their remote service: a provider
// that the framework object sets when it starts (and tests point at a
// channel of their own).

#include "TRORemoteService.h"

#include <functional>
#include <memory>

using TqzRemoteServiceProvider = std::function<std::shared_ptr<TRORemoteService>(const QString &serviceName)>;

void SetRemoteServiceProvider(TqzRemoteServiceProvider provider);
// The remote service of that name. Raises "找不到远程服务X" when no provider
// is set or it knows no such service.
std::shared_ptr<TRORemoteService> GetRemoteService(const QString &serviceName);
