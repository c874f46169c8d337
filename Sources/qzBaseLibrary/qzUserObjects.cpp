#include "qzUserObjects.h"

#include "NativeXmlObjectStorage.h"

namespace {

// The user list creates its items by the class name it declares.
[[maybe_unused]] const bool kUserObjectRegistered = (RegisterClass(TqzUserObject::staticMetaObject), true);

} // namespace
