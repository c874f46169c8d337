/*
 * Drives one bill on a form: it makes a bill, opens, saves, posts, reverses, discards and prints
 * it, and moves to the next or previous one. OnInit has to run before anything else, because it
 * picks the helper classes, makes the helpers and loads the defaults. New and opened bills go
 * through fillTables, which lets the bill service fill the data object's tables; the read-only
 * flags then follow from status, bill maker and permits. Saving sends the tables' deltas back as
 * one stream. BillId, BillStatus, NewBillPending, Filling and LoadedBillDate are the state shared
 * between these steps, and user errors end either as a tip with Abort or as an EqzError.
 */
#include "qzBillAction.h"

#include "qzBillActionExport.h"

#include "qzAttachment.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillPoster.h"
#include "qzBillRecalc.h"
#include "qzBillSequenceSupport.h"
#include "qzBillValidator.h"
#include "qzGridColumnController.h"

#include "Printers/qzBarCodePrinter.h"
#include "Printers/qzPrinter.h"
#include "fuPrintHistory.h"

#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzCalcEdit.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>

namespace {

// The form component that afterRedWord triggers to start a fresh bill; RedWordBill looks it up by
// this name through FindFormAction.
const QString kNewBillAction = QStringLiteral("actNewBill");

// Repair bills are not created from their own form: NewBill locks the tables for these two types,
// and afterRedWord reopens the bill instead of starting a new one.
bool isRepairType(const TqzBillConfiguration &config)
{
    return config.IsBillType(QStringList{QStringLiteral("DoRepair"), QStringLiteral("RepairOver")});
}

// An error of a step told as the step's failure; a silent abort stays one.
template <class F>
void failingAs(const QString &prefix, F &&step)
{
    // The abort is caught ahead of std::exception so that it passes through unchanged, since the
    // user has already been told why. Any other error gets the prefix: a missing bill in OpenBill
    // ends as "打开单据失败! " followed by what GetErrorMessage makes of "单据不存在！".
    try {
        step();
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw EqzError(prefix + GetErrorMessage(QString::fromUtf8(e.what())));
    }
}

// A null field reads as 0, which is why callers test ids with "> 0": a bill without a source store
// house yields 0 and leaves the lines' store house alone.
qint64 largeInt(TDADataTable *table, const QString &field)
{
    TDAField &f = table->FieldByName(field);
    return f.IsNull() ? 0 : f.AsLargeInt();
}

} // namespace

TqzBillActionHandler::TqzBillActionHandler(QObject *owner) : TqzBillActionBase(owner) {}

// One owner per helper: the handler's holders free each exactly once, the
// goods list before the data object its Clear tells the form about.
TqzBillActionHandler::~TqzBillActionHandler()
{
    // Raised before the first helper is freed, so whatever is called back meanwhile can see that
    // the handler is going. The data object and the configuration are not reset here; they last
    // until the members themselves are destroyed, after this body.
    IsDestroying = true;
    m_poster.reset();
    m_validator.reset();
    m_recalc.reset();
    m_goodsList.reset();
    m_barCodePrinter.reset();
    m_printer.reset();
    m_sequenceProcessor.reset();
    m_import.reset();
    m_export.reset();
    GoodsList = nullptr;
    Recalc = nullptr;
    Poster = nullptr;
    Validator = nullptr;
}

// The class set-up needs the most derived class's overrides, which a
// constructor cannot call: the action factory runs OnInit right after
// making the handler.
void TqzBillActionHandler::OnInit()
{
    TqzBillActionBase::OnInit();
    // OnInit may run again on the same handler: the helpers are then kept, and only the two
    // remembered store houses go back to -1. The three calls depend on their order, as
    // CreateObjects uses the factories set by InitClasses and InitConfig needs the configuration
    // that CreateObjects made.
    if (!m_initialised) {
        m_initialised = true;
        InitClasses();
        CreateObjects();
        InitConfig();
    }
    LastSrcStoreHouseId = -1;
    LastDestStoreHouseId = -1;
}

// Chooses the factory for each helper but makes nothing yet, so a derived handler can override
// this and swap a class before CreateObjects runs. A factory left empty means that helper does not
// exist, which is why Validator, Poster and GoodsList are tested for null where they are used.
void TqzBillActionHandler::InitClasses()
{
    PosterClass = HelperClassOf<TqzBillPoster>();
    // NewPrinter hands back an owning pointer; release passes the ownership on to m_printer, which
    // make fills from this factory.
    PrinterClass = [](TqzBillActionHandler *h) -> QObject * { return NewPrinter<TqzBillPrinter>(h).release(); };
    DataObjectClass = [](TqzBillActionHandler *h) { return new TqzBillDataObject(h); };
    ConfigurationClass = [](TqzBillActionHandler *h) { return new TqzBillConfiguration(h); };
    RecalcClass = HelperClassOf<TqzBillRecalc>();
    GoodsListClass = HelperClassOf<TqzBillGoodsList>();
    ValidatorClass = HelperClassOf<TqzBillValidator>();
    SequenceProcessorClass = [](TqzBillActionHandler *h) -> QObject * { return new TqzBillSequenceProcessor(h); };
    ImportClass = [](TqzBillActionHandler *h) -> QObject * { return new TqzBillImport(h); };
    ExportClass = [](TqzBillActionHandler *h) -> QObject * { return new TqzBillExport(h); };
}

// Makes a helper once and keeps it in its holder: a filled holder is returned as it is, and an
// empty factory gives nullptr. Calling it again is therefore harmless, which printer() and
// GetBillPrinter() rely on when they share m_printer.
template <class T>
T *TqzBillActionHandler::make(const TqzHelperClass<T> &cls, std::unique_ptr<T> &holder)
{
    if (!holder && cls)
        holder.reset(cls(this));
    return holder.get();
}

void TqzBillActionHandler::CreateObjects()
{
    // The data object comes first and BillDataObject is set at once, so the factories that follow
    // already find it on the handler they are given.
    if (DataObjectClass) {
        m_dataObject.reset(DataObjectClass(this));
        BillDataObject = m_dataObject.get();
        RegisterInterface<IqzBillDataObject>(m_dataObject.get());
    }
    BillConfig = make(ConfigurationClass, m_config);
    if ((GoodsList = make(GoodsListClass, m_goodsList)))
        RegisterInterface<IqzBillGoods>(GoodsList);
    if ((Recalc = make(RecalcClass, m_recalc)))
        RegisterInterface<IqzBillRecalc>(Recalc);
    if ((Validator = make(ValidatorClass, m_validator)))
        RegisterInterface<IqzBillValidator>(Validator);
    Poster = make(PosterClass, m_poster);
    // The printer reads its styles from the server: it is made at the
    // first print (printer()).
    make(SequenceProcessorClass, m_sequenceProcessor);
    make(ImportClass, m_import);
    make(ExportClass, m_export);
    // The helpers are ours alone: none waits for QObject's end of the
    // handler.
    for (QObject *helper : std::initializer_list<QObject *>{GoodsList, Recalc, Validator, Poster})
        if (helper)
            helper->setParent(nullptr);
}

