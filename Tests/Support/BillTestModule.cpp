// qzTestBills.so: a plug-in module with bill actions on the minimal bill
// form, "Purchase" (9201, bill type "Purchase"), "Sale" (9202, "Sale") and
// "StockCheck" (9203, "StockCheck", its costs from the stock), and with
// serial numbers "SerialPurchase" (9204, bill type "Purchase", numbers
// entered) and "SerialSale" (9205, "Sale", numbers chosen from stock). Their bills recalculate their lines as they are edited, and a
// save writes the sum of the line totals into the bill's TOTALMONEY. The
// lines' calculated goods name is the name of the bill's goods.
#include "BillTestForm.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "qzROMapping.h"
#include "Printers/qzPrinter.h"

#include "HYModuleExports.h"
#include "qzClientModuleController.h"

#include "DADataTable.h"

namespace {

// Fills the lines' calculated goods name (the form's "GOODSNAME") from the
// bill's goods list.
class TTestBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    void DoDetailOnCalcFields(TDADataTable &table) override
    {
        TDAField *name = table.FindField(QStringLiteral("GOODSNAME"));
        TDAField *goods = table.FindField(QStringLiteral("GOODS_ID"));
        if (!name || !name->Calculated() || !goods || goods->IsNull())
            return;
        TqzBillActionBase *handler = ActionHandler();
        if (TqzGoodsInfo *info = handler && handler->GoodsList ? handler->GoodsList->FindGoods(goods->AsLargeInt()) : nullptr)
            name->SetValue(info->name);
    }
};

class TTestBillAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    void InitClasses() override
    {
        TqzBillActionHandler::InitClasses();
        DataObjectClass = [](TqzBillActionHandler *h) -> TqzBillDataObject * { return new TTestBillDataObject(h); };
    }
    void InitConfig() override
    {
        TqzBillActionHandler::InitConfig();
        BillConfig->AutoReCalc = true;
    }
    // Sums in cents of a cent, so that the total is the lines' exactly.
    void BeforeSave() override
    {
        TqzBillActionHandler::BeforeSave();
        TDADataTable *lines = GetDetailDataSet();
        qint64 total = 0;
        for (lines->First(); !lines->Eof(); lines->Next())
            total += qRound64(lines->FieldByName(QStringLiteral("TOTALMONEY")).AsFloat() * 10000);
        TDADataTable *bill = GetBillDataSet();
        bill->Edit();
        bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(double(total) / 10000);
        bill->Post();
    }

    // A print note given to the bill (the dynamic property "qzPrintNote")
    // prints as the dataset "保修说明" with the field "说明".
    void RegisterPluginPrintDataObjects() override
    {
        const QString note = property("qzPrintNote").toString();
        if (note.isEmpty())
            return;
        m_notes.Close();
        m_notes.SetFieldDefs({{QStringLiteral("NOTE"), TDADataType::String, 100}});
        m_notes.Open();
        m_notes.AddLoadedRow({note});
        GetBillPrinter()->RegisterPluginPrintDataObject(&m_notes, {QStringLiteral("NOTE=说明")},
                                                        QStringLiteral("保修说明"));
    }

protected:
    TDADataTable m_notes{QStringLiteral("Notes")};

    static void Register(const TqzActionClass &cls, qint64 id, const QString &name, TqzActionType type,
                         const QString &billTypeCode = QString())
    {
        if (TqzActionDescriptor *d = ActionRepository()->RegisterAction(id, name, cls,
                                                                         &TfmTestBill::staticMetaObject, type)) {
            d->BillTypeCode = billTypeCode.isEmpty() ? name : billTypeCode;
            d->HasGoodsDetail = true;
        }
    }
};

class TTestPurchaseAction : public TTestBillAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        Register(cls, 9201, QStringLiteral("Purchase"), atPurchaseBill);
    }
};

class TTestSaleAction : public TTestBillAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls) { Register(cls, 9202, QStringLiteral("Sale"), atSaleBill); }
};

class TTestStockCheckAction : public TTestBillAction
{
    Q_OBJECT
public:
    void InitConfig() override
    {
        TTestBillAction::InitConfig();
        BillConfig->CostFromStock = true;
    }
    static void RegisterSelf(const TqzActionClass &cls)
    {
        Register(cls, 9203, QStringLiteral("StockCheck"), atStockBill);
    }
};

// Purchases and sales whose goods carry serial numbers: numbers entered
// on purchases, chosen from stock on sales.
class TTestSerialPurchaseAction : public TTestBillAction
{
    Q_OBJECT
public:
    void InitConfig() override
    {
        TTestBillAction::InitConfig();
        BillConfig->SequenceSupportType = stInput;
        BillConfig->RefBillTypeCode = QStringLiteral("PurchaseOrder");
    }
    static void RegisterSelf(const TqzActionClass &cls)
    {
        Register(cls, 9204, QStringLiteral("SerialPurchase"), atPurchaseBill, QStringLiteral("Purchase"));
    }
};

class TTestSerialSaleAction : public TTestBillAction
{
    Q_OBJECT
public:
    void InitConfig() override
    {
        TTestBillAction::InitConfig();
        BillConfig->SequenceSupportType = stOutPut;
        BillConfig->RefBillTypeCode = QStringLiteral("SaleOrder");
    }
    static void RegisterSelf(const TqzActionClass &cls)
    {
        Register(cls, 9205, QStringLiteral("SerialSale"), atSaleBill, QStringLiteral("Sale"));
    }
};

class TTestBillsController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TTestBillsController() : TqzClientModuleController(QStringLiteral("qzTestBills.Library")) {}
    // Of no catalogue kind the client treats specially.
    TqzModuleType GetModuleType() override { return mtPushMoney; }
    void RegisterModuleActions() override
    {
        TqzClientModuleController::RegisterModuleActions();
        RegisterActions({&ActionClassOf<TTestPurchaseAction>(), &ActionClassOf<TTestSaleAction>(),
                         &ActionClassOf<TTestStockCheckAction>(), &ActionClassOf<TTestSerialPurchaseAction>(),
                         &ActionClassOf<TTestSerialSaleAction>()});
    }
};

} // namespace

HY_MODULE_EXPORTS(TTestBillsController)

#include "BillTestModule.moc"
