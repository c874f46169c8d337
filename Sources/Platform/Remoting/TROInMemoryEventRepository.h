#pragma once
// Events the server raises for its clients: one queue per session, which
// the client's event receiver empties when it polls (docs/remoting.md).

#include "TROInMemorySessionManager.h"

#include <deque>

class TROBinMessage;

class TROInMemoryEventRepository
{
public:
    static constexpr int DefaultMaxQueuedEvents = 1000;

    explicit TROInMemoryEventRepository(TROInMemorySessionManager *sessionManager = nullptr);
    ~TROInMemoryEventRepository();
    TROInMemoryEventRepository(const TROInMemoryEventRepository &) = delete;
    TROInMemoryEventRepository &operator=(const TROInMemoryEventRepository &) = delete;

    // The sessions that exist; events go only to them. Not owned.
    TROInMemorySessionManager *SessionManager() const { return fSessions; }
    void SetSessionManager(TROInMemorySessionManager *sessions) { fSessions = sessions; }

    // A session whose client does not poll keeps at most this many events:
    // each new one beyond it pushes out the oldest.
    int MaxQueuedEvents() const { return fMaxQueued; }
    void SetMaxQueuedEvents(int count) { fMaxQueued = qMax(1, count); }

    // Queues a finished event message for sessions: those of the list (GUID
    // texts separated by commas), or every session but those of the list, or
    // every session when the list is empty; the sender's own session too
    // unless excludeSender.
    void StoreEventData(const QUuid &sourceSessionID, const QByteArray &data, bool excludeSender,
                        bool excludeSessionList, const QString &sessionList);
    // Takes the session's oldest events, as many as fit in maxBytes (at
    // least one); `more` tells whether events are left.
    QList<QByteArray> GetEventData(const QUuid &sessionID, qint64 maxBytes, bool *more = nullptr);

    int QueuedEvents(const QUuid &sessionID) const;
    // How many events the session lost to the cap.
    qint64 DroppedEvents(const QUuid &sessionID) const;

private:
    struct Queue
    {
        std::deque<std::shared_ptr<const QByteArray>> events;
        qint64 dropped = 0;
    };

    TROInMemorySessionManager *fSessions;
    int fMaxQueued = DefaultMaxQueuedEvents;
    mutable QMutex fLock;
    std::map<QUuid, Queue> fQueues;
};
