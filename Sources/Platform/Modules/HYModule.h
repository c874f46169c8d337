#pragma once
// One module library as the manager holds it: its file, its controller and
// main object, and how far its life has come. Each phase that fails keeps
// its reason.

#include "HYModuleController.h"

#include <QtCore/QLibrary>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

class THYModule
{
public:
    // The phases, in the order a module goes through them; teardown walks
    // them back.
    enum class State {
        Unloaded,           // not loaded, or unloaded again
        LibraryLoaded,      // the library is in the process
        ControllerResolved, // HYGetModuleController answered a controller
        HostSet,            // the controller accepted the host
        ActionsRegistered,  // the controller registered its actions
        Failed,             // a phase failed: see ErrorString
    };

    THYModule(const QString &fileName, bool managed);
    ~THYModule();
    THYModule(const THYModule &) = delete;
    THYModule &operator=(const THYModule &) = delete;

    // The full path the library was loaded from.
    QString FileName() const { return m_fileName; }
    // The controller's module name ("qzSystem.Library"); empty before the
    // controller is known.
    QString ModuleName() const;
    // A managed module's library leaves the process when the module is
    // unloaded; an unmanaged one stays mapped, so objects it handed out
    // outlive it safely.
    bool Managed() const { return m_managed; }
    State GetState() const { return m_state; }
    // Why the last phase failed ("" when none did).
    QString ErrorString() const { return m_error; }

    THYModuleController *Controller() const { return m_controller; }
    // The object asked for the module's interfaces; nullptr before the
    // controller is known.
    QObject *MainObject() const;
    // The cross-platform object of the library, or nullptr.
    QObject *CrossPlatformModule() const { return m_crossPlatform; }

private:
    friend class THYModuleManager;

    QString m_fileName;
    bool m_managed;
    State m_state = State::Unloaded;
    QString m_error;
    QLibrary m_library;
    QPointer<THYModuleController> m_controller;
    QPointer<QObject> m_crossPlatform;
};
