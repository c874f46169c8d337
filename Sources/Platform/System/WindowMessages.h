#pragma once
// Posted window messages. A "window" is any QObject; posting puts an event
// carrying the message number and its two parameters in the queue of the
// object's thread, where the object handles it in its event() or
// customEvent(). As on Windows, posting never waits for the receiver.
//
//     bool TServerForm::event(QEvent *e) {
//         if (auto *m = TWindowMessageEvent::From(e)) { ... m->Msg() ... }
//         return QWidget::event(e);
//     }

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>

// The handle of a window: empty until the window sets it, empty again when
// the window is destroyed.
using HWND = QPointer<QObject>;

class TWindowMessageEvent : public QEvent
{
public:
    TWindowMessageEvent(quint32 msg, qintptr wParam, qintptr lParam);

    static QEvent::Type EventType();
    // The event as a window message; nullptr for any other event.
    static const TWindowMessageEvent *From(const QEvent *event);

    quint32 Msg() const { return m_msg; }
    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }

private:
    quint32 m_msg;
    qintptr m_wParam;
    qintptr m_lParam;
};

// Queues the message for the window; false when there is no window.
bool PostMessage(QObject *window, quint32 msg, qintptr wParam = 0, qintptr lParam = 0);
