/*
 * Keeps replacement texts by name in one table, with a lock around each access so that threads may
 * set and read them at once.
 */
#include "cxResourceStrings.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace {

struct Table
{
    QMutex lock;
    QHash<QString, QString> texts;
};

Table &table()
{
    // Made at first use, so it is ready even for calls during static initialisation.
    static Table t;
    return t;
}

} // namespace

void cxSetResourceString(const QString &name, const QString &text)
{
    Table &t = table();
    QMutexLocker locker(&t.lock);
    t.texts.insert(name, text);
}

QString cxGetResourceString(const QString &name, const QString &defaultText)
{
    Table &t = table();
    QMutexLocker locker(&t.lock);
    return t.texts.value(name, defaultText);
}
