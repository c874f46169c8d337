// A small plug-in module for the host's tests, linked into several
// libraries, each with its own name and kind (ModuleSettings.cpp): whether
// the main object offers IqzClientSystem, whether the controller refuses the
// host.
#include "HYModuleController.h"
#include "HYModuleExports.h"
#include "ModuleSettings.h"
#include "qzClientIntf.h"

#include <stdexcept>

namespace {

// Offers the host a controller whose name, main object and reaction to a host come from the
// constants in ModuleSettings.h. TestSystem implements IqzClientSystem with null, zero or empty
// answers, so what counts is that the interface is there. TestController owns it and hands it out
// through MainObject when the setting says so.
class TestSystem : public QObject, public IqzClientSystem
{
    Q_OBJECT
    Q_INTERFACES(IqzClientSystem)
public:
    std::shared_ptr<TRORemoteService> GetROService(const QString &) override { return nullptr; }
    std::shared_ptr<TRORemoteService> GetSerivce(const QString &) override { return nullptr; }
    QObject *GetEditStyle(const QString &) override { return nullptr; }
    TcxStyle *GetColorStyle(const QString &) override { return nullptr; }
    TcxImageList *GetSmallImageList() override { return nullptr; }
    TcxImageList *GetLargeImageList() override { return nullptr; }
    void InitChannel() override {}
    qint64 GetId() override { return 0; }
    QString LoadDBConfig(qint64) override { return {}; }
    void SaveDBConfig(qint64, const QString &) override {}
    TDARemoteDataAdapter *GetSystemDataAdapter() override { return nullptr; }
    TDADataStreamer *GetSystemDataStreamer() override { return nullptr; }
    TDADataTable *GetSystemDataTable(const QString &) override { return nullptr; }
    QDateTime GetServerTime() override { return {}; }
    IROEventSink *GetEventSinkImplObject() override { return nullptr; }
    void StartMessageListen() override {}
    void StopMessageListen() override {}
    void NotifyBaseInfoChanged(const QString &) override {}
    void InitROService(const std::shared_ptr<TRORemoteService> &) override {}
};

class TestController : public THYModuleController
{
    Q_OBJECT
public:
    // Latin-1 decoding keeps only names within that character set intact.
    TestController() : THYModuleController(QString::fromLatin1(qzModuleName)) {}
    void SetHost(THYModuleManager *host) override
    {
        // Throws before the base learns of the host. A null host passes even in a refusing
        // library, so detaching still works.
        if (qzModuleRefusesHost && host)
            throw std::runtime_error("no host wanted");
        THYModuleController::SetHost(host);
    }
    // The cast gives both branches a common type, as TestSystem and TestController pointers do not
    // convert to each other. Without the setting the controller is its own main object, so the
    // result is not null.
    QObject *MainObject() override { return qzModuleOffersSystem ? static_cast<QObject *>(&m_system) : this; }

private:
    TestSystem m_system;
};

} // namespace

HY_MODULE_EXPORTS(TestController)

#include "TestModule.moc"
