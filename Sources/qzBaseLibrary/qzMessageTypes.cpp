#include "qzMessageTypes.h"

namespace {
const bool registered = TqzSetInfo::registerSet<TqzMessageType>();
}
