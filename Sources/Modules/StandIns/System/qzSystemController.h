#pragma once
// The controller of qzSystem.so: makes the module's main object when a host
// takes the module and frees it when the host lets the module go.

#include "HYModuleController.h"

#include <memory>

class TqzClientSystem;

class TqzSystemController : public THYModuleController
{
    Q_OBJECT
public:
    TqzSystemController();
    ~TqzSystemController() override;

    void SetHost(THYModuleManager *host) override;
    QObject *MainObject() override;

private:
    std::unique_ptr<TqzClientSystem> m_system;
};
