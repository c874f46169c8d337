/*
 * Turns lists of property-based items into XML and back, and keeps one record per kind of list. A
 * list class describes itself through its class infos, from which the kind and the item class are
 * resolved at run time; the kind's name is also the XML root. A list owns its items in a vector,
 * which gives the order of adding, and indexes them by id in a map of raw pointers, so both must
 * change together. The manager's records own the lists, so clearing the manager frees lists and
 * items with them.
 */
#include "qzBaseInfoObjects.h"

#include "NativeXmlObjectStorage.h"
#include "qzExceptions.h"
#include "qzXml.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtXml/QDomDocument>

namespace {

// The comma expression runs the registration during static initialization and leaves true as the
// value.
[[maybe_unused]] const bool registered = (RegisterClass(TqzBaseInfoObject::staticMetaObject), true);

QString kindName(TqzBaseInfoType kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<TqzBaseInfoType>().valueToKey(int(kind)));
}

// The published property of the class with that name, any case.
QMetaProperty propertyNamed(const QMetaObject *cls, const QString &name)
{
    // Starting after QObject's own properties keeps objectName from being found; a null class
    // falls through to the invalid property.
    for (int i = QObject::staticMetaObject.propertyCount(); cls && i < cls->propertyCount(); ++i) {
        if (name.compare(QLatin1String(cls->property(i).name()), Qt::CaseInsensitive) == 0)
            return cls->property(i);
    }
    return QMetaProperty();
}

