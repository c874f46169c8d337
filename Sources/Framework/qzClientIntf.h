#pragma once
// The interfaces through which the client framework, the client program and
// the plug-in modules meet. Each is an abstract class asked of a module's
// main QObject with qobject_cast; its id is the GUID text given with
// Q_DECLARE_INTERFACE. Nothing is reference counted: the library that made
// an object owns it, and a pointer answered here stays valid while that
// module is loaded.

#include "qzMessageTypes.h"

#include "cxLookAndFeels.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class IROEventSink;
class TcxEditRepositorySpinItem;
class TcxImageList;
class TcxPageControl;
class TcxStyle;
class TDADataSource;
class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;
class TdxBarManager;
class TfrxDBDataset;
class TfrxReport;
class THYModuleController;
class TqzBillPrintedInfo;
class TqzGoodsArray;
class TqzGoodsBaseInfo;
class TqzGoodsStockInfo;
class TqzMessageObject;
class TROBinMessage;
class TRORemoteService;
class TROSuperTcpChannel;
class QByteArray;

// What the module host offers every action, form and module.
class IqzClientHost
{
public:
    virtual ~IqzClientHost() = default;
    virtual TdxBarManager *GetBarManager() = 0;
    virtual TcxPageControl *GetPageControl() = 0;
    // The remote service of that name (shared with its provider); nullptr
    // when nobody answers it.
    virtual std::shared_ptr<TRORemoteService> GetROService(const QString &serviceName) = 0;
    virtual std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) = 0;
    // A named edit-repository item (a spin item for the names the system
    // asks), a colour style, the money style (the same item as the edit
    // style of that name).
    virtual QObject *GetEditStyle(const QString &styleName) = 0;
    virtual TcxStyle *GetColorStyle(const QString &styleName) = 0;
    virtual TcxEditRepositorySpinItem *GetMoneyEditStyle(const QString &styleName) = 0;
    virtual TcxImageList *GetSmallImageList() = 0;
    virtual TcxImageList *GetLargeImageList() = 0;
    virtual QString GetActiveActionName() = 0;
    virtual bool CloseAction(const QString &actionName) = 0;
};
Q_DECLARE_INTERFACE(IqzClientHost, "{53EB030C-DA6E-48AC-9996-82F0A35BBBD2}")

// The controller of a plug-in module.
class IqzClientModuleController
{
public:
    virtual ~IqzClientModuleController() = default;
    virtual void RegisterModuleActions() = 0;
    virtual TdxBarManager *GetBarManager() = 0;
    virtual void SetBarManager(TdxBarManager *value) = 0;
    virtual TcxPageControl *GetPageControl() = 0;
    virtual void SetPageControl(TcxPageControl *value) = 0;
    virtual std::shared_ptr<TROBinMessage> GetROMessage() = 0;
    virtual void SetROMessage(std::shared_ptr<TROBinMessage> value) = 0;
    virtual std::shared_ptr<TROSuperTcpChannel> GetROChannel() = 0;
    virtual void SetROChannel(std::shared_ptr<TROSuperTcpChannel> value) = 0;
    virtual std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) = 0;
};
Q_DECLARE_INTERFACE(IqzClientModuleController, "{F882D0DC-E007-4222-8C5F-0ABD571C7017}")

class IqzClientActionHandler
{
public:
    virtual ~IqzClientActionHandler() = default;
    // The controller of the module that registered the action.
    virtual THYModuleController *GetModuleController() = 0;
};
Q_DECLARE_INTERFACE(IqzClientActionHandler, "{1B051540-836C-4246-A5D7-73694BFDF566}")

class IqzClientFormActionHandler : public IqzClientActionHandler
{
public:
    virtual void ChangeStyle(TcxLookAndFeelKind uiStyle) = 0;
};
Q_DECLARE_INTERFACE(IqzClientFormActionHandler, "{CB80655A-7AC8-4002-8A8B-EE4FED44C447}")

