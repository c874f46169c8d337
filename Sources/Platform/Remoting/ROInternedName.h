#pragma once
// The names a message carries (library, service, operation, parameter and
// class names) as texts. A thread meets the same few names call after call:
// one it met lately is given back as the text it made then, shared, with
// nothing decoded or allocated again.

#include <QtCore/QString>

// The name of these UTF-8 bytes.
QString ROInternedName(QByteArrayView utf8);
// The name of these Latin-1 characters (the names of the generated code).
QString ROInternedName(QLatin1StringView latin1);
