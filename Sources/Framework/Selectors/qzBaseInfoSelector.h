#pragma once
// The select controller: one registry through which every form picks base
// information (users, store houses, shops, accounts, partners, bill types,
// goods, material-flow companies, factories). Each registered kind binds a
// selector to the lookup list the system module holds for it, to its view
// in the shared selection dialog (TfmSelect) and to a cache that answers
// the id, name and code of a key without a server call.
//
//     TqzBaseInfoSelectController *controller = BaseInfoSelectController();
//     controller->RegisterAllSelectors();          // at start
//     SetSelectController(controller);             // for the edit controls
//     controller->InitFindCache();                 // after each login
//     IqzBaseInfoSelector *users = controller->GetSelector(stUser, false);
//     if (users->Select(QStringLiteral("zs"), QString(), 0))
//         id = users->GetResultId();
//
// The store-house and own-partner limits of the searches are conveniences
// of the client: they narrow what the dialog offers, while the server
// checks what a session may do on its own.

#include "qzSelectorInterfaces.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>

class TcxDBTreeList;
class TcxFilterCriteriaItemList;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TfmSelect;
class TqzBaseInfoSelectController;
class TqzBaseInfoSelector;
class TqzGridColumnController;

// --- Caches ------------------------------------------------------------------------------

struct TqzBaseInfoCacheItem
{
    qint64 Id = 0;
    QString Code;
    QString Name;
};

// The id, name and code of every record of one kind, read from the kind's
// lookup table; other fields are read off the table's row. The goods kind
// keeps only the goods looked up last and asks the server on a miss.
class TqzBaseInfoCache : public IqzBaseInfoCache
{
public:
    TqzBaseInfoCache() = default;
    ~TqzBaseInfoCache() override = default;
    TqzBaseInfoCache(const TqzBaseInfoCache &) = delete;
    TqzBaseInfoCache &operator=(const TqzBaseInfoCache &) = delete;

    // Reads what changed since the last refresh (the base reads nothing).
    virtual void RefreshIncremental() {}
    // Rebuilds every item from the table, loading the table again first
    // when asked.
    void Refresh(bool fromServer) override;
    // Reads one record again (the base does nothing).
    void RefreshById(qint64) override {}
    // "Id_", "Name_" and "Code_" (letter case ignored) from the items, any
    // other field from the table's row of that id; null when there is none.
    virtual QVariant GetFieldValueByKey(qint64 id, const QString &fieldName);

    void Clear() { m_items.clear(); }
    void ClearGoodsCache() override { GoodsItem = TqzBaseInfoCacheItem(); }
    // nullptr when the id has no item.
    const TqzBaseInfoCacheItem *FindItem(qint64 id) const;
    // Forgets the item and deletes the table's row of that id; the
    // selection dialog then filters its rows again.
    void RemoveItem(qint64 id) override;
    void ResetLastRefresh() override { LastRefresh = QDateTime(); }
    int Count() const { return int(m_items.size()); }

    // The kind's lookup table (the system module's) and base-information
    // type, set at registration.
    TDADataTable *Table = nullptr;
    TqzBaseInfoType BaseInfoType = bitNone;
    // The goods looked up last (goods only; id 0: none).
    TqzBaseInfoCacheItem GoodsItem;
    // When the items were last read; invalid: never.
    QDateTime LastRefresh;

protected:
    // Replaces every item by those of the table's rows.
    void rebuildItems();
    TqzBaseInfoCacheItem &itemOf(qint64 id) { return m_items[id]; }

private:
    const TqzBaseInfoCacheItem *goodsItem(qint64 id);
    std::map<qint64, TqzBaseInfoCacheItem> m_items;
};

// Partners: after the first full read, a refresh reads only the partners
// changed since the last one, and a notice about one partner reads that
// one; a partner the server no longer has leaves cache and table.
class TqzPartnerCache : public TqzBaseInfoCache
{
public:
    void RefreshIncremental() override;
    void Refresh(bool fromServer) override;
    void RefreshById(qint64 id) override;

    // Writes the rows into the items and the table, a row of the table per
    // id (edited when present, appended otherwise). Fields are matched by
    // name: a field the table lacks is skipped, one the rows lack is left.
    void MergeRows(TDADataTable &rows);
};

// --- Selectors ---------------------------------------------------------------------------

// What registration keeps of a selector class: its kind, its title and how
// to make one.
struct TqzSelectorClass
{
    TqzSelectType SelectType = stGoods;
    QString SelectorName;
    std::function<std::unique_ptr<TqzBaseInfoSelector>(TqzBaseInfoSelectController *)> Create;
};

