#pragma once
// An array of record ids in the order added, with the system's id-list text
// ("~5~;~-2~;~12~") that where-clauses of the server take.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TqzIDArray
{
public:
    // Appends the id; with unique, does nothing when it is present already.
    void Add(qint64 id, bool unique = false);
    bool Exists(qint64 id) const;
    // Removes the first occurrence; nothing when absent.
    void Remove(qint64 id);
    int GetSize() const { return int(m_ids.size()); }
    qint64 Items(int index) const { return m_ids.at(index); }
    const QList<qint64> &Ids() const { return m_ids; }

    // Empties the array, then appends each text as a number; raises on a text
    // that is no 64-bit number (the array then holds the ids before it).
    void FromStringArray(const QStringList &texts);
    // Empties the list, then appends each id in decimal, in order.
    void ToStringArray(QStringList &texts) const;
    // Each id between two "~", joined by ";"; empty for an empty array.
    QString ToIdListText() const;
    // Kept for the system's callers; does nothing.
    void Acquire(int) {}

private:
    QList<qint64> m_ids;
};