void TqzBillActionHandler::InitConfig()
{
    if (BillConfig)
        BillConfig->LoadDefaults();
}

// The first object registered under an id stays and later ones are ignored, so a derived handler
// that registers its own before CreateObjects keeps it. A null object is an error, not a way to
// unregister.
void TqzBillActionHandler::RegisterInterface(const QString &iid, QObject *object)
{
    if (!object)
        throw EqzError(QStringLiteral("非法的接口变量！"));
    if (m_interfaces.contains(iid))
        return;
    m_interfaces.insert(iid, object);
}

QObject *TqzBillActionHandler::QueryInterface(const char *iid)
{
    // The handler itself answers before the registered helpers do. A helper found by id is asked
    // once more through its meta object, so one registered under an id it does not implement gives
    // nullptr instead of a pointer that would be cast wrongly.
    if (qt_metacast(iid))
        return this;
    QObject *object = m_interfaces.value(QString::fromLatin1(iid));
    return object && object->qt_metacast(iid) ? object : nullptr;
}

bool TqzBillActionHandler::Execute()
{
    BeginWait();
    // Pairs BeginWait with EndWait on each way out, also when the base class or NewBill throws;
    // otherwise the wait state would stay on.
    const auto restore = qScopeGuard([] { EndWait(); });
    const bool result = TqzBillActionBase::Execute();
    if (AutoNewBill)
        NewBill();
    return result;
}

bool TqzBillActionHandler::CanExit()
{
    // The base class is asked first, so the question about unsaved changes comes up only when the
    // form could otherwise close. Without a validator there is no such question.
    return TqzBillActionBase::CanExit() && (!Validator || Validator->CheckToSave());
}

void TqzBillActionHandler::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    TqzBillActionBase::RegisterPermitTypes(descriptor);
    descriptor.AddPermitTypes({ptDo, ptNew, ptEdit, ptDelete, ptPrintPreview, ptPrint, ptAudit, ptRed, ptViewCredence,
                               ptExport, ptExcel, ptAttachment},
                              false);
}

void TqzBillActionHandler::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                                bool &needBusinessOpened)
{
    // The base class decides first and this step can only narrow enabled, never widen it.
    // needBusinessOpened is overwritten whatever the base said, while visible stays as the base
    // left it.
    TqzBillActionBase::UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    const bool opened = ClientConfig()->BusinessOpened;
    enabled = enabled && opened;
    needBusinessOpened = !opened;
}

QWidget *TqzBillActionHandler::CreateActionForm()
{
    // The base class has to make the form first, since the steps below reach it through
    // GetFormIntf. The import and export header controls come last, when the form and the column
    // controller are in place.
    QWidget *form = TqzBillActionBase::CreateActionForm();
    BeforeCreateGridColumnController();
    CreateGridColumnController();
    if (BillConfig) {
        IqzBillForm *bill = GetFormIntf();
        // Retail data is needed only when a goods bill shows at least one of the two retail
        // fields; a goods bill that hides both, or a form without the bill interface, leaves it
        // off.
        BillConfig->NeedRetailInfo = BillConfig->IsGoodsBill && bill &&
                                     (bill->IsFieldVisible(QStringLiteral("RETAILPRICE")) ||
                                      bill->IsFieldVisible(QStringLiteral("RETAILSUM")));
    }
    if (!AttachmentController)
        AttachmentController = new TqzAttachmentController(this);
    InitExportHeaderControls();
    return form;
}

// The line grid's layout under the action's name; a form without a line
// grid has none.
void TqzBillActionHandler::CreateGridColumnController()
{
    // Makes the controller at most once, and not at all when the configuration turns it off. Code
    // that uses it therefore tests GetGridColumnController for null.
    if (GridColumnController || !BillConfig || !BillConfig->UseGridColumnController)
        return;
    IqzBillForm *form = GetFormIntf();
    if (form && form->GetDetailView())
        GridColumnController = new TqzGridColumnController(this, ftBill);
}

void TqzBillActionHandler::DoGridCustomize()
{
    if (TqzGridColumnController *columns = GetGridColumnController())
        columns->Execute();
}

