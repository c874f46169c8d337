#include "HYModule.h"

#include "HYModuleController.h"

THYModule::THYModule(const QString &fileName, bool managed) : m_fileName(fileName), m_managed(managed)
{
    m_library.setFileName(fileName);
    // An unmanaged library is never unmapped: pointers the module handed
    // out (services, styles) may still be held when the module goes.
    if (!managed)
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
}

THYModule::~THYModule() = default;

QString THYModule::ModuleName() const
{
    return m_controller ? m_controller->ModuleName() : QString();
}

QObject *THYModule::MainObject() const
{
    return m_controller ? m_controller->MainObject() : nullptr;
}
