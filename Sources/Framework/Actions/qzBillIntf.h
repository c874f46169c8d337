#pragma once
// The interfaces through which the pieces of a bill screen meet: the bill
// form of a plug-in module, the bill action handler, its helper objects
// (data object, goods list, recalculation, validation) and the outside
// bill module qzBillActions, which owns the bill service's data adapters
// and the bill dialogs. Each is asked of an object with qobject_cast; its
// id is the GUID text. Operations are declared in the order of their slots,
// which every implementer follows. Nothing is reference counted: the
// library that made an object owns it.

#include "qzFormIntf.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TdxLayoutGroup;
class TDADataStreamer;
class TDADataTable;
class TDAField;
class TDARemoteDataAdapter;
class TROArray;
class TqzActionHandler;
class TqzAuditedError;
class TqzBillDataExchange;
class TqzBillInfo;
class TqzBillPostInfo;
class TqzGoodsBaseInfo;
class TqzGoodsInfo;
class TqzGoodsSaleInfo;
class TqzMultiUnitInfo;
class TqzRefBillObject;

// The bill forms of the plug-in modules; its slots follow IqzActionForm's.
class IqzBillForm : public IqzActionForm
{
public:
    virtual TcxGrid *GetBillGrid() = 0;
    virtual TcxGridDBTableView *GetDetailView() = 0;
    virtual TcxGridDBColumn *GetGridColumn(const QString &fieldName) = 0;
    virtual TcxGridDBColumn *GetGridColumnByCaption(const QString &caption) = 0;
    // By component name ("cvBillDetailQTY").
    virtual TcxGridDBColumn *GetGridColumnByName(const QString &name) = 0;
    // The grid (and its view) that has the focus.
    virtual TcxGrid *GetActivedGrid() = 0;
    virtual TcxGridDBTableView *GetActivedGridView() = 0;
    // The bill's status or read-only state changed.
    virtual void BillStatusChanged() = 0;
    // The goods information of the lines was (re)loaded.
    virtual void UpdateDetailInfo() = 0;
    // The goods list was cleared: drop what is kept of the lines' units.
    virtual void ClearUnitsProperties() = 0;
    virtual void BeforeFillBillData() = 0;
    virtual void AfterFillBillData() = 0;
    virtual void BeforeNewBill() = 0;
    virtual void AfterNewBill() = 0;
    virtual void BeforeSave() = 0;
    virtual void AfterSave() = 0;
    virtual void InitExportHeaderControls(TqzBillDataExchange *dataExchange) = 0;
    // Adds lines for the goods whose ids the text gives.
    virtual void AddDetailGoods(const QString &goodsIdText, int count) = 0;
    // Whether the column of the line field is shown.
    virtual bool IsFieldVisible(const QString &fieldName) = 0;
    virtual TdxLayoutGroup *GetAttachmentGroup() = 0;
    virtual TcxGridDBColumn *ColumnByField(const QString &fieldName) = 0;
    virtual TcxGridDBColumn *ColumnByCaption(const QString &caption) = 0;
    virtual TcxGridDBColumn *ColumnByName(const QString &name) = 0;
};
Q_DECLARE_INTERFACE(IqzBillForm, "{E7750450-35F5-4F0C-9D50-D57EDFE898C6}")

