#include "qzActionPermit.h"

#include "qzActionManager.h"
#include "qzClientModuleManager.h"
#include "qzExceptions.h"
#include "qzFramework.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEditRepository.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPermits, "qz.client")

enum : int { varDouble = 5, varCurrency = 6, varBoolean = 11 };

// The value a permit's variable takes: text from the user's permit rows,
// or the registered default (or administrator) value.
using PermitValue = std::variant<double, ROCurrency, bool>;

[[noreturn]] void unknownType(const QString &name)
{
    throw EqzError(QStringLiteral("未知的数据类型：%1").arg(name));
}

// A stored value: a Boolean permit is granted by the text "1" alone, so
// "1 ", "true" or an empty value grant nothing. A number that does not
// read (empty, or not a number) keeps the permit's default, which is the
// narrower right for the numeric permits (no discount below the list
// price, no retail give-up), rather than failing the login.
PermitValue storedValue(const TqzUserPermitMapItem &item, const QString &text, const PermitValue &fallback)
{
    bool ok = false;
    switch (item.TypeCode) {
    case varBoolean:
        return text == QLatin1String("1");
    case varDouble: {
        const double value = text.trimmed().toDouble(&ok);
        if (ok)
            return value;
        break;
    }
    case varCurrency: {
        const double value = text.trimmed().toDouble(&ok);
        if (ok)
            return ROCurrency::fromDouble(value);
        break;
    }
    default:
        unknownType(item.Name);
    }
    qCWarning(lcPermits).noquote() << QStringLiteral("权限\"%1\"的值\"%2\"不是数字，取默认值").arg(item.Name, text);
    return fallback;
}

// A registered default or administrator value, converted by the type code.
PermitValue givenValue(const QString &name, int typeCode, const QVariant &value)
{
    switch (typeCode) {
    case varBoolean:
        return value.toBool();
    case varDouble:
        return value.toDouble();
    case varCurrency:
        return ROCurrency::fromDouble(value.toDouble());
    default:
        unknownType(name);
    }
}

// Writes a value into a variable of whichever type, converting.
void assign(const TqzPermitVariable &variable, const PermitValue &value)
{
    const double number = std::visit(
        [](auto v) {
            if constexpr (std::is_same_v<decltype(v), ROCurrency>)
                return v.toDouble();
            else
                return double(v);
        },
        value);
    std::visit(
        [&](auto *target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, ROCurrency>)
                *target = std::holds_alternative<ROCurrency>(value) ? std::get<ROCurrency>(value)
                                                                    : ROCurrency::fromDouble(number);
            else if constexpr (std::is_same_v<T, bool>)
                *target = number != 0;
            else
                *target = number;
        },
        variable);
}

} // namespace

TqzActionPermit::TqzActionPermit(TqzPermitController *controller) : m_controller(controller)
{
    m_bits.FromInt(0);
}

TqzActionPermit::~TqzActionPermit() = default;

bool TqzActionPermit::GetIsAdmin() const
{
    return m_controller->GetIsAdmin();
}

bool TqzActionPermit::HasPermit(TqzPermitType kind) const
{
    return GetIsAdmin() || (m_flags >> int(kind) & 1) != 0;
}

// Clearing one kind clears that kind only: an action whose "new" right is
// withdrawn keeps its right to be opened.
void TqzActionPermit::SetPermit(TqzPermitType kind, bool on)
{
    const quint64 bit = quint64(1) << int(kind);
    SetPermitFlags(on ? m_flags | bit : m_flags & ~bit);
}

void TqzActionPermit::SetPermitFlags(quint64 flags)
{
    m_flags = flags;
    m_bits.FromInt(flags);
}

TqzUserPermit *TqzActionPermit::GetUserPermit() const
{
    return m_controller->UserPermit();
}

bool TqzNullActionPermit::HasPermit(TqzPermitType) const
{
    return GetIsAdmin();
}

std::shared_ptr<TqzActionPermit> TqzNullActionPermit::GetInstance()
{
    return PermitController()->NullPermitItem();
}

TqzUserPermit::TqzUserPermit(TqzPermitController *controller) : m_controller(controller) {}

TqzUserPermit::~TqzUserPermit() = default;

bool TqzUserPermit::isAdmin() const
{
    return m_controller->GetIsAdmin();
}

