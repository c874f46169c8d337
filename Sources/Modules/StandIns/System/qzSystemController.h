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
    // A host without a window (no bar manager or page control) gets the
    // system interfaces only.
    void SetHost(THYModuleManager *host) override;
    QObject *MainObject() override;
    void RegisterModuleActions() override;

private:
    std::unique_ptr<TqzClientSystem> m_system;
};
