#pragma once
// Named lists of distinct texts that bill forms offer for free entry (goods
// units, goods store places, missions): each is read from the server on
// first use and grows with what users type. Cache names are matched
// without regard to case.
//
//     if (auto *units = dynamic_cast<TqzLocalGoodsUnitCache *>(LocalCacheManager()->GetCache("GoodsUnit")))
//         units->AddUnit(typed);

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>

class TqzLocalCache
{
public:
    virtual ~TqzLocalCache();
    // Reads the list from the server again (the base reads nothing).
    virtual void Refresh() {}
    // Empties the list.
    virtual void Clear() {}
    virtual QString GetCacheName() const { return QString(); }
};

// A cache of one field's texts of one data table of one service.
class TqzLocalTextCache : public TqzLocalCache
{
public:
    // Replaces the texts with the table's rows, in the server's order;
    // raises the call's error, keeping the texts it had.
    void Refresh() override;
    void Clear() override { m_texts.clear(); }
    QString GetCacheName() const override { return m_cacheName; }

    const QStringList &Texts() const { return m_texts; }

protected:
    TqzLocalTextCache(QString cacheName, QString serviceName, QString dataTableName, QString fieldName);
    // Appends the text unless the list holds it already in any letter case.
    void Add(const QString &text);

private:
    QString m_cacheName;
    QString m_serviceName;
    QString m_dataTableName;
    QString m_fieldName;
    QStringList m_texts;
};

// "GoodsUnit": the units of the goods ("GoodsUnits" of qzBaseInfoService).
class TqzLocalGoodsUnitCache : public TqzLocalTextCache
{
public:
    static inline const QString CacheName = QStringLiteral("GoodsUnit");
    TqzLocalGoodsUnitCache();
    void AddUnit(const QString &unit) { Add(unit); }
};

// "GoodsStorePlace": the goods' store places ("GoodsStorePlaces" of
// qzBaseInfoService).
class TqzLocalGoodsStorePlaceCache : public TqzLocalTextCache
{
public:
    static inline const QString CacheName = QStringLiteral("GoodsStorePlace");
    TqzLocalGoodsStorePlaceCache();
    void AddStorePlace(const QString &storePlace) { Add(storePlace); }
};

// "Mission": the bills' missions ("Missions" of qzBillService).
class TqzLocalMissionCache : public TqzLocalTextCache
{
public:
    static inline const QString CacheName = QStringLiteral("Mission");
    TqzLocalMissionCache();
    void AddMission(const QString &mission) { Add(mission); }
};

class TqzLocalCacheManager
{
public:
    using CacheClass = std::function<std::unique_ptr<TqzLocalCache>()>;

    // The three caches are registered, in the order above.
    TqzLocalCacheManager();
    ~TqzLocalCacheManager();

    // A name registered already keeps its first class.
    void RegisterCacheClass(const QString &cacheName, CacheClass cacheClass);
    template <class C>
    void RegisterCacheClass() { RegisterCacheClass(C::CacheName, [] { return std::make_unique<C>(); }); }
    bool HasCacheClass(const QString &cacheName) const;

    // The cache made already, or nullptr; makes none.
    TqzLocalCache *FindCache(const QString &cacheName) const;
    // The cache made already; otherwise, for a registered name, a new one
    // read from the server and kept (when reading fails the error leaves
    // and nothing is kept); nullptr for a name not registered.
    TqzLocalCache *GetCache(const QString &cacheName);

    // Text comparison without regard to case, as the names are matched.
    static int CacheCompare(const QString &a, const QString &b);

private:
    struct NameLess
    {
        bool operator()(const QString &a, const QString &b) const { return CacheCompare(a, b) < 0; }
    };
    std::map<QString, CacheClass, NameLess> m_classes;
    std::map<QString, std::unique_ptr<TqzLocalCache>, NameLess> m_caches;
};

// The process's cache manager, made on first use.
TqzLocalCacheManager *LocalCacheManager();