bool isNull(const QVariant &v)
{
    // A variant holding a null QString is still valid, so it counts as an empty text here and not
    // as null.
    return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isWhole(const QVariant &v)
{
    return isNumber(v) && v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    if (a.metaType().id() == QMetaType::Bool || b.metaType().id() == QMetaType::Bool) {
        // A string is true only when it reads "True" in any case, so the text "1" is false while
        // the number 1 is true.
        const auto truth = [](const QVariant &v) {
            return v.metaType().id() == QMetaType::QString ? v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                                                           : v.toBool();
        };
        return truth(a) == truth(b);
    }
    // Whole numbers are compared as 64-bit integers because doubles would merge large ids:
    // 9007199254740993 and 9007199254740992 are the same double.
    if (isWhole(a) && isWhole(b))
        return a.toLongLong() == b.toLongLong();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

} // namespace

// ---- item --------------------------------------------------------------------------

void TqzBaseInfoObject::ToXMLNode(QDomElement node) const
{
    ObjectSaveToXmlNode(this, node);
}

// ---- list ----------------------------------------------------------------------------

TqzBaseInfoObjectList::TqzBaseInfoObjectList(TqzBaseInfoManager *manager) : m_manager(manager) {}

TqzBaseInfoObjectList::~TqzBaseInfoObjectList()
{
    Clear();
}

std::unique_ptr<TqzBaseInfoObjectList> TqzBaseInfoObjectList::Create(TqzBaseInfoListClass listClass,
                                                                      TqzBaseInfoManager *manager)
{
    QObject *created = listClass ? listClass->newInstance(Q_ARG(TqzBaseInfoManager *, manager)) : nullptr;
    // The cast gives null for an object of an unrelated class, which is then deleted here since
    // nobody else owns it.
    auto *list = qobject_cast<TqzBaseInfoObjectList *>(created);
    if (!list)
        delete created;
    return std::unique_ptr<TqzBaseInfoObjectList>(list);
}

TqzBaseInfoType TqzBaseInfoObjectList::GetBaseInfoType(TqzBaseInfoListClass listClass)
{
    const int i = listClass ? listClass->indexOfClassInfo("BaseInfoType") : -1;
    bool ok = false;
    // The flag ok stays false both for a missing class info and for a key the enumeration does not
    // have, so both raise the same error.
    const int kind = i < 0 ? 0 : QMetaEnum::fromType<TqzBaseInfoType>().keyToValue(listClass->classInfo(i).value(), &ok);
    if (!ok)
        throw EqzError(QStringLiteral("Abstract Error"));
    return TqzBaseInfoType(kind);
}

TqzBaseInfoObjectClass TqzBaseInfoObjectList::GetItemClass(TqzBaseInfoListClass listClass)
{
    const int i = listClass ? listClass->indexOfClassInfo("ItemClass") : -1;
    const QMetaObject *cls = i < 0 ? nullptr : ::GetClass(QString::fromLatin1(listClass->classInfo(i).value()));
    // An unknown name or a class not derived from TqzBaseInfoObject falls back to the base item
    // class, so the result is never null.
    return cls && cls->inherits(&TqzBaseInfoObject::staticMetaObject) ? cls : &TqzBaseInfoObject::staticMetaObject;
}

TqzBaseInfoObject *TqzBaseInfoObjectList::AddObject(std::unique_ptr<TqzBaseInfoObject> item)
{
    TqzBaseInfoObject *added = item.get();
    if (!added)
        return nullptr;
    // A replaced item keeps its place: adding ids 5, 7 and 5 again leaves two items, with the new
    // 5 at index 0. The index keeps the id an item had when it was added, so a later SetObjectId
    // does not move its entry.
    if (TqzBaseInfoObject *listed = m_byId.value(added->ObjectId(), nullptr)) {
        for (std::unique_ptr<TqzBaseInfoObject> &slot : m_items) {
            if (slot.get() == listed)
                slot = std::move(item);
        }
    } else {
        m_items.push_back(std::move(item));
    }
    m_byId.insert(added->ObjectId(), added);
    return added;
}

void TqzBaseInfoObjectList::Clear()
{
    // The index goes first, since its raw pointers dangle once the vector frees the items.
    m_byId.clear();
    m_items.clear();
}

TqzBaseInfoObject *TqzBaseInfoObjectList::Find(qint64 id) const
{
    return m_byId.value(id, nullptr);
}

TqzBaseInfoObject *TqzBaseInfoObjectList::FindByFieldName(const QString &name, const QVariant &value) const
{
    const QMetaProperty p = propertyNamed(GetItemClass(), name);
    if (!p.isValid())
        return nullptr;
    // The map is walked in ascending id, which decides the winner when several items match.
    for (TqzBaseInfoObject *item : m_byId) {
        QVariant v = p.read(item);
        // A plain enumeration is compared by its member name, so a caller passes the name and not
        // the ordinal; flags keep their stored value.
        if (p.isEnumType() && !p.isFlagType())
            v = QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
        if (sameValue(v, value))
            return item;
    }
    return nullptr;
}

qint64 TqzBaseInfoObjectList::ObjectCodeToId(const QString &code) const
{
    for (const TqzBaseInfoObject *item : m_byId) {
        if (item->ObjectCode().compare(code, Qt::CaseInsensitive) == 0)
            return item->ObjectId();
    }
    return -1;
}

QString TqzBaseInfoObjectList::ObjectIdToCode(qint64 id) const
{
    const TqzBaseInfoObject *item = Find(id);
    return item ? item->ObjectCode() : QString();
}

TqzBaseInfoObject *TqzBaseInfoObjectList::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
}

QString TqzBaseInfoObjectList::ToXML() const
{
    QDomDocument document;
    QDomElement root = document.createElement(kindName(GetBaseInfoType()));
    document.appendChild(root);
    QMutexLocker locker(&m_lock);
    for (const std::unique_ptr<TqzBaseInfoObject> &item : m_items) {
        QDomElement element = document.createElement(QStringLiteral("Item"));
        root.appendChild(element);
        item->ToXMLNode(element);
    }
    return qzXml::XmlToText(document);
}

