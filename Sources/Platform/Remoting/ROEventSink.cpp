/*
 * Keeps one process-wide table from upper-cased sink name to a sink description owned elsewhere,
 * guarded by a mutex. A registration object enters its descriptions when constructed and takes
 * them out when destroyed, so each description must outlive its registration. A lookup returns the
 * bare pointer after the lock is released.
 */
#include "ROEventSink.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <map>

namespace {

struct SinkRegistry
{
    QMutex lock;
    std::map<QString, const ROSinkInfo *> byName; // upper-cased name
};

SinkRegistry &sinkRegistry()
{
    // Built on first use, so a registration that runs during static initialization of another unit
    // finds the table ready.
    static SinkRegistry r;
    return r;
}

} // namespace

IROEventSink::~IROEventSink() = default;

IROEventSink *IROEventSink::SinkObject(const QUuid &)
{
    return this;
}

const ROEventInfo *ROSinkInfo::FindEvent(QStringView name) const
{
    for (const ROEventInfo &e : events)
        if (QLatin1StringView(e.name).compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

void TROEventSinks::Register(const ROSinkInfo &sink)
{
    SinkRegistry &r = sinkRegistry();
    QMutexLocker lock(&r.lock);
    r.byName[QString::fromLatin1(sink.name).toUpper()] = &sink;
}

void TROEventSinks::Unregister(const ROSinkInfo &sink)
{
    SinkRegistry &r = sinkRegistry();
    QMutexLocker lock(&r.lock);
    const auto it = r.byName.find(QString::fromLatin1(sink.name).toUpper());
    // Registering a name again replaces the earlier entry; comparing the pointer keeps the
    // replaced sink from removing its successor.
    if (it != r.byName.end() && it->second == &sink)
        r.byName.erase(it);
}

const ROSinkInfo *TROEventSinks::Find(QStringView sinkName)
{
    SinkRegistry &r = sinkRegistry();
    QMutexLocker lock(&r.lock);
    const auto it = r.byName.find(sinkName.toString().toUpper());
    return it == r.byName.end() ? nullptr : it->second;
}

TROEventSinkRegistration::TROEventSinkRegistration(std::initializer_list<const ROSinkInfo *> sinks) : fSinks(sinks)
{
    for (const ROSinkInfo *s : fSinks)
        TROEventSinks::Register(*s);
}

TROEventSinkRegistration::~TROEventSinkRegistration()
{
    for (const ROSinkInfo *s : fSinks)
        TROEventSinks::Unregister(*s);
}