// Where the server's pushed messages go: the framework's event sink.
class IqzClientEventSink
{
public:
    virtual ~IqzClientEventSink() = default;
    // One message, as its XML text.
    virtual void NotifyMessage(const QString &messageXMLString) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
Q_DECLARE_INTERFACE(IqzClientEventSink, "{DE63A243-E988-4360-861A-D636C15F466B}")

class IqzClientEventListener
{
public:
    virtual ~IqzClientEventListener() = default;
    // One message; the broker owns it.
    virtual void Execute(TqzMessageObject *messageObject) = 0;
    virtual TqzMessageTypeSet GetMessageTypes() = 0;
    // The broker frees the listener when it lets it go.
    virtual bool AutoFree() = 0;
    virtual QObject *GetObject() = 0;
};
Q_DECLARE_INTERFACE(IqzClientEventListener, "{318197A8-BDF0-4024-B747-5CEA6899E99B}")

// The outside system module; without it the client does not run.
class IqzClientSystem
{
public:
    virtual ~IqzClientSystem() = default;
    // A remote service bound to the host's channel, for every service of the
    // main library and "qzMessageService"; nullptr for an unknown name.
    virtual std::shared_ptr<TRORemoteService> GetROService(const QString &serviceName) = 0;
    virtual std::shared_ptr<TRORemoteService> GetSerivce(const QString &serviceName) = 0;
    // The named spin items ("StyleMoney", "StyleMoneyEx", "StylePrice",
    // "StyleQty", "StyleQtyEx", "StyleCostPrice" …) and colour styles
    // ("ColEven", "ColOdd", "ColSelected"); nullptr for another name.
    virtual QObject *GetEditStyle(const QString &styleName) = 0;
    virtual TcxStyle *GetColorStyle(const QString &styleName) = 0;
    virtual TcxImageList *GetSmallImageList() = 0;
    virtual TcxImageList *GetLargeImageList() = 0;
    // Prepares the host's channel for use.
    virtual void InitChannel() = 0;
    virtual qint64 GetId() = 0;
    virtual QString LoadDBConfig(qint64 shopId) = 0;
    virtual void SaveDBConfig(qint64 shopId, const QString &contentXML) = 0;
    virtual TDARemoteDataAdapter *GetSystemDataAdapter() = 0;
    virtual TDADataStreamer *GetSystemDataStreamer() = 0;
    virtual TDADataTable *GetSystemDataTable(const QString &dataTableName) = 0;
    virtual QDateTime GetServerTime() = 0;
    // The object that receives the message service's SendMessageSink and
    // passes each text to the framework's event sink.
    virtual IROEventSink *GetEventSinkImplObject() = 0;
    virtual void StartMessageListen() = 0;
    virtual void StopMessageListen() = 0;
    virtual void NotifyBaseInfoChanged(const QString &logicalName) = 0;
    virtual void InitROService(const std::shared_ptr<TRORemoteService> &service) = 0;
};
Q_DECLARE_INTERFACE(IqzClientSystem, "{2BAC7EA1-A55B-4560-A2A1-D48A7E45DA6B}")

// Optional interfaces of the system module: an empty answer when missing.
class IqzClientQuery
{
public:
    virtual ~IqzClientQuery() = default;
    virtual TDARemoteDataAdapter *GetQueryDataAdapter() = 0;
    virtual TDADataStreamer *GetQueryDataStreamer() = 0;
    virtual TDARemoteDataAdapter *GetTreeDataAdapter() = 0;
    virtual TDADataStreamer *GetTreeDataStreamer() = 0;
    virtual TfrxReport *GetReport() = 0;
};
Q_DECLARE_INTERFACE(IqzClientQuery, "{66E66701-C75C-431A-AFE8-44CC22E7FDFD}")

class IqzClientBillPrint
{
public:
    virtual ~IqzClientBillPrint() = default;
    virtual TDARemoteDataAdapter *GetPrintDataAdapter() = 0;
    virtual TDADataStreamer *GetPrintDataStreamer() = 0;
    virtual TfrxReport *GetBillReport() = 0;
    virtual void DesignReport() = 0;
    virtual void FilterAlias(qint64 actionId) = 0;
    virtual TfrxDBDataset *GetReportDataSet(const QString &dataSetName) = 0;
    virtual TDADataTable *GetPrintDataSet(const QString &dataSetName) = 0;
    // The bill print's memory tables by name ("mdsBillMasterAlias",
    // "mdsBillDetailAlias"); nullptr for another name.
    virtual TDADataTable *GetPrintComponent(const QString &componentName) = 0;
    virtual std::unique_ptr<TqzBillPrintedInfo> GetBillPrintedInfo(qint64 billId) = 0;
    virtual TfrxDBDataset *ReportDataSets(const QString &dataSetName) = 0;
    virtual TDADataTable *PrintDataSets(const QString &dataSetName) = 0;
};
Q_DECLARE_INTERFACE(IqzClientBillPrint, "{289938A8-29BC-4783-9DD7-29BE7B75DFB3}")

class IqzClientBaseInfo
{
public:
    virtual ~IqzClientBaseInfo() = default;
    virtual QByteArray GetAnyGoodsById(qint64 goodsId) = 0;
    virtual std::unique_ptr<TqzGoodsBaseInfo> GetGoodsBaseInfo(qint64 goodsId) = 0;
    virtual std::unique_ptr<TqzGoodsStockInfo> GetGoodsStockInfo(qint64 goodsId, qint64 storeHouseId,
                                                                 const QDateTime &stockCheckDate, qint64 batchId,
                                                                 double qty) = 0;
    virtual std::unique_ptr<TqzGoodsArray>
    GetGoodsInfoList(const QString &goodsIdList, qint64 partnerId, qint64 storeHouseId, const QDateTime &billDate,
                     const QDateTime &stockCheckDate, qint64 shopId, int inOutFlag, bool getRecentPrice,
                     bool getTrackInfo, bool getOtherPriceInfo, bool getPromotionInfo, bool getMultiUnitInfo,
                     double qty) = 0;
    virtual void SaveBaseInfo(const QString &logicalName, const QByteArray &delta) = 0;
    virtual TfrxReport *GetBaseInfoReport() = 0;
    virtual TDADataTable *GetBaseInfoDataSet() = 0;
    virtual TfrxDBDataset *GetBaseInfoReportDataSet() = 0;
    virtual TDADataSource *GetPrintDataSource() = 0;
    virtual TDARemoteDataAdapter *GetPrintDataAdapter() = 0;
    virtual TDADataStreamer *GetPrintDataStreamer() = 0;
    virtual TDARemoteDataAdapter *GetPrintTreeDataAdapter() = 0;
    virtual TDADataStreamer *GetPrintTreeDataStreamer() = 0;
    virtual TDADataTable *GetAliasDataSet() = 0;
    // True when the record could be locked for editing; otherwise
    // lockedUser names who holds it.
    virtual bool LockBaseInfoEditing(int baseInfoType, qint64 objectId, QString &lockedUser) = 0;
    virtual void UnlockBaseInfoEditing() = 0;
};
Q_DECLARE_INTERFACE(IqzClientBaseInfo, "{1320A14E-2B52-489B-8A3A-D8B6AE0871C5}")

class IqzClientLogin
{
public:
    virtual ~IqzClientLogin() = default;
    // Logs the user (id as decimal text) into the named profile; false with
    // the server's reason in errorMessage when refused.
    virtual bool ClientLogin(const QString &userId, const QString &password, const QString &connectionName,
                             QString &errorMessage) = 0;
    virtual void Logout() = 0;
};
Q_DECLARE_INTERFACE(IqzClientLogin, "{8DBE0245-99B6-473E-B186-0B11A7296B98}")

class IqzPromotion
{
public:
    virtual ~IqzPromotion() = default;
    virtual TDADataTable *GetDataSets(const QString &dataSetName) = 0;
    virtual TDADataTable *DataSets(const QString &dataSetName) = 0;
};
Q_DECLARE_INTERFACE(IqzPromotion, "{21A01AD8-F997-4C97-8CB8-2AE3D7F2246F}")

class IqzGoodsUtils
{
public:
    virtual ~IqzGoodsUtils() = default;
    virtual double SelectGoodsPrice(qint64 goodsId) = 0;
    virtual double SelectGoodsDiscRate(qint64 goodsId) = 0;
    virtual TDARemoteDataAdapter *GetGoodsDataAdapter() = 0;
};
Q_DECLARE_INTERFACE(IqzGoodsUtils, "{9A2274FF-4A1C-4D4F-8FA0-F38F6A40CB98}")