// The outside bill module, over the server's bill service. Records and
// lists it answers belong to the caller.
class IqzBillSupport
{
public:
    virtual ~IqzBillSupport() = default;
    // The bill service's data adapter: its data call runs "NewBill" and
    // "GetBillData" and fills the bill tables. One for the session.
    virtual TDARemoteDataAdapter *GetBillDataAdapter() = 0;
    virtual TDARemoteDataAdapter *GetBillAttachmentAdapter() = 0;
    // The binary streamer that writes the deltas of a save or discard.
    virtual TDADataStreamer *GetBillDataStreamer() = 0;
    // A bill table of the module by name; nullptr when it has none.
    virtual TDADataTable *GetBillDataset(const QString &dataSetName) = 0;
    // Show the lines that would drive stock negative, or be sold below
    // cost; true when the user goes on. goodsList is the handler's goods
    // list.
    virtual bool HintForNegativeStock(qint64 billId, QObject *goodsList, bool isRedWording) = 0;
    virtual bool HintForLowCostPrice(qint64 billId, QObject *goodsList) = 0;
    virtual void ShowCredenceView(qint64 billId) = 0;
    // Lets the user enter missing cost prices; true when done.
    virtual bool BillCostInput(TqzActionHandler *actionHandler) = 0;
    // The next or previous bill of the type; -1 when there is none.
    virtual qint64 NextBillId(qint64 billId, const QString &billTypeCode) = 0;
    virtual qint64 PrevBillId(qint64 billId, const QString &billTypeCode) = 0;
    // Lets the user choose a bill of the reference kind into the object;
    // true when one was chosen.
    virtual bool RefBill(const QString &refBillTypeCode, TqzRefBillObject *refBillObject) = 0;
    // nullptr when nothing stands in the way of posting.
    virtual std::unique_ptr<TqzAuditedError> PreparePostBill(qint64 billId, bool isRedWord,
                                                             const QString &billTypeCode, bool canNegtiveStock,
                                                             bool tipWhenBelowCostPrice, bool tipWhenNegativeStock,
                                                             bool reloadCostPrice) = 0;
    // Returns once the server committed; raises on failure.
    virtual void PostBill(const TqzBillPostInfo &billPostInfo) = 0;
    // Saves the deltas in one server transaction; the bill's code (a new
    // one with fillCode).
    virtual QString SaveBillData(qint64 billId, const QByteArray &deltas, bool fillCode) = 0;
    virtual bool IsPostingBill() = 0;
    virtual void SaveDiscardedBillData(qint64 billId, const QByteArray &deltas) = 0;
    // The header summary of a bill; BillId 0 when there is no such bill.
    virtual std::unique_ptr<TqzBillInfo> GetBillInfo(qint64 billId) = 0;
    // The goods on the bill's lines.
    virtual std::vector<std::unique_ptr<TqzGoodsInfo>> GetBillGoodsInfo(qint64 billId) = 0;
    virtual std::unique_ptr<TqzMultiUnitInfo> GetMultiInfo(qint64 goodsId, double qty) = 0;
    virtual void AttachmentControl(int controlType, qint64 id, int toAll) = 0;
    virtual TDADataTable *BillDataSets(const QString &dataSetName) = 0;
};
Q_DECLARE_INTERFACE(IqzBillSupport, "{9651EB8D-39CF-4C49-9452-33AC02C21614}")

// The bill action handler, as its helper objects reach it.
class IqzBillActionHandler
{
public:
    virtual ~IqzBillActionHandler() = default;
    virtual bool Modified() = 0;
    virtual bool CallBill() = 0;
    virtual void OpenBill(qint64 billId, bool checkToSave) = 0;
    virtual void PostBill() = 0;
    virtual void RedWordBill() = 0;
    virtual bool NewBill() = 0;
    virtual void SaveBill() = 0;
    virtual void DiscardBill() = 0;
    virtual void CredenceView() = 0;
    virtual bool NextBill() = 0;
    virtual bool PrevBill() = 0;
    virtual void Print() = 0;
    virtual void PrintPreview() = 0;
    virtual void Refresh() = 0;
    virtual void AddDetailGoods(TqzGoodsInfo *goodsInfo) = 0;
};
Q_DECLARE_INTERFACE(IqzBillActionHandler, "{D823003F-1416-43BE-BA9F-8FCC783A50FC}")

class IqzBillHelper
{
public:
    virtual ~IqzBillHelper() = default;
    // The multi-unit texts of the current line, from the bill module.
    virtual void FillMultiInfo() = 0;
    // Retail price and retail sum of the current line.
    virtual void FillRetailInfo(TqzGoodsInfo *goodsInfo) = 0;
    // True once the handler is being destroyed: helpers skip their work.
    virtual bool GetIsDestroying() = 0;
};
Q_DECLARE_INTERFACE(IqzBillHelper, "{B629A8C9-011C-4B7B-8FEE-EE050CB875AD}")

// The goods of a bill's lines.
class IqzBillGoods
{
public:
    virtual ~IqzBillGoods() = default;
    virtual TqzGoodsInfo *FindGoods(qint64 goodsId) = 0;
    virtual TqzGoodsSaleInfo *FindGoodsSaleInfo(qint64 goodsId) = 0;
    virtual TqzGoodsInfo *AddGoods(qint64 goodsId) = 0;
    virtual void AddGoods(const TqzGoodsInfo &goodsInfo) = 0;
    virtual TqzGoodsSaleInfo *AddGoodsSaleInfo(const TqzGoodsInfo &goodsInfo, int selectedPricePriority,
                                               int selectedDiscountPriority) = 0;
    virtual void RemoveGoods(qint64 goodsId) = 0;
    virtual int GetCount() = 0;
    virtual void Load() = 0;
    virtual void Clear() = 0;
    virtual void FromROArray(const TROArray *array) = 0;
};
Q_DECLARE_INTERFACE(IqzBillGoods, "{CF9E383F-9A88-4D93-AD77-220CBEBCFD42}")

