#include "qzIssuedIds.h"

#include "qzDeltaGuard.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QVariant>

#include <atomic>
#include <vector>

namespace {

std::atomic<quint64> records{0};

// The connection's property that holds what it was last shown: the
// record's serial and how many blocks it had been given by then.
const char *const kShown = "qzIssuedIds";

} // namespace

TqzIssuedIds::TqzIssuedIds() : m_serial(++records) {}

void TqzIssuedIds::Add(qint64 first, qint64 last)
{
    if (first > last)
        return;
    QMutexLocker locker(&m_lock);
    m_blocks.push_back({first, last, m_added++});
    while (m_blocks.size() > size_t(Kept))
        m_blocks.pop_front();
}

bool TqzIssuedIds::Contains(qint64 id) const
{
    QMutexLocker locker(&m_lock);
    // The newest first: a row is mostly saved under an id asked for lately.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        if (block->first <= id && id <= block->last)
            return true;
    return false;
}

void TqzIssuedIds::RecordFor(TIBCConnection &server, TIBCConnection &client) const
{
    const QVariant shown = client.property(kShown);
    const bool ours = shown.isValid() && shown.toList().value(0).toULongLong() == m_serial;
    const quint64 since = ours ? shown.toList().value(1).toULongLong() : 0;
    std::vector<Block> blocks;
    quint64 added = 0;
    qint64 oldest = 0;
    {
        QMutexLocker locker(&m_lock);
        added = m_added;
        if (ours && since == added)
            return;
        for (const Block &block : m_blocks)
            if (block.number >= since)
                blocks.push_back(block);
        oldest = m_blocks.empty() ? 0 : m_blocks.front().first;
    }

    client.setProperty(kShown, QVariant());
    const qint64 attachment = TqzDeltaGuard::AttachmentOf(client);
    TqzDeltaGuard::WriteCommitted(server, [&](TIBCQuery &query) {
        // Another session's blocks go; of the session's own, those the
        // record has forgotten (ids only grow).
        query.SetSQL(QStringLiteral("DELETE FROM CLIENTISSUEDID WHERE ATTACHMENT_ID = :ATTACHMENT")
                     + (ours ? QStringLiteral(" AND LASTID < :OLDEST") : QString()));
        query.ParamByName(QStringLiteral("ATTACHMENT")).SetAsLargeInt(attachment);
        if (ours)
            query.ParamByName(QStringLiteral("OLDEST")).SetAsLargeInt(oldest);
        query.ExecSQL();
        query.SetSQL(QStringLiteral("INSERT INTO CLIENTISSUEDID (ATTACHMENT_ID, FIRSTID, LASTID) "
                                    "VALUES (:ATTACHMENT, :FIRSTID, :LASTID)"));
        for (const Block &block : blocks) {
            query.ParamByName(QStringLiteral("ATTACHMENT")).SetAsLargeInt(attachment);
            query.ParamByName(QStringLiteral("FIRSTID")).SetAsLargeInt(block.first);
            query.ParamByName(QStringLiteral("LASTID")).SetAsLargeInt(block.last);
            query.ExecSQL();
        }
    });
    if (!ours) {
        // The blocks of connections that are gone, once the connection
        // serves another session: a sweep of its own that another one
        // running at the same time may leave to the next.
        try {
            TqzDeltaGuard::WriteCommitted(server, [](TIBCQuery &query) {
                query.SetSQL(QStringLiteral("DELETE FROM CLIENTISSUEDID WHERE ATTACHMENT_ID NOT IN "
                                            "(SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS)"));
                query.ExecSQL();
            });
        } catch (const std::exception &) {
            // swept by a later change of session
        }
    }
    client.setProperty(kShown, QVariantList{m_serial, added});
}
