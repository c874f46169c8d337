#pragma once
// The logged-in user's rights as the client knows them: for every action id
// a 64-bit set of permit kinds (bit k for the kind of ordinal k), the shops
// and store houses the user may use, and the named user permits (may see
// costs, lowest sale discount, ...). The login loads them from the server
// through the system module:
//
//     PermitController()->InitUser(userId);
//     PermitController()->Refresh();
//     if (descriptor->GetPermitObject()->HasPermit(ptEdit)) ...
//     if (UserPermit()->GetViewCost()) ...
//
// These checks only decide what the client shows and enables: they are a
// convenience for the user, not a protection. The server checks each call
// on its own side. The user with id 0 is the administrator and passes every
// check. Main thread only.

#include "qzClasses.h"
#include "qzConsts.h"

#include "ROTypes.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <variant>
#include <vector>

class TDADataTable;
class TqzPermitController;
class TqzUserPermit;

// The user's permits for one action.
class TqzActionPermit
{
public:
    explicit TqzActionPermit(TqzPermitController *controller);
    virtual ~TqzActionPermit();

    qint64 ActionId = 0;

    quint64 PermitFlags() const { return m_flags; }
    // Kept equal to PermitFlags.
    const TqzBits &Bits() const { return m_bits; }
    TqzPermitController *Controller() const { return m_controller; }

    bool GetIsAdmin() const;
    // The administrator always; otherwise whether the kind's bit is set.
    virtual bool HasPermit(TqzPermitType kind) const;
    // On sets the kind's bit, off clears it; the other kinds stay.
    void SetPermit(TqzPermitType kind, bool on);
    void SetPermitFlags(quint64 flags);
    const std::vector<TqzPermitType> &PermitTypes() const { return m_types; }
    void SetPermitTypes(const std::vector<TqzPermitType> &types) { m_types = types; }
    TqzUserPermit *GetUserPermit() const;

private:
    TqzPermitController *m_controller;
    quint64 m_flags = 0;
    TqzBits m_bits;
    std::vector<TqzPermitType> m_types;
};

// The permit of an action the user has no row for: only the administrator
// passes.
class TqzNullActionPermit : public TqzActionPermit
{
public:
    using TqzActionPermit::TqzActionPermit;
    bool HasPermit(TqzPermitType kind) const override;
    // The one of the process's controller.
    static std::shared_ptr<TqzActionPermit> GetInstance();
};

// Where a named permit is kept: its variable and the variant type code by
// which values are read into it (5 double, 6 currency, 11 Boolean).
using TqzPermitVariable = std::variant<double *, ROCurrency *, bool *>;

struct TqzUserPermitMapItem
{
    QString Name;
    TqzPermitVariable Variable;
    int TypeCode = 0;
    QVariant DefaultValue;
};

// The named permits of the user and the shops and store houses he may use.
class TqzUserPermit
{
public:
    explicit TqzUserPermit(TqzPermitController *controller);
    ~TqzUserPermit();
    TqzUserPermit(const TqzUserPermit &) = delete;
    TqzUserPermit &operator=(const TqzUserPermit &) = delete;

    qint64 UserId() const { return m_userId; }
    // Registers the permits with their defaults; reads the user's from the
    // loaded tables, or sets the administrator's.
    void Init(qint64 userId);
    // The shops, the store houses, the named permits and the cost formats,
    // from the system module's tables.
    void LoadPermit();
    void LoadUserPermitsByMap();
    void CreatePermitVarMaps();
    // Registers a permit under its name (again: the item is updated). For
    // the administrator the variable takes adminValue at once. A type code
    // other than 5, 6 and 11 raises "未知的数据类型：<name>".
    void RegisterPermitVar(const QString &name, TqzPermitVariable variable, int typeCode,
                           const QVariant &defaultValue, const QVariant &adminValue);
    // Cost prices and sums shown as prices and money.
    void InitAdminViewCostFormat();
    // The registered permits, in registration order.
    const std::vector<std::unique_ptr<TqzUserPermitMapItem>> &PermitVarMap() const { return m_map; }
    // Invalid for a name never registered.
    QVariant GetUserPermitDefaultValue(const QString &name) const;

