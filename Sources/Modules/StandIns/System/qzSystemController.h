#pragma once
// The controller of qzSystem.so: makes the module's main object when a host
// takes the module and frees it when the host lets the module go, and
// registers the module's system functions (qzSystemActions).

#include "qzClientModuleController.h"

#include <memory>

class TqzClientSystem;

class TqzSystemController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzSystemController();
    ~TqzSystemController() override;

    TqzModuleType GetModuleType() override { return mtSystem; }
    // Its functions are dialogs: the host's bar manager and page control
    // are not asked for.
    void SetHost(THYModuleManager *host) override;
    QObject *MainObject() override;
    void RegisterModuleActions() override;

private:
    std::unique_ptr<TqzClientSystem> m_system;
};
