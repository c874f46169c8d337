#pragma once
// The ids the server handed one session for rows of its own making (the
// system service's GetId and GetStepId): the last Kept blocks of them. An
// operation that writes under an id the client chose takes only one of
// these, so that no client takes the ids the generator has not yet
// given, nor those another session was given and has not yet used. Calls
// of the session may run side by side: the record is locked.

#include <QtCore/QMutex>

#include <deque>

class TqzIssuedIds
{
public:
    static constexpr int Kept = 256;

    // The ids first to last (inclusive) were handed out; the oldest block
    // is forgotten once Kept are recorded.
    void Add(qint64 first, qint64 last);
    bool Contains(qint64 id) const;

private:
    mutable QMutex m_lock;
    std::deque<std::pair<qint64, qint64>> m_blocks;
};
