#pragma once
// The main object of qzSystem.so: the system interface, the framework
// service, the login interface, the base-information lists and the goods
// information, over the host's channel.

#include "qzSystemBaseInfo.h"
#include "qzSystemBillPrint.h"
#include "qzSystemLookups.h"
#include "qzSystemQuery.h"

#include "qzClientIntf.h"
#include "qzFrameworkIntf.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

class THYModuleManager;
class TcxEditRepository;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxStyleRepository;
class TRODefinition;
class TROEventReceiver;
class TqzSystemEventSink;

class TqzClientSystem : public QObject,
                        public IqzClientSystem,
                        public IqzFrameworkService,
                        public IqzClientLogin,
                        public TqzSystemLookups,
                        public TqzSystemBaseInfo,
                        public TqzSystemQuery,
                        public TqzSystemBillPrint
{
    Q_OBJECT
    Q_INTERFACES(IqzClientSystem IqzFrameworkService IqzClientLogin IqzBaseInfoLookupEx IqzClientBaseInfo)
    Q_INTERFACES(IqzClientQuery)
    Q_INTERFACES(IqzClientBillPrint)
public:
    explicit TqzClientSystem(THYModuleManager *host);
    ~TqzClientSystem() override;

    // IqzClientSystem
    std::shared_ptr<TRORemoteService> GetROService(const QString &serviceName) override;
    std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) override;
    QObject *GetEditStyle(const QString &styleName) override;
    TcxStyle *GetColorStyle(const QString &styleName) override;
    TcxImageList *GetSmallImageList() override;
    TcxImageList *GetLargeImageList() override;
    void InitChannel() override;
    qint64 GetId() override;
    QString LoadDBConfig(qint64 shopId) override;
    void SaveDBConfig(qint64 shopId, const QString &contentXML) override;
    // On the system service; nullptr while the host has no channel.
    TDARemoteDataAdapter *GetSystemDataAdapter() override;
    TDADataStreamer *GetSystemDataStreamer() override { return nullptr; }
    // The permit tables "cdsPermit", "cdsShopPermit", "cdsStorehousePermit"
    // and "cdsUserPermit", the print styles' "cdsStyles" and the label
    // styles' "CDSPRINTBARCODESTYLES" (letter case ignored); nullptr for
    // another name.
    TDADataTable *GetSystemDataTable(const QString &dataTableName) override;
    QDateTime GetServerTime() override;
    IROEventSink *GetEventSinkImplObject() override;
    void StartMessageListen() override;
    void StopMessageListen() override;
    void NotifyBaseInfoChanged(const QString &logicalName) override;
    // Services are bound to the host's channel when they are made.
    void InitROService(const std::shared_ptr<TRORemoteService> &) override {}

    // IqzFrameworkService (GetId and GetServerTime are shared with the
    // system interface)
    qint64 GetStepId(int step) override;
    QString GetUserInfosAsXML(const QString &profileName) override;
    QStringList GetConnections() override;
    QString GetMenuData(const QString &productCode, const QString &version) override;
    void SaveMenuData(const QString &productCode, const QString &version, const QString &menuData) override;
    QVariant GetDataSet(const QVariant &sql) override;
    std::unique_ptr<ServerVersionInfo> GetServerVersionInfo(const QString &profileName) override;

    // IqzClientLogin
    bool ClientLogin(const QString &userId, const QString &password, const QString &connectionName,
                     QString &errorMessage) override;
    void Logout() override;

private:
    template <class Co>
    auto proxy() const;

    THYModuleManager *m_host;
    std::shared_ptr<const TRODefinition> m_definition;
    QHash<QString, std::shared_ptr<TRORemoteService>> m_services;
    std::unique_ptr<TcxEditRepository> m_editStyles;
    std::unique_ptr<TcxStyleRepository> m_colorStyles;
    std::unique_ptr<TcxImageList> m_smallImages;
    std::unique_ptr<TcxImageList> m_largeImages;
    std::unique_ptr<TqzSystemEventSink> m_eventSink;
    std::unique_ptr<TROEventReceiver> m_receiver;
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
    QHash<QString, TDADataTable *> m_tables;
    std::vector<std::unique_ptr<TDADataTable>> m_ownTables;
};