void TqzBaseInfoObjectList::FromXML(const QString &xml)
{
    // The lock covers reading and replacing, and the locker also releases it when an exception
    // leaves the method.
    QMutexLocker locker(&m_lock);
    const QString kind = kindName(GetBaseInfoType());
    const QDomElement root = qzXml::XmlFromText(xml).documentElement();
    // Text without a root element gives an empty tag name, which fails this test as well.
    if (root.tagName().compare(kind, Qt::CaseInsensitive) != 0)
        throw EqzError(QStringLiteral("非法的基本信息类别！"));
    // Every item is read before the list changes, so a value that cannot be
    // read leaves the list as it was.
    const QMetaObject *itemClass = GetItemClass();
    std::vector<std::unique_ptr<TqzBaseInfoObject>> items;
    // Only child elements are visited, so text and comments between them are skipped. The tag name
    // does not choose the class; the list's item class does.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        std::unique_ptr<TqzBaseInfoObject> item(qobject_cast<TqzBaseInfoObject *>(CreateObjectOfClass(*itemClass, nullptr)));
        if (!item)
            throw EqzError(QStringLiteral("Unregistered classtype encountered"));
        ObjectLoadFromXmlNode(item.get(), e);
        items.push_back(std::move(item));
    }
    // Refilling through AddObject applies its rule for duplicates: when an id occurs twice in the
    // XML, the later item wins.
    Clear();
    for (std::unique_ptr<TqzBaseInfoObject> &item : items)
        AddObject(std::move(item));
}

// ---- manager ----------------------------------------------------------------------------

TqzBaseInfoManager::TqzBaseInfoManager(QObject *parent) : QObject(parent) {}

TqzBaseInfoManager::~TqzBaseInfoManager()
{
    Clear();
}

void TqzBaseInfoManager::RegisterBaseInfoClass(TqzBaseInfoListClass listClass)
{
    // The kind is resolved before the lock and the insertion, so a class without one raises and
    // leaves the map untouched.
    const int kind = int(TqzBaseInfoObjectList::GetBaseInfoType(listClass));
    QMutexLocker locker(&m_lock);
    // The new record has no list yet; GetBaseInfoList answers nullptr for the kind until SetList
    // is called on it.
    if (!m_records.contains(kind))
        m_records.insert(kind, new TqzBaseInfoMapRecord(TqzBaseInfoObjectList::GetItemClass(listClass), listClass));
}

TqzBaseInfoObjectList *TqzBaseInfoManager::GetBaseInfoList(TqzBaseInfoType kind) const
{
    QMutexLocker locker(&m_lock);
    const TqzBaseInfoMapRecord *record = m_records.value(int(kind), nullptr);
    return record ? record->List() : nullptr;
}

TqzBaseInfoObject *TqzBaseInfoManager::GetBaseInfoObject(TqzBaseInfoType kind, qint64 id) const
{
    // The manager's lock is released again before Find runs, and the list's lock is not taken, so
    // the caller brackets this call and its use of the item with the list's Lock and Unlock.
    const TqzBaseInfoObjectList *list = GetBaseInfoList(kind);
    return list ? list->Find(id) : nullptr;
}

void TqzBaseInfoManager::Clear()
{
    QMutexLocker locker(&m_lock);
    // Pointers to lists and items handed out earlier dangle after this.
    qDeleteAll(m_records);
    m_records.clear();
}

void TqzBaseInfoManager::Lock() const
{
    m_lock.lock();
    // The flag is set after the mutex is gained and cleared before it is released, so only the
    // holder writes it.
    m_locked = true;
}

void TqzBaseInfoManager::Unlock() const
{
    m_locked = false;
    m_lock.unlock();
}

TqzBaseInfoMapRecord *TqzBaseInfoManager::FindRecord(TqzBaseInfoType kind) const
{
    QMutexLocker locker(&m_lock);
    return m_records.value(int(kind), nullptr);
}

QList<TqzBaseInfoMapRecord *> TqzBaseInfoManager::Records() const
{
    QMutexLocker locker(&m_lock);
    // The lock protects the copying only; the records themselves stay owned by the manager and die
    // in Clear.
    return m_records.values();
}
