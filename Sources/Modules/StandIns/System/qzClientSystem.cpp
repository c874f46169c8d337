/*
 * Gives the client one object for the server's services and for the styles, images and system
 * tables shared by its windows. Calls travel two ways: most methods here make a typed proxy for a
 * single call on the host's channel, while the data adapter and several base classes work through
 * named remote services kept in a cache. Styles, tables and the event sink are built in the
 * constructor; image lists, services, the adapter and the event receiver wait for their first use.
 * The host is only borrowed and must outlive this object.
 */
#include "qzClientSystem.h"

#include "qzSystemEventSink.h"
#include "qzSystemImages.h"

#include "qzClientHooks.h"
#include "qzLibrary_Intf.h"

#include "HYModuleManager.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "ExceptionText.h"
#include "TRODefinition.h"
#include "TROEventReceiver.h"
#include "TRORemoteService.h"
#include "cxEditRepository.h"
#include "cxImageList.h"
#include "cxStyles.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSystemModule, "qz.client")

const QString kMessageService = QStringLiteral("qzMessageService");
const QString kSystemService = QStringLiteral("qzSystemService");
const QString kLookupService = QStringLiteral("qzLookupService");

// The system tables by the names the client asks, each with the name of
// the system service's dataset that fills it.
const struct
{
    const char *name;
    const char *dataset;
} kSystemTables[] = {
    {"cdsPermit", "PERMIT"},
    {"cdsShopPermit", "PERMIT_SHOP"},
    {"cdsStorehousePermit", "PERMIT_STOREHOUSE"},
    {"cdsUserPermit", "USERPERMIT"},
    {"cdsStyles", "PRINTSTYLES"},
    {"CDSPRINTBARCODESTYLES", "PRINTBARCODESTYLES"},
};

struct SpinStyle
{
    const char *name;
    QString displayFormat;
};

} // namespace

// The base classes are constructed before m_host and the service cache, so they get functions to
// call later instead of a channel or a service. A base that called one from its own constructor
// would read members that do not exist yet.
TqzClientSystem::TqzClientSystem(THYModuleManager *host)
    : TqzSystemLookups([this] { return GetROService(kLookupService); }),
      TqzSystemBaseInfo([this]() -> std::shared_ptr<TROTransportChannel> { return m_host->Channel(); }),
      TqzSystemQuery([this] { return GetROService(QStringLiteral("qzQueryService")); }),
      TqzSystemBillPrint([this]() -> std::shared_ptr<TROTransportChannel> { return m_host->Channel(); },
                         [this](const QString &name) { return GetROService(name); }),
      m_host(host), m_definition(TRODefinition::Parse(qzLibrary::Definition()))
{
    // The spin styles follow the profile's digits as the client knows them
    // when the module is taken; the colour styles are the grid's.
    const TqzClientHooks &settings = ClientHooks();
    // The formats are read once, here; a later change of the hooks' formats does not reach these
    // items. StyleCostSum shares the money format with StyleMoney, while the styles with a literal
    // mask do not depend on the profile. With the usual meaning of the masks, 1234.5 reads
    // 1,234.50 in StyleMoneyEx and 1,234.5 in StyleQtyEx.
    const SpinStyle spins[] = {
        {"StyleMoney", settings.MoneyFormat},
        {"StyleMoneyEx", QStringLiteral("#,##0.00")},
        {"StylePrice", settings.PriceFormat},
        {"StyleQty", settings.QtyFormat},
        {"StyleQtyEx", QStringLiteral("#,##0.##")},
        {"StyleCostPrice", QStringLiteral("0.0000")},
        {"StyleCostSum", settings.MoneyFormat},
        {"StyleProfitRate", QStringLiteral("0.00%")},
    };
    m_editStyles = std::make_unique<TcxEditRepository>();
    for (const SpinStyle &spin : spins) {
        TcxEditRepositorySpinItem *item = m_editStyles->CreateSpinItem(QLatin1StringView(spin.name));
        item->setObjectName(QLatin1StringView(spin.name));
        item->DisplayFormat = spin.displayFormat;
        // The same mask serves both states, so a figure keeps its form when the user starts
        // editing it.
        item->EditFormat = spin.displayFormat;
    }
    m_colorStyles = std::make_unique<TcxStyleRepository>();
    m_colorStyles->CreateStyle(QStringLiteral("ColEven"), QColor(0xFF, 0xFF, 0xFF));
    m_colorStyles->CreateStyle(QStringLiteral("ColOdd"), QColor(0xF4, 0xF8, 0xFC));
    m_colorStyles->CreateStyle(QStringLiteral("ColSelected"), QColor(0xC6, 0xD9, 0xF1));
    m_eventSink = std::make_unique<TqzSystemEventSink>();
    for (const auto &table : kSystemTables) {
        auto own = std::make_unique<TDADataTable>(QLatin1StringView(table.dataset));
        // The map holds a bare pointer and m_ownTables the ownership. The pointer must be taken
        // before the move below empties own; it stays valid afterwards, because moving the
        // unique_ptr does not move the table. Keys are stored in lower case, so "cdsPermit" is
        // filed as "cdspermit".
        m_tables.insert(QString::fromLatin1(table.name).toLower(), own.get());
        m_ownTables.push_back(std::move(own));
    }
}

