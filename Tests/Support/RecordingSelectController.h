/*
 * Hands out setups whose caches hold no data and only note that they were called. The constructor
 * builds one cache and one setup per kind; code under test finds a setup by kind or table name and
 * calls the cache it points to. Those calls end in one recording step, which raises a count shared
 * by the whole controller and adds a text when there is a list.
 */
#pragma once
// A select controller for client tests (header only; for programs that link
// qzFWCore): the kinds it is given, each with a cache that counts what is
// asked of it and, when given a list, writes each call there as
// "<table>.<call>", e.g. "Partner.RefreshById(7)".

#include "Selectors/qzSelectorInterfaces.h"

#include <QtCore/QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace TestSupport {

// The caches refer to this object's count, so it must stay where it was built for as long as they
// are used.
class RecordingSelectController : public IqzBaseInfoSelectController
{
public:
    // The list is borrowed, not owned: it must outlive the calls made on the caches. Without one,
    // calls are only counted.
    RecordingSelectController(std::initializer_list<std::pair<TqzSelectType, const char *>> kinds,
                              QStringList *calls = nullptr)
    {
        for (const auto &[kind, table] : kinds) {
            // Each cache has its own allocation, so the plain pointer put into its setup stays
            // valid while the vector grows.
            m_caches.push_back(std::make_unique<Cache>(QLatin1StringView(table), calls, count));
            m_setups.push_back({kind, bitNone, QLatin1StringView(table), m_caches.back().get()});
        }
    }

    IqzBaseInfoSelector *GetSelector(TqzSelectType, bool) override { return nullptr; }
    QVariant GetFieldValueByKey(TqzSelectType, const QVariant &, const QString &) override { return {}; }
    // A kind given twice finds its first setup, a kind not given finds null. The pointer stays
    // good because the setups do not change after construction.
    const TqzSelectorSetup *FindSelectorSetup(TqzSelectType kind) override
    {
        for (const TqzSelectorSetup &setup : m_setups)
            if (setup.SelectType == kind)
                return &setup;
        return nullptr;
    }
    // Case does not matter here: "partner" finds "Partner", while the recorded text keeps the
    // constructor's spelling.
    const TqzSelectorSetup *FindSelectorSetupByTableName(const QString &name) override
    {
        for (const TqzSelectorSetup &setup : m_setups)
            if (setup.TableName.compare(name, Qt::CaseInsensitive) == 0)
                return &setup;
        return nullptr;
    }

    // The calls of every cache.
    qint64 count = 0;

private:
    class Cache : public IqzBaseInfoCache
    {
    public:
        Cache(QString table, QStringList *calls, qint64 &count) : m_table(std::move(table)), m_calls(calls), m_count(count)
        {
        }
        // The flag is recorded as a number: Refresh(true) on Partner gives "Partner.Refresh(1)",
        // false gives "(0)".
        void Refresh(bool fromServer) override { record("Refresh", fromServer); }
        void RefreshById(qint64 id) override { record("RefreshById", id); }
        void RemoveItem(qint64 id) override { record("RemoveItem", id); }
        void ClearGoodsCache() override { record("ClearGoodsCache"); }

    private:
        // An absent argument leaves out the parentheses, as in "Goods.ClearGoodsCache"; an
        // argument of 0 is still written.
        void record(const char *call, std::optional<qint64> argument = std::nullopt)
        {
            ++m_count;
            if (!m_calls)
                return;
            QString text = m_table + QLatin1Char('.') + QLatin1StringView(call);
            if (argument)
                text += QStringLiteral("(%1)").arg(*argument);
            *m_calls << text;
        }
        QString m_table;
        QStringList *m_calls;
        qint64 &m_count;
    };

    std::vector<std::unique_ptr<Cache>> m_caches;
    std::vector<TqzSelectorSetup> m_setups;
};

} // namespace TestSupport
