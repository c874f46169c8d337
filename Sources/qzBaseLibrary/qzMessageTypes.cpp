/*
 * Registers the TqzMessageType set with TqzSetInfo while static objects are initialised.
 */
#include "qzMessageTypes.h"

namespace {
const bool kMessageTypeSetRegistered = TqzSetInfo::registerSet<TqzMessageType>();
}