TqzClientSystem::~TqzClientSystem()
{
    // The receiver holds the event sink as its handler, so it is stopped and cleared while the
    // sink still exists, whatever order the members are destroyed in.
    if (m_receiver) {
        m_receiver->SetActive(false);
        m_receiver->UnregisterEventHandlers();
    }
}

// One remote service per name, made on first use on the host's channel.
std::shared_ptr<TRORemoteService> TqzClientSystem::GetROService(const QString &serviceName)
{
    if (const auto found = m_services.constFind(serviceName); found != m_services.constEnd())
        return *found;
    const auto channel = m_host->Channel();
    // Neither failure is remembered: a request made before the host has a channel can succeed
    // later. A name missing from the library's definition gives null each time, so callers must be
    // ready for null.
    if (!channel || !m_definition->FindService(serviceName))
        return nullptr;
    auto service = std::make_shared<TRORemoteService>(serviceName, channel, m_definition);
    m_services.insert(serviceName, service);
    return service;
}

std::shared_ptr<TRORemoteService> TqzClientSystem::GetSerivce(const QString &serviceName)
{
    return GetROService(serviceName);
}

QObject *TqzClientSystem::GetEditStyle(const QString &styleName)
{
    return m_editStyles->SpinItemByName(styleName);
}

TcxStyle *TqzClientSystem::GetColorStyle(const QString &styleName)
{
    return m_colorStyles->StyleByName(styleName);
}

TcxImageList *TqzClientSystem::GetSmallImageList()
{
    // Built and filled on the first request, then kept for the life of this object. The caller
    // gets a borrowed pointer and must not delete it. The large list below works alike, at 32 by
    // 32.
    if (!m_smallImages) {
        m_smallImages = std::make_unique<TcxImageList>(16, 16);
        qzSystemImages::Fill(*m_smallImages);
    }
    return m_smallImages.get();
}

TcxImageList *TqzClientSystem::GetLargeImageList()
{
    if (!m_largeImages) {
        m_largeImages = std::make_unique<TcxImageList>(32, 32);
        qzSystemImages::Fill(*m_largeImages);
    }
    return m_largeImages.get();
}

// A fresh connection, so that the channel's connected event reaches the
// framework (and, the second time, the main window). A server that cannot
// be reached leaves the client offline; the first call or the offline
// question tries again.
void TqzClientSystem::InitChannel()
{
    const auto channel = m_host->Channel();
    if (!channel)
        return;
    channel->SetActive(false);
    try {
        channel->SetActive(true);
    } catch (const std::exception &e) {
        qCInfo(lcSystemModule) << "no connection to the server:" << ExceptionText(e);
    }
    // An existing receiver gets the channel even when the connection has just failed. Its active
    // state is not set here; before the first StartMessageListen there is no receiver and nothing
    // to do.
    if (m_receiver)
        m_receiver->SetChannel(channel);
}

// Makes a new message and proxy for each call on the channel the host has at that moment, so
// nothing here needs renewing if the host changes its channel. The return type is deduced, so this
// definition must stay above the methods that use it.
template <class Co>
auto TqzClientSystem::proxy() const
{
    return Co::Create(std::make_shared<TROBinMessage>(), m_host->Channel());
}

qint64 TqzClientSystem::GetId()
{
    return proxy<CoqzSystemService>()->GetId();
}

QString TqzClientSystem::LoadDBConfig(qint64 shopId)
{
    return proxy<CoqzSystemService>()->LoadDBConfig(shopId);
}

