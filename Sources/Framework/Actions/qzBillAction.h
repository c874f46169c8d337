#pragma once
// The form action behind every bill screen. A plug-in bill type derives
// from TqzBillActionHandler, registers itself with its bill type code and
// may replace helper classes in InitClasses and options in InitConfig:
//
//     class TPurchaseBill : public TqzBillActionHandler
//     {
//         void InitConfig() override
//         {
//             TqzBillActionHandler::InitConfig();
//             BillConfig->AutoReCalc = true;
//         }
//     };
//
// The handler owns its helper objects (data object, configuration, goods
// list, recalculation, validator, poster) and the bill on screen: new,
// open, browse, save, post, red word and discard go through the outside
// bill module (IqzBillSupport) to the server's bill service.
//
// "Modify other users' bills" and the bill-maker rule only decide what the
// screen lets the user edit: the server checks the acting user of a post
// itself.

#include "qzBillActionBase.h"
#include "qzBillIntf.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>

#include <functional>
#include <memory>
#include <vector>

class TqzBarCodePrinter;
class TqzAttachmentController;
class TqzBillDataSetAccessor;
class TqzBillFieldAliases;
class TqzBillPrinter;
class TqzBillDataExchange;
class TqzBillExport;
class TqzBillImport;
class TqzPrinter;
class TqzBillPoster;
class TqzDetailDataSetAccessor;
class TqzBillValidator;
class TqzBillActionHandler;
class TqzBillSequenceProcessor;
class TqzGoodsBatchItem;
class TqzRefBillDataObject;
class TqzRefBillDetailDataObject;
class TqzRefBillObject;
class TqzGridColumnController;

// The bill's tables: master, lines, extra, payments, serial numbers.
using TqzBillDataSetArray = QList<TDADataTable *>;

// A class reference of a helper: makes one for the handler; empty = none.
template <class Base>
using TqzHelperClass = std::function<Base *(TqzBillActionHandler *)>;

// The class reference of T where a Base is asked for:
//     ValidatorClass = HelperClassOf<TqzBillValidator, TMyValidator>();
template <class Base, class T = Base>
TqzHelperClass<Base> HelperClassOf()
{
    return [](TqzBillActionHandler *handler) -> Base * { return new T(handler); };
}

// One candidate of a sale line's price and discount: the goods' preset
// price kind, a promotion, or the price the partner last paid. A Null price
// or discount means this source has none.
class TPriceAndDiscount
{
public:
    TPriceAndDiscount(const QVariant &price, const QVariant &discount, int priority, bool isPromotionPrice,
                      bool isPromotionDiscount);

    QVariant Price;
    QVariant Discount;
    // Smaller is stronger.
    int Priority = 0;
    bool IsPromotionPrice = false;
    bool IsPromotionDiscount = false;
};

// The price and discount a sale line takes, each from the strongest
// candidate that has one, with that candidate's promotion flag and
// priority; price 0 and discount 100 when none has one.
struct TqzChosenPriceAndDiscount
{
    double Price = 0;
    double Discount = 100;
    bool IsPromotionPrice = false;
    bool IsPromotionDiscount = false;
    int PricePriority = 0;
    int DiscountPriority = 0;
};

// Candidates of equal priority keep the order given (the handler gives
// preset, promotion, tracked), so the choice never depends on the sort.
TqzChosenPriceAndDiscount ChoosePriceAndDiscount(const std::vector<TPriceAndDiscount> &candidates);

class TqzBillActionHandler : public TqzBillActionBase, public IqzBillHelper, public IqzBillActionHandler
{
    Q_OBJECT
    Q_INTERFACES(IqzBillHelper IqzBillActionHandler)
public:
    // InitClasses, CreateObjects and InitConfig run on the first use of the
    // handler (OnInit): a subclass's overrides count only once it is made.
    explicit TqzBillActionHandler(QObject *owner = nullptr);
    ~TqzBillActionHandler() override;

