#pragma once
// Actions: every function a user can start in the client is a handler class
// registered once under a 64-bit id and a name. A class's operations that
// run without an instance (RegisterSelf, UnRegisterSelf,
// RegisterPermitTypes, UpdateActionUIStatus, BeforeExecute) are static
// members gathered into one
// TqzActionClass record, made from the most derived class:
//
//     class TSaleAction : public TqzNonFormAction
//     {
//     public:
//         static void RegisterSelf(const TqzActionClass &cls)
//         {
//             ActionRepository()->RegisterAction(1101, "销售单", cls, nullptr, atSaleBill);
//         }
//     };
//     controller.RegisterActions({&ActionClassOf<TSaleAction>()});
//
// The repository (ActionRepository()) holds one descriptor per action.

#include "cxLookAndFeels.h"
#include "qzConsts.h"
#include "qzModuleTypes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

struct QMetaObject;
class THYModule;
class THYModuleController;
class TqzActionDescriptor;
class TqzActionHandler;
class TqzActionPermit;
class TqzParams;

// The class of an action: its name, how to make an instance, and its class
// operations. Compared by address: one record per class.
struct TqzActionClass
{
    QString ClassName;
    bool NonForm = false;
    // A dialog action: may run any number of times at once.
    bool Dialog = false;
    std::function<TqzActionHandler *()> Create;
    void (*RegisterSelf)(const TqzActionClass &) = nullptr;
    void (*UnRegisterSelf)(const TqzActionClass &) = nullptr;
    void (*RegisterPermitTypes)(TqzActionDescriptor &) = nullptr;
    void (*UpdateActionUIStatus)(const TqzActionClass &, bool &enabled, bool &visible,
                                 bool &needBusinessOpened) = nullptr;
    void (*BeforeExecute)() = nullptr;
};

// The permit kinds an action uses, in the order added.
class TqzActionPemitTypes
{
public:
    // Appends a kind not yet listed.
    void AddType(TqzPermitType type);
    void AddTypes(const std::vector<TqzPermitType> &types, bool clearFirst);
    void RemoveType(TqzPermitType type);
    // The kind's index; -1 when not listed.
    int FindType(TqzPermitType type) const;
    bool Contains(TqzPermitType type) const { return FindType(type) >= 0; }
    bool IsNull() const { return m_types.empty(); }
    int GetTypeCount() const { return int(m_types.size()); }
    TqzPermitType GetType(int index) const { return m_types.at(size_t(index)); }
    const std::vector<TqzPermitType> &Types() const { return m_types; }

private:
    std::vector<TqzPermitType> m_types;
};

// The registration of one action. Owned by the repository.
class TqzActionDescriptor
{
public:
    TqzActionDescriptor();
    virtual ~TqzActionDescriptor();

    qint64 Id = 0;
    QString Name;
    // The class name of the handler.
    QString PluginName;
    const TqzActionClass *ActionClass = nullptr;
    // Form or dialog class of a form action; nullptr otherwise.
    const QMetaObject *FormClass = nullptr;
    TqzActionType ActionType = atSystem;
    QPointer<QWidget> Form;
    TqzActionHandler *ActionHandler = nullptr;
    // The user's permits for the action as GetPermitObject last answered.
    std::shared_ptr<TqzActionPermit> PermitObject;
    TqzActionPemitTypes PermitTypes;
    QPointer<QWidget> TabSheet;
    // Set by the registering module after RegisterAction.
    QString BillTypeCode;
    bool HasGoodsDetail = false;
    QString ModuleName;
    QString ModuleFileName;
    THYModule *Module = nullptr;
    THYModuleController *ModuleController = nullptr;
    TqzModuleType ModuleKind = mtSystem;
    // Set by the menus: the caption, a separator before the item, the
    // small and the large image (-1: none).
    QString DisplayName;
    bool BeginGroup = false;
    int ImageIndex = -1;
    int BigImageIndex = -1;

    void AddPermitTypes(const std::vector<TqzPermitType> &types, bool clearFirst);
    bool GetIsRunning() const { return ActionHandler != nullptr; }
    void SetActionHandler(TqzActionHandler *handler) { ActionHandler = handler; }
    // The user's permits for the action, asked anew each time, so that a
    // new load of the permits counts at once; kept in PermitObject until
    // the next call.
    TqzActionPermit *GetPermitObject();
    // Records the module, its controller and their names; the same module
    // again changes nothing.
    void SetModule(THYModule *module);
    // Ends the running action: with check, a handler whose CanExit refuses
    // keeps it running and false is answered. Otherwise the form closes,
    // the handler is destroyed, and the tab goes, leaving the page to its
    // left active.
    virtual bool Stop(bool check);
};

// The base of every action. Constructed by the controller, which then runs
// Execute or ExecuteWithParams.
class TqzActionHandler : public QObject
{
    Q_OBJECT
public:
    explicit TqzActionHandler(QObject *owner = nullptr);
    ~TqzActionHandler() override;

    // The descriptor of the handler's class; nullptr when the class was
    // never registered. Needs Init() (the controller calls it).
    TqzActionDescriptor *Properties();
    TqzParams &Params() { return *m_params; }

