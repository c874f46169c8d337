#pragma once
// Loads the plug-in modules of the module catalogue through the host and
// answers which kinds are loaded.

#include "qzFrameworkHelp.h"

#include "qzModuleTypes.h"

class TqzClientModuleManager;

class TqzModuleManager : public TqzFrameworkHelp
{
public:
    TqzModuleManager(TqzFramework *framework, TqzClientModuleManager *host);

    // The catalogue's modules that must load at start (kinds 0 to 4), in
    // catalogue order. A module the catalogue refuses or that fails to load
    // is shown in a warning box, once, and the next one loads.
    void LoadSysModules();
    // Every module of the catalogue not loaded and not refused yet, then
    // the menu items' states are updated.
    void LoadModules();

    bool ModuleLoaded(TqzModuleType kind) const;
    bool RetailLoaded() const { return ModuleLoaded(mtRetail); }
    bool SequenceLoaded() const { return ModuleLoaded(mtSequence); }
    bool MaterialFlowLoaded() const { return ModuleLoaded(mtMaterialFlow); }
    bool PushMoneyLoaded() const { return ModuleLoaded(mtPushMoney); }
    bool RepairLoaded() const { return ModuleLoaded(mtRepair); }

private:
    void load(bool startOnly);

    TqzClientModuleManager *m_host;
};