    // The classes of the helpers, set by InitClasses. The printer, import
    // and export classes stay empty here.
    TqzHelperClass<TqzBillPoster> PosterClass;
    TqzHelperClass<QObject> PrinterClass;
    TqzHelperClass<TqzBillDataObject> DataObjectClass;
    TqzHelperClass<TqzBillConfiguration> ConfigurationClass;
    TqzHelperClass<TqzBillRecalc> RecalcClass;
    TqzHelperClass<TqzBillGoodsList> GoodsListClass;
    TqzHelperClass<TqzBillValidator> ValidatorClass;
    TqzHelperClass<QObject> SequenceProcessorClass;
    TqzHelperClass<QObject> ImportClass;
    TqzHelperClass<QObject> ExportClass;

    TqzBillPoster *Poster = nullptr;
    TqzBillValidator *Validator = nullptr;
    // The stored column layout of the line grid, made with the form when
    // the configuration asks for one (a child of the handler).
    TqzGridColumnController *GridColumnController = nullptr;
    // The files of the bill on screen, made with the form (a child of the
    // handler).
    TqzAttachmentController *AttachmentController = nullptr;
    // The bill date as last opened or saved: a save of a bill moved to
    // another day draws a new code.
    QDateTime LoadedBillDate;
    // Set while NewBill, OpenBill or DiscardBill refill the tables.
    bool Filling = false;
    bool GoodsSelecting = false;
    qint64 LastSrcStoreHouseId = -1;
    qint64 LastDestStoreHouseId = -1;
    qint64 LastPricePartnerId = 0;
    // The batch AddDetailGoods takes instead of asking for one (not owned;
    // nullptr: ask).
    TqzGoodsBatchItem *PresetBatchItem = nullptr;

    // The object registered for the interface id; nullptr when neither the
    // handler nor a helper answers it.
    QObject *QueryInterface(const char *iid);
    // Keeps the first object registered for an id.
    void RegisterInterface(const QString &iid, QObject *object);
    template <class I>
    void RegisterInterface(QObject *object)
    {
        RegisterInterface(QString::fromLatin1(qobject_interface_iid<I *>()), object);
    }
    int InterfaceCount() const { return int(m_interfaces.size()); }

