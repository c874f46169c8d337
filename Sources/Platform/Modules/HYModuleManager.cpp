/*
 * Takes each module library through loading, export lookup, controller, host and action
 * registration, and walks those phases back on failure or unload. Both public load calls end in
 * load(), where bringUp advances the module's state; if it fails, tearDown reads that state to
 * undo the work before the error is raised. m_modules owns the modules that came up whole, in load
 * order, while m_loading points at the one still coming up.
 */
#include "HYModuleManager.h"

#include "HYModuleController.h"
#include "HYModuleExports.h"

#include "ExceptionText.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcModules, "qz.modules")

bool sameFile(const QString &path, const QString &name)
{
    // A bare name matches the file part of the path; a path matches whole.
    const QString other = name.contains(QLatin1Char('/')) ? path : QFileInfo(path).fileName();
    // "QZSYSTEM.SO" matches "/app/qzSystem.so", but "app/qzSystem.so" does not: with a slash in it
    // the name must equal the whole stored path.
    return other.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// toStdString writes UTF-8, which message() reads back, so the Chinese texts survive what().
EHYModuleError::EHYModuleError(const QString &message) : std::runtime_error(message.toStdString()) {}

THYModuleManager::THYModuleManager(QObject *parent) : QObject(parent) {}

THYModuleManager::~THYModuleManager()
{
    UnloadModules();
}

void THYModuleManager::Loaded()
{
    if (!AutoLoad)
        return;
    // One file's EHYModuleError is logged and the files after it are still tried.
    for (const QString &file : ModuleList) {
        try {
            LoadModule(file);
        } catch (const EHYModuleError &e) {
            qCWarning(lcModules).noquote() << e.message();
        }
    }
}

THYModule *THYModuleManager::LoadModule(const QString &fileName)
{
    return load(fileName, true);
}

THYModule *THYModuleManager::LoadUnmanagedModule(const QString &fileName)
{
    return load(fileName, false);
}

THYModule *THYModuleManager::load(const QString &fileName, bool managed)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // A module already listed keeps the managed setting of its first load, whichever call asks
    // now.
    for (const auto &module : m_modules) {
        if (module->FileName() == path)
            return module.get();
    }
    bool allow = true;
    // Asked before the module object exists, so a refusal leaves nothing to undo.
    emit BeforeLoadModule(path, allow);
    if (!allow)
        return nullptr;

    auto module = std::make_unique<THYModule>(path, managed);
    // A controller registering its actions looks its own module up by name
    // before the module is in the list.
    m_loading = module.get();
    const bool up = bringUp(*module);
    m_loading = nullptr;
    if (!up) {
        // tearDown leaves m_error alone, so the reason can still be read for the exception below.
        tearDown(*module);
        module->m_state = THYModule::State::Failed;
        throw EHYModuleError(QStringLiteral("模块%1载入失败：%2").arg(path, module->ErrorString()));
    }
    // The move empties the unique_ptr, so the plain pointer is taken first; it stays valid when
    // the vector grows.
    THYModule *loaded = module.get();
    m_modules.push_back(std::move(module));
    emit AfterLoadModule(loaded);
    return loaded;
}

