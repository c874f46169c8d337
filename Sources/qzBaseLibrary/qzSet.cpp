/*
 * Keeps a process-wide table from a set type's meta-type id to its element enumeration and two
 * converter functions, so sets inside variants can be handled without knowing their C++ type.
 * Registration fills the table; each query looks up its type there first and gives an empty result
 * when none is found. The text functions work on the 64-bit mask, pairing bit n with the
 * enumeration value n.
 */
#include "qzSet.h"

#include <QtCore/QHash>
#include <QtCore/QReadWriteLock>

namespace TqzSetInfo {

namespace {

struct SetType {
    QMetaEnum element;
    Internal::ToMask toMask = nullptr;
    Internal::FromMask fromMask = nullptr;
};

struct Registry {
    QReadWriteLock lock;
    QHash<int, SetType> types;
};

Registry &registry()
{
    // Built on the first call, so set types can register during static initialization whatever the
    // order of the source files.
    static Registry r;
    return r;
}

std::optional<SetType> find(QMetaType type)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.types.constFind(type.id());
    if (it == r.types.cend())
        return std::nullopt;
    // Returns a copy, so the lock is released before the caller runs a converter.
    return *it;
}

} // namespace

void Internal::registerSetType(QMetaType setType, QMetaEnum element, ToMask toMask, FromMask fromMask)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    r.types.insert(setType.id(), SetType{element, toMask, fromMask});
}

QMetaEnum elementEnum(QMetaType setType)
{
    const auto t = find(setType);
    return t ? t->element : QMetaEnum();
}

quint64 mask(const QVariant &set)
{
    const auto t = find(set.metaType());
    return t ? t->toMask(set) : 0;
}

QVariant fromMask(QMetaType setType, quint64 mask)
{
    const auto t = find(setType);
    return t ? t->fromMask(mask) : QVariant();
}

QStringList names(const QVariant &set)
{
    QStringList result;
    const auto t = find(set.metaType());
    if (!t)
        return result;
    const quint64 bits = t->toMask(set);
    for (int i = 0; i < t->element.keyCount(); ++i) {
        const int ordinal = t->element.value(i);
        if (ordinal >= 0 && ordinal < 64 && (bits >> ordinal) & 1)
            result << QString::fromLatin1(t->element.key(i));
    }
    return result;
}

QString toText(const QVariant &set)
{
    return u'[' + names(set).join(u',') + u']';
}

std::optional<QVariant> fromText(QMetaType setType, QStringView text)
{
    const auto t = find(setType);
    const QStringView trimmed = text.trimmed();
    if (!t || !trimmed.startsWith(u'[') || !trimmed.endsWith(u']') || trimmed.size() < 2)
        return std::nullopt;
    const QStringView inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
    quint64 bits = 0;
    // Splitting an empty text would yield one empty name, which the look-up below would reject.
    if (!inner.isEmpty()) {
        for (QStringView name : inner.split(u',')) {
            bool ok = false;
            const int ordinal = t->element.keyToValue(name.trimmed().toLatin1().constData(), &ok);
            if (!ok || ordinal < 0 || ordinal >= 64)
                return std::nullopt;
            // With TqzPromotionType, "[ptRetail,ptSale]" gives 2 | 1 = 3; a repeated name changes
            // nothing.
            bits |= quint64(1) << ordinal;
        }
    }
    return t->fromMask(bits);
}

} // namespace TqzSetInfo