    // TqzActionHandler / TqzFormAction
    void OnInit() override;
    bool Execute() override;
    bool CanExit() override;
    QWidget *CreateActionForm() override;
    void InitControlsEditingStyle() override;
    // The column dialog of the line grid, when it has a layout.
    void DoGridCustomize() override;
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    // Disabled until the business is opened.
    static void UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                     bool &needBusinessOpened);

    // The virtual steps of a bill screen.
    virtual qint64 GetShopId() { return 2; }
    virtual qint64 GetNewBillID();
    virtual void DoBeforeFillBillData();
    virtual void DoAfterFillBillData();
    virtual void SetDataSetStatus();
    virtual void BeforeSave();
    virtual void InitConfig();
    virtual void InitClasses();
    virtual void CreateObjects();
    virtual void CreateGridColumnController();
    virtual TqzGridColumnController *GetGridColumnController() { return GridColumnController; }
    virtual void BeforeCreateGridColumnController() {}
    virtual TqzBillDataSetArray GetBillDataSets();
    virtual TqzBillDataSetArray GetBillDataSetsNotNil();
    virtual void AfterPostBill() {}
    virtual void FillDetailGoodsInfo(bool loadGoods);
    virtual QString GetImportFieldName(const QString &name) { return name; }

    // IqzBillActionHandler
    bool Modified() override;
    bool CallBill() override { return false; }
    void OpenBill(qint64 billId, bool checkToSave) override;
    void PostBill() override;
    void RedWordBill() override;
    bool NewBill() override;
    void SaveBill() override;
    void DiscardBill() override;
    void CredenceView() override;
    bool NextBill() override;
    bool PrevBill() override;
    // The form's print and preview: refused for a bill without lines
    // (unless the configuration allows it) or with unsaved changes.
    void Print() override;
    void PrintPreview() override;
    void Refresh() override { OpenBill(BillId, true); }
    // A goods item chosen for the current line: its batch (a preset one,
    // or asked for when the goods are costed by hand), the validator's
    // check, and the line filled from it.
    void AddDetailGoods(TqzGoodsInfo *goodsInfo) override;

    // The attachments: a file uploaded to the saved bill, the list shown
    // again, whether the bill has files of any user.
    void AttachFile();
    void RefreshAttachment();
    bool HasAttachment();

    // IqzBillHelper
    void FillMultiInfo() override;
    void FillRetailInfo(TqzGoodsInfo *goodsInfo) override;
    bool GetIsDestroying() override { return IsDestroying; }

    // What the bill printer asks while it prepares a printout: the captions
    // of the header and line fields (the visible rows of the printer's
    // caption sets), the line and header fields printed as "***", and the
    // plug-ins' own print data.
    virtual void DoInitFieldAlias(TqzBillFieldAliases *aliases);
    void InitFieldAlias(TqzBillFieldAliases *aliases) { DoInitFieldAlias(aliases); }
    // The bound line columns whose display format is "***" (the cost
    // styles of a user who may not see costs).
    virtual void GetCostPermitFields(QStringList &fields);
    virtual void GetBillCostPermitFields(QStringList &fields) { fields.clear(); }
    virtual void RegisterPluginPrintDataObjects() {}
    virtual void PreparePluginPrintData() {}
    // The bill's print history, modal.
    void ShowPrintHistory();
    // The form's "lcBillPrintCount" shows how often the bill was printed.
    void RefreshPrintCount();
    // Made from PrinterClass at the first print; nullptr when that class
    // makes no bill printer.
    TqzBillPrinter *GetBillPrinter();
    // Made at the first label print, kept with the handler.
    TqzBarCodePrinter *GetBarCodePrinter();
    // The exchange workbooks, made by CreateObjects from ExportClass and
    // ImportClass (nullptr when a class is empty); the form registers its
    // header controls with both (InitExportHeaderControls).
    TqzBillExport *GetBillExport();
    TqzBillImport *GetBillImport();
    void InitExportHeaderControls();
    // --- goods lines (qzBillAction_Goods.cpp) ---------------------------
    // Prepares the shared goods selector before the bill form opens it;
    // aborts with a tip when prices or discounts follow the partner and
    // the bill has none.
    void BeforeGoodsSelect(QObject *sender) { DoBeforeGoodsSelect(sender); }
    virtual void DoBeforeGoodsSelect(QObject *sender);
    // Fills the current line from the goods: ids, unit rate, batch, prices
    // and discount, quantity, tax rate, unit texts, retail price, HelpQty.
    void AfterGoodsSelected(TqzGoodsInfo *goodsInfo) { DoAfterGoodsSelected(goodsInfo); }
    virtual void DoAfterGoodsSelected(TqzGoodsInfo *goodsInfo);
    // Refuses a line while the bill is not editable, or while the current
    // line of a goods bill has no goods yet.
    void BeforeDetailInsert(TDADataTable *table) { DoBeforeDetailInsert(table); }
    virtual void DoBeforeDetailInsert(TDADataTable *table);
    virtual qint64 GetGoodsSelectorStoreHouseId();
    // The multi-unit texts of the current line from the goods.
    virtual void FillMultiInfo(TqzGoodsInfo *goodsInfo);
    void AddDetail();
    // Deletes every line without goods.
    void DeleteBlankRow();
    // Asks before the form deletes the focused line and drops its serial
    // numbers; a no aborts.
    void DeleteCurrentRecord();
    // The serial numbers of the line go.
    void ClearSequenceCode(qint64 lineId);
    // The purchase or sale price history of the line's goods for the
    // bill's partner.
    void ShowHistoryPrice();
    bool GetSequenceSupported() const;
    // The serial-number processor (nullptr when the class makes none).
    TqzBillSequenceProcessor *SequenceProcessor() const;
    // Wrappers of the bill and line tables for code that works with
    // variants (qzDataTableWrapper).
    void CreateBillVariant(QVariant &master, QVariant &lines);

    // --- batches, stock and cost of lines (qzBillAction_Stock.cpp) --------
    // The stock-count day of a stock-count bill; otherwise none (invalid).
    QDateTime GetStockCheckDate();
    // The bill's store houses; -1 while the bill table is closed.
    qint64 GetSourceStorehouseId();
    qint64 GetDestStorehouseId();
    virtual void ClearBatchInfo();
    // Lets the user choose another batch for a line of goods costed by hand.
    virtual void ReSelectBatch();
    // The cost price and stock of all lines (or the current one) from the
    // server, one request per line.
    void RefreshGoodsCostPrice(bool allLines);
    virtual void AfterRefreshGoodsCostPrice() {}
    // The stock shown beside the lines (or the current one) for a store
    // house.
    void RefreshStockQty(qint64 storeHouseId, bool currentOnly);
    // Writes the store house into the field of all lines (asked unless the
    // line column is hidden); an empty name means "DestStoreHouse_id".
    void RefreshDetailStoreHouse(qint64 storeHouseId, const QString &fieldName = QString());
    // Prices and discounts of all lines again for a new partner, when the
    // user agrees.
    void RefreshDetailPriceAndDiscount(qint64 partnerId);

    // --- reference bills (qzBillAction_Ref.cpp) ---------------------------
    // Lets the bill module choose a bill of the kind (a bill type code) and
    // copies it into the bill on screen, replacing its lines; false when
    // the user declines or chooses none. Each copy step is virtual.
    bool RefBill(const QString &refBillTypeCode);
    virtual void DoRefCopyBillFields(TqzRefBillObject *refBill, const QString &refBillTypeCode);
    virtual void DoRefCopyDetailFields(TqzRefBillDetailDataObject *refLine, const QString &refBillTypeCode);
    virtual void DoRefCopySequenceDetail(qint64 newDetailId, qint64 refDetailId);
    virtual void DoRefCopyBillStorehouse(TqzRefBillDataObject *refBillData);
    virtual void DoRefCopyDetailStorehouse(TqzRefBillDetailDataObject *refLine);
    virtual void DoRefCopyDetailPrices(TqzRefBillDetailDataObject *refLine, const QString &refBillTypeCode);

    // Sets the status and tells the form, when it changes.
    void SetBillStatus(TqzBillStatus status);
    void SynchronizationMasterDetail();
    bool IsBillType(const QString &code) const;
    bool GetAudited() const { return BillStatus == bsAudited; }
    bool GetCanAudit() { return HasPermit(ptAudit); }
    // The form's component of that name (an action of its toolbar).
    QObject *FindFormAction(const QString &name);
    TqzBillDataSetAccessor *GetBillAccessor();
    TqzDetailDataSetAccessor *GetDetailAccessor();
    TDADataTable *GetBillDataSet();
    TDADataTable *GetDetailDataSet();
    IqzBillSupport *BillSupport();

