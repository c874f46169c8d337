#pragma once
// The client's side of server events: the receiver polls the server for the
// events queued for this client's session and hands each to the objects
// registered for its sink, through the sink's generated invoker.

#include "ROEventSink.h"
#include "TROSuperTcpChannel.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>
#include <vector>

// Polls on the thread it lives on (the client's main thread), every
// Interval milliseconds while active, and runs the handlers there.
class TROEventReceiver : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 1000;

    explicit TROEventReceiver(QObject *parent = nullptr);
    ~TROEventReceiver() override;

    std::shared_ptr<TROTransportChannel> Channel() const { return fChannel; }
    void SetChannel(std::shared_ptr<TROTransportChannel> channel) { fChannel = std::move(channel); }
    // The service whose session and checks the polls go through.
    QString ServiceName() const { return fServiceName; }
    void SetServiceName(const QString &name) { fServiceName = name; }
    int Interval() const { return fTimer.interval(); }
    void SetInterval(int ms) { fTimer.setInterval(ms); }

    bool Active() const { return fTimer.isActive(); }
    // Raises when there is no channel or service to poll.
    void SetActive(bool active);

    // The handler receives the events of that sink until it is
    // unregistered. Not owned.
    void RegisterEventHandler(IROEventSink *handler, const QString &sinkName);
    // Every registration of the handler.
    void UnregisterEventHandler(IROEventSink *handler);
    void UnregisterEventHandlers();

    // Polls now and dispatches what came, until nothing more is queued.
    // Raises when a poll fails; a handler that raises is logged and the
    // other handlers and events go on.
    void CheckEvents();

private:
    void poll();
    void dispatch(const QByteArray &event);

    std::shared_ptr<TROTransportChannel> fChannel;
    QString fServiceName;
    QTimer fTimer;
    bool fChecking = false;
    std::vector<std::pair<QString, IROEventSink *>> fHandlers;
    TROBinMessage fMessage;
};
