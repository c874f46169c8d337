#pragma once
// The plug-in host: loads module libraries by full path (Linux does not
// look in the program's folder for a bare name), keeps them in load order,
// finds them by file or module name, and gives their controllers the
// channel and message set on it. Nothing is loaded by itself unless
// AutoLoad is on when Loaded() runs.
//
//     THYModuleManager modules;
//     modules.SetChannel(channel);
//     THYModule *m = modules.LoadModule(dir + "/qzSystem.so");  // raises on failure

#include "HYModule.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class TROBinMessage;
class TROSuperTcpChannel;

// A module that could not be loaded; the text names the file and the reason.
class EHYModuleError : public std::runtime_error
{
public:
    explicit EHYModuleError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class THYModuleManager : public QObject
{
    Q_OBJECT
public:
    explicit THYModuleManager(QObject *parent = nullptr);
    // Unloads every module, the last loaded first.
    ~THYModuleManager() override;

    // The remoting channel and message the modules send through.
    std::shared_ptr<TROSuperTcpChannel> Channel() const { return m_channel; }
    void SetChannel(std::shared_ptr<TROSuperTcpChannel> channel) { m_channel = std::move(channel); }
    std::shared_ptr<TROBinMessage> Message() const { return m_message; }
    void SetMessage(std::shared_ptr<TROBinMessage> message) { m_message = std::move(message); }

    // Files that Loaded() loads when AutoLoad is on.
    QStringList ModuleList;
    bool AutoLoad = false;
    // Called when the manager's settings are complete (after it was set up
    // from its owner's description).
    virtual void Loaded();

    // Loads the library at that path and brings its module through every
    // phase. A library already loaded answers its module again. Raises
    // EHYModuleError naming the file when a phase fails; the module is then
    // taken back to where it was and dropped.
    THYModule *LoadModule(const QString &fileName);
    THYModule *LoadUnmanagedModule(const QString &fileName);
    // Walks the phases back and drops the module.
    void UnloadModule(THYModule *module);
    // Every module, the last loaded first.
    void UnloadModules();

    // In load order.
    int ModuleCount() const { return int(m_modules.size()); }
    THYModule *Module(int index) const { return m_modules.at(size_t(index)).get(); }
    // By file name without folder, or by full path; letter case ignored.
    THYModule *FindModuleByFileName(const QString &fileName) const;
    // By the controller's module name; letter case ignored. A module being
    // loaded is found too, from its controller's calls.
    THYModule *FindModuleByName(const QString &moduleName) const;

signals:
    // Before a library is loaded; clearing allow skips it (LoadModule then
    // answers nullptr).
    void BeforeLoadModule(const QString &fileName, bool &allow);
    // After a module went through every phase.
    void AfterLoadModule(THYModule *module);

protected:
    // Before a module is taken back: drop every pointer into it here.
    virtual void BeforeUnloadModule(THYModule *module);

private:
    THYModule *load(const QString &fileName, bool managed);
    bool bringUp(THYModule &module);
    void tearDown(THYModule &module);

    std::shared_ptr<TROSuperTcpChannel> m_channel;
    std::shared_ptr<TROBinMessage> m_message;
    std::vector<std::unique_ptr<THYModule>> m_modules;
    THYModule *m_loading = nullptr;
};