// A registered kind.
class TqzBaseInfoSelectorSetup : public TqzSelectorSetup
{
public:
    TqzSelectorClass SelectorClass;
    // The class tree beside the grid (nullptr: the kind has none), and the
    // dialog's tree that shows it.
    TDADataSource *TreeSource = nullptr;
    TcxDBTreeList *TreeList = nullptr;
    // The dialog's view of the kind.
    TcxGridDBTableView *View = nullptr;
    // The kind's lookup table and its source (the system module's).
    TDADataTable *SearchDataSet = nullptr;
    TDADataSource *SearchSource = nullptr;
    std::unique_ptr<TqzBaseInfoCache> OwnedCache;
    TqzBaseInfoCache *BaseCache() const { return OwnedCache.get(); }
};

// The records a selector searches, as IqzBaseInfoSelectorData.
class TqzBaseInfoSearchResult : public IqzBaseInfoSelectorData
{
public:
    explicit TqzBaseInfoSearchResult(TqzBaseInfoSelector *selector) : m_selector(selector) {}
    ~TqzBaseInfoSearchResult() override;
    int GetRecordCount() override;
    QVariant GetFieldValue(qint64 id, const QString &fieldName) override;
    void GetFieldNames(QStringList &names) override;
    void Refresh() override;
    TDADataTable *GetDataSet() override;

protected:
    TqzBaseInfoSelector *m_selector;
};

// Goods are read from the server one by one.
class TqzGoodsSearchResult : public TqzBaseInfoSearchResult
{
public:
    using TqzBaseInfoSearchResult::TqzBaseInfoSearchResult;
    QVariant GetFieldValue(qint64 id, const QString &fieldName) override;
};

// The common selector: quick search while typing, filter by class, the
// shared dialog, the chosen id.
class TqzBaseInfoSelector : public IqzBaseInfoSelector
{
public:
    explicit TqzBaseInfoSelector(TqzBaseInfoSelectController *controller);
    ~TqzBaseInfoSelector() override;
    TqzBaseInfoSelector(const TqzBaseInfoSelector &) = delete;
    TqzBaseInfoSelector &operator=(const TqzBaseInfoSelector &) = delete;

    // Makes the search result and the kind's column layout; run once the
    // object is complete (the class record's Create does it).
    virtual void Create();

    TqzSelectType GetSelectType() override { return GetType(); }
    bool Select(const QString &text, const QString &caption, qint64 currentId) override;
    bool ChildSelect(const QString &, bool, const QString &) override { return false; }
    qint64 GetResultId() override;
    void GetResultIds(QList<qint64> &) override {}
    IqzBaseInfoSelectorData *GetSelectData() override { return SearchResult.get(); }
    void FreeObject() override;
    bool GetOnlyBaseGoods() override { return false; }
    void SetOnlyBaseGoods(bool) override {}
    bool GetMultiSelect() override { return MultiSelect; }
    void SetMultiSelect(bool value) override;

    virtual std::unique_ptr<TqzBaseInfoSearchResult> CreateSelectData();
    virtual TqzSelectType GetType() const { return stGoods; }
    virtual QString GetSelectorName() const { return QString(); }
    // The field that holds a record's class (empty: the kind has none).
    virtual QString GetClassFieldName() const { return QString(); }
    // The layout name of the kind's columns (empty: no stored layout).
    virtual QString GetColumnsLayoutName() const { return QString(); }

    // Filters the view by the text (name, pinyin or code containing it,
    // letter case ignored); an empty text clears the filter.
    virtual void Search(const QString &text);
    // Shows the rows of one class.
    virtual void SearchByClass(const QVariant &classId);
    virtual void ClearFilter();

    // Opens the dataset when closed.
    void CheckOpen();
    TDADataTable *GetDataSet() const;
    TfmSelect *GetSelectForm() const;
    TcxGridDBTableView *GetActiveView() const;
    // The view's columns bound to "Name_", "PY_" and "Code_".
    QList<TcxGridDBColumn *> GetQueryItems() const;
    // The column-layout dialog for the kinds that keep a layout.
    void DoCustomize();
    // Receivable, payable and balance after write-off of partners show only
    // when the profile shows partners' finances.
    void OnChangeColumnVisible(bool visible, TcxGridDBColumn *column);

