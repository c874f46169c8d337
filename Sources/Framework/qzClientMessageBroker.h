#pragma once
// The client's message broker: the framework's event sink. The system
// module's event receiver hands it each notice text the server queued for
// this client (SendMessageSink of "qzMessageService"); the broker reads the
// text into a message object and gives it to every listener whose type set
// holds the message's kind, in registration order.
//
//     FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
//     ... AppInit, TryLogin starts it, Logout stops it ...
//
// Three listeners are registered when it is made: changed base
// information, online terminals and the profile's settings.

#include "qzClientIntf.h"

#include "qzMessageClasses.h"

#include <QtCore/QList>

#include <memory>
#include <vector>

class TqzClientMessageBroker;

// The base of the listeners: hears nothing but simple messages and does
// nothing with them.
class TqzClientEventListener : public QObject, public IqzClientEventListener
{
    Q_OBJECT
    Q_INTERFACES(IqzClientEventListener)
public:
    explicit TqzClientEventListener(TqzClientMessageBroker *broker);

    void Execute(TqzMessageObject *) override {}
    TqzMessageTypeSet GetMessageTypes() override { return {mtSimple}; }
    bool AutoFree() override { return false; }
    QObject *GetObject() override { return this; }

    TqzClientMessageBroker *Broker() const { return m_broker; }

private:
    TqzClientMessageBroker *m_broker;
};

class TqzClientMessageBroker : public TqzMessageBroker, public IqzClientEventSink
{
    Q_OBJECT
    Q_INTERFACES(IqzClientEventSink)
public:
    // A notice text longer than this (in characters) is dropped unread.
    static constexpr qsizetype MaxMessageLength = 1024 * 1024;

    // Registers the message classes and the three common listeners.
    TqzClientMessageBroker();
    ~TqzClientMessageBroker() override;

    // Reads and dispatches one notice. Text that is too long, malformed or
    // of a kind without a message class is logged and dropped; a listener
    // that raises ends the dispatch of that notice and the error leaves.
    void NotifyMessage(const QString &messageXMLString) override;
    // Starts and stops the system module's event receiver.
    void Start() override;
    void Stop() override;

    // The listener is the caller's unless its AutoFree says the broker
    // frees it when it lets it go (unregistering or going itself).
    void RegisterListener(IqzClientEventListener *listener);
    // Every registration of the listener, last first.
    void UnregisterListener(IqzClientEventListener *listener);
    QList<IqzClientEventListener *> Listeners() const { return m_listeners; }

    // Raises what the message registry raises for text it cannot read.
    std::unique_ptr<TqzMessageObject> CreateMessageObjectFromXML(const QString &xml);
    // To every listener whose type set holds the message's kind.
    virtual void DispatchMessages(TqzMessageObject *message);

    // The system module's object that receives the events.
    IROEventSink *GetEventSinkImplObject() const;

private:
    void RegisterCommonListeners();
    bool isCommon(const IqzClientEventListener *listener) const;

    QList<IqzClientEventListener *> m_listeners;
    std::vector<std::unique_ptr<TqzClientEventListener>> m_commonListeners;
};

// The process's broker, made on first use. Raises
// "应用程序框架还未初始化，不能使用消息功能！" while the framework has no
// channel or message.
TqzClientMessageBroker *ClientMessageBroker();
// Frees the process's broker (tests; the framework must have let it go).
void FreeClientMessageBroker();
