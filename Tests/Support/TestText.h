#pragma once
// A text written in the test's source (UTF-8) as a QString: Text("客户").

#include <QtCore/QString>

#include <ostream>

namespace TestSupport {

inline QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace TestSupport

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