// Styles by name from the client's edit styles; a column or control the
// form lacks, or a style the client does not offer, is passed over.
void TqzBillActionHandler::InitControlsEditingStyle()
{
    TqzBillActionBase::InitControlsEditingStyle();
    SetDataSetStatus();
    IqzBillForm *form = GetFormIntf();
    TqzEditStyleController *styles = EditStyleController();
    if (!form || !styles)
        return;
    // A style counts as missing both when the lookup gives null and when it throws EqzError, so an
    // unknown style name skips its columns instead of breaking the form's set-up.
    const auto offered = [&](const QString &style) {
        try {
            return styles->GetEditStyle(style) != nullptr;
        } catch (const EqzError &) {
            return false;
        }
    };
    TcxGridDBTableView *view = form->GetActivedGridView();
    if (view)
        view->BeginUpdate();
    // Ends the update even if a style throws half way, so the grid is not left frozen. The view
    // may be null, and then both calls are skipped.
    const auto endUpdate = qScopeGuard([&] {
        if (view)
            view->EndUpdate();
    });
    // Quantities take the calculator, down to large negative counts; with
    // serial numbers the quantity column is the serial processor's.
    TqzBillSequenceProcessor *serials = GetSequenceSupported() ? SequenceProcessor() : nullptr;
    // The serial number processor sets up cvBillDetailQTY itself, so the loop below leaves that
    // column out; cvBillDetailHelpQty gets the calculator either way.
    if (serials)
        serials->InitQtyColumns({form->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"))});
    for (const char *name : {"cvBillDetailQTY", "cvBillDetailHelpQty"})
        if (TcxGridDBColumn *column = form->GetGridColumnByName(QString::fromLatin1(name));
            column && !(serials && qstrcmp(name, "cvBillDetailQTY") == 0)) {
            auto *calc = new TqzCalcEditProperties();
            calc->DisplayFormat = ClientConfig()->QtyFormat;
            calc->SetMinValue(-9999999999999.0);
            column->SetProperties(calc);
        }
    const auto columns = [&](std::initializer_list<const char *> names, const QString &style) {
        if (!offered(style))
            return;
        for (const char *name : names)
            if (TcxGridDBColumn *column = form->GetGridColumnByName(QString::fromLatin1(name)))
                styles->SetColumnEditingStyle(column, style);
    };
    columns({"cvBillDetailCOSTPRICE", "cvBillDetailCOSTPRICE2", "cvBillDetailCOSTPRICE3"},
            QStringLiteral("StyleCostPrice"));
    columns({"cvBillDetailPRICE", "cvBillDetailPRICE2", "cvBillDetailRetailPrice", "cvBillDetailDiscPrice",
             "cvBillDetailTaxPrice"},
            QStringLiteral("StylePrice"));
    columns({"cvBillDetailRetailSum", "cvBillDetailTax", "cvBillDetailDetailSum", "cvBillDetailTOTALMONEY",
             "cvBillDetailTOTALMONEY2", "cvBillDetailTOTALMONEY3"},
            QStringLiteral("StyleMoney"));
    columns({"cvBillDetailQTY2", "cvBillDetailQTY3"}, QStringLiteral("StyleQty"));
    // Has to come after the cost, price and money styles: it recognises a hidden cost by its
    // display format, and it sets ReadOnly on the properties the columns have at that moment. The
    // rate styles applied further down touch none of the locked columns.
    lockGuardedColumns(form);
    // Lines recalculated as they are typed keep their total in TOTALMONEY:
    // the 小计 column shows it (without the recalculation the module's
    // DetailSum is the line's total, which the check copies there).
    if (BillConfig && BillConfig->AutoReCalc)
        if (TcxGridDBColumn *sum = form->GetGridColumnByName(QStringLiteral("cvBillDetailDetailSum")))
            sum->FieldName = QStringLiteral("TOTALMONEY");
    columns({"cvBillDetailDiscRate", "cvBillDetailTAXRATE"}, QStringLiteral("StyleRate"));
    // These three controls take their style whenever the form has them and the client offers it,
    // unlike the two totals below, whose own format is respected.
    for (const auto &[name, style] : {std::pair{"edGiveUpMoney", "StyleMoney"}, std::pair{"edTotalOtherFee", "StyleMoney"},
                                      std::pair{"edDiscRate", "StyleRate"}})
        if (auto *edit = qobject_cast<TcxCustomEdit *>(form->GetFormControl(QString::fromLatin1(name))))
            if (offered(QString::fromLatin1(style)))
                styles->SetControlEditingStyle(edit, QString::fromLatin1(style));
    // The bill's total and the money paid now show as money, unless the
    // form gave them a format of its own.
    for (const char *name : {"edTotalMoney", "edCurMoney"})
        if (auto *edit = qobject_cast<TcxCustomEdit *>(form->GetFormControl(QString::fromLatin1(name))))
            if (auto *spin = qobject_cast<TcxSpinEditProperties *>(edit->Properties());
                spin && spin->DisplayFormat.isEmpty() && offered(QStringLiteral("StyleMoney")))
                styles->SetControlEditingStyle(edit, QStringLiteral("StyleMoney"));
}

// What the user may not change is read-only in the lines: a cost he may
// not see (it shows "***"), and the prices and amounts of a sale or a
// purchase without the permit to change that side's prices (the goods'
// price of the bill's kind stays the line's).
void TqzBillActionHandler::lockGuardedColumns(IqzBillForm *form)
{
    const auto lock = [form](const char *name) {
        if (TcxGridDBColumn *column = form->GetGridColumnByName(QString::fromLatin1(name)))
            if (TcxCustomEditProperties *properties = column->Properties())
                properties->ReadOnly = true;
    };
    // "***" as display format is the mark of a cost the user may not see. GetCostPermitFields
    // reads the same mark to list such fields, so the two have to stay in step.
    for (const char *name : {"cvBillDetailCOSTPRICE", "cvBillDetailCOSTPRICE2", "cvBillDetailCOSTPRICE3"})
        if (TcxGridDBColumn *column = form->GetGridColumnByName(QString::fromLatin1(name));
            column && column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString() == QLatin1String("***"))
            lock(name);
    const TqzUserPermit *permit = PermitController() ? PermitController()->UserPermit() : nullptr;
    // Without a user permit or a configuration no price is locked here; the cost columns above
    // have been dealt with by then.
    if (!permit || !BillConfig)
        return;
    const bool sale = BillConfig->IsBillType(QStringList{QStringLiteral("SaleOrder"), QStringLiteral("Sale"),
                                                         QStringLiteral("SaleReturn"), QStringLiteral("SaleAndReturn")});
    const bool purchase = BillConfig->IsBillType(
        QStringList{QStringLiteral("PurchaseOrder"), QStringLiteral("Purchase"), QStringLiteral("PurchaseReturn")});
    // Each side looks at its own permit. A SaleReturn bill for a user without the sale price
    // permit gets the five columns locked, whatever his purchase permit says; a bill that is
    // neither sale nor purchase locks none of them.
    if ((sale && !permit->GetCanModifySalePrice()) || (purchase && !permit->GetCanModifyPurchasePrice()))
        for (const char *name : {"cvBillDetailPRICE", "cvBillDetailDiscPrice", "cvBillDetailTaxPrice",
                                 "cvBillDetailTOTALMONEY", "cvBillDetailDetailSum"})
            lock(name);
}

qint64 TqzBillActionHandler::GetNewBillID()
{
    return Framework()->GetId();
}

// Gives the bill module or throws, so callers use the result without testing it.
IqzBillSupport *TqzBillActionHandler::BillSupport()
{
    IqzBillSupport *support = Framework() ? Framework()->GetBillSupportInterface() : nullptr;
    if (!support)
        throw EqzError(QStringLiteral("没有找到单据模块！"));
    return support;
}

// clang-format off
TqzBillDataSetAccessor *TqzBillActionHandler::GetBillAccessor() { return BillDataObject->GetBillDataSetAccessor(); }
// These accessors need the data object, so they may be called only after OnInit has run
// CreateObjects. Modified alone puts up with a missing one and then answers false.
TqzDetailDataSetAccessor *TqzBillActionHandler::GetDetailAccessor() { return BillDataObject->GetDetailDataSetAccessor(); }
TDADataTable *TqzBillActionHandler::GetBillDataSet() { return BillDataObject->GetBillDataSet(); }
TDADataTable *TqzBillActionHandler::GetDetailDataSet() { return BillDataObject->GetDetailDataSet(); }
bool TqzBillActionHandler::Modified() { return BillDataObject && BillDataObject->GetModified(); }
// clang-format on

bool TqzBillActionHandler::IsBillType(const QString &code) const
{
    return BillConfig && BillConfig->IsBillType(code);
}

QObject *TqzBillActionHandler::FindFormAction(const QString &name)
{
    IqzBillForm *form = GetFormIntf();
    return form ? form->GetFormComponent(name) : nullptr;
}

// A table the bill does not have stays in the list as a null entry, so whoever walks the list must
// allow for that. SaveBill writes and clears its deltas from this list.
TqzBillDataSetArray TqzBillActionHandler::GetBillDataSets()
{
    return {BillDataObject->GetBillDataSet(), BillDataObject->GetDetailDataSet(),
            BillDataObject->GetBillExtraDataSet(), BillDataObject->GetPaymentDataSet(),
            BillDataObject->GetSequenceDetailDataSet()};
}

// The same tables without the null entries, for callers that use each one directly, such as the
// fill and the read-only switch.
TqzBillDataSetArray TqzBillActionHandler::GetBillDataSetsNotNil()
{
    TqzBillDataSetArray tables;
    for (TDADataTable *table :
         {BillDataObject->GetBillDataSet(), BillDataObject->GetDetailDataSet(), BillDataObject->GetBillExtraDataSet(),
          BillDataObject->GetSequenceDetailDataSet(), BillDataObject->GetPaymentDataSet()})
        if (table)
            tables << table;
    return tables;
}

void TqzBillActionHandler::DoBeforeFillBillData()
{
    if (IqzBillForm *form = GetFormIntf())
        form->BeforeFillBillData();
}

// A fill gives the lines' columns new editors and fields: the stored
// alignment is applied again.
void TqzBillActionHandler::DoAfterFillBillData()
{
    if (TqzGridColumnController *columns = GetGridColumnController())
        columns->RefreshAlignment();
    if (IqzBillForm *form = GetFormIntf())
        form->AfterFillBillData();
    // Only bills whose serial numbers are of the kinds stOutPut or stDynamic refresh the
    // out-of-stock list after a fill, and only when serial numbers are supported at all.
    const TqzSequenceSupportType type = BillConfig ? BillConfig->SequenceSupportType : stNone;
    if (GetSequenceSupported() && (type == stOutPut || type == stDynamic))
        if (TqzBillSequenceProcessor *serials = SequenceProcessor())
            serials->RefreshBillOutStockList();
}

// The form hears of the status only when it really changes. SetDataSetStatus, NewBill and OpenBill
// tell the form themselves, because the read-only state or the bill may have changed while the
// status stayed the same.
void TqzBillActionHandler::SetBillStatus(TqzBillStatus status)
{
    if (BillStatus == status)
        return;
    BillStatus = status;
    if (IqzBillForm *form = GetFormIntf())
        form->BillStatusChanged();
}

// One read-only flag for every table: the status, the bill-maker rule and
// the permit of the step (new or edit).
void TqzBillActionHandler::SetDataSetStatus()
{
    bool readOnly = BillStatus != bsNormal;
    TDADataTable *bill = BillDataObject->GetBillDataSet();
    // The bill-maker rule applies to an open bill in normal status with a known maker. With maker
    // 7 and a user 9 who may not modify others' bills the tables turn read-only; user 7 passes and
    // still needs the permit below. An empty maker skips the rule.
    if (BillStatus == bsNormal && bill && bill->Active() && !bill->IsEmpty() &&
        !bill->FieldByName(QStringLiteral("BillMaker_Id")).IsNull()) {
        const TqzUserPermit *permit = PermitController()->UserPermit();
        if (permit && !permit->GetModifyOtherBill())
            readOnly = largeInt(bill, QStringLiteral("BillMaker_Id")) != LoginInfo()->UserId;
    }
    // NewBillPending selects the permit, so it must be right before this method is called: NewBill
    // raises it beforehand, and OpenBill lowers it once the bill is known to exist.
    readOnly = readOnly || !HasPermit(NewBillPending ? ptNew : ptEdit);
    for (TDADataTable *table : GetBillDataSetsNotNil())
        table->SetReadOnly(readOnly);
    if (IqzBillForm *form = GetFormIntf())
        form->BillStatusChanged();
}

// Points the bill service's data call at the operation and fills the
// tables from it, with the controls of master and lines disabled.
void TqzBillActionHandler::fillTables(const std::function<void(TDARemoteDataAdapter &)> &prepare)
{
    // The adapter is fetched from the bill module at the first fill and kept in the data object
    // for later ones.
    if (!BillDataObject->GetDataAdapter())
        BillDataObject->SetDataAdapter(BillSupport()->GetBillDataAdapter());
    TDARemoteDataAdapter *adapter = BillDataObject->GetDataAdapter();
    if (!adapter)
        throw EqzError(QStringLiteral("没有单据数据适配器！"));
    // prepare sets the method name and the parameters on the adapter's data call, which NewBill
    // and OpenBill share; each has to set its own before Fill sends the request.
    prepare(*adapter);
    BeforeFillBillData();
    adapter->Fill(GetBillDataSetsNotNil());
}

// Returns false only when the user keeps his unsaved bill; a failure of the service comes out as
// an exception. The tables are closed before SetDataSetStatus runs, so the old bill's maker plays
// no part in the new bill's read-only state.
bool TqzBillActionHandler::NewBill()
{
    if (Validator && !Validator->CheckToSave())
        return false;
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    BillDataObject->DisableBillControls();
    BillDataObject->DisableDetailControls();
    Filling = true;
    NewBillPending = true;
    bool done = false;
    {
    // Runs on success and on failure alike. done is still false when something throws, so a failed
    // attempt does not leave the handler believing that a new bill is on screen. The inner block
    // ends here on purpose: the read-only state and the attachments below are handled with the
    // controls enabled and Filling off.
    const auto end = qScopeGuard([&] {
        BillDataObject->EnableBillControls();
        BillDataObject->EnableDetailControls();
        AfterFillBillData();
        Filling = false;
        // A new bill stays new until it is saved or another is opened.
        NewBillPending = done;
    });
    failingAs(QStringLiteral("创建新单据失败! "), [&] {
        for (TDADataTable *table : {bill, lines, BillDataObject->GetBillExtraDataSet()})
            if (table)
                table->Close();
        SetBillStatus(bsNormal);
        SetDataSetStatus();
        std::unique_ptr<TROComplexType> answer;
        fillTables([&](TDARemoteDataAdapter &adapter) {
            adapter.GetDataCall().SetMethodName(QStringLiteral("NewBill"));
            adapter.GetDataCall().ParamByName(u"ABillTypeCode").SetValue(BillConfig->BillTypeCode);
        });
        TqzBillInfo info;
        // The bill's id, code and type come back as an output parameter of the call, so they can
        // be read only after the fill. Taking the value moves its ownership into answer, which
        // frees it when this step ends.
        answer = BillDataObject->GetDataAdapter()->GetDataCall().ParamByName(u"ABillInfo").TakeComplex();
        info.FromROTypes(answer.get());
        // Without the permit for new bills SetDataSetStatus has made the table read-only, so no
        // row is added; the id and code are still taken over below.
        if (!bill->ReadOnly()) {
            const QDateTime now = QDateTime::currentDateTime();
            bill->Append();
            // The list alternates field name and value, so entries must be added or removed in
            // pairs. One value of now serves the creation, modification and bill dates, which
            // keeps the three equal.
            ClientDBUtils().SetDataSetValuesBatch(
                *bill, {QStringLiteral("id_"), info.BillId, QStringLiteral("cd_"), now, QStringLiteral("md_"), now,
                        QStringLiteral("billdate"), now, QStringLiteral("BillMaker_Id"), ClientConfig()->UserId,
                        QStringLiteral("billType_Id"), info.BillTypeId, QStringLiteral("billstatus"), 0,
                        QStringLiteral("discrate"), 100, QStringLiteral("giveupmoney"), 0, QStringLiteral("curmoney"), 0,
                        QStringLiteral("MaterialFlowMoney"), 0, QStringLiteral("Handlefee"), 0,
                        QStringLiteral("movemode"), 0, QStringLiteral("refcompleted"), 0,
                        QStringLiteral("forcestoped"), 0, QStringLiteral("srcshop_id"), ClientConfig()->ShopId});
            bill->Post();
            // The row is posted first so that it exists in the table, then put back into edit so
            // the user can type into it at once.
            bill->Edit();
        }
        BillId = info.BillId;
        BillCode = info.BillCode;
        if (GoodsList)
            GoodsList->Clear();
    });
    if (IqzBillForm *form = GetFormIntf()) {
        form->BillStatusChanged();
        form->AfterNewBill();
    }
    done = true;
    }
    LastSrcStoreHouseId = -1;
    LastDestStoreHouseId = -1;
    const bool mayCreate = HasPermit(ptNew) && !isRepairType(*BillConfig);
    // The flag is only ever tightened, never lifted: a table already read-only stays so. A
    // DoRepair or RepairOver bill is locked here even for a user with the permit, and its status
    // then becomes bsCanNotNew.
    bill->SetReadOnly(bill->ReadOnly() || !mayCreate);
    lines->SetReadOnly(bill->ReadOnly());
    if (!mayCreate)
        SetBillStatus(bsCanNotNew);
    RefreshAttachment();
    return true;
}

// Callers that have already asked about unsaved changes pass false for checkToSave. If the user
// chooses to stay, or a fill is running, the method returns without a sign and BillId keeps its
// value.
void TqzBillActionHandler::OpenBill(qint64 billId, bool checkToSave)
{
    if (checkToSave && Validator && !Validator->CheckToSave())
        return;
    // Stops a second open from starting inside a running fill, which would close and refill the
    // tables underneath it.
    if (Filling)
        return;
    Filling = true;
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    lines->Close();
    BillDataObject->DisableBillControls();
    BillDataObject->DisableDetailControls();
    {
        const auto end = qScopeGuard([&] {
            BillDataObject->EnableBillControls();
            BillDataObject->EnableDetailControls();
            AfterFillBillData();
            Filling = false;
        });
        failingAs(QStringLiteral("打开单据失败! "), [&] {
            fillTables([&](TDARemoteDataAdapter &adapter) {
                adapter.GetDataCall().SetMethodName(QStringLiteral("GetBillData"));
                adapter.GetDataCall().ParamByName(u"ABillId").SetValue(billId);
            });
            // The service answers an unknown id with an empty table, not an error. The check
            // stands before BillId, BillCode and the status are set, so these keep the previous
            // bill's values when the open fails.
            if (bill->IsEmpty())
                throw EqzError(QStringLiteral("单据不存在！"));
            // The bill on screen is no new one any more: its read-only state
            // follows the permit to edit.
            NewBillPending = false;
            BillId = billId;
            BillCode = bill->FieldByName(QStringLiteral("Code_")).AsString();
            SetBillStatus(TqzBillStatus(bill->FieldByName(QStringLiteral("BillStatus")).AsInteger()));
            SetDataSetStatus();
            bill->SetReadOnly(bill->ReadOnly() || !HasPermit(ptEdit));
            lines->SetReadOnly(bill->ReadOnly());
            // SaveBill compares this date with the one in the row to find out whether the user has
            // changed the bill's date.
            LoadedBillDate = bill->FieldByName(QStringLiteral("BillDate")).AsDateTime();
        });
    }
    // The goods are loaded only after the guard has ended the fill, so the form updates its line
    // details with controls enabled and Filling off.
    if (BillConfig->IsGoodsBill)
        FillDetailGoodsInfo(true);
    if (IqzBillForm *form = GetFormIntf())
        form->BillStatusChanged();
    RefreshAttachment();
    LastSrcStoreHouseId = -1;
    LastDestStoreHouseId = -1;
}

bool TqzBillActionHandler::NextBill()
{
    return browse(true);
}

bool TqzBillActionHandler::PrevBill()
{
    return browse(false);
}

// The question about unsaved changes is asked before the service looks for a neighbour, so
// OpenBill is told not to ask again. An id of -1 means there is no further bill in that direction;
// the user gets a tip and the current bill stays.
bool TqzBillActionHandler::browse(bool next)
{
    if (Validator && !Validator->CheckToSave())
        return false;
    IqzBillSupport *support = BillSupport();
    const qint64 id = next ? support->NextBillId(BillId, BillConfig->BillTypeCode)
                           : support->PrevBillId(BillId, BillConfig->BillTypeCode);
    if (id == -1) {
        ShowTip(next ? QStringLiteral("没有下一张单据！") : QStringLiteral("没有上一张单据！"));
        return false;
    }
    OpenBill(id, false);
    return true;
}

// With false the goods list is left as it is and only the form is refreshed, as SaveBill does
// after a failed check; OpenBill passes true because the lines are new.
void TqzBillActionHandler::FillDetailGoodsInfo(bool loadGoods)
{
    if (loadGoods && GoodsList)
        GoodsList->Load();
    if (IqzBillForm *form = GetFormIntf())
        form->UpdateDetailInfo();
}

void TqzBillActionHandler::SaveBill()
{
    Framework()->CheckConnection();
    const TqzBillDataSetArray tables = GetBillDataSets();
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    bool fillCode = false;
    // A new code is requested only if the configuration gives codes at saving, and then in two
    // cases: the bill has none yet, or its day differs from the loaded one. Changing just the time
    // of day keeps the code, as only the date parts are compared.
    if (BillConfig->GetNewBillCodeAfterSave()) {
        const QDate date = bill->FieldByName(QStringLiteral("Billdate")).AsDateTime().date();
        fillCode = bill->FieldByName(QStringLiteral("CODE_")).AsString().isEmpty() || date != LoadedBillDate.date();
    }

    // The current line is remembered by its id, since the check may move through the lines; an
    // empty table gives an invalid value and nothing is looked up afterwards.
    const QVariant currentLine = lines->IsEmpty() ? QVariant() : lines->FieldByName(QStringLiteral("Id_")).Value();
    // Values still being typed into a line are posted first, so that the check and the delta both
    // see them.
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
    lines->DisableControls();
    bool checked = false;
    {
        const auto shown = qScopeGuard([&] {
            lines->EnableControls();
            if (IqzBillForm *form = GetFormIntf())
                if (TcxGridDBTableView *view = form->GetDetailView())
                    view->scrollTo(view->currentIndex());
        });
        checked = !Validator || Validator->CheckBill();
        if (checked && currentLine.isValid() && !currentLine.isNull())
            lines->Locate(QStringLiteral("Id_"), {currentLine});
    }
    // The abort waits until the block above has ended, so the line controls are enabled again
    // before the form refreshes its line details.
    if (!checked) {
        FillDetailGoodsInfo(false);
        Abort();
    }
    // Runs after the check and before the deltas are written, so store houses, positions and bill
    // type set on the lines go out with this save. It can abort as well, for instance on a wrong
    // batch date.
    BeforeSave();

    QByteArray stream;
    try {
        TDADataStreamer *streamer = BillDataObject->GetDataStreamer();
        if (!streamer) {
            BillDataObject->SetDataStreamer(BillSupport()->GetBillDataStreamer());
            streamer = BillDataObject->GetDataStreamer();
        }
        streamer->Initialize(stream, TDAStreamerInitialization::WriteAccess);
        TqzClientDBUtils::WriteDeltas(*streamer, tables);
        streamer->Finalize();
        // SaveBillData returns the bill's code, which is written into the row only if a new one
        // was requested. This happens before ClearDeltas, so the write-back does not remain as an
        // unsaved change; if the call throws, ClearDeltas is not reached.
        BillCode = BillSupport()->SaveBillData(BillId, stream, fillCode);
        if (fillCode) {
            bill->Edit();
            bill->FieldByName(QStringLiteral("Code_")).SetValue(BillCode);
            bill->Post();
        }
        LoadedBillDate = bill->FieldByName(QStringLiteral("BillDate")).AsDateTime();
        TqzClientDBUtils::ClearDeltas(tables);
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &e) {
        // The changes stay in the tables: the user saves again.
        ShowTip(QStringLiteral("保存单据失败!") + GetErrorMessage(QString::fromUtf8(e.what())));
        Abort();
    }
    NewBillPending = false;
    if (IqzBillForm *form = GetFormIntf())
        form->AfterSave();
}

void TqzBillActionHandler::BeforeSave()
{
    SynchronizationMasterDetail();
    if (IqzBillForm *form = GetFormIntf())
        form->BeforeSave();
}

// Every line takes the bill's store houses and type, unless lines keep a
// store house of their own; dates of batches are checked on the way.
void TqzBillActionHandler::SynchronizationMasterDetail()
{
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    // The master's pending edits are posted first, because the store houses and the type copied to
    // the lines are read from it just below.
    if (TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Post();
    TDABookmark mark = lines->GetBookmark();
    lines->DisableControls();
    // Puts the user back on his line even when a date check aborts the loop. The bookmark is
    // tested before it is used and freed in either case.
    const auto restore = qScopeGuard([&] {
        if (lines->BookmarkValid(mark))
            lines->GotoBookmark(mark);
        lines->FreeBookmark(mark);
        lines->EnableControls();
    });
    const qint64 src = largeInt(bill, QStringLiteral("SrcStorehouse_Id"));
    const qint64 dest = largeInt(bill, QStringLiteral("DestStorehouse_Id"));
    const QVariant type = bill->FieldByName(QStringLiteral("BillType_Id")).Value();
    int position = 0;
    for (lines->First(); !lines->Eof(); lines->Next(), ++position) {
        if (BillConfig->IsGoodsBill) {
            // Goods bills must give both batch dates or neither. A missing column, a null and an
            // invalid date all count as not given.
            const TDAField *made = lines->FindField(QStringLiteral("MADE_DATE"));
            const TDAField *over = lines->FindField(QStringLiteral("OVER_DATE"));
            const bool hasMade = made && !made->IsNull() && made->AsDateTime().isValid();
            const bool hasOver = over && !over->IsNull() && over->AsDateTime().isValid();
            if (hasOver && !hasMade) {
                ShowTip(QStringLiteral("有过期日期但无生产日期，请检查！"));
                Abort();
            }
            if (hasMade && !hasOver) {
                ShowTip(QStringLiteral("有生产日期但无过期日期，请检查！"));
                Abort();
            }
            // hasMade alone is enough here, since the two checks above leave only lines with both
            // dates or none. Equal dates pass.
            if (hasMade && made->AsDateTime() > over->AsDateTime()) {
                ShowTip(QStringLiteral("生产日期不能大于过期日期，请检查！"));
                Abort();
            }
        }
        lines->Edit();
        // Lines are numbered from 0 in their current order, so three lines get 0, 1 and 2. This is
        // done before the store house rule, so lines that keep their own store house are numbered
        // too.
        if (TDAField *index = lines->FindField(QStringLiteral("PosIndex")))
            index->SetValue(position);
        lines->Post();
        lines->Edit();
        // With several store houses per bill, a line that names its own destination is left alone:
        // for a bill going to 5, a line set to 8 stays at 8, while a line with none gets 5.
        // Skipping the rest also leaves the line's source and bill type as they were.
        if (BillConfig->MultiStoreHouse && largeInt(lines, QStringLiteral("DestStorehouse_Id")) > 0) {
            lines->Post();
            continue;
        }
        if (src > 0)
            lines->FieldByName(QStringLiteral("SrcStorehouse_Id")).SetValue(src);
        if (dest > 0)
            lines->FieldByName(QStringLiteral("DestStorehouse_Id")).SetValue(dest);
        lines->FieldByName(QStringLiteral("BillType_Id")).SetValue(type);
        lines->Post();
    }
}

void TqzBillActionHandler::PostBill()
{
    if (Poster)
        Poster->Execute();
}

void TqzBillActionHandler::RedWordBill()
{
    TDADataTable *bill = GetBillDataSet();
    const QDateTime begin = ClientConfig()->PeromidBeginDate;
    // A bill dated before the start of the current period cannot be reversed; one dated exactly at
    // the start can. Without a valid start date the rule does not apply.
    if (begin.isValid() && bill->FieldByName(QStringLiteral("BillDate")).AsDateTime() < begin) {
        ShowTip(QStringLiteral("制单日期不能小于本期开始日期 %1, 无法红冲此单!")
                    .arg(QStringLiteral("'%1'").arg(begin.date().toString(QStringLiteral("yyyy-MM-dd")))));
        Abort();
    }
    if (BillStatus != bsAudited)
        throw EqzError(QStringLiteral("只有已审核的单据才能红冲！"));
    QObject *newBillAction = FindFormAction(kNewBillAction);
    IqzBillSupport *support = BillSupport();
    // Another posting is running on the server, so the user is asked to wait and nothing has been
    // sent yet.
    if (support->IsPostingBill()) {
        ShowTip(QStringLiteral("服务器正在进行审核操作，请稍后再试！"));
        return;
    }
    TqzBillPostInfo info;
    info.BillId = BillId;
    info.UserId = LoginInfo()->UserId;
    info.ShopId = largeInt(bill, QStringLiteral("SRCSHOP_ID"));
    info.NewBillNumberAfterPost = BillConfig->GetNewBillCodeAfterPost();
    info.IsRedWord = true;
    // Price and order bills are reversed under their own id; the other types get a fresh id from
    // the framework for the reversing bill.
    info.RedWordBillId = BillConfig->IsBillType(QStringList{QStringLiteral("PurchasePrice"), QStringLiteral("SalePrice"),
                                                            QStringLiteral("PurchaseOrder"), QStringLiteral("SaleOrder")})
                             ? BillId
                             : Framework()->GetId();
    info.IgnorOverCredit = false;
    info.BillTypeId = largeInt(bill, QStringLiteral("BillType_ID"));
    const QString type = BillConfig->BillTypeCode;
    const bool canNegative = ClientConfig()->CanNegtiveStock;
    try {
        if (const auto error = support->PreparePostBill(BillId, true, type, canNegative, false, false, true)) {
            // For a stock shortage Param1 holds the id of the line concerned, which leads through
            // its GOODS_ID to the goods' name for the tip. If the line or the goods cannot be
            // found, the tip shows an empty name. Any other error is thrown and handled by the
            // catch below.
            if (error->ErrorText == QStringLiteral("NegativeStock")) {
                TDADataTable *lines = GetDetailDataSet();
                QString name;
                if (lines->Locate(QStringLiteral("ID_"), {error->Param1}))
                    if (TqzGoodsInfo *goods = GoodsList ? GoodsList->FindGoods(largeInt(lines, QStringLiteral("GOODS_ID")))
                                                        : nullptr)
                        name = goods->name;
                ShowTip(QStringLiteral("“%1”库存数量不够，请在库存足够时红冲此单！").arg(name));
                Abort();
            }
            throw EqzError(error->ErrorText);
        }
        // A second preparation, made only if the client wants the hint, asks whether stock would
        // go negative. If the user declines in the dialog, the method returns before PostBill and
        // the bill stays audited.
        if (ClientConfig()->TipWhenNegativeStock) {
            const auto tip = support->PreparePostBill(BillId, true, type, canNegative, true, true, false);
            if (tip && tip->ErrorText == QStringLiteral("TipNegativeStock") &&
                !support->HintForNegativeStock(BillId, GoodsList, true))
                return;
        }
        support->PostBill(info);
        afterRedWord(newBillAction);
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        // The server's errors are told apart by marks inside the text. On OVERPAY the user
        // decides, and a yes repeats the posting with the same info, so the id chosen for the
        // reversing bill is used again.
        if (message.contains(QStringLiteral("OVERPAY"))) {
            if (TqzClientUtils::ChoiceYesNo(QStringLiteral("此往来单位将会超出应付信用额度，是否继续？"),
                                            QStringLiteral("确认"))) {
                redWordPost(info);
                afterRedWord(newBillAction);
            }
        } else if (message.contains(QStringLiteral("OVERRECIEVE"))) {
            redWordPost(info);
            afterRedWord(newBillAction);
        } else if (message.contains(QStringLiteral("BILL_REFED"))) {
            ShowTip(QStringLiteral("反审核失败: 单据已被其它单据引用!"));
        } else if (!message.contains(QStringLiteral("aborted"))) {
            ShowTip(QStringLiteral("红冲单据失败：") + GetErrorMessage(message));
        }
    }
}

// The red word again past the credit limit.
void TqzBillActionHandler::redWordPost(TqzBillPostInfo &info)
{
    IqzBillSupport *support = BillSupport();
    // Changes the caller's info, so the flag stays set for whatever is done with it afterwards.
    info.IgnorOverCredit = true;
    support->PreparePostBill(BillId, true, BillConfig->BillTypeCode, true, false, false, true);
    support->PostBill(info);
}

void TqzBillActionHandler::afterRedWord(QObject *newBillAction)
{
    auto *action = qobject_cast<QAction *>(newBillAction);
    // Starts a new bill if the client is set to do so, the type is no repair and the form has the
    // action. In all other cases the same bill is opened again, which brings its new status and
    // read-only state on screen.
    if (ClientConfig()->NewBillAfterPost && !isRepairType(*BillConfig) && action)
        action->trigger();
    else
        OpenBill(BillId, true);
}

void TqzBillActionHandler::DiscardBill()
{
    TDADataTable *bill = GetBillDataSet();
    // Only a bill the user may still change goes: a posted bill, or one
    // shown read-only, keeps its rows on screen and on the server.
    if (BillStatus != bsNormal || !bill->Active() || bill->ReadOnly())
        throw EqzError(QStringLiteral("作废单据失败! 该单据不能作废！"));
    if (HasAttachment() &&
        !TqzClientUtils::ChoiceYesNo(QStringLiteral("此单存在附件，作废此单将会删除附件，是否继续？"),
                                     QStringLiteral("确认")))
        return;
    Filling = true;
    // Also lowers the flag when writing the stream or the server call throws; while it is up,
    // OpenBill returns without doing anything.
    const auto end = qScopeGuard([&] { Filling = false; });
    TDADataTable *lines = GetDetailDataSet();
    TDADataTable *payments = BillDataObject->GetPaymentDataSet();
    TDADataTable *extra = BillDataObject->GetBillExtraDataSet();
    QByteArray stream;
    TDADataStreamer *streamer = BillDataObject->GetDataStreamer();
    if (!streamer) {
        BillDataObject->SetDataStreamer(BillSupport()->GetBillDataStreamer());
        streamer = BillDataObject->GetDataStreamer();
    }
    streamer->Initialize(stream, TDAStreamerInitialization::WriteAccess);
    {
        // The stream has to be finalized before it is sent, so the deltas are written in a block
        // of their own and this guard closes the stream at its end, even if a delta fails.
        const auto finalize = qScopeGuard([&] {
            if (streamer->Initialized())
                streamer->Finalize();
        });
        TqzClientDBUtils::ClearMemDataset(*bill);
        TqzClientDBUtils::ClearMemDataset(*lines);
        // Emptying the tables has turned their rows into deletions, which the deltas carry. The
        // lines are written ahead of the bill they belong to, then payments and extra data if
        // those tables are open.
        streamer->WriteDelta(lines->GetDelta());
        streamer->WriteDelta(bill->GetDelta());
        for (TDADataTable *table : {payments, extra})
            if (table && table->Active()) {
                TqzClientDBUtils::ClearMemDataset(*table);
                streamer->WriteDelta(table->GetDelta());
            }
    }
    failingAs(QStringLiteral("作废单据失败! "), [&] {
        // The tables are closed and the status becomes bsDiscarded only after the server has
        // accepted the deletion; if it refuses, the status stays normal and the error is told with
        // the prefix.
        BillSupport()->SaveDiscardedBillData(BillId, stream);
        TqzClientDBUtils::ClearDeltas({bill, lines});
        bill->Close();
        lines->Close();
        SetBillStatus(bsDiscarded);
        if (payments) {
            TqzClientDBUtils::ClearDeltas({payments});
            payments->Close();
        }
    });
}

void TqzBillActionHandler::CredenceView()
{
    if (BillStatus != bsAudited && BillStatus != bsRedWord)
        throw EqzError(QStringLiteral("只有已审核或已红冲的单据才有凭证！"));
    BillSupport()->ShowCredenceView(BillId);
}

// Printing.

TqzPrinter *TqzBillActionHandler::printer()
{
    // Makes the printer at its first use and throws if the chosen class is no printer.
    // GetBillPrinter shares the same object but answers nullptr when it is not a bill printer, so
    // its callers have to test.
    make(PrinterClass, m_printer);
    auto *result = qobject_cast<TqzPrinter *>(m_printer.get());
    if (!result)
        throw EqzError(QStringLiteral("没有找到单据打印机！"));
    return result;
}

TqzBillPrinter *TqzBillActionHandler::GetBillPrinter()
{
    make(PrinterClass, m_printer);
    return qobject_cast<TqzBillPrinter *>(m_printer.get());
}

TqzBarCodePrinter *TqzBillActionHandler::GetBarCodePrinter()
{
    if (!m_barCodePrinter)
        m_barCodePrinter = NewPrinter<TqzBarCodePrinter>(this);
    return m_barCodePrinter.get();
}

void TqzBillActionHandler::Print()
{
    if (!BillConfig->AllowEmptyDetail && BillDataObject->GetDetailIsEmpty()) {
        ShowTip(QStringLiteral("没有明细数据，不能打印！"));
        return;
    }
    // Unsaved changes block printing, so that the paper matches the stored bill; PrintPreview
    // keeps the same two rules in the same order.
    if (Modified()) {
        ShowTip(QStringLiteral("请先保存数据再打印！"));
        return;
    }
    printer()->Print();
}

void TqzBillActionHandler::PrintPreview()
{
    if (!BillConfig->AllowEmptyDetail && BillDataObject->GetDetailIsEmpty()) {
        ShowTip(QStringLiteral("没有明细数据，不能打印预览！"));
        return;
    }
    if (Modified()) {
        ShowTip(QStringLiteral("请先保存数据再打印预览！"));
        return;
    }
    printer()->PrintPreview();
}

void TqzBillActionHandler::DoInitFieldAlias(TqzBillFieldAliases *aliases)
{
    TqzBillPrinter *bill = GetBillPrinter();
    if (!bill)
        return;
    // The printer filters its alias tables first, and the old aliases are dropped only once a bill
    // printer is known to exist; without one the caller's aliases stay as they were.
    bill->FilterAlias();
    aliases->Clear();
    const auto fill = [](TDADataTable *set, const std::function<void(const QString &, const QString &)> &add) {
        if (!set || !set->Active())
            return;
        const int field = set->Fields().IndexOf(QStringLiteral("FieldName"));
        const int caption = set->Fields().IndexOf(QStringLiteral("displayCaption"));
        const int visible = set->Fields().IndexOf(QStringLiteral("isvisible"));
        // An alias table that lacks one of the three columns is passed over as a whole. Rows are
        // then read by index, which needs no cursor movement. A row with QTY, 数量 and a true
        // isvisible gives the alias 数量 for QTY; with false it gives none.
        if (field < 0 || caption < 0 || visible < 0)
            return;
        for (int i = 0; i < set->RecordCount(); ++i) {
            const QList<QVariant> &row = set->RowValues(i);
            if (TDAValue::ToBoolean(row.value(visible)))
                add(row.value(field).toString(), row.value(caption).toString());
        }
    };
    fill(bill->MasterAliasSet, [aliases](const QString &f, const QString &c) { aliases->SetBillAlias(f, c); });
    fill(bill->DetailAliasSet, [aliases](const QString &f, const QString &c) { aliases->SetDetailAlias(f, c); });
}

// Lists the fields of the line grid that are masked for this user. The list is emptied first, so a
// form without a line grid yields an empty one and no leftovers from the caller.
void TqzBillActionHandler::GetCostPermitFields(QStringList &fields)
{
    fields.clear();
    IqzBillForm *form = GetFormIntf();
    TcxGridDBTableView *view = form ? form->GetDetailView() : nullptr;
    if (!view)
        return;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        const TcxGridDBColumn *column = view->Column(i);
        if (column->FieldName.isEmpty())
            continue;
        if (column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString() == u"***")
            fields << column->FieldName;
    }
}

void TqzBillActionHandler::ShowPrintHistory()
{
    TfmPrintHistory form(this);
    form.LoadPrintHistory(BillId);
    form.exec();
}

void TqzBillActionHandler::RefreshPrintCount()
{
    IqzClientBillPrint *print = Framework()->GetBillPrintInterface();
    if (!print)
        return;
    const std::unique_ptr<TqzBillPrintedInfo> info = print->GetBillPrintedInfo(BillId);
    TdxLayoutItem *item = TqzClientUtils::FindLayOutItem(GetActionForm(), QStringLiteral("lcBillPrintCount"));
    // A bill without print information shows 0.
    item->SetCaption(QString::number(info ? info->PrintCount : 0));
}

TqzBillExport *TqzBillActionHandler::GetBillExport()
{
    return qobject_cast<TqzBillExport *>(m_export.get());
}

TqzBillImport *TqzBillActionHandler::GetBillImport()
{
    return qobject_cast<TqzBillImport *>(m_import.get());
}

void TqzBillActionHandler::InitExportHeaderControls()
{
    // Import and export are offered to the form separately: a handler whose class for one of them
    // is unset, or of another type, still gets the controls of the other.
    IqzBillForm *form = GetFormIntf();
    if (!form)
        return;
    if (TqzBillImport *import = GetBillImport())
        form->InitExportHeaderControls(import);
    if (TqzBillExport *exporter = GetBillExport())
        form->InitExportHeaderControls(exporter);
}

void TqzBillActionHandler::AttachFile()
{
    if (AttachmentController)
        AttachmentController->AttachFile();
}

void TqzBillActionHandler::RefreshAttachment()
{
    if (AttachmentController)
        AttachmentController->RefreshFiles();
}

bool TqzBillActionHandler::HasAttachment()
{
    // Answers false until CreateActionForm has made the controller; DiscardBill then goes ahead
    // without asking about attachments.
    return AttachmentController && AttachmentController->HasAttachment();
}
