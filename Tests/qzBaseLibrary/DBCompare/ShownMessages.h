#pragma once
// A ShowMessage procedure for the tests: Collect keeps every text it is
// given in gShown, in order.

#include <QtCore/QStringList>

namespace dbcTest {

inline QStringList gShown;

inline void Collect(const QString &text)
{
    gShown << text;
}

} // namespace dbcTest