void TqzClientSystem::SaveDBConfig(qint64 shopId, const QString &contentXML)
{
    proxy<CoqzSystemService>()->SaveDBConfig(shopId, contentXML);
}

TDARemoteDataAdapter *TqzClientSystem::GetSystemDataAdapter()
{
    if (!m_adapter) {
        // Without a service no adapter is stored, and the next request tries again. Once made, the
        // same adapter is handed to each caller and stays owned here.
        const auto service = GetROService(kSystemService);
        if (!service)
            return nullptr;
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
    }
    return m_adapter.get();
}

TDADataTable *TqzClientSystem::GetSystemDataTable(const QString &dataTableName)
{
    // The name is matched without regard to case, as the keys were lowered on insertion; an
    // unknown name gives null. The table still belongs to this object, and this lookup does not
    // fetch its rows.
    return m_tables.value(dataTableName.toLower());
}

QDateTime TqzClientSystem::GetServerTime()
{
    return proxy<CoqzService>()->GetServerTime().toDateTime();
}

IROEventSink *TqzClientSystem::GetEventSinkImplObject()
{
    return m_eventSink.get();
}

void TqzClientSystem::StartMessageListen()
{
    // The handler is registered only when the receiver is created, so stopping and starting again
    // does not register the sink twice. The channel is set on each start, before the receiver is
    // activated, since the host may have another one by then.
    if (!m_receiver) {
        m_receiver = std::make_unique<TROEventReceiver>();
        m_receiver->SetServiceName(kMessageService);
        m_receiver->RegisterEventHandler(m_eventSink.get(), QStringLiteral("SendMessageSink"));
    }
    m_receiver->SetChannel(m_host->Channel());
    m_receiver->SetActive(true);
}

void TqzClientSystem::StopMessageListen()
{
    // Only pauses the receiver: it keeps its registration, ready for the next start.
    if (m_receiver)
        m_receiver->SetActive(false);
}

void TqzClientSystem::NotifyBaseInfoChanged(const QString &logicalName)
{
    proxy<CoqzSystemService>()->NotifyBaseInfoChanged(logicalName);
}

qint64 TqzClientSystem::GetStepId(int step)
{
    return proxy<CoqzSystemService>()->GetStepId(step);
}

QString TqzClientSystem::GetUserInfosAsXML(const QString &profileName)
{
    return proxy<CoqzService>()->GetUserInfosAsXML(profileName);
}

QStringList TqzClientSystem::GetConnections()
{
    QStringList names;
    // The array is owned here and freed after its names are copied out. A null answer gives an
    // empty list, which callers cannot tell from a server that names no connections.
    if (const std::unique_ptr<StringArray> array = proxy<CoqzService>()->GetConnections()) {
        for (int i = 0; i < array->Count(); ++i)
            names << array->Items(i);
    }
    return names;
}

QString TqzClientSystem::GetMenuData(const QString &productCode, const QString &version)
{
    return proxy<CoqzService>()->GetMenuData(productCode, version);
}

void TqzClientSystem::SaveMenuData(const QString &productCode, const QString &version, const QString &menuData)
{
    proxy<CoqzService>()->SaveMenuData(productCode, version, menuData);
}

QVariant TqzClientSystem::GetDataSet(const QVariant &sql)
{
    // The statement travels as text; a variant that cannot be converted to a string is sent as an
    // empty one.
    return proxy<CoqzSystemService>()->GetDataSet(sql.toString());
}

std::unique_ptr<ServerVersionInfo> TqzClientSystem::GetServerVersionInfo(const QString &profileName)
{
    return proxy<CoqzService>()->GetServerVersionInfo(profileName);
}

bool TqzClientSystem::ClientLogin(const QString &userId, const QString &password, const QString &connectionName,
                                  QString &errorMessage)
{
    // The outcome comes back in the result, with errorMessage passed by reference for the call to
    // fill. An exception from the call is not caught here and reaches the caller.
    return proxy<CoLoginService>()->ClientLogin(userId, password, connectionName, errorMessage);
}

void TqzClientSystem::Logout()
{
    // Makes the server call and nothing more: the channel, the cached services and message
    // listening stay as they are, so a caller who wants listening to end must also call
    // StopMessageListen.
    proxy<CoLoginService>()->Logout();
}
