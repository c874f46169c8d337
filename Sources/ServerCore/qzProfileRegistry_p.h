#pragma once
// A process-wide registry of one object per profile name, the name matched
// without regard to case. Looking up and making an entry is one step under
// the registry's lock, so two first calls for a profile share one object.
// Entries live until the process ends.

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <map>
#include <memory>

namespace qzServerCoreInternal {

template <class T>
class TqzProfileRegistry
{
public:
    // The profile's object; made by make() (which may raise, leaving no
    // entry) when there is none.
    template <class Make>
    T &FindOrMake(const QString &profileName, Make make)
    {
        QMutexLocker locker(&m_lock);
        std::unique_ptr<T> &slot = m_items[profileName.toUpper()];
        if (!slot) {
            try {
                slot = make();
            } catch (...) {
                m_items.erase(profileName.toUpper());
                throw;
            }
        }
        return *slot;
    }

    // Never freed: worker threads may use an entry while the process ends.
    static TqzProfileRegistry &Instance()
    {
        static TqzProfileRegistry *const registry = new TqzProfileRegistry;
        return *registry;
    }

private:
    QMutex m_lock;
    std::map<QString, std::unique_ptr<T>> m_items;
};

} // namespace qzServerCoreInternal
