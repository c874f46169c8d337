#pragma once
// The settings of the test module library this code is linked into
// (ModuleSettings.cpp, compiled once per library).

// The module's name.
extern const char *const qzModuleName;
// The main object offers IqzClientSystem.
extern const bool qzModuleOffersSystem;
// The controller refuses the host.
extern const bool qzModuleRefusesHost;
// An action module's TqzModuleType.
extern const int qzModuleKind;
// An action module's first action id; the second has the next.
extern const long long qzModuleBaseId;
