#pragma once
// qzSequence.so, the serial-number module: its controller registers the
// change bill, the track query and the stock report under fixed ids.

#include "qzBillTypeActions.h"
#include "qzClientModuleController.h"

namespace qzSequenceIds {
inline constexpr qint64 SequenceChange = qzBillTypeActions::SequenceChange.ActionId; // "序列号调整单"
inline constexpr qint64 TrackQuery = 0x5E26BC3000D3BFFCLL;     // "序列号跟踪查询"
inline constexpr qint64 StockReport = 0x71B7C547020E5078LL;    // "序列号库存查询"
} // namespace qzSequenceIds

class TqzSequenceController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzSequenceController();
    TqzModuleType GetModuleType() override { return mtSequence; }
    void RegisterModuleActions() override;
};
