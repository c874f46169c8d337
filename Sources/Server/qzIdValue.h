#pragma once
// A record id as the services bind it in a condition or a parameter: a
// 64-bit integer value, so that the database compares it as BIGINT.

#include <QtCore/QVariant>

inline QVariant idValue(qint64 id)
{
    return QVariant::fromValue<qlonglong>(id);
}
