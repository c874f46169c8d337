/*
 * Fetches the events queued on the server for this client and runs the local handlers on them. A
 * timer tick or a direct call enters CheckEvents, which polls over the channel, copies out the raw
 * event messages and passes them to dispatch. There the bytes are decoded, the sink and event
 * looked up, and the handlers registered under that sink's name invoked. The handlers run inside
 * the poll on the same thread, so fChecking guards against re-entry, not against other threads.
 */
#include "TROEventReceiver.h"

#include "ExceptionText.h"
#include "ROSuperTcp_p.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcReceiver, "qz.remoting.events")

} // namespace

// --- TROEventReceiver ----------------------------------------------------------

TROEventReceiver::TROEventReceiver(QObject *parent) : QObject(parent)
{
    fTimer.setParent(this); // moves to another thread with the receiver
    fTimer.setInterval(DefaultInterval);
    connect(&fTimer, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions that leave a slot, so a failed poll ends here as a log
        // line; a direct caller of CheckEvents gets the exception instead.
        try {
            CheckEvents();
        } catch (const EROException &e) {
            // The next tick tries again; the channel reconnects by itself.
            qCWarning(lcReceiver, "Polling for events failed: %s", qPrintable(e.Message()));
        }
    });
}

TROEventReceiver::~TROEventReceiver() = default;

void TROEventReceiver::SetActive(bool active)
{
    if (active && (!fChannel || fServiceName.isEmpty()))
        throw EROException(QStringLiteral("事件接收器没有通道或服务名，不能启动"));
    if (active)
        fTimer.start();
    else
        fTimer.stop();
}

void TROEventReceiver::RegisterEventHandler(IROEventSink *handler, const QString &sinkName)
{
    // Duplicates are kept: a handler registered twice for a sink runs twice per event. The pointer
    // is used until it is unregistered, so that must happen before the handler is destroyed.
    fHandlers.emplace_back(sinkName, handler);
}

void TROEventReceiver::UnregisterEventHandler(IROEventSink *handler)
{
    std::erase_if(fHandlers, [handler](const auto &h) { return h.second == handler; });
}

void TROEventReceiver::UnregisterEventHandlers()
{
    fHandlers.clear();
}

void TROEventReceiver::CheckEvents()
{
    // A handler that opens a dialog runs the event loop, and the timer with
    // it: that tick waits for the next one.
    if (fChecking)
        return;
    fChecking = true;
    // Resets the flag on every way out, exceptions included; left set, it would turn all later
    // polls into silent returns.
    struct Done
    {
        bool &checking;
        ~Done() { checking = false; }
    } done{fChecking};
    if (!fChannel)
        throw EROException(QStringLiteral("事件接收器没有通道"));
    bool more = true;
    while (more) {
        QList<QByteArray> events;
        {
            // Clears fMessage before any handler runs, and also when the call or a read raises, so
            // no half-read answer is left for the next round.
            struct Clear
            {
                TROBinMessage &m;
                ~Clear() { m.Clear(); }
            } clear{fMessage};
            fMessage.InitializeRequestMessage(QString(), fServiceName,
                                              QString::fromLatin1(ROSuperTcp::GetEventsOperation));
            fChannel->Dispatch(fMessage);
            // The answer holds the flag first, then one binary per event up to its end. A true
            // flag polls again right after these events are dispatched, without waiting for the
            // timer.
            more = fMessage.Read(u"More").ReadBoolean();
            while (!fMessage.AtEnd())
                events << fMessage.Read(u"Event").ReadBinary().Bytes();
        }
        for (const QByteArray &event : std::as_const(events))
            dispatch(event);
    }
}

void TROEventReceiver::dispatch(const QByteArray &event)
{
    try {
        TROBinMessage message;
        message.ReadFromStream(event);
        const ROSinkInfo *sink = TROEventSinks::Find(message.InterfaceName());
        const ROEventInfo *info = sink ? sink->FindEvent(message.MessageName()) : nullptr;
        if (message.Kind() != TROBinMessage::MessageKind::Event || !info) {
            qCWarning(lcReceiver, "Ignored the unknown event %s.%s", qPrintable(message.InterfaceName()),
                      qPrintable(message.MessageName()));
            return;
        }
        // A handler may unregister handlers while it runs: walk a copy and
        // skip those that have gone meanwhile.
        const auto handlers = fHandlers;
        bool first = true;
        for (const auto &entry : handlers) {
            const auto &[sinkName, handler] = entry;
            // The search in the live list comes before the handler is touched, so one that was
            // unregistered by an earlier handler is not called through a stale pointer. A handler
            // added meanwhile starts with the next event.
            if (sinkName.compare(QLatin1StringView(sink->name), Qt::CaseInsensitive) != 0
                || std::find(fHandlers.begin(), fHandlers.end(), entry) == fHandlers.end())
                continue;
            if (!first)
                message.ReadFromStream(event); // each handler reads the values afresh
            first = false;
            try {
                info->invoke(*handler, message);
            } catch (const std::exception &e) {
                qCWarning(lcReceiver, "The handler of %s.%s failed: %s", sink->name, info->name,
                          qPrintable(ExceptionText(e)));
            }
        }
    } catch (const EROException &e) {
        qCWarning(lcReceiver, "Ignored an event that cannot be read: %s", qPrintable(e.Message()));
    }
}