protected:
    void BeforeFillBillData() { DoBeforeFillBillData(); }
    void AfterFillBillData() { DoAfterFillBillData(); }

private:
    bool browse(bool next);
    // An id field's value, 0 for null; the line into edit state (a new
    // line when there is none).
    static qint64 idOf(const TDAField &field);
    static void editLine(TDADataTable &lines);
    // Goods lines: the steps of AddDetailGoods and DoAfterGoodsSelected.
    bool needsBatch(const TqzGoodsInfo &goods);
    void takeGoods(TqzGoodsInfo *goods);
    void applyBatch(TqzGoodsInfo *goods, const TqzGoodsBatchItem &batch);
    void fillPrices(TqzGoodsInfo &goods);
    void fillSalePrice(TqzGoodsInfo &goods);
    // Stock: one line's refreshes and the line's own store house.
    void refreshLineCost();
    void refreshLineStock(qint64 goodsId, qint64 storeHouseId);
    qint64 lineStoreHouseId(bool withRepairConvert);
    void redWordPost(TqzBillPostInfo &info);
    void afterRedWord(QObject *newBillAction);
    void fillTables(const std::function<void(TDARemoteDataAdapter &)> &prepare);
    void lockGuardedColumns(IqzBillForm *form);
    template <class T>
    T *make(const TqzHelperClass<T> &cls, std::unique_ptr<T> &holder);

    QHash<QString, QObject *> m_interfaces;
    QStringList m_interfaceOrder;
    std::unique_ptr<TqzBillDataObject> m_dataObject;
    std::unique_ptr<TqzBillConfiguration> m_config;
    std::unique_ptr<TqzBillGoodsList> m_goodsList;
    std::unique_ptr<TqzBillRecalc> m_recalc;
    std::unique_ptr<TqzBillValidator> m_validator;
    std::unique_ptr<TqzBillPoster> m_poster;
    std::unique_ptr<QObject> m_printer, m_sequenceProcessor, m_import, m_export;
    std::unique_ptr<TqzBarCodePrinter> m_barCodePrinter;
    // The reference bill while RefBill copies it.
    TqzRefBillObject *m_refBill = nullptr;
    TqzPrinter *printer();
    bool m_initialised = false;
};
