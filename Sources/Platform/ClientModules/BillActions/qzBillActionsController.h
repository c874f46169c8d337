#pragma once
// The controller of qzBillActions.so: makes the module's main object, the
// bill support, when a host takes the module and frees it when the host
// lets the module go.

#include "HYModuleController.h"

#include <memory>

class TqzBillSupport;

class TqzBillActionsController : public THYModuleController
{
    Q_OBJECT
public:
    TqzBillActionsController();
    ~TqzBillActionsController() override;

    void SetHost(THYModuleManager *host) override;
    QObject *MainObject() override;

private:
    std::unique_ptr<TqzBillSupport> m_support;
};
