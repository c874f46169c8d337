#pragma once
// Base-information kept in memory: items of one kind (TqzBaseInfoType) in a
// locked list, and a manager that maps each kind to its list. The base
// classes hold items and turn them into XML and back; the server's lists
// derive from them and load from the database (Refresh).
//
// A list's XML: a root named after its kind ("bitEmployee") with one element
// per item, in the order of adding, written by the object-to-XML storage:
//   <bitEmployee>
//     <TqzUserObject> <ObjectId>..</ObjectId> <ObjectCode>..</ObjectCode> ...
//   </bitEmployee>
//
// A list class (the QMetaObject is the class reference) names its kind and
// the class of its items in class infos, and has a Q_INVOKABLE constructor
// taking its manager:
//   Q_CLASSINFO("BaseInfoType", "bitEmployee")
//   Q_CLASSINFO("ItemClass", "TqzUserObject")   // a registered class
//   Q_INVOKABLE explicit TqzUserObjectList(TqzBaseInfoManager *manager = nullptr);
//
// Threads: ToXML and FromXML take the list's re-entrant lock, and the
// manager's RegisterBaseInfoClass and GetBaseInfoList take the manager's;
// whoever reads or changes a shared list otherwise (find, walk, refresh)
// brackets the whole work with the list's Lock and Unlock.

#include "qzTypes.h"

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtXml/QDomElement>

#include <memory>
#include <vector>

class TqzBaseInfoManager;

using TqzBaseInfoObjectClass = const QMetaObject *;
using TqzBaseInfoListClass = const QMetaObject *;

class TqzBaseInfoObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ObjectId MEMBER m_objectId)
    Q_PROPERTY(QString ObjectCode MEMBER m_objectCode)
    Q_PROPERTY(QString ObjectName MEMBER m_objectName)

public:
    Q_INVOKABLE explicit TqzBaseInfoObject(QObject *parent = nullptr) : QObject(parent) {}

    // The record id.
    qint64 ObjectId() const { return m_objectId; }
    void SetObjectId(qint64 value) { m_objectId = value; }
    const QString &ObjectCode() const { return m_objectCode; }
    void SetObjectCode(const QString &value) { m_objectCode = value; }
    const QString &ObjectName() const { return m_objectName; }
    void SetObjectName(const QString &value) { m_objectName = value; }

    // Writes the item into the node: an element named after its class with
    // its published properties.
    virtual void ToXMLNode(QDomElement node) const;

private:
    qint64 m_objectId = 0;
    QString m_objectCode;
    QString m_objectName;
};

class TqzBaseInfoObjectList : public QObject
{
    Q_OBJECT

public:
    explicit TqzBaseInfoObjectList(TqzBaseInfoManager *manager = nullptr);
    ~TqzBaseInfoObjectList() override;

    // A new list of the class, made through its Q_INVOKABLE constructor;
    // nullptr when the class has none.
    static std::unique_ptr<TqzBaseInfoObjectList> Create(TqzBaseInfoListClass listClass, TqzBaseInfoManager *manager);
    // The kind a list class names; raises "Abstract Error" for a class that
    // names none (the base).
    static TqzBaseInfoType GetBaseInfoType(TqzBaseInfoListClass listClass);
    TqzBaseInfoType GetBaseInfoType() const { return GetBaseInfoType(metaObject()); }
    // The class of the items FromXML creates: the registered class a list
    // class names, TqzBaseInfoObject when it names none.
    static TqzBaseInfoObjectClass GetItemClass(TqzBaseInfoListClass listClass);
    TqzBaseInfoObjectClass GetItemClass() const { return GetItemClass(metaObject()); }

    TqzBaseInfoManager *Manager() const { return m_manager; }