// The tables, adapter and streamer of one bill screen.
class IqzBillDataObject
{
public:
    virtual ~IqzBillDataObject() = default;
    virtual QVariant GetBillValue(const QString &fieldName) = 0;
    virtual void SetBillValue(const QString &fieldName, const QVariant &value) = 0;
    virtual QVariant GetDetailValue(const QString &fieldName) = 0;
    virtual void SetDetailValue(const QString &fieldName, const QVariant &value) = 0;
    virtual int GetBillFieldCount() = 0;
    virtual int GetDetailFieldCount() = 0;
    virtual int GetBillRecordCount() = 0;
    virtual int GetDetailRecordCount() = 0;
    virtual bool GetBillIsEmpty() = 0;
    virtual bool GetDetailIsEmpty() = 0;
    virtual bool GetBillIsActive() = 0;
    virtual bool GetDetailIsActive() = 0;
    virtual bool BillValueIsNull(const QString &fieldName) = 0;
    virtual bool DetailValueIsNull(const QString &fieldName) = 0;
    virtual bool BillInEdit() = 0;
    virtual bool DetailInEdit() = 0;
    virtual TDARemoteDataAdapter *GetDataAdapter() = 0;
    virtual void SetDataAdapter(TDARemoteDataAdapter *value) = 0;
    virtual TDADataStreamer *GetDataStreamer() = 0;
    virtual void SetDataStreamer(TDADataStreamer *value) = 0;
    virtual TDADataTable *GetBillDataSet() = 0;
    virtual void SetBillDataSet(TDADataTable *value) = 0;
    virtual TDADataTable *GetDetailDataSet() = 0;
    virtual void SetDetailDataSet(TDADataTable *value) = 0;
    virtual TDADataTable *GetPaymentDataSet() = 0;
    virtual void SetPaymentDataSet(TDADataTable *value) = 0;
    virtual TDADataTable *GetBillExtraDataSet() = 0;
    virtual void SetBillExtraDataSet(TDADataTable *value) = 0;
    virtual TDADataTable *GetBillBatchDataSet() = 0;
    virtual void SetBillBatchDataSet(TDADataTable *value) = 0;
    virtual bool GetModified() = 0;
    virtual void InitDataTableEvents() = 0;
    virtual QVariant BillValues(const QString &fieldName) = 0;
    virtual QVariant DetailValues(const QString &fieldName) = 0;
};
Q_DECLARE_INTERFACE(IqzBillDataObject, "{8ED3AC33-E041-45D0-B4D8-63A3C9408D67}")

// Keeps a line's money columns consistent after one of them changed.
class IqzBillRecalc
{
public:
    virtual ~IqzBillRecalc() = default;
    virtual void ReCalc(TDAField &field, TDADataTable &dataTable) = 0;
    virtual void QtyChanged(double value, TDADataTable &dataTable) = 0;
    virtual void PriceChanged(double value, TDADataTable &dataTable) = 0;
    virtual void DiscRateChanged(double value, TDADataTable &dataTable) = 0;
    virtual void DiscPriceChanged(double value, TDADataTable &dataTable) = 0;
    virtual void TaxRateChanged(double value, TDADataTable &dataTable) = 0;
    virtual void TaxPriceChanged(double value, TDADataTable &dataTable) = 0;
    virtual void TotalMoneyChanged(double value, TDADataTable &dataTable) = 0;
};
Q_DECLARE_INTERFACE(IqzBillRecalc, "{541BA551-E80B-4F8D-8851-A06097D0B5DE}")

class IqzBillValidator
{
public:
    virtual ~IqzBillValidator() = default;
    virtual bool CheckBill() = 0;
    virtual bool CheckToSave() = 0;
    virtual void ValidateDetailGoods(qint64 goodsId) = 0;
    virtual bool CheckSelectedGoods(TqzGoodsInfo *goodsInfo) = 0;
};
Q_DECLARE_INTERFACE(IqzBillValidator, "{C93DA00A-423D-46CE-AB1C-E85584EA03CB}")

// Markers without operations.
class IqzBillFlow
{
public:
    virtual ~IqzBillFlow() = default;
};
Q_DECLARE_INTERFACE(IqzBillFlow, "{0C88E059-F8D2-4CF0-95DF-629A8549ADEF}")

class IqzBillSerialNumber
{
public:
    virtual ~IqzBillSerialNumber() = default;
};
Q_DECLARE_INTERFACE(IqzBillSerialNumber, "{74FB0515-6E3A-40F2-84B4-263D51E6D04E}")
