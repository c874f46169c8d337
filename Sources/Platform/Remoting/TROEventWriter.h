#pragma once
// The base of the generated sink writers, apart from the repository they
// write to, which only the server's units that make one need.

#include <QtCore/QStringList>

class QUuid;
class TROBinMessage;
class TROInMemoryEventRepository;

// Base of the generated sink writers: raises events of one sink for the
// sessions it targets.
class TROEventWriter
{
public:
    explicit TROEventWriter(TROInMemoryEventRepository &repository);
    virtual ~TROEventWriter();

    // GUID texts of the sessions the events go to; empty: every session.
    QStringList &SessionList() { return fSessionList; }
    const QStringList &SessionList() const { return fSessionList; }
    void SetSessionList(const QStringList &sessions) { fSessionList = sessions; }
    // Whether the sender's own session is left out (the default).
    bool ExcludeSender() const { return fExcludeSender; }
    void SetExcludeSender(bool exclude) { fExcludeSender = exclude; }
    // Whether the list names the sessions left out rather than those served.
    bool ExcludeSessionList() const { return fExcludeSessionList; }
    void SetExcludeSessionList(bool exclude) { fExcludeSessionList = exclude; }

protected:
    // Queues the event message, finished here, with the writer's targets.
    void StoreEvent(const QUuid &sender, TROBinMessage &message);

private:
    TROInMemoryEventRepository &fRepository;
    QStringList fSessionList;
    bool fExcludeSender = true;
    bool fExcludeSessionList = false;
};