// The lists are emptied for every user: the administrator's are not read,
// and must not be the previous user's.
void TqzUserPermit::Init(qint64 userId)
{
    m_userId = userId;
    m_shops.clear();
    m_storeHouses.clear();
    CreatePermitVarMaps();
    if (userId != 0)
        LoadPermit();
    else
        InitAdminViewCostFormat();
}

void TqzUserPermit::CreatePermitVarMaps()
{
    const QVariant yes(true), no(false);
    RegisterPermitVar(QStringLiteral("查看成本"), &m_viewCost, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("可补单"), &m_canResupplyBill, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("查看其它人单据"), &m_viewOtherBill, varBoolean, yes, yes);
    RegisterPermitVar(QStringLiteral("修改其它人单据"), &m_modifyOtherBill, varBoolean, yes, yes);
    RegisterPermitVar(QStringLiteral("最低销售折扣权限"), &MinSaleDiscount, varDouble, 100.0, 0.0);
    RegisterPermitVar(QStringLiteral("可修改采购单价"), &m_canModifyPurchasePrice, varBoolean, yes, yes);
    RegisterPermitVar(QStringLiteral("可修改销售单价"), &m_canModifySalePrice, varBoolean, yes, yes);
    RegisterPermitVar(QStringLiteral("允许低于最低售价"), &m_canBelowMinSalePrice, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("允许零售折让"), &m_canRetailGiveup, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("零售最高折让金额"), &RetailMaxGiveupMoney, varCurrency, 0.0, 0.0);
    RegisterPermitVar(QStringLiteral("零售价格修改"), &m_canModifyRetailPrice, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("允许零售退货"), &m_canDoRetailReturn, varBoolean, no, yes);
    RegisterPermitVar(QStringLiteral("只允许使用本人创建的往来单位"), &m_onlyMyPartner, varBoolean, no, yes);
}

// Each login registers the permits again: an item registered before is
// updated in place, so the map keeps one item per permit.
void TqzUserPermit::RegisterPermitVar(const QString &name, TqzPermitVariable variable, int typeCode,
                                      const QVariant &defaultValue, const QVariant &adminValue)
{
    if (m_userId == 0)
        assign(variable, givenValue(name, typeCode, adminValue));
    else if (typeCode != varDouble && typeCode != varCurrency && typeCode != varBoolean)
        unknownType(name);
    auto found = std::find_if(m_map.begin(), m_map.end(), [&](const auto &item) { return item->Name == name; });
    TqzUserPermitMapItem *item =
        found != m_map.end() ? found->get() : m_map.emplace_back(std::make_unique<TqzUserPermitMapItem>()).get();
    item->Name = name;
    item->Variable = variable;
    item->TypeCode = typeCode;
    item->DefaultValue = defaultValue;
}

void TqzUserPermit::LoadPermit()
{
    // Shop ids travel as the table's integers; they are kept as 64-bit ids,
    // as CanAccessShop compares them.
    TDADataTable &shops = m_controller->DataTable(QStringLiteral("cdsShopPermit"));
    m_shops.clear();
    for (shops.First(); !shops.Eof(); shops.Next())
        m_shops.push_back(shops.FieldByName(QStringLiteral("SHOP_ID")).AsLargeInt());
    TDADataTable &storeHouses = m_controller->DataTable(QStringLiteral("cdsStorehousePermit"));
    m_storeHouses.clear();
    for (storeHouses.First(); !storeHouses.Eof(); storeHouses.Next())
        m_storeHouses.push_back(storeHouses.FieldByName(QStringLiteral("STOREHOUSE_ID")).AsLargeInt());
    LoadUserPermitsByMap();
    setCostFormats(m_viewCost);
}

void TqzUserPermit::LoadUserPermitsByMap()
{
    TDADataTable &values = m_controller->DataTable(QStringLiteral("cdsUserPermit"));
    for (const auto &item : m_map) {
        const PermitValue fallback = givenValue(item->Name, item->TypeCode, item->DefaultValue);
        PermitValue value = fallback;
        for (values.First(); !values.Eof(); values.Next()) {
            if (values.FieldByName(QStringLiteral("NAME_")).AsString() == item->Name) {
                value = storedValue(*item, values.FieldByName(QStringLiteral("VALUE")).AsString(), fallback);
                break;
            }
        }
        assign(item->Variable, value);
    }
}

