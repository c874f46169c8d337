/*
 * Stores the module's name, also as the QObject name, and a borrowed host pointer that SetHost
 * simply overwrites.
 */
#include "HYModuleController.h"

THYModuleController::THYModuleController(const QString &moduleName, const QString &description, QObject *parent)
    : QObject(parent), m_moduleName(moduleName), m_description(description)
{
    setObjectName(moduleName);
}

THYModuleController::~THYModuleController() = default;

void THYModuleController::SetHost(THYModuleManager *host)
{
    m_host = host;
}
