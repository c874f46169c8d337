#pragma once
// Sets of enumeration members ("set of TqzPermitType"): a bit mask in which
// bit n stands for the member of ordinal n. The remote structures carry the
// mask; the XML and form streams write a set by its members' names, which
// TqzSetInfo reaches through Qt's meta-object system for any registered set
// type, so a Q_PROPERTY of a set type can be stored generically.

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaType>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <initializer_list>
#include <optional>
#include <type_traits>

template <typename E>
class TqzSet
{
    static_assert(std::is_enum_v<E>, "a set holds members of an enumeration");

public:
    constexpr TqzSet() noexcept = default;
    constexpr TqzSet(std::initializer_list<E> members) noexcept
    {
        for (E m : members)
            m_mask |= bit(m);
    }
    static constexpr TqzSet fromMask(quint64 mask) noexcept
    {
        TqzSet s;
        s.m_mask = mask;
        return s;
    }

    constexpr quint64 toMask() const noexcept { return m_mask; }
    constexpr bool contains(E m) const noexcept { return (m_mask & bit(m)) != 0; }
    constexpr bool isEmpty() const noexcept { return m_mask == 0; }
    constexpr TqzSet &include(E m) noexcept { m_mask |= bit(m); return *this; }
    constexpr TqzSet &exclude(E m) noexcept { m_mask &= ~bit(m); return *this; }

    friend constexpr TqzSet operator+(TqzSet a, TqzSet b) noexcept { return fromMask(a.m_mask | b.m_mask); }
    friend constexpr TqzSet operator-(TqzSet a, TqzSet b) noexcept { return fromMask(a.m_mask & ~b.m_mask); }
    friend constexpr TqzSet operator*(TqzSet a, TqzSet b) noexcept { return fromMask(a.m_mask & b.m_mask); }
    friend constexpr bool operator==(TqzSet a, TqzSet b) noexcept = default;

private:
    static constexpr quint64 bit(E m) noexcept { return quint64(1) << static_cast<int>(m); }
    quint64 m_mask = 0;
};

// Generic access to the set types that registered themselves (every set type
// of the base library does so when the library loads).
namespace TqzSetInfo {

// The enumeration whose members the set type holds; an invalid QMetaEnum when
// the type is not a registered set.
QMetaEnum elementEnum(QMetaType setType);

// The bit mask of a set held in a variant; 0 when it holds no registered set.
quint64 mask(const QVariant &set);

// A variant of the set type holding the mask; invalid when the type is not a
// registered set.
QVariant fromMask(QMetaType setType, quint64 mask);

// The names of the members present, in ordinal order.
QStringList names(const QVariant &set);

// "[ptDo,ptNew]": the members' names joined by "," in brackets.
QString toText(const QVariant &set);

// Reads "[ptDo, ptNew]" (blanks around names allowed, "[]" the empty set);
// nothing for an unknown name, a missing bracket or a type that is no set.
std::optional<QVariant> fromText(QMetaType setType, QStringView text);

namespace Internal {
using ToMask = quint64 (*)(const QVariant &);
using FromMask = QVariant (*)(quint64);
void registerSetType(QMetaType setType, QMetaEnum element, ToMask toMask, FromMask fromMask);
} // namespace Internal

template <typename E>
bool registerSet()
{
    using Set = TqzSet<E>;
    Internal::registerSetType(
        QMetaType::fromType<Set>(), QMetaEnum::fromType<E>(),
        [](const QVariant &v) { return v.value<Set>().toMask(); },
        [](quint64 m) { return QVariant::fromValue(Set::fromMask(m)); });
    return true;
}

} // namespace TqzSetInfo