void TqzUserPermit::InitAdminViewCostFormat()
{
    setCostFormats(true);
}

// The cost styles follow the price and money styles for a user who may
// see costs; for any other every cost field shows three asterisks. The
// edit format follows the display format, so editing shows no more.
void TqzUserPermit::setCostFormats(bool viewCost)
{
    TqzFramework *framework = Framework();
    if (!framework)
        throw EqzError(QStringLiteral("框架没有建立，不能设置成本的显示格式"));
    TcxEditRepositorySpinItem *costPrice = framework->GetEditStyle(QStringLiteral("StyleCostPrice"));
    TcxEditRepositorySpinItem *costSum = framework->GetEditStyle(QStringLiteral("StyleCostSum"));
    TcxEditRepositorySpinItem *profitRate = framework->GetEditStyle(QStringLiteral("StyleProfitRate"));
    const QString hidden = QStringLiteral("***");
    costPrice->DisplayFormat =
        viewCost ? framework->GetEditStyle(QStringLiteral("StylePrice"))->DisplayFormat : hidden;
    costSum->DisplayFormat = viewCost ? framework->GetEditStyle(QStringLiteral("StyleMoney"))->DisplayFormat : hidden;
    profitRate->DisplayFormat = viewCost ? QStringLiteral("0.0") : hidden;
    for (TcxEditRepositorySpinItem *style : {costPrice, costSum, profitRate})
        style->EditFormat = style->DisplayFormat;
}

QVariant TqzUserPermit::GetUserPermitDefaultValue(const QString &name) const
{
    for (const auto &item : m_map)
        if (item->Name == name)
            return item->DefaultValue;
    return QVariant();
}

bool TqzUserPermit::GetViewCost() const { return isAdmin() || m_viewCost; }
bool TqzUserPermit::GetCanResupplyBill() const { return isAdmin() || m_canResupplyBill; }
bool TqzUserPermit::GetViewOtherBill() const { return isAdmin() || m_viewOtherBill; }
bool TqzUserPermit::GetModifyOtherBill() const { return isAdmin() || m_modifyOtherBill; }
bool TqzUserPermit::GetCanModifyPurchasePrice() const { return isAdmin() || m_canModifyPurchasePrice; }
bool TqzUserPermit::GetCanModifySalePrice() const { return isAdmin() || m_canModifySalePrice; }
bool TqzUserPermit::GetCanBelowMinSalePrice() const { return isAdmin() || m_canBelowMinSalePrice; }
bool TqzUserPermit::GetCanRetailGiveup() const { return isAdmin() || m_canRetailGiveup; }
bool TqzUserPermit::GetCanModifyRetailPrice() const { return isAdmin() || m_canModifyRetailPrice; }
bool TqzUserPermit::GetCanDoRetailReturn() const { return isAdmin() || m_canDoRetailReturn; }
bool TqzUserPermit::GetOnlyMyPartner() const { return !isAdmin() && m_onlyMyPartner; }

bool TqzUserPermit::CanAccessShop(qint64 shopId) const
{
    return isAdmin() || std::find(m_shops.begin(), m_shops.end(), shopId) != m_shops.end();
}

bool TqzUserPermit::CanAccessStoreHouse(qint64 storeHouseId) const
{
    return isAdmin() || std::find(m_storeHouses.begin(), m_storeHouses.end(), storeHouseId) != m_storeHouses.end();
}

qint64 TqzUserPermit::GetShop(int index) const
{
    if (index < 0 || index >= GetShopCount())
        throw EqzError(QStringLiteral("访问门店列表超出范围！"));
    return m_shops[size_t(index)];
}

qint64 TqzUserPermit::GetStoreHouse(int index) const
{
    if (index < 0 || index >= GetStoreHouseCount())
        throw EqzError(QStringLiteral("访问仓库列表超出范围！"));
    return m_storeHouses[size_t(index)];
}

QString TqzUserPermit::StorehouseListAsString() const
{
    QStringList ids;
    for (qint64 id : m_storeHouses)
        ids << QString::number(id);
    return ids.join(u';');
}

TqzPermitController::TqzPermitController()
    : m_userPermit(std::make_unique<TqzUserPermit>(this)), m_null(std::make_shared<TqzNullActionPermit>(this))
{
}

