/*
 * Carries a message number and its two parameters through Qt's event queue as a QEvent, recognised
 * again by one event type that EventType registers on its first call.
 */
#include "WindowMessages.h"

TWindowMessageEvent::TWindowMessageEvent(quint32 msg, qintptr wParam, qintptr lParam)
    : QEvent(EventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type TWindowMessageEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

const TWindowMessageEvent *TWindowMessageEvent::From(const QEvent *event)
{
    return event && event->type() == EventType() ? static_cast<const TWindowMessageEvent *>(event) : nullptr;
}

bool PostMessage(QObject *window, quint32 msg, qintptr wParam, qintptr lParam)
{
    if (!window)
        return false;
    // The queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(window, new TWindowMessageEvent(msg, wParam, lParam));
    return true;
}
