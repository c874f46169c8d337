/*
 * Keeps ids in a plain list in insertion order, duplicates allowed unless the caller asks
 * otherwise, and converts them from and to text.
 */
#include "qzIDArray.h"

#include "qzExceptions.h"

void TqzIDArray::Add(qint64 id, bool unique)
{
    if (unique && Exists(id))
        return;
    m_ids.append(id);
}

bool TqzIDArray::Exists(qint64 id) const
{
    // A linear scan, so filling a large array with unique set takes quadratic time.
    return m_ids.contains(id);
}

void TqzIDArray::Remove(qint64 id)
{
    m_ids.removeOne(id);
}

void TqzIDArray::FromStringArray(const QStringList &texts)
{
    m_ids.clear();
    for (const QString &text : texts) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        // Empty text and overflow fail here too, such as 9223372036854775808, one above the
        // maximum.
        if (!ok)
            throw EqzError(QStringLiteral("“%1”不是有效的整数").arg(text));
        m_ids.append(id);
    }
}

void TqzIDArray::ToStringArray(QStringList &texts) const
{
    texts.clear();
    for (qint64 id : m_ids)
        texts.append(QString::number(id));
}

QString TqzIDArray::ToIdListText() const
{
    QStringList items;
    for (qint64 id : m_ids)
        items.append(u'~' + QString::number(id) + u'~');
    return items.join(u';');
}
