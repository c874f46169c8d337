// The settings of one test module library: compiled into each library with
// its own values, read by the module code the libraries share (TestModule.cpp,
// ActionModule.cpp), so that code is compiled once for all of them.
#include "ModuleSettings.h"

const char *const qzModuleName = QZ_MODULE_NAME;
const bool qzModuleOffersSystem = QZ_MODULE_SYSTEM;
const bool qzModuleRefusesHost = QZ_MODULE_HOST_RAISES;
const int qzModuleKind = QZ_MODULE_KIND;
const long long qzModuleBaseId = QZ_MODULE_BASE_ID;