    // Takes the item and answers it. An item whose id is listed already
    // takes the place of the earlier one, which is freed.
    TqzBaseInfoObject *AddObject(std::unique_ptr<TqzBaseInfoObject> item);
    virtual void Clear();
    virtual TqzBaseInfoObject *Find(qint64 id) const;
    // When the item class publishes a property of that name (any case): the
    // first item by id whose value equals the value (numbers as numbers,
    // enumerations by member name, otherwise as texts), or whose value and the
    // given one are both null; nullptr otherwise.
    virtual TqzBaseInfoObject *FindByFieldName(const QString &name, const QVariant &value) const;
    // The id of the first item by id whose code equals the code without
    // regard to case; -1 when none.
    qint64 ObjectCodeToId(const QString &code) const;
    // The code of the item of that id; empty when none.
    QString ObjectIdToCode(qint64 id) const;
    int GetCount() const { return int(m_items.size()); }
    // The item at that place in the order of adding; nullptr outside.
    TqzBaseInfoObject *GetItem(int index) const;

    // Reload all items or one; nothing in the base.
    virtual void Refresh() {}
    virtual void Refresh(qint64 id) {}

    // The list's XML text, declared "GB2312".
    virtual QString ToXML() const;
    // Replaces the items by those of the XML. Malformed text raises the parse
    // error, a root that is not the list's kind "非法的基本信息类别！", a
    // value that cannot be read the storage's error; each leaves the list as
    // it was.
    virtual void FromXML(const QString &xml);

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

private:
    TqzBaseInfoManager *m_manager;
    QMap<qint64, TqzBaseInfoObject *> m_byId;
    std::vector<std::unique_ptr<TqzBaseInfoObject>> m_items;
    mutable QRecursiveMutex m_lock;
};

// One kind's registration: the item class, the list class and, once a
// derived manager has built it, the list, which the record owns.
class TqzBaseInfoMapRecord
{
public:
    TqzBaseInfoMapRecord(TqzBaseInfoObjectClass itemClass, TqzBaseInfoListClass listClass)
        : m_itemClass(itemClass), m_listClass(listClass) {}

    TqzBaseInfoObjectClass ItemClass() const { return m_itemClass; }
    TqzBaseInfoListClass ListClass() const { return m_listClass; }
    TqzBaseInfoObjectList *List() const { return m_list.get(); }
    void SetList(std::unique_ptr<TqzBaseInfoObjectList> list) { m_list = std::move(list); }

private:
    TqzBaseInfoObjectClass m_itemClass;
    TqzBaseInfoListClass m_listClass;
    std::unique_ptr<TqzBaseInfoObjectList> m_list;
};

class TqzBaseInfoManager : public QObject
{
    Q_OBJECT

public:
    explicit TqzBaseInfoManager(QObject *parent = nullptr);
    ~TqzBaseInfoManager() override;

    // Registers the list class under its kind; a kind registered already
    // keeps its first registration.
    void RegisterBaseInfoClass(TqzBaseInfoListClass listClass);
    template <class L>
    void RegisterBaseInfoClass() { RegisterBaseInfoClass(&L::staticMetaObject); }
    // Where a derived manager builds the registered lists; nothing here.
    virtual void BuildBaseInfoList() {}
    // The built list of the kind; nullptr when the kind has no record or no list.
    TqzBaseInfoObjectList *GetBaseInfoList(TqzBaseInfoType kind) const;
    // The item of that id in the kind's list; nullptr when there is no list or item.
    TqzBaseInfoObject *GetBaseInfoObject(TqzBaseInfoType kind, qint64 id) const;
    // Frees every record and its list.
    void Clear();

    void Lock() const;
    void Unlock() const;
    // True between Lock and Unlock.
    bool Locked() const { return m_locked; }

protected:
    TqzBaseInfoMapRecord *FindRecord(TqzBaseInfoType kind) const;
    // The records in the order of their kinds.
    QList<TqzBaseInfoMapRecord *> Records() const;

private:
    QMap<int, TqzBaseInfoMapRecord *> m_records;
    mutable QRecursiveMutex m_lock;
    mutable bool m_locked = false;
};
