#include "IBCSQLMonitor.h"

#include <QtCore/QMutex>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The active monitors. The count lets every statement skip the lock while
// nobody listens, which is the normal case.
QRecursiveMutex g_lock;
std::vector<TIBCSQLMonitor *> g_monitors;
std::atomic<int> g_activeCount{0};

} // namespace

TIBCSQLMonitor::TIBCSQLMonitor(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TIBCSQLMonitor::TIBCTraceFlag>();
}

TIBCSQLMonitor::~TIBCSQLMonitor()
{
    SetActive(false);
}

bool TIBCSQLMonitor::Active() const
{
    return m_active;
}

void TIBCSQLMonitor::SetActive(bool active)
{
    QMutexLocker locker(&g_lock);
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        g_monitors.push_back(this);
        ++g_activeCount;
    } else {
        g_monitors.erase(std::remove(g_monitors.begin(), g_monitors.end(), this), g_monitors.end());
        --g_activeCount;
    }
}

bool TIBCSQLMonitor::AnyActive()
{
    return g_activeCount.load(std::memory_order_relaxed) > 0;
}

void TIBCSQLMonitor::Trace(const QString &text, TIBCTraceFlag kind)
{
    if (!AnyActive())
        return;
    // Emitting under the (recursive) lock keeps a monitor from being
    // destroyed on another thread while it emits; a slot may still switch
    // monitors on or off, so the loop runs over a copy.
    QMutexLocker locker(&g_lock);
    const std::vector<TIBCSQLMonitor *> monitors = g_monitors;
    for (TIBCSQLMonitor *m : monitors)
        emit m->OnSQL(text, kind);
}
