#pragma once
// The ids the server handed one session for rows of its own making (the
// system service's GetId and GetStepId, a new bill's and a till's sale's
// id): the last Kept blocks of them. Every row a client makes under an id
// it chose takes only one of these: the new rows of its deltas
// (TqzDeltaGuard), the copies and bills the server makes under an id the
// client sends, and the rows its own statements insert (RecordFor). So no
// client takes the ids the generator has not yet given, nor those another
// session was given and has not yet used. Calls of the session may run
// side by side: the record is locked.

#include <QtCore/QMutex>

#include <deque>

class TIBCConnection;

class TqzIssuedIds
{
public:
    // A bill of a few thousand lines, each line's id asked for on its own,
    // is saved under ids all still kept.
    static constexpr int Kept = 4096;

    TqzIssuedIds();

    // The ids first to last (inclusive) were handed out; the oldest block
    // is forgotten once Kept are recorded.
    void Add(qint64 first, qint64 last);
    bool Contains(qint64 id) const;

    // Makes the record visible to the guard triggers of the client
    // connection `client`, on which the statements a client wrote run for
    // the session: the blocks are written into CLIENTISSUEDID under the
    // connection's attachment, in a transaction of their own on the
    // server's connection `server` (99a_ClientIds.sql), those written for
    // another session's record replaced. What the connection was last
    // shown of this record is not written again.
    void RecordFor(TIBCConnection &server, TIBCConnection &client) const;

private:
    struct Block
    {
        qint64 first;
        qint64 last;
        quint64 number; // the how-manieth block of the record
    };

    mutable QMutex m_lock;
    std::deque<Block> m_blocks;
    quint64 m_added = 0;
    // Tells the records of the process apart.
    const quint64 m_serial;
};
