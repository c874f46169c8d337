#pragma once
// The module catalogue: the client's plug-in modules, one shared library each
// in the client's folder, and whether each may and has been loaded. A module
// may be loaded only when its file exists and carries the running program's
// version.

#include "qzModuleTypes.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class TqzModuleDescriptor
{
public:
    TqzModuleDescriptor(const QString &fileName, const QString &caption, TqzModuleType moduleType);
    TqzModuleDescriptor(const QString &fileName, const QString &caption, int moduleType);

    // The library's file name, without folder.
    const QString &FileName() const { return m_fileName; }
    // The module's Chinese name.
    const QString &Caption() const { return m_caption; }
    TqzModuleType ModuleType() const { return m_moduleType; }
    // Set by the client when it has loaded the module.
    bool Loaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    // Set when CanLoad refused the file; it then stays refused (until the
    // catalogue is reset).
    bool Refused() const { return m_refused; }

    // The compiled-in version of the module file in the client's folder,
    // "%d.%d.%d.%d"; empty when the file has none.
    QString GetModuleVersion() const;
    // False when loaded or refused before. True when the file exists in the
    // client's folder with the program's version; otherwise marks the module
    // refused and raises "模块<file>不存在或版本不正确，不能加载, 该模块的功能将无法使用！".
    bool CanLoad();
    // True for the kinds the client loads in any case (system, base
    // information, bills, queries, retail).
    bool MustLoad() const;

private:
    friend class TqzModuleCatalog;
    QString m_fileName;
    QString m_caption;
    TqzModuleType m_moduleType;
    bool m_loaded = false;
    bool m_refused = false;
};

class TqzModuleCatalog
{
public:
    // A new catalogue with the system's modules: the four outside modules
    // loaded at start with the system module, then serial numbers and repair.
    static std::unique_ptr<TqzModuleCatalog> CreateInstance();

    // Appends the descriptor unless one of its kind is present; answers
    // whether it was taken (a descriptor not taken is freed).
    bool AddModule(std::unique_ptr<TqzModuleDescriptor> descriptor);
    // The descriptor of that kind; nullptr when there is none.
    TqzModuleDescriptor *FindModule(TqzModuleType moduleType) const;
    TqzModuleDescriptor *FindModule(int moduleType) const;
    // The descriptor at that position; raises for a position outside the list.
    TqzModuleDescriptor *GetModule(int index) const;
    int GetModuleCount() const { return int(m_modules.size()); }
    bool GetModuleLoaded(TqzModuleType moduleType) const;
    void SetModuleLoaded(TqzModuleType moduleType, bool loaded);
    // CanLoad of the kind's descriptor; false when the kind has none.
    bool CanLoadModule(TqzModuleType moduleType);
    bool CanLoadModule(TqzModuleDescriptor *descriptor);
    // Every module neither loaded nor refused, as when the program starts.
    void Reset();

private:
    std::vector<std::unique_ptr<TqzModuleDescriptor>> m_modules;
};

// The process-wide catalogue, created on first use. Used by the client's
// main thread only.
TqzModuleCatalog *qzModuleCatalog();
