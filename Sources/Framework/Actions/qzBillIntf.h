#pragma once
// The bill module's support interface, found among the loaded modules by the
// host. The operations the client's bill handling needs join it as that
// handling arrives.

#include <QtCore/QObject>

#include <memory>

class TqzBillInfo;

class IqzBillSupport
{
public:
    virtual ~IqzBillSupport() = default;
    // The header summary of a bill (qzBillService.GetBillInfo); a record
    // with BillId 0 when there is no such bill.
    virtual std::unique_ptr<TqzBillInfo> GetBillInfo(qint64 billId) = 0;
};
Q_DECLARE_INTERFACE(IqzBillSupport, "{9651EB8D-39CF-4C49-9452-33AC02C21614}")
