#pragma once
// The bill module's support interface, found among the loaded modules by the
// host. Its operations come with the client's bill handling.

#include <QtCore/QObject>

class IqzBillSupport
{
public:
    virtual ~IqzBillSupport() = default;
};
Q_DECLARE_INTERFACE(IqzBillSupport, "{9651EB8D-39CF-4C49-9452-33AC02C21614}")
