#pragma once
// The controller of qzBillActions.so: makes the module's main object, the
// bill support, when a host takes the module and frees it when the host
// lets the module go; registers the module's bills (qzStandInBillAction)
// on the shared bill form.

#include "qzClientModuleController.h"

#include <memory>

class TqzBillSupport;

class TqzBillActionsController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzBillActionsController();
    ~TqzBillActionsController() override;

    TqzModuleType GetModuleType() override { return mtBill; }
    // A host without a window (no bar manager or page control) gets the
    // bill support only: its bills cannot be shown there.
    void SetHost(THYModuleManager *host) override;
    QObject *MainObject() override;
    void RegisterModuleActions() override;

private:
    std::unique_ptr<TqzBillSupport> m_support;
};