// The phases in order; each one that fails records why and stops there,
// leaving the state at the last phase reached so that tearDown knows what
// to walk back.
bool THYModuleManager::bringUp(THYModule &module)
{
    auto failAt = [&module](const QString &reason) {
        module.m_error = reason;
        return false;
    };
    if (!module.m_library.load())
        return failAt(QStringLiteral("不是可以载入的模块库（%1）").arg(module.m_library.errorString()));
    module.m_state = THYModule::State::LibraryLoaded;

    const auto getController =
        reinterpret_cast<HYGetModuleControllerProc>(module.m_library.resolve("HYGetModuleController"));
    const auto getCrossPlatform =
        reinterpret_cast<HYGetCrossPlatformModuleProc>(module.m_library.resolve("HYGetCrossPlatformModule"));
    if (!getController || !getCrossPlatform)
        return failAt(QStringLiteral("缺少导出函数 %1").arg(QLatin1StringView(
                          getController ? "HYGetCrossPlatformModule" : "HYGetModuleController")));
    QObject *object = nullptr;
    try {
        object = getController();
    } catch (const std::exception &e) {
        return failAt(QStringLiteral("HYGetModuleController 失败：%1").arg(ExceptionText(e)));
    }
    auto *controller = qobject_cast<THYModuleController *>(object);
    if (!controller)
        return failAt(object ? QStringLiteral("HYGetModuleController 答复的不是模块控制器")
                             : QStringLiteral("HYGetModuleController 没有答复模块控制器"));
    module.m_controller = controller;
    // Must follow getController: the export made by HY_MODULE_EXPORTS creates no controller itself
    // and answers nullptr until there is one.
    module.m_crossPlatform = getCrossPlatform();
    module.m_state = THYModule::State::ControllerResolved;

    try {
        // If this raises, the state is still ControllerResolved, so tearDown calls
        // SetHost(nullptr) but not UnregisterModuleActions.
        controller->SetHost(this);
    } catch (const std::exception &e) {
        return failAt(QStringLiteral("SetHost 失败：%1").arg(ExceptionText(e)));
    }
    module.m_state = THYModule::State::HostSet;

    try {
        controller->RegisterModuleActions();
    } catch (const std::exception &e) {
        return failAt(QStringLiteral("注册功能失败：%1").arg(ExceptionText(e)));
    }
    module.m_state = THYModule::State::ActionsRegistered;
    module.m_error.clear();
    return true;
}

// The phases reached, walked back. A step that raises is logged and the
// next one still runs: the library must go whatever its controller does.
void THYModuleManager::tearDown(THYModule &module)
{
    using State = THYModule::State;
    const auto step = [&module](const char *what, auto &&run) {
        try {
            run();
        } catch (const std::exception &e) {
            qCWarning(lcModules).noquote()
                << QStringLiteral("%1: %2: %3").arg(module.FileName(), QLatin1StringView(what), ExceptionText(e));
        }
    };
    // A phase that failed may have done half its work: its undo runs too.
    if (module.m_state >= State::ControllerResolved)
        BeforeUnloadModule(&module);
    // The state is HostSet when RegisterModuleActions raised half-way, so actions registered up to
    // then are unregistered too. The QPointer is tested again before each step because an earlier
    // one may have destroyed the controller.
    if (module.m_state >= State::HostSet && module.m_controller)
        step("UnregisterModuleActions", [&] { module.m_controller->UnregisterModuleActions(); });
    if (module.m_state >= State::ControllerResolved && module.m_controller)
        step("SetHost(nullptr)", [&] { module.m_controller->SetHost(nullptr); });
    // Dropped before the unload, since a managed library takes the controller and its code with
    // it.
    module.m_controller = nullptr;
    module.m_crossPlatform = nullptr;
    if (module.m_library.isLoaded())
        module.m_library.unload();
    module.m_state = State::Unloaded;
}

void THYModuleManager::BeforeUnloadModule(THYModule *) {}

void THYModuleManager::UnloadModule(THYModule *module)
{
    const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                 [module](const auto &m) { return m.get() == module; });
    // The pointer is only compared, so nullptr or a module not in the list is ignored.
    if (it == m_modules.end())
        return;
    // Out of the list before tearDown, so lookups made by the controller meanwhile no longer find
    // the module, and a nested unload of it does nothing. The object itself lives until this
    // function returns.
    std::unique_ptr<THYModule> taken = std::move(*it);
    m_modules.erase(it);
    tearDown(*taken);
}

void THYModuleManager::UnloadModules()
{
    // The last entry is looked up afresh each round, so the loop holds even if a teardown unloads
    // further modules.
    while (!m_modules.empty())
        UnloadModule(m_modules.back().get());
}

THYModule *THYModuleManager::FindModuleByFileName(const QString &fileName) const
{
    for (const auto &module : m_modules) {
        if (sameFile(module->FileName(), fileName))
            return module.get();
    }
    return nullptr;
}

THYModule *THYModuleManager::FindModuleByName(const QString &moduleName) const
{
    // The name is empty until the controller is resolved, so a real name matches here only from
    // SetHost onwards; the module being loaded then wins over a listed one of the same name.
    if (m_loading && m_loading->ModuleName().compare(moduleName, Qt::CaseInsensitive) == 0)
        return m_loading;
    for (const auto &module : m_modules) {
        if (module->ModuleName().compare(moduleName, Qt::CaseInsensitive) == 0)
            return module.get();
    }
    return nullptr;
}
