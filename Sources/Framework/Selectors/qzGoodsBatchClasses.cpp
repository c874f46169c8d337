/*
 * Owns the chosen batches as separate heap objects, so a pointer from Add or GetItem survives
 * later additions and ends with Clear or the list.
 */
#include "qzGoodsBatchClasses.h"

TqzGoodsBatchInfo::~TqzGoodsBatchInfo() = default;

TqzGoodsBatchItem *TqzGoodsBatchInfo::Add()
{
    m_items.push_back(std::make_unique<TqzGoodsBatchItem>());
    return m_items.back().get();
}

void TqzGoodsBatchInfo::Clear()
{
    m_items.clear();
}

TqzGoodsBatchItem *TqzGoodsBatchInfo::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].get() : nullptr;
}