    // True for the administrator, else the user's permit ...
    bool GetViewCost() const;
    bool GetCanResupplyBill() const;
    bool GetViewOtherBill() const;
    bool GetModifyOtherBill() const;
    bool GetCanModifyPurchasePrice() const;
    bool GetCanModifySalePrice() const;
    bool GetCanBelowMinSalePrice() const;
    bool GetCanRetailGiveup() const;
    bool GetCanModifyRetailPrice() const;
    bool GetCanDoRetailReturn() const;
    // ... but false for the administrator here.
    bool GetOnlyMyPartner() const;
    // A percentage: 100, no sale below the list price; 0, any.
    double MinSaleDiscount = 100;
    ROCurrency RetailMaxGiveupMoney;

    // True for the administrator, else whether the id is listed.
    bool CanAccessShop(qint64 shopId) const;
    bool CanAccessStoreHouse(qint64 storeHouseId) const;
    // Raise "访问门店列表超出范围！" / "访问仓库列表超出范围！" outside the
    // list.
    qint64 GetShop(int index) const;
    int GetShopCount() const { return int(m_shops.size()); }
    qint64 GetStoreHouse(int index) const;
    int GetStoreHouseCount() const { return int(m_storeHouses.size()); }
    std::vector<qint64> GetStorehoustList() const { return m_storeHouses; }
    // "3;7"; empty for no store house.
    QString StorehouseListAsString() const;

private:
    bool isAdmin() const;
    void setCostFormats(bool viewCost);

    TqzPermitController *m_controller;
    qint64 m_userId = -1;
    std::vector<qint64> m_shops;
    std::vector<qint64> m_storeHouses;
    std::vector<std::unique_ptr<TqzUserPermitMapItem>> m_map;
    bool m_viewCost = false;
    bool m_canResupplyBill = false;
    bool m_viewOtherBill = true;
    bool m_modifyOtherBill = true;
    bool m_canModifyPurchasePrice = true;
    bool m_canModifySalePrice = true;
    bool m_canBelowMinSalePrice = false;
    bool m_canRetailGiveup = false;
    bool m_canModifyRetailPrice = false;
    bool m_canDoRetailReturn = false;
    bool m_onlyMyPartner = false;
};

// Holds the permits of one user, loaded by Refresh.
class TqzPermitController
{
public:
    TqzPermitController();
    virtual ~TqzPermitController();
    TqzPermitController(const TqzPermitController &) = delete;
    TqzPermitController &operator=(const TqzPermitController &) = delete;

    // The user whose permits Refresh loads; -1 (nobody) until the login
    // says.
    qint64 UserId() const { return m_userId; }
    void InitUser(qint64 userId) { m_userId = userId; }
    // Whether the logged-in user (the one InitUser was given) is the
    // administrator.
    bool GetIsAdmin() const { return m_userId == 0; }
    // Loads everything anew through the system module's data adapter
    // (qzSystemService.GetPermit); open forms then show the new rights.
    // Errors of the call reach the caller; the action permits are gone
    // then.
    virtual void Refresh();
    // Tells every running action with a form to apply the rights again.
    void RefreshUI();

    // The action's permit, or the null permit when the user has no row
    // for it. The reference lasts until the next Refresh; a copy keeps the
    // permit (with the rights it had) as long as it is held.
    virtual const std::shared_ptr<TqzActionPermit> &GetActionPermit(qint64 actionId) const;
    const std::shared_ptr<TqzActionPermit> &NullPermitItem() const { return m_null; }
    // The loaded permits in ascending action id.
    int GetPermitCount() const { return int(m_permits.size()); }
    TqzActionPermit *GetPermit(int index) const { return m_permits.at(size_t(index)).get(); }
    bool CanDoAction(qint64 actionId) const;
    // By the name the action is registered under; false for another name.
    bool CanDoAction(const QString &actionName) const;

    TqzUserPermit *UserPermit() const { return m_userPermit.get(); }
    // The system module's table of that name ("cdsPermit", "cdsShopPermit",
    // "cdsStorehousePermit", "cdsUserPermit"); raises when the module does
    // not offer it.
    TDADataTable &DataTable(const QString &name) const;

private:
    qint64 m_userId = -1;
    std::vector<std::shared_ptr<TqzActionPermit>> m_permits;
    std::vector<qint64> m_actionIds; // of m_permits, searched
    std::unique_ptr<TqzUserPermit> m_userPermit;
    std::shared_ptr<TqzActionPermit> m_null;
};

// The process's controller, made on first use and kept until the process
// ends.
TqzPermitController *PermitController();
TqzUserPermit *UserPermit();
std::shared_ptr<TqzActionPermit> NullPermitItem();
