/*
 * Holds what arrays share whatever their element type: index and count checks, growth of the store
 * and search by property. The checks go by fCount, the elements in use, and not by the store,
 * which may be longer. Assign here only raises; the templates fall back on it when the classes
 * differ.
 */
#include "TROArray.h"

TROArray::~TROArray() = default;

void TROArray::Assign(const TROArray &source)
{
    throw EROException(QStringLiteral("不能把 %1 赋值给 %2").arg(source.ClassName(), ClassName()));
}

void TROArray::CheckIndex(int index) const
{
    if (index < 0 || index >= fCount)
        throw EROException(QStringLiteral("数组下标越界（%1）").arg(index));
}

void TROArray::CheckDeleteIndex(int index) const
{
    if (index < 0 || index >= fCount)
        throw EROException(QStringLiteral("无效的下标（%1）").arg(index));
}

void TROArray::CheckCount(int count)
{
    if (count < 0)
        throw EROException(QStringLiteral("数组长度无效（%1）").arg(count));
}

void TROArray::Grow()
{
    const int length = StoreLength();
    // Add in the templates relies on gaining at least one slot: 0 becomes 4, 9 becomes 25, 100
    // becomes 125.
    const int delta = length > 64 ? length / 4 : length > 8 ? 16 : 4;
    SetStoreLength(length + delta);
}

TROComplexType *TROArray::ItemObject(int index) const
{
    CheckIndex(index);
    return nullptr;
}

int TROArray::GetIndex(QStringView propertyName, const QVariant &value, TROSearchOptions options, int start) const
{
    if (!GetItemClass())
        return -1;
    // The type of the wanted value picks the comparison: the text "12" also finds a property
    // holding the number 12, through its text. The options have no effect on other types.
    const bool text = value.metaType() == QMetaType::fromType<QString>();
    const Qt::CaseSensitivity cs = options.testFlag(TROSearchOption::IgnoreCase) ? Qt::CaseInsensitive
                                                                                : Qt::CaseSensitive;
    for (int i = qMax(start, 0); i < fCount; ++i) {
        const TROComplexType *item = ItemObject(i);
        if (!item)
            continue;
        const QVariant v = item->GetProperty(propertyName);
        if (text) {
            const QString s = v.toString(), wanted = value.toString();
            if (options.testFlag(TROSearchOption::PartialKey) ? s.startsWith(wanted, cs)
                                                               : s.compare(wanted, cs) == 0)
                return i;
        } else if (v == value) { // numbers compare by value across their types
            return i;
        }
    }
    return -1;
}
