#include "qzClientMessageBroker.h"

#include "qzBaseInfoChangeListener.h"
#include "qzClientPosList.h"
#include "qzFramework.h"
#include "qzOnlinPosChangedListener.h"
#include "qzSysConfigChangeListener.h"

#include "qzExceptions.h"

#include "ExceptionText.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcBroker, "qz.client.notices")

TqzClientMessageBroker *theBroker = nullptr;

} // namespace

TqzClientEventListener::TqzClientEventListener(TqzClientMessageBroker *broker) : m_broker(broker) {}

TqzClientMessageBroker::TqzClientMessageBroker()
{
    RegisterCommonListeners();
}

// The common listeners are the broker's and go with it; a registered
// listener goes only when it says so.
TqzClientMessageBroker::~TqzClientMessageBroker()
{
    for (IqzClientEventListener *listener : std::exchange(m_listeners, {})) {
        if (!isCommon(listener) && listener->AutoFree())
            delete listener->GetObject();
    }
}

bool TqzClientMessageBroker::isCommon(const IqzClientEventListener *listener) const
{
    return std::any_of(m_commonListeners.begin(), m_commonListeners.end(),
                       [&](const auto &own) { return own.get() == listener; });
}

void TqzClientMessageBroker::RegisterCommonListeners()
{
    m_commonListeners.push_back(std::make_unique<TqzBaseInfoChangeListener>(this));
    m_commonListeners.push_back(std::make_unique<TqzOnlinePosChangeListener>(this, ClientPosList()));
    m_commonListeners.push_back(std::make_unique<TqzSysConfigChangeListener>(this));
    for (const auto &listener : m_commonListeners)
        RegisterListener(listener.get());
}

// The receiver calls in from its poll on the main thread. A notice the
// client cannot read is the sender's fault: it is logged and left, so that
// the notices after it still arrive. The size is looked at before the text
// is parsed, so an oversized text costs no parse.
void TqzClientMessageBroker::NotifyMessage(const QString &messageXMLString)
{
    if (messageXMLString.size() > MaxMessageLength) {
        qCWarning(lcBroker) << "notice of" << messageXMLString.size() << "characters dropped (over"
                            << MaxMessageLength << ")";
        return;
    }
    std::unique_ptr<TqzMessageObject> message;
    try {
        message = CreateMessageObjectFromXML(messageXMLString);
    } catch (const std::exception &e) {
        qCWarning(lcBroker) << "unreadable notice dropped:" << ExceptionText(e) << messageXMLString.left(200);
        return;
    }
    DispatchMessages(message.get());
}

void TqzClientMessageBroker::Start()
{
    Framework()->GetSystemInterface()->StartMessageListen();
}

void TqzClientMessageBroker::Stop()
{
    Framework()->GetSystemInterface()->StopMessageListen();
}

void TqzClientMessageBroker::RegisterListener(IqzClientEventListener *listener)
{
    m_listeners.append(listener);
}

void TqzClientMessageBroker::UnregisterListener(IqzClientEventListener *listener)
{
    for (qsizetype i = m_listeners.size() - 1; i >= 0; --i) {
        if (m_listeners.at(i) != listener)
            continue;
        m_listeners.removeAt(i);
        if (!isCommon(listener) && listener->AutoFree() && !m_listeners.contains(listener)) {
            delete listener->GetObject();
            return;
        }
    }
}

std::unique_ptr<TqzMessageObject> TqzClientMessageBroker::CreateMessageObjectFromXML(const QString &xml)
{
    return CreatMessageObject(xml);
}

void TqzClientMessageBroker::DispatchMessages(TqzMessageObject *message)
{
    const TqzMessageType kind = message->GetMessageType();
    // A copy: a listener may register or unregister others meanwhile.
    const QList<IqzClientEventListener *> listeners = m_listeners;
    for (IqzClientEventListener *listener : listeners)
        if (listener->GetMessageTypes().contains(kind))
            listener->Execute(message);
}

IROEventSink *TqzClientMessageBroker::GetEventSinkImplObject() const
{
    return Framework()->GetSystemInterface()->GetEventSinkImplObject();
}

TqzClientMessageBroker *ClientMessageBroker()
{
    TqzFramework *framework = Framework();
    if (!framework || !framework->GetChannel() || !framework->GetMessage())
        throw EqzError(QStringLiteral("应用程序框架还未初始化，不能使用消息功能！"));
    if (!theBroker)
        theBroker = new TqzClientMessageBroker();
    return theBroker;
}

void FreeClientMessageBroker()
{
    delete std::exchange(theBroker, nullptr);
}
