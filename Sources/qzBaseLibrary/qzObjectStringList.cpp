/*
 * Holds texts paired with owned objects, freeing the objects on clearing or destruction unless
 * Delete has released them.
 */
#include "qzObjectStringList.h"

TqzObjectStringList::~TqzObjectStringList()
{
    ClearObjects();
}

int TqzObjectStringList::AddObject(const QString &text, QObject *object)
{
    m_items.append(Item{text, object});
    return int(m_items.size()) - 1;
}

int TqzObjectStringList::IndexOf(const QString &text) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QObject *TqzObjectStringList::Delete(int index)
{
    // The pointer is read before removal, because removing the item does not free its object.
    QObject *object = m_items.at(index).object;
    m_items.removeAt(index);
    return object;
}

void TqzObjectStringList::ClearObjects()
{
    for (Item &item : m_items) {
        delete item.object;
        // A null slot makes a later ClearObjects or the destructor harmless here.
        item.object = nullptr;
    }
}

void TqzObjectStringList::Clear()
{
    ClearObjects();
    m_items.clear();
}
