/*
 * Keeps one shared list of editor properties classes with their descriptions, in order of
 * registration and guarded by a mutex. Registration objects add a class when built and remove it
 * when destroyed, and readers get a copy of the list.
 */
#include "cxEditRegistry.h"

#include <QtCore/QMutex>

namespace {

struct Registry
{
    QMutex lock;
    QList<TcxRegisteredEditProperties> entries;
};

// Made on first use: units register from their static initializers.
Registry &registry()
{
    // A registration's constructor makes this object before it finishes itself, so a static
    // registration is destroyed first and its destructor still finds the registry.
    static Registry r;
    return r;
}

} // namespace

void cxRegisterEditProperties(const QMetaObject &propertiesClass, const QString &description)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    for (TcxRegisteredEditProperties &entry : r.entries) {
        if (entry.PropertiesClass == &propertiesClass) {
            // A class registered again keeps its place and takes the new description.
            entry.Description = description;
            return;
        }
    }
    r.entries << TcxRegisteredEditProperties{&propertiesClass, description};
}

void cxUnregisterEditProperties(const QMetaObject &propertiesClass)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    r.entries.removeIf([&](const TcxRegisteredEditProperties &entry) { return entry.PropertiesClass == &propertiesClass; });
}

QList<TcxRegisteredEditProperties> cxRegisteredEditProperties()
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    return r.entries;
}

QString cxEditPropertiesDescription(const QMetaObject &propertiesClass)
{
    // The search walks a copy, taken under the lock inside the call. Holding the lock here as well
    // would deadlock, since the mutex is not recursive.
    for (const TcxRegisteredEditProperties &entry : cxRegisteredEditProperties()) {
        if (entry.PropertiesClass == &propertiesClass)
            return entry.Description;
    }
    return QString();
}

TcxEditRegistration::TcxEditRegistration(const QMetaObject &propertiesClass, const char *description)
    : m_class(propertiesClass)
{
    cxRegisterEditProperties(propertiesClass, QString::fromUtf8(description));
}

TcxEditRegistration::~TcxEditRegistration()
{
    cxUnregisterEditProperties(m_class);
}
