#pragma once
// The MS SQL side of a comparison as text, for golden files: every kind list
// in key order with each object's definition and the fields a definition
// does not show, and the dependency links. With Catalogue the lines also
// show what a catalogue reader fills in beyond a script (server ids,
// creation settings, system names, users' roles and logins).

#include "dbcCompObj.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QStringList>

namespace dbcTest {

template <typename E>
QString EnumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

QStringList DumpModel(TObjs &objs, bool Catalogue = false);
QStringList DumpLinks(TObjs &objs);

} // namespace dbcTest
