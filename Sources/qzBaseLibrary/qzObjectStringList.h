#pragma once
// A string list whose items each carry an object that the list owns: Clear
// and the destructor free the objects. Delete hands an item's object back to
// the caller instead, as the plain string list does.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class TqzObjectStringList
{
public:
    TqzObjectStringList() = default;
    TqzObjectStringList(const TqzObjectStringList &) = delete;
    TqzObjectStringList &operator=(const TqzObjectStringList &) = delete;
    ~TqzObjectStringList();

    // Appends a text with its object (which the list then owns); answers the index.
    int AddObject(const QString &text, QObject *object);
    int Add(const QString &text) { return AddObject(text, nullptr); }
    int Count() const { return int(m_items.size()); }
    const QString &Strings(int index) const { return m_items.at(index).text; }
    QObject *Objects(int index) const { return m_items.at(index).object; }
    // The first index of the text, compared without regard to case; -1 when absent.
    int IndexOf(const QString &text) const;
    // Removes one item and answers its object, which the caller now owns.
    [[nodiscard]] QObject *Delete(int index);

    // Frees every object and clears its slot; the texts stay.
    void ClearObjects();
    // Frees every object, then removes every item.
    void Clear();

private:
    struct Item {
        QString text;
        QObject *object = nullptr;
    };
    QList<Item> m_items;
};
