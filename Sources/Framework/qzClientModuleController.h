#pragma once
// The base of every client module's controller. Given the host, it takes
// the host's channel, message, bar manager and page control; asked by the
// host, it registers the module's actions for that module, and before the
// module goes it unregisters them again.
//
//     class TSequenceController : public TqzClientModuleController
//     {
//         TqzModuleType GetModuleType() override { return mtSequence; }
//         void RegisterModuleActions() override
//         {
//             TqzClientModuleController::RegisterModuleActions();
//             RegisterActions({&ActionClassOf<TSequenceAction>()});
//         }
//     };

#include "HYModuleController.h"
#include "qzActions.h"
#include "qzClientIntf.h"

#include <vector>

class TqzClientModuleController : public THYModuleController, public IqzClientModuleController
{
    Q_OBJECT
    Q_INTERFACES(IqzClientModuleController)
public:
    using THYModuleController::THYModuleController;

    virtual TqzModuleType GetModuleType() = 0;

    // Raises "ModuleManager没有指定BarManager!" or
    // "ModuleManager没有指定PageControl!" for a client host without them.
    void SetHost(THYModuleManager *host) override;
    // The host as IqzClientHost; raises when it does not offer it.
    IqzClientHost *GetAppHost();

    // Makes this module the one the repository registers for.
    void BeforeRegisterActions();
    // Each class registers itself; its descriptor gets the module's kind.
    void RegisterActions(const std::vector<const TqzActionClass *> &classes);
    void UnRegisterActions(const std::vector<const TqzActionClass *> &classes);
    void UnRegisterActions(const QStringList &names);

    // Default: BeforeRegisterActions. A module adds RegisterActions.
    void RegisterModuleActions() override;
    // Unregisters every action this controller registered.
    void UnregisterModuleActions() override;

    // IqzClientModuleController
    TdxBarManager *GetBarManager() override { return m_barManager; }
    void SetBarManager(TdxBarManager *value) override { m_barManager = value; }
    TcxPageControl *GetPageControl() override { return m_pageControl; }
    void SetPageControl(TcxPageControl *value) override { m_pageControl = value; }
    std::shared_ptr<TROBinMessage> GetROMessage() override { return m_message; }
    void SetROMessage(std::shared_ptr<TROBinMessage> value) override { m_message = std::move(value); }
    std::shared_ptr<TROSuperTcpChannel> GetROChannel() override { return m_channel; }
    void SetROChannel(std::shared_ptr<TROSuperTcpChannel> value) override { m_channel = std::move(value); }
    std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) override;

private:
    TdxBarManager *m_barManager = nullptr;
    TcxPageControl *m_pageControl = nullptr;
    std::shared_ptr<TROBinMessage> m_message;
    std::shared_ptr<TROSuperTcpChannel> m_channel;
    std::vector<const TqzActionClass *> m_registered;
};
