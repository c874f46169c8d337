#pragma once
// The goods choice of bill lines and other goods fields: one process-wide
// selector that keeps the search settings and the result, and its modal
// dialog "商品选择" (TfmGoodsSelect) with the goods classes beside the goods.
//
//     qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
//     selector->StoreHouseId = storeHouseId;
//     selector->QueryText = typedText;            // one match: no dialog
//     if (selector->Execute())
//         goodsId = selector->GoodsInfo->id;
//
// The matching (code, name, pinyin initials, bar codes) is the server's:
// the lookup service's goods operations run the profile's P_GOODSSELECTOR.
// The goods kind of the select controller (qzBaseInfoSelector's own
// TqzGoodsSelector) chooses through this selector, hence the namespace.

#include "qzROMapping.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDADataTable;
class TDARemoteDataAdapter;
class TRORemoteService;
class TfmGoodsSelect;
class TqzGridColumnController;

namespace qzGoodsSelector {

// One goods of a multiple choice.
class TqzGoodsSelectResult
{
public:
    qint64 Id = 0;
    qint64 BaseGoodsId = 0;
    QString Code, BarCode, Name, Unit, Special, Py;
    double StockQty = 0;
    double PosIndex = 0;
    double Rate = 0;
    QString P6, P7, P8, P9;
};

// The results of a multiple choice, owned.
class TqzGoodsSelectResultList
{
public:
    // A new empty result at the end.
    TqzGoodsSelectResult *Add();
    void Clear() { m_items.clear(); }
    int GetCount() const { return int(m_items.size()); }
    // nullptr outside 0 … count − 1.
    TqzGoodsSelectResult *GetGoods(int index) const;

private:
    std::vector<std::unique_ptr<TqzGoodsSelectResult>> m_items;
};

class TqzGoodsSelector
{
public:
    // The one selector, made with its dialog on first use.
    static TqzGoodsSelector *CreateInstance();
    // Frees the selector and its dialog (at the end of the client, before
    // the application goes).
    static void DestroyInstance();
    ~TqzGoodsSelector();
    TqzGoodsSelector(const TqzGoodsSelector &) = delete;
    TqzGoodsSelector &operator=(const TqzGoodsSelector &) = delete;

    // Searches QueryText first when it is set: exactly one goods is taken
    // without the dialog. Otherwise the dialog; true when it closed with
    // OK. Callers set the settings below before each call; afterwards the
    // store house and agency partner return to their defaults.
    bool Execute();
    // Fills the goods table by the text and makes the one goods whose code
    // or bar code is the text itself (YL002 beside its box YL002X) the
    // current row; false when no goods, or more than one, is.
    bool FindExact(const QString &text, bool barCodeFirst);

    // "id_" of the current goods row; -1 without rows.
    qint64 GetResultId() const;
    qint64 GetCurrentId() const;
    bool IsEmpty() const;
    // GoodsInfo := the current goods row.
    void FillResult();
    std::unique_ptr<TqzGoodsInfo> CreateGoodsInfoFromDataSet() const;
    // The goods rows marked chosen ("Stoped" 1), in table order.
    std::unique_ptr<TqzGoodsSelectResultList> BuildResultList() const;

    void AddId(qint64 id);
    void RemoveId(qint64 id);
    // The chosen ids joined by ";", each in "~" when quoted.
    QString ResultAsDelimiterText(int &count, bool quoted) const;

    // Fill the goods table from the server: one class, or a search text.
    // The marks of the chosen goods are set again.
    void GetGoodsByClass(qint64 classId);
    void GetGoodsByName(const QString &text, bool barCodeFirst);
    // Runs the last load of the goods table again.
    void RefreshGoods();
    void DoGridCustomize();

    // "qzBaseInfoService" and "qzLookupService" of the client host,
    // fetched on first use and kept.
    std::shared_ptr<TRORemoteService> BaseInfoService();
    std::shared_ptr<TRORemoteService> LookupService();

    TfmGoodsSelect *Form = nullptr; // owned
    TDADataTable *ClassTable = nullptr;
    TDADataTable *GoodsTable = nullptr;
    TDARemoteDataAdapter *ClassDataAdapter = nullptr;
    TDARemoteDataAdapter *GoodsDataAdapter = nullptr;
    QString QueryText;
    bool OnlyBaseGoods = true;
    bool MultiSelect = false;
    // 0: every store house; -1000: stock not shown.
    qint64 StoreHouseId = 0;
    std::unique_ptr<TqzGoodsInfo> GoodsInfo;
    std::function<void(TDADataTable &goods)> OnSelected;
    QStringList ChosenIds;
    TqzGridColumnController *GridColumnController = nullptr; // the dialog's
    qint64 AgencyPartnerId = -1;
    int AgencyType = 0;

private:
    TqzGoodsSelector();
    // Fills the goods table by the call prepared on the goods adapter.
    void loadGoods(const std::function<void()> &prepare);
    void restoreMarks();
    qint64 defaultStoreHouseId() const;

    std::shared_ptr<TRORemoteService> m_baseInfoService;
    std::shared_ptr<TRORemoteService> m_lookupService;
};

TqzGoodsSelector *GoodsSelector();

} // namespace qzGoodsSelector
