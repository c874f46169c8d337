#pragma once
// The kinds of notification message. The ordinal of TqzMessageType is the
// attribute "MessageType" of a message's XML and selects the message class;
// ordinal 2 is reserved (no member, no message class) so that the later
// members keep their numbers. Members and ordinals are contracts.

#include "qzSet.h"

#include <QtCore/QObject>

namespace qzMessageTypes {
Q_NAMESPACE

enum TqzMessageType {
    mtCustom = 0,
    mtSimple = 1,
    // 2 is reserved
    mtBaseInfoChanged = 3,
    mtBillNotify = 4,
    mtPosChanged = 5,
    mtSysConfigChanged = 6,
};
Q_ENUM_NS(TqzMessageType)

enum TqzBillNotifyType { bntNewBill, bntSaveBill, bntPostBill, bntBillFlow };
Q_ENUM_NS(TqzBillNotifyType)

enum TqzBaseInfoChangeType { bictNew, bictUpdate, bictDelete };
Q_ENUM_NS(TqzBaseInfoChangeType)

enum TqzPosChangeType { pctEnter, pctLeave };
Q_ENUM_NS(TqzPosChangeType)

} // namespace qzMessageTypes

using qzMessageTypes::TqzMessageType;
using qzMessageTypes::TqzBillNotifyType;
using qzMessageTypes::TqzBaseInfoChangeType;
using qzMessageTypes::TqzPosChangeType;
using enum qzMessageTypes::TqzMessageType;
using enum qzMessageTypes::TqzBillNotifyType;
using enum qzMessageTypes::TqzBaseInfoChangeType;
using enum qzMessageTypes::TqzPosChangeType;

// The message kinds a listener wants; bit n for ordinal n.
using TqzMessageTypeSet = TqzSet<TqzMessageType>;
