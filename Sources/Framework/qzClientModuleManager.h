#pragma once
// The client's plug-in host: the module manager that the client program's
// data module holds, wired to the channel and message, the event receiver,
// and the main window's bar manager and page control. Through
// IqzClientHost every action, form and module reaches those, the remote
// services by name, the styles and the image lists; it also finds the
// system module's and the bill module's interfaces among the loaded
// modules.

#include "HYModuleManager.h"
#include "qzClientIntf.h"

#include "TROEventReceiver.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QPointer>

#include <functional>

class IqzBillSupport;

class TqzClientModuleManager : public THYModuleManager, public IqzClientHost
{
    Q_OBJECT
    Q_INTERFACES(IqzClientHost)
public:
    // Answers a remote service by name (the client program asks the system
    // module).
    using TqzOnGetROServiceEvent = std::function<void(const QString &serviceName, std::shared_ptr<TRORemoteService> &service)>;

    explicit TqzClientModuleManager(QObject *parent = nullptr);
    // Drops the cached interfaces, then unloads the modules.
    ~TqzClientModuleManager() override;

    // Cleared when the object they point to is destroyed.
    QPointer<TdxBarManager> BarManager;
    QPointer<TcxPageControl> PageControl;
    QPointer<TROEventReceiver> EventReceiver;
    TqzOnGetROServiceEvent OnGetROService;

    // Never loads the module list by itself: modules are loaded by the
    // framework only.
    void Loaded() override;

    // The first loaded module whose main object offers the interface; cached
    // once found. Raise "系统模块没有载入，系统不能运行！" and
    // "单据模块没有载入，系统不能运行！" when none does.
    IqzClientSystem *GetSystemIntf();
    IqzBillSupport *GetBillSupportIntf();

    // IqzClientHost
    TdxBarManager *GetBarManager() override { return BarManager; }
    TcxPageControl *GetPageControl() override { return PageControl; }
    std::shared_ptr<TRORemoteService> GetROService(const QString &serviceName) override;
    std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) override;
    QObject *GetEditStyle(const QString &styleName) override;
    TcxStyle *GetColorStyle(const QString &styleName) override;
    TcxEditRepositorySpinItem *GetMoneyEditStyle(const QString &styleName) override;
    TcxImageList *GetSmallImageList() override;
    TcxImageList *GetLargeImageList() override;
    // Always empty; the action controller knows the running actions.
    QString GetActiveActionName() override { return QString(); }
    // Closes nothing and answers true.
    bool CloseAction(const QString &) override { return true; }

protected:
    void BeforeUnloadModule(THYModule *module) override;

private:
    IqzClientSystem *m_system = nullptr;
    THYModule *m_systemModule = nullptr;
    IqzBillSupport *m_billSupport = nullptr;
    THYModule *m_billModule = nullptr;
};
