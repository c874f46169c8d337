#include "qzIssuedIds.h"

#include <algorithm>

void TqzIssuedIds::Add(qint64 first, qint64 last)
{
    if (first > last)
        return;
    QMutexLocker locker(&m_lock);
    m_blocks.emplace_back(first, last);
    while (m_blocks.size() > size_t(Kept))
        m_blocks.pop_front();
}

bool TqzIssuedIds::Contains(qint64 id) const
{
    QMutexLocker locker(&m_lock);
    return std::any_of(m_blocks.begin(), m_blocks.end(),
                       [id](const std::pair<qint64, qint64> &block) { return block.first <= id && id <= block.second; });
}
