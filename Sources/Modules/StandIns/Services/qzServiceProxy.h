#pragma once
// The typed proxies of the main service library for the client process, on
// the channel the client sets: ServiceProxy().GetBillService()->NewBill(...).
// Each getter answers a proxy of its own (with a message of its own), made
// through the proxy classes the library registered under its interface ids.

#include "qzLibrary_Intf.h"

#include <QtCore/QMutex>

#include <memory>

class TqzServiceProxy
{
public:
    std::shared_ptr<TROTransportChannel> Channel() const;
    void SetChannel(std::shared_ptr<TROTransportChannel> channel);

    std::shared_ptr<IqzBillService> GetBillService() const { return GetService<IqzBillService>(); }
    std::shared_ptr<IqzBaseInfoService> GetBaseInfoService() const { return GetService<IqzBaseInfoService>(); }
    std::shared_ptr<IqzQueryService> GetQueryService() const { return GetService<IqzQueryService>(); }
    std::shared_ptr<IqzFinanceService> GetFinanceService() const { return GetService<IqzFinanceService>(); }

    // The proxy of any service of the library by its typed interface
    // (GetService<ILoginService>()). Raises without a channel.
    template <class I>
    std::shared_ptr<I> GetService() const
    {
        return std::dynamic_pointer_cast<I>(CreateProxy(I::IID()));
    }
    std::shared_ptr<TROProxy> CreateProxy(const QUuid &interfaceID) const;

private:
    mutable QMutex fLock;
    std::shared_ptr<TROTransportChannel> fChannel;
};

// The one accessor of the client process.
TqzServiceProxy &ServiceProxy();
