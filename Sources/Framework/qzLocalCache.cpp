/*
 * Holds lists of texts read from the server, such as units and store places, in one process-wide
 * manager. The manager keeps a factory per cache name; GetCache runs it on first use, fills the
 * new cache through Refresh and stores it for later calls. The concrete caches differ only in the
 * service, table and field they pass to their base. Texts added by users go into the list in
 * memory and are not sent to the server from here.
 */
#include "qzLocalCache.h"

#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

TqzLocalCache::~TqzLocalCache() = default;

TqzLocalTextCache::TqzLocalTextCache(QString cacheName, QString serviceName, QString dataTableName, QString fieldName)
    : m_cacheName(std::move(cacheName)), m_serviceName(std::move(serviceName)),
      m_dataTableName(std::move(dataTableName)), m_fieldName(std::move(fieldName))
{
}

// The server's rows are taken as they come: the tables are distinct
// already, and what users add later is checked as it is added.
void TqzLocalTextCache::Refresh()
{
    const std::shared_ptr<TRORemoteService> service = Framework()->GetAppHost()->GetROService(m_serviceName);
    if (!service)
        throw EqzError(QStringLiteral("找不到远程服务：%1").arg(m_serviceName));
    TDARemoteDataAdapter adapter(service);
    TDADataTable table(m_dataTableName);
    adapter.Fill({&table});
    const int field = table.Fields().IndexOf(m_fieldName);
    if (field < 0)
        throw EqzError(QStringLiteral("数据表 %1 没有字段 %2").arg(m_dataTableName, m_fieldName));
    QStringList texts;
    texts.reserve(table.RecordCount());
    for (int row = 0; row < table.RecordCount(); ++row)
        texts << table.RowValues(row).at(field).toString();
    // Assigned last, so a Refresh that throws leaves the earlier list as it was.
    m_texts = std::move(texts);
}

// Letter case is ignored and the first spelling stays: after "Box", adding "BOX" changes nothing.
// The next Refresh replaces the whole list, added texts included.
void TqzLocalTextCache::Add(const QString &text)
{
    if (!m_texts.contains(text, Qt::CaseInsensitive))
        m_texts << text;
}

TqzLocalGoodsUnitCache::TqzLocalGoodsUnitCache()
    : TqzLocalTextCache(CacheName, QStringLiteral("qzBaseInfoService"), QStringLiteral("GoodsUnits"),
                        QStringLiteral("Unit"))
{
}

TqzLocalGoodsStorePlaceCache::TqzLocalGoodsStorePlaceCache()
    : TqzLocalTextCache(CacheName, QStringLiteral("qzBaseInfoService"), QStringLiteral("GoodsStorePlaces"),
                        QStringLiteral("StorePlace"))
{
}

TqzLocalMissionCache::TqzLocalMissionCache()
    : TqzLocalTextCache(CacheName, QStringLiteral("qzBillService"), QStringLiteral("Missions"),
                        QStringLiteral("Mission"))
{
}

TqzLocalCacheManager::TqzLocalCacheManager()
{
    RegisterCacheClass<TqzLocalGoodsUnitCache>();
    RegisterCacheClass<TqzLocalGoodsStorePlaceCache>();
    RegisterCacheClass<TqzLocalMissionCache>();
}

TqzLocalCacheManager::~TqzLocalCacheManager() = default;

// The first registration of a name wins; try_emplace ignores a later one.
void TqzLocalCacheManager::RegisterCacheClass(const QString &cacheName, CacheClass cacheClass)
{
    m_classes.try_emplace(cacheName, std::move(cacheClass));
}

bool TqzLocalCacheManager::HasCacheClass(const QString &cacheName) const
{
    return m_classes.contains(cacheName);
}

// Looks only among caches already made and never creates one; the manager keeps ownership.
TqzLocalCache *TqzLocalCacheManager::FindCache(const QString &cacheName) const
{
    const auto found = m_caches.find(cacheName);
    return found == m_caches.end() ? nullptr : found->second.get();
}

// A cache whose first read failed is not kept, so the next use tries the
// server again rather than offering an empty list for good.
TqzLocalCache *TqzLocalCacheManager::GetCache(const QString &cacheName)
{
    if (TqzLocalCache *cache = FindCache(cacheName))
        return cache;
    const auto cacheClass = m_classes.find(cacheName);
    // An unknown name answers nullptr, while a failed read leaves as an exception from Refresh.
    if (cacheClass == m_classes.end())
        return nullptr;
    std::unique_ptr<TqzLocalCache> cache = cacheClass->second();
    cache->Refresh();
    return m_caches.emplace(cacheName, std::move(cache)).first->second.get();
}

int TqzLocalCacheManager::CacheCompare(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// The manager is never deleted, so it stays usable while other static objects are destroyed at
// exit.
TqzLocalCacheManager *LocalCacheManager()
{
    static TqzLocalCacheManager *const manager = new TqzLocalCacheManager();
    return manager;
}
