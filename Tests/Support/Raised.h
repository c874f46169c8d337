#pragma once
// The text of the system's failure (EqzError) that a call raised; empty
// when it raised none. Failures of other kinds pass through and fail the
// test. For the programs that link the base library.

#include "qzExceptions.h"

#include <QtCore/QString>

namespace TestSupport {

template <class Call>
QString Raised(Call call)
{
    try {
        call();
    } catch (const EqzError &e) {
        return e.message();
    }
    return QString();
}

} // namespace TestSupport