    virtual void OnInit() {}
    QString GetActionName();
    qint64 GetActionId();
    // Pushes the name onto the recent actions when there are any and
    // AddToHistoryAfterExecute; answers true.
    virtual bool Execute();
    virtual void AssignParams(const TqzParams &params);
    virtual bool ExecuteWithParams(const TqzParams &params);
    // Applies a look-and-feel style (DoChangeStyle).
    void ChangeStyle(TcxLookAndFeelKind style) { DoChangeStyle(style); }
    virtual void DoChangeStyle(TcxLookAndFeelKind) {}
    virtual void RefreshUIStyle() {}
    // Applies the user's rights to the form's controls again (form actions).
    virtual void RefreshControlsEditingStyle() {}
    virtual bool CanExit() { return true; }
    // Whether the user's permits for the action grant the kind; with
    // several, whether one does (asked in order, up to the first granted).
    virtual bool HasPermit(TqzPermitType kind);
    bool HasPermits(const std::vector<TqzPermitType> &kinds);
    TqzActionPermit *GetPermitObject();
    virtual bool AddToHistoryAfterExecute() { return true; }
    virtual bool AutoFree() { return false; }

    // The class this instance was made as; set by whoever makes it, before
    // first use.
    const TqzActionClass *Class = nullptr;

    // Whether the class is a dialog action (TqzDialogFormAction says so).
    static constexpr bool IsDialogAction = false;

    // The class operations' defaults.
    static void RegisterSelf(const TqzActionClass &) {}
    // Takes the class's registration away; works after the framework went
    // too, as modules are unloaded at the end.
    static void UnRegisterSelf(const TqzActionClass &cls);
    // Only ptDo.
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    // Enabled and visible when the user may do the action (the
    // administrator always); never waits for the business to be opened.
    static void UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                     bool &needBusinessOpened);
    // The connection is tested, and restored if lost.
    static void BeforeExecute();

private:
    std::unique_ptr<TqzParams> m_params;
    TqzActionDescriptor *m_properties = nullptr;
};

// An action that shows no tab: the controller destroys it once Execute
// returns.
class TqzNonFormAction : public TqzActionHandler
{
    Q_OBJECT
public:
    using TqzActionHandler::TqzActionHandler;
};

// The class record of T, one per class.
template <class T>
const TqzActionClass &ActionClassOf()
{
    static const TqzActionClass cls{
        QString::fromLatin1(T::staticMetaObject.className()),
        std::is_base_of_v<TqzNonFormAction, T>,
        T::IsDialogAction,
        [] {
            auto *handler = new T();
            handler->Class = &ActionClassOf<T>();
            handler->OnInit();
            return static_cast<TqzActionHandler *>(handler);
        },
        &T::RegisterSelf,
        &T::UnRegisterSelf,
        &T::RegisterPermitTypes,
        &T::UpdateActionUIStatus,
        &T::BeforeExecute,
    };
    return cls;
}

// The record the repository keeps per registered action for the module
// controller that registered it; refuses once its descriptor is gone.
class TqzActionFactory
{
public:
    TqzActionFactory(TqzActionDescriptor *descriptor, THYModuleController *controller)
        : m_descriptor(descriptor), m_controller(controller) {}
    // Raises when the action was unregistered.
    TqzActionDescriptor *GetActionProperties() const;
    THYModuleController *Controller() const { return m_controller; }
    // nullptr once unregistered.
    TqzActionDescriptor *Descriptor() const { return m_descriptor; }
    void Forget() { m_descriptor = nullptr; }

private:
    TqzActionDescriptor *m_descriptor;
    THYModuleController *m_controller;
};

class IqzActionRepository
{
public:
    virtual ~IqzActionRepository() = default;
    // The new descriptor; nullptr and no change when the id or the name is
    // registered already.
    virtual TqzActionDescriptor *RegisterAction(qint64 id, const QString &name, const TqzActionClass &actionClass,
                                                const QMetaObject *formClass, TqzActionType actionType) = 0;
    virtual void UnRegisterAction(const QString &name) = 0;
    virtual void UnRegisterAction(const TqzActionClass &actionClass) = 0;
    virtual bool ActionExists(qint64 id) = 0;
    virtual const TqzActionClass *GetActionClass(const QString &name) = 0;
    virtual const TqzActionClass *GetActionClass(qint64 id) = 0;
    virtual TqzActionDescriptor *GetActionProperties(const TqzActionClass &actionClass) = 0;
    virtual TqzActionDescriptor *GetActionProperties(const QString &name) = 0;
    virtual TqzActionDescriptor *GetActionProperties(qint64 id, bool unused) = 0;
    // The first in ascending id order whose code equals, letter case ignored.
    virtual TqzActionDescriptor *GetActionPropertiesByBillTypeCode(const QString &billTypeCode) = 0;
    virtual const TqzActionClass *GetBillActionClass(const QString &billTypeCode) = 0;
    virtual TqzActionHandler *GetActionHandler(const QString &name) = 0;
    virtual bool IsRunning(const QString &name) = 0;
    virtual bool IsRunning(qint64 id) = 0;
    // -1 when not registered.
    virtual qint64 GetActionId(const QString &name) = 0;
    // "" when not registered.
    virtual QString GetActionName(qint64 id) = 0;
    virtual THYModule *GetCurrentModule() = 0;
    virtual void SetCurrentModule(THYModule *module) = 0;
    // "id=name" lines in id order, GBK, CRLF; raises when the file cannot be
    // written.
    virtual void ExportActionList(const QString &fileName) = 0;
    // A new list each time, in ascending id order.
    virtual std::vector<TqzActionDescriptor *> GetFullActionList() = 0;
};

// The process-wide repository; raises "未指定ModuleManager!" while the
// framework has no host.
IqzActionRepository *ActionRepository();

// A module going away: the repository, if there is one, stops naming that
// module's controller's module for the actions registered after it. Needs
// no framework, as a module may be unloaded after the framework is freed.
void ForgetRegisteringModule(const THYModuleController *controller);
