#pragma once
// The client's side of server events: the receiver polls the server for the
// events queued for this client's session and hands each to the objects
// registered for its sink, through the sink's generated invoker.

#include "TROSuperTcpChannel.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// Base of the objects that receive events. The invoker of a sink asks the
// object for the sink's interface; an object that passes events on to
// another answers that one.
class IROEventSink
{
public:
    virtual ~IROEventSink();
    // The object that implements the sink interface of that id: by default
    // this one.
    virtual IROEventSink *SinkObject(const QUuid &sinkID);
};

// One event of a generated sink invoker.
struct ROEventInfo
{
    const char *name;
    void (*invoke)(IROEventSink &handler, TROBinMessage &event);
};

struct ROSinkInfo
{
    const char *library;
    const char *name;
    const char *interfaceID;
    std::span<const ROEventInfo> events;

    // Event names are matched without regard to case.
    const ROEventInfo *FindEvent(QStringView name) const;
};

// The sink invokers by sink name, registered while the library that
// generated them is loaded.
namespace TROEventSinks {
void Register(const ROSinkInfo &sink);
void Unregister(const ROSinkInfo &sink);
const ROSinkInfo *Find(QStringView sinkName);
} // namespace TROEventSinks

class TROEventSinkRegistration
{
public:
    TROEventSinkRegistration(std::initializer_list<const ROSinkInfo *> sinks);
    ~TROEventSinkRegistration();
    TROEventSinkRegistration(const TROEventSinkRegistration &) = delete;
    TROEventSinkRegistration &operator=(const TROEventSinkRegistration &) = delete;

private:
    std::vector<const ROSinkInfo *> fSinks;
};

// The receiving object as the sink interface I; raises when it does not
// implement it.
template <class I>
I &ROSinkCast(IROEventSink &handler, const QUuid &sinkID, const char *interfaceName)
{
    IROEventSink *object = handler.SinkObject(sinkID);
    if (auto *sink = dynamic_cast<I *>(object))
        return *sink;
    throw EROException(QStringLiteral("接收事件的对象没有实现接口 %1").arg(QLatin1StringView(interfaceName)));
}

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
