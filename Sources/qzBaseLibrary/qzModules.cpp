/*
 * Keeps the list of plug-in modules and decides whether a module file may be loaded. Callers reach
 * the shared catalogue through qzModuleCatalog, which fills it on first use, and look descriptors
 * up by kind or position. CanLoad compares the file's version with the program's; the caller then
 * reports a successful load through SetLoaded or SetModuleLoaded, since nothing here loads a
 * library. The loaded and refused flags steer later CanLoad calls until Reset clears both.
 */
#include "qzModules.h"

#include "FileVersionInfo.h"
#include "qzExceptions.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

TqzModuleDescriptor::TqzModuleDescriptor(const QString &fileName, const QString &caption, TqzModuleType moduleType)
    : m_fileName(fileName), m_caption(caption), m_moduleType(moduleType)
{
}

TqzModuleDescriptor::TqzModuleDescriptor(const QString &fileName, const QString &caption, int moduleType)
    : TqzModuleDescriptor(fileName, caption, static_cast<TqzModuleType>(moduleType))
{
}

namespace {
QString modulePath(const QString &fileName)
{
    // The folder is read at each call, so a change of GlobClientAppPath takes effect at once;
    // while it is empty, names resolve against the current directory.
    return QDir(GlobClientAppPath.isEmpty() ? QStringLiteral(".") : GlobClientAppPath).filePath(fileName);
}
} // namespace

QString TqzModuleDescriptor::GetModuleVersion() const
{
    const auto v = FileVersionInfo::read(modulePath(m_fileName));
    if (!v)
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg(v->major).arg(v->minor).arg(v->release).arg(v->build);
}

bool TqzModuleDescriptor::CanLoad()
{
    // A refusal raises its error once; later calls for the same module end here and answer false
    // quietly.
    if (m_loaded || m_refused)
        return false;
    const QString appVersion = TqzSysUtils::GetApplicationVersion();
    if (QFileInfo(modulePath(m_fileName)).isFile()
        && GetModuleVersion().compare(appVersion, Qt::CaseInsensitive) == 0)
        return true;
    // The flag must be set before the throw, or each further attempt would raise the error again.
    m_refused = true;
    throw EqzError(QStringLiteral("模块") + m_fileName
                   + QStringLiteral("不存在或版本不正确，不能加载, 该模块的功能将无法使用！"));
}

bool TqzModuleDescriptor::MustLoad() const
{
    // This relies on the enum order: mtSystem to mtRetail are ordinals 0 to 4, so mtSequence (5)
    // and later kinds answer false. A kind inserted among the first five would change the answer.
    return m_moduleType >= mtSystem && m_moduleType <= mtRetail;
}

std::unique_ptr<TqzModuleCatalog> TqzModuleCatalog::CreateInstance()
{
    // Modules are shared libraries "<name>.so" in the client's folder.
    auto catalog = std::make_unique<TqzModuleCatalog>();
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzSystem.so"), QStringLiteral("系统模块"), mtSystem));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzBaseInfo.so"), QStringLiteral("基本信息模块"), mtBaseInfo));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzBillActions.so"), QStringLiteral("进销存单据模块"), mtBill));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzQueries.so"), QStringLiteral("基本查询报表模块"), mtQuery));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzRetail.so"), QStringLiteral("零售管理模块"), mtRetail));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzSequence.so"), QStringLiteral("序列号及报表模块"), mtSequence));
    catalog->AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("qzRepair.so"), QStringLiteral("维修服务模块"), mtRepair));
    return catalog;
}

bool TqzModuleCatalog::AddModule(std::unique_ptr<TqzModuleDescriptor> descriptor)
{
    // One descriptor per kind keeps FindModule unambiguous; a rejected one is freed when the
    // parameter goes out of scope.
    if (!descriptor || FindModule(descriptor->ModuleType()))
        return false;
    m_modules.push_back(std::move(descriptor));
    return true;
}

TqzModuleDescriptor *TqzModuleCatalog::FindModule(TqzModuleType moduleType) const
{
    for (const auto &module : m_modules) {
        if (module->ModuleType() == moduleType)
            return module.get();
    }
    return nullptr;
}

TqzModuleDescriptor *TqzModuleCatalog::FindModule(int moduleType) const
{
    // The number is not range-checked; one without a catalogued kind, such as 6 (mtMaterialFlow)
    // in the standard catalogue, gives nullptr.
    return FindModule(static_cast<TqzModuleType>(moduleType));
}

TqzModuleDescriptor *TqzModuleCatalog::GetModule(int index) const
{
    if (index < 0 || index >= GetModuleCount())
        throw EqzError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_modules[size_t(index)].get();
}

bool TqzModuleCatalog::GetModuleLoaded(TqzModuleType moduleType) const
{
    const TqzModuleDescriptor *module = FindModule(moduleType);
    return module && module->Loaded();
}

void TqzModuleCatalog::SetModuleLoaded(TqzModuleType moduleType, bool loaded)
{
    if (TqzModuleDescriptor *module = FindModule(moduleType))
        module->SetLoaded(loaded);
}

bool TqzModuleCatalog::CanLoadModule(TqzModuleType moduleType)
{
    TqzModuleDescriptor *module = FindModule(moduleType);
    // False covers an absent, loaded or already refused module, while a first refusal passes on
    // CanLoad's exception.
    return module && module->CanLoad();
}

bool TqzModuleCatalog::CanLoadModule(TqzModuleDescriptor *descriptor)
{
    return descriptor && descriptor->CanLoad();
}

void TqzModuleCatalog::Reset()
{
    for (const auto &module : m_modules) {
        module->m_loaded = false;
        module->m_refused = false;
    }
}

TqzModuleCatalog *qzModuleCatalog()
{
    static const std::unique_ptr<TqzModuleCatalog> instance = TqzModuleCatalog::CreateInstance();
    return instance.get();
}