    std::unique_ptr<TqzBaseInfoSearchResult> SearchResult;
    TqzBaseInfoSelectController *Controller;
    bool MultiSelect = false;
    QString SearchText;
    TqzBaseInfoSelectorSetup *Setup = nullptr;
    // The layout of the kind's view (users, store houses, partners,
    // material-flow companies, factories); owned by the dialog.
    QPointer<TqzGridColumnController> Columns;

protected:
    // Fills the group with the text conditions, joined by OR.
    void BuildSearchRoot(TcxFilterCriteriaItemList &group) const;
    // Fills the group with the class condition (none: every row passes).
    void BuildClassRoot(TcxFilterCriteriaItemList &group, const QVariant &classId) const;
    // Whether a filter is to be built; an empty text clears the filter,
    // and a text search then builds none.
    virtual bool BeforeSearch(bool isTextSearch);
    // Replaces the active view's filter by what build adds to its root,
    // and applies it.
    void setFilter(const std::function<void(TcxFilterCriteriaItemList &root)> &build);
};

// A kind whose searches stay within a group of rows the user may see: the
// group is added to every filter with AND.
class TqzRestrictedSelector : public TqzBaseInfoSelector
{
public:
    using TqzBaseInfoSelector::TqzBaseInfoSelector;
    void Search(const QString &text) override;
    void SearchByClass(const QVariant &classId) override;
    void ClearFilter() override;

protected:
    bool BeforeSearch(bool isTextSearch) override;
    // Adds the conditions the user's rows meet (nothing: no limit).
    virtual void BuildLimitRoot(TcxFilterCriteriaItemList &group) const = 0;
};

// What sets the kinds apart besides their behaviour: the title, the field
// that holds a record's class and the name of the stored column layout
// (empty where a kind has none).
struct TqzSelectorKindInfo
{
    QString SelectorName;
    QString ClassFieldName;
    QString ColumnsLayoutName;
};
const TqzSelectorKindInfo &SelectorKindInfo(TqzSelectType kind);

// A selector of one kind, on the common behaviour or on another base.
template <TqzSelectType Kind, class Base = TqzBaseInfoSelector>
class TqzSelectorOf : public Base
{
public:
    using Base::Base;
    static constexpr TqzSelectType kSelectType = Kind;
    TqzSelectType GetType() const override { return Kind; }
    QString GetSelectorName() const override { return SelectorKindInfo(Kind).SelectorName; }
    QString GetClassFieldName() const override { return SelectorKindInfo(Kind).ClassFieldName; }
    QString GetColumnsLayoutName() const override { return SelectorKindInfo(Kind).ColumnsLayoutName; }
};

using TqzUserSelector = TqzSelectorOf<stUser>;
using TqzShopSelector = TqzSelectorOf<stShop>;
using TqzBillTypeSelector = TqzSelectorOf<stBillType>;
using TqzMaterialFlowCompanySelector = TqzSelectorOf<stMaterialFlowCompany>;
using TqzFactorySelector = TqzSelectorOf<stFactory>;
// Kinds with a view but no registration.
using TqzVendorSelector = TqzSelectorOf<stVendor>;
using TqzCustomerSelector = TqzSelectorOf<stCustomer>;
using TqzPOSSelector = TqzSelectorOf<stPOS>;

// With "StorehouseControl" on, a user other than the administrator sees
// only the store houses he may use.
class TqzStoreHouseSelector : public TqzSelectorOf<stStoreHouse, TqzRestrictedSelector>
{
public:
    using TqzSelectorOf::TqzSelectorOf;

protected:
    void BuildLimitRoot(TcxFilterCriteriaItemList &group) const override;
};

// With the own-partners permit, a user sees only the partners he made.
class TqzPartnerSelector : public TqzSelectorOf<stPartner, TqzRestrictedSelector>
{
public:
    using TqzSelectorOf::TqzSelectorOf;

protected:
    void BuildLimitRoot(TcxFilterCriteriaItemList &group) const override;
};

// Accounts are chosen in the account tree dialog.
class TqzAccountSelector : public TqzSelectorOf<stAccount>
{
public:
    using TqzSelectorOf::TqzSelectorOf;
    // Chooses nothing: accounts are chosen by ChildSelect.
    bool Select(const QString &, const QString &, qint64) override { return true; }
    // False also when the accounts could not be loaded.
    bool ChildSelect(const QString &parentCodeList, bool onlyLeaf, const QString &text) override;
    qint64 GetResultId() override { return ResultId; }
    qint64 ResultId = 0;
};

// Goods are chosen in the goods selection (GoodsSelection below).
class TqzGoodsSelector : public TqzSelectorOf<stGoods>
{
public:
    using TqzSelectorOf::TqzSelectorOf;
    std::unique_ptr<TqzBaseInfoSearchResult> CreateSelectData() override;
    // False also when the goods selection failed or is missing.
    bool Select(const QString &text, const QString &caption, qint64 currentId) override;
    qint64 GetResultId() override { return ResultId; }
    bool GetOnlyBaseGoods() override { return OnlyBaseGoods; }
    void SetOnlyBaseGoods(bool value) override { OnlyBaseGoods = value; }
    bool OnlyBaseGoods = true;
    qint64 ResultId = 0;
};

