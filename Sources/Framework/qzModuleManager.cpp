#include "qzModuleManager.h"

#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzFrameworkHooks.h"

#include "qzExceptions.h"
#include "qzModules.h"
#include "qzUtils.h"

#include "ExceptionText.h"

#include <QtCore/QDir>

TqzModuleManager::TqzModuleManager(TqzFramework *framework, TqzClientModuleManager *host)
    : TqzFrameworkHelp(framework), m_host(host)
{
}

void TqzModuleManager::LoadSysModules()
{
    load(true);
}

void TqzModuleManager::LoadModules()
{
    load(false);
    if (FrameworkHooks().UpdateUIStatus)
        FrameworkHooks().UpdateUIStatus(QString());
}

// Modules load by full path: a bare name would be looked for on the
// library path, not in the program's folder. The catalogue refuses a
// module once (missing, or of another version) and passes it over quietly
// after, so each problem is told once.
void TqzModuleManager::load(bool startOnly)
{
    TqzModuleCatalog *catalog = qzModuleCatalog();
    const QDir folder(GlobClientAppPath.isEmpty() ? QStringLiteral(".") : GlobClientAppPath);
    for (int i = 0; i < catalog->GetModuleCount(); ++i) {
        TqzModuleDescriptor *descriptor = catalog->GetModule(i);
        try {
            if (startOnly && !descriptor->MustLoad())
                continue;
            if (!catalog->CanLoadModule(descriptor))
                continue;
            if (m_host->LoadModule(folder.filePath(descriptor->FileName())))
                descriptor->SetLoaded(true);
        } catch (const EqzAbort &) {
            // The module told the user itself.
        } catch (const std::exception &e) {
            ShowWarn(ExceptionText(e));
        }
    }
}

bool TqzModuleManager::ModuleLoaded(TqzModuleType kind) const
{
    return qzModuleCatalog()->GetModuleLoaded(kind);
}
