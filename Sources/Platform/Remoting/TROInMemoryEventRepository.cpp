/*
 * Keeps a queue of finished event messages per session, filled by StoreEventData and emptied by
 * GetEventData. Storing asks the session manager for the existing sessions, picks the targets and
 * rebuilds the queue map from those ids. The queues share one copy of the bytes, and fLock guards
 * the map with all its queues.
 */
#include "TROInMemoryEventRepository.h"

#include "TROBinMessage.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>

#include <set>

namespace {

Q_LOGGING_CATEGORY(lcEvents, "qz.remoting.events")

std::set<QUuid> parseSessionList(const QString &list)
{
    std::set<QUuid> ids;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QUuid id = QUuid::fromString(part.trimmed());
        // Only parts of no length are skipped: "A,,B" passes this point, but a part of blanks
        // trims to nothing, gives the null id and raises. That happens before any queue is
        // changed.
        if (id.isNull())
            throw EROException(QStringLiteral("会话列表中的“%1”不是会话标识").arg(part.trimmed()));
        ids.insert(id);
    }
    return ids;
}

} // namespace

TROInMemoryEventRepository::TROInMemoryEventRepository(TROInMemorySessionManager *sessionManager)
    : fSessions(sessionManager)
{
}

TROInMemoryEventRepository::~TROInMemoryEventRepository() = default;

void TROInMemoryEventRepository::StoreEventData(const QUuid &sourceSessionID, const QByteArray &data,
                                                bool excludeSender, bool excludeSessionList,
                                                const QString &sessionList)
{
    if (!fSessions)
        throw EROException(QStringLiteral("事件库没有会话管理器"));
    const std::set<QUuid> listed = parseSessionList(sessionList);
    const QList<QUuid> live = fSessions->GetAllSessions();
    // One copy of the bytes, shared by every queue.
    const auto event = std::make_shared<const QByteArray>(data);

    QMutexLocker lock(&fLock);
    std::map<QUuid, Queue> queues;
    for (const QUuid &id : live) {
        auto old = fQueues.find(id);
        // The queue is carried over before the target checks, so a session this event skips keeps
        // what already waits for it.
        Queue &queue = queues[id];
        if (old != fQueues.end())
            queue = std::move(old->second);
        if (excludeSender && id == sourceSessionID)
            continue;
        // With the list {A} and excludeSessionList false, A gives true == false and is served,
        // while B gives false == false and is skipped; with true the two swap. An empty list
        // filters nothing, whatever the flag.
        if (!listed.empty() && (listed.count(id) != 0) == excludeSessionList)
            continue;
        if (int(queue.events.size()) >= fMaxQueued) {
            if (queue.dropped++ == 0)
                qCWarning(lcEvents, "Session %s does not collect its events; the oldest are dropped",
                          qPrintable(id.toString()));
            queue.events.pop_front();
        }
        queue.events.push_back(event);
    }
    // Queues of sessions that have gone go with them.
    fQueues = std::move(queues);
}

QList<QByteArray> TROInMemoryEventRepository::GetEventData(const QUuid &sessionID, qint64 maxBytes, bool *more)
{
    QList<QByteArray> out;
    QMutexLocker lock(&fLock);
    const auto it = fQueues.find(sessionID);
    if (it != fQueues.end()) {
        auto &events = it->second.events;
        qint64 bytes = 0;
        // The first event goes out whatever its size, or one larger than maxBytes would block the
        // queue for good. With maxBytes 100 and sizes 60, 30 and 20, the first two leave (90) and
        // the third stays, as 110 is too much.
        while (!events.empty() && (out.isEmpty() || bytes + events.front()->size() <= maxBytes)) {
            bytes += events.front()->size();
            out << *events.front();
            events.pop_front();
        }
    }
    if (more)
        *more = it != fQueues.end() && !it->second.events.empty();
    return out;
}

int TROInMemoryEventRepository::QueuedEvents(const QUuid &sessionID) const
{
    QMutexLocker lock(&fLock);
    const auto it = fQueues.find(sessionID);
    return it == fQueues.end() ? 0 : int(it->second.events.size());
}

qint64 TROInMemoryEventRepository::DroppedEvents(const QUuid &sessionID) const
{
    QMutexLocker lock(&fLock);
    const auto it = fQueues.find(sessionID);
    // The count lives in the queue and goes with it, so a session without a queue reports 0.
    return it == fQueues.end() ? 0 : it->second.dropped;
}
