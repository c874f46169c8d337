#pragma once
// The client program's data module: the remoting components the whole
// client sends through (binary message, super-TCP channel, event receiver)
// and the module host of the client framework, wired to them. It answers
// the host's requests for remote services by asking the system module,
// shows module-loading progress on the splash while there is one, and puts
// the channel's time-outs into Chinese hints.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

class EROException;
class THYModule;
class TRORemoteService;
class TROBinMessage;
class TROEventReceiver;
class TROSuperTcpChannel;
class TqzClientModuleManager;

class TdmMain : public QObject
{
    Q_OBJECT
public:
    // The modules the host lists (it never loads them by itself: the
    // framework's catalogue does).
    static const QStringList ModuleList;
    // The channel's settings beside the request time-out, which is the
    // client's setting "RequestTimeout".
    static constexpr qint64 MaxPackageSize = 1048576000;
    static constexpr int ConnectTimeout = 100000;
    static constexpr int EventPollInterval = 1000;

    explicit TdmMain(QObject *parent = nullptr);
    // Takes the host down (modules unloaded, last loaded first), then the
    // channel.
    ~TdmMain() override;

    TqzClientModuleManager *pcmmMain;
    std::shared_ptr<TROBinMessage> ROMessage;
    std::shared_ptr<TROSuperTcpChannel> ROChannel;
    TROEventReceiver *EventReceiver;

    // The host's events. While a splash exists, its status line shows the
    // module being loaded and then the one loaded; otherwise nothing
    // changes and the allow flag stays as the host passed it.
    void pcmmMainBeforeLoadModule(const QString &fileName, bool &allow);
    void pcmmMainAfterLoadModule(THYModule *module);
    // The system module's remote service of that name (nullptr when it has
    // none); raises "系统模块没有载入，系统不能运行！" without it.
    void pcmmMainGetROService(const QString &serviceName, std::shared_ptr<TRORemoteService> &service);
    // Puts the channel's two time-out texts into hints; the failure then
    // goes on to the caller.
    static void ROChannelFailure(EROException &error);
    static QString ChannelFailureText(const QString &text);
};

// The program's data module; empty while there is none.
extern QPointer<TdmMain> dmMain;
