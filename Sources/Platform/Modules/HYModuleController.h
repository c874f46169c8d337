#pragma once
// The controller of a module library: the object the library hands to the
// host through HYGetModuleController, one per load, owned by the library.
// The host gives it itself (SetHost), asks it to register its actions, and
// before it unloads the library asks it to unregister them and takes itself
// back (SetHost(nullptr)).

#include <QtCore/QObject>

class THYModuleManager;

class THYModuleController : public QObject
{
    Q_OBJECT
public:
    explicit THYModuleController(const QString &moduleName, const QString &description = QString(),
                                 QObject *parent = nullptr);
    ~THYModuleController() override;

    // The module's name ("qzSystem.Library"): hosts find modules by it.
    QString ModuleName() const { return m_moduleName; }
    QString Description() const { return m_description; }

    // The host that loaded the module; nullptr before SetHost and after it
    // was taken back.
    THYModuleManager *Host() const { return m_host; }
    // Raises when the module cannot work with that host.
    virtual void SetHost(THYModuleManager *host);

    // The object the host asks for the module's interfaces: the controller
    // itself unless a module says otherwise.
    virtual QObject *MainObject() { return this; }

    virtual void RegisterModuleActions() {}
    virtual void UnregisterModuleActions() {}

private:
    QString m_moduleName;
    QString m_description;
    THYModuleManager *m_host = nullptr;
};