TqzPermitController::~TqzPermitController() = default;

// The tables belong to the system module, which may be unloaded and loaded
// again while this controller lives: they are asked for by name each time.
TDADataTable &TqzPermitController::DataTable(const QString &name) const
{
    TqzFramework *framework = Framework();
    IqzClientSystem *system = framework ? framework->GetSystemInterface() : nullptr;
    TDADataTable *table = system ? system->GetSystemDataTable(name) : nullptr;
    if (!table)
        throw EqzError(QStringLiteral("系统模块没有提供数据表\"%1\"").arg(name));
    return *table;
}

void TqzPermitController::Refresh()
{
    m_permits.clear();
    m_actionIds.clear();
    TDADataTable &permits = DataTable(QStringLiteral("cdsPermit"));
    const QList<TDADataTable *> tables{&permits, &DataTable(QStringLiteral("cdsShopPermit")),
                                       &DataTable(QStringLiteral("cdsStorehousePermit")),
                                       &DataTable(QStringLiteral("cdsUserPermit"))};
    for (TDADataTable *table : tables)
        table->Close();
    TDARemoteDataAdapter *adapter = Framework()->GetSystemInterface()->GetSystemDataAdapter();
    if (!adapter)
        throw EqzError(QStringLiteral("系统模块没有提供数据适配器，不能读取权限"));
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetPermit"));
    adapter->GetDataCall().ParamByName(u"AUserId").SetValue(m_userId);
    adapter->Fill(tables);

    m_userPermit->Init(m_userId);
    if (permits.IsEmpty())
        return;

    // A row whose flags are null grants nothing; flags are 64 bits, bit 63
    // included, read as unsigned.
    permits.DisableControls();
    const TDAField &flags = permits.FieldByName(QStringLiteral("PermitFlags"));
    const TDAField &actionId = permits.FieldByName(QStringLiteral("ActionId"));
    m_permits.reserve(size_t(permits.RecordCount()));
    for (permits.First(); !permits.Eof(); permits.Next()) {
        auto permit = std::make_shared<TqzActionPermit>(this);
        permit->ActionId = actionId.AsLargeInt();
        permit->SetPermitFlags(flags.IsNull() ? 0 : quint64(flags.AsLargeInt()));
        m_permits.push_back(std::move(permit));
    }
    permits.EnableControls();
    RefreshUI();
    // Stable: of two rows for one action, the first loaded is the one found.
    std::stable_sort(m_permits.begin(), m_permits.end(),
                     [](const auto &a, const auto &b) { return a->ActionId < b->ActionId; });
    m_actionIds.reserve(m_permits.size());
    for (const auto &permit : m_permits)
        m_actionIds.push_back(permit->ActionId);
}

void TqzPermitController::RefreshUI()
{
    TqzFramework *framework = Framework();
    if (!framework || !framework->ModuleHost())
        return;
    for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList())
        if (descriptor->GetIsRunning() && descriptor->Form)
            descriptor->ActionHandler->RefreshControlsEditingStyle();
}

const std::shared_ptr<TqzActionPermit> &TqzPermitController::GetActionPermit(qint64 actionId) const
{
    // The ids are searched in an array of their own: the search touches
    // no permit object but the one found.
    const auto found = std::lower_bound(m_actionIds.begin(), m_actionIds.end(), actionId);
    return found != m_actionIds.end() && *found == actionId ? m_permits[size_t(found - m_actionIds.begin())]
                                                            : m_null;
}

bool TqzPermitController::CanDoAction(qint64 actionId) const
{
    return GetActionPermit(actionId)->HasPermit(ptDo);
}

// A name that is not registered has no permit, even where a row names the
// id -1 that the repository answers for it.
bool TqzPermitController::CanDoAction(const QString &actionName) const
{
    const TqzActionDescriptor *descriptor = ActionRepository()->GetActionProperties(actionName);
    return descriptor ? CanDoAction(descriptor->Id) : m_null->HasPermit(ptDo);
}

TqzPermitController *PermitController()
{
    static TqzPermitController *controller = new TqzPermitController();
    return controller;
}

TqzUserPermit *UserPermit()
{
    return PermitController()->UserPermit();
}

std::shared_ptr<TqzActionPermit> NullPermitItem()
{
    return PermitController()->NullPermitItem();
}