// The class record of a selector class.
template <class TSelector>
TqzSelectorClass SelectorClassOf()
{
    TqzSelectorClass record;
    record.SelectType = TSelector::kSelectType;
    record.Create = [](TqzBaseInfoSelectController *controller) -> std::unique_ptr<TqzBaseInfoSelector> {
        auto selector = std::make_unique<TSelector>(controller);
        selector->Create();
        return selector;
    };
    record.SelectorName = SelectorKindInfo(TSelector::kSelectType).SelectorName;
    return record;
}

// --- The goods selection -----------------------------------------------------------------

// The goods selection that the goods kind hands its choice to, set by the
// unit that offers it: search text and only-base-goods flag in, true and
// the chosen goods id out when goods were chosen.
using TqzGoodsSelection = std::function<bool(const QString &searchText, bool onlyBaseGoods, qint64 &goodsId)>;
void SetGoodsSelection(TqzGoodsSelection selection);
const TqzGoodsSelection &GoodsSelection();

// --- The controller ----------------------------------------------------------------------

class TqzBaseInfoSelectController : public QObject, public IqzBaseInfoSelectController
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseInfoSelectController)
public:
    TqzBaseInfoSelectController();
    ~TqzBaseInfoSelectController() override;

    static TqzBaseInfoSelectController *GetInstance();
    static void DestroyInstance();

    IqzBaseInfoSelector *GetSelector(TqzSelectType selectType, bool multiSelect) override;
    QVariant GetFieldValueByKey(TqzSelectType selectType, const QVariant &key, const QString &fieldName) override;
    const TqzSelectorSetup *FindSelectorSetup(TqzSelectType selectType) override;
    const TqzSelectorSetup *FindSelectorSetupByTableName(const QString &tableName) override;
    void InitFindCache() override;

    // Makes the selection dialog and registers every built-in kind with
    // the lists of the system module's lookup interface.
    void RegisterAllSelectors();
    // Raises "该类型的选择器已经注册！<kind>" for a kind registered before.
    template <class TSelector, class TCache = TqzBaseInfoCache>
    void RegisterSelector(TqzBaseInfoType baseInfoType)
    {
        RegisterSelector(SelectorClassOf<TSelector>(), baseInfoType, [] { return std::make_unique<TCache>(); });
    }
    void RegisterSelector(const TqzSelectorClass &selectorClass, TqzBaseInfoType baseInfoType,
                          const std::function<std::unique_ptr<TqzBaseInfoCache>()> &cacheClass);
    bool SelectorRegistered(TqzSelectType selectType) const;
    // The selector made for the kind so far (nullptr when none).
    TqzBaseInfoSelector *GetCreatedSelector(TqzSelectType selectType) const;
    // Kept for callers of the controller's full set of operations: the caches
    // refresh on their own, and the goods kind reaches its selector through
    // SetGoodsSelection, so neither has anything to do here.
    void RefreshAllCache() {}
    void GetGoodsSelector() {}
    // Destroys a selector made by GetSelector; the next GetSelector of its
    // kind makes a new one.
    void FreeSelector(TqzBaseInfoSelector *selector);

    TcxGridDBTableView *FindSelectView(TqzSelectType selectType) const;
    TDADataSource *FindTreeDataSource(TqzSelectType selectType) const;
    TDADataTable *FindSearchDataSet(TqzSelectType selectType) const;
    TDADataSource *FindSearchDataSource(TqzSelectType selectType) const;
    TqzBaseInfoSelectorSetup *FindSetup(TqzSelectType selectType) const;
    TqzBaseInfoSelectorSetup *FindSetupByTableName(const QString &tableName) const;

    // The one selection dialog (nullptr before RegisterAllSelectors).
    TfmSelect *SelectForm() const { return m_selectForm.get(); }

protected:
    // The dialog's view per kind.
    virtual void RegisterViews();
    // The lookup lists per kind.
    virtual void RegisterDataSets();

private:
    std::map<TqzSelectType, TqzSelectorClass> m_selectorClasses;
    std::map<TqzSelectType, std::unique_ptr<TqzBaseInfoSelector>> m_selectors;
    std::map<TqzSelectType, TcxGridDBTableView *> m_views;
    std::map<TqzSelectType, std::unique_ptr<TqzBaseInfoSelectorSetup>> m_setups;
    std::map<TqzSelectType, TDADataTable *> m_searchDataSets;
    std::map<TqzSelectType, TDADataSource *> m_searchSources;
    std::unique_ptr<TfmSelect> m_selectForm;
};

// The process's controller, made on first use.
TqzBaseInfoSelectController *BaseInfoSelectController();
