/*
 * Runs a family of bill types from one table, kTypes: its rows say how the lines move goods and
 * what the header needs, and the handler, its data object and its validator branch on the row of
 * their action. Register ties an action id to its form, then InitClasses and InitConfig set the
 * handler up. While lines are edited the data object fills in their direction and store houses,
 * and a listener on the lines keeps the header's total in step. BeforeSave works the total out
 * again for every kind. A stock count is posted by way of a server merge, and the bill that comes
 * of it is the one posted.
 */
#include "qzStandInBillAction.h"

#include "fuStandInBill.h"

#include "fuBillAction.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillValidator.h"
#include "qzActionManager.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"

#include "qzDecimal.h"
#include "qzFramework.h"
#include "qzLibrary_Intf.h"

#include "DADataTable.h"

namespace {

using enum TqzStandInBillKind;
namespace Actions = qzBillTypeActions;

// The lines of the profile's bill types: purchases and sale returns come
// in, sales and purchase returns go out; orders move nothing when posted
// but keep the direction their bills will have.
const std::vector<TqzStandInBillType> kTypes = {
    {&Actions::Purchase, atPurchaseBill, Goods, 1, true, true, true, "PurchaseOrder"},
    {&Actions::Sale, atSaleBill, Goods, -1, true, true, true, "SaleOrder"},
    {&Actions::PurchaseReturn, atPurchaseBill, Goods, -1, true, true, true, "Purchase"},
    {&Actions::SaleReturn, atSaleBill, Goods, 1, true, true, true, "Sale"},
    {&Actions::PurchaseOrder, atPurchaseBill, Goods, 1, true, false, true, ""},
    {&Actions::SaleOrder, atSaleBill, Goods, -1, true, false, true, ""},
    {&Actions::SendIn, atStockBill, Goods, 1, false, false, false, ""},
    {&Actions::SendOut, atStockBill, Goods, -1, false, false, false, ""},
    {&Actions::Overflow, atStockBill, Goods, 1, false, false, false, ""},
    {&Actions::Loss, atStockBill, Goods, -1, false, false, false, ""},
    {&Actions::ProduceIn, atStockBill, Goods, 1, false, false, false, ""},
    {&Actions::ProduceOut, atStockBill, Goods, -1, false, false, false, ""},
    {&Actions::ProduceOutReturn, atStockBill, Goods, 1, false, false, false, ""},
    {&Actions::MoveGoods, atStockBill, Move, 2, false, false, false, ""},
    {&Actions::StockCheck, atStockBill, Count, 0, false, false, true, ""},
    {&Actions::Receive, atFinanceBill, Settlement, 0, true, true, false, ""},
    {&Actions::Pay, atFinanceBill, Settlement, 0, true, true, false, ""},
};

// The store-house fields a line takes from its bill.
const QString kSource = QStringLiteral("SRCSTOREHOUSE_ID");
const QString kDestination = QStringLiteral("DESTSTOREHOUSE_ID");

// Gives nullptr for a null handler or one of another class; the callers then leave the bill to the
// common rules.
TqzStandInBillAction *standInHandler(TqzBillActionBase *handler)
{
    return qobject_cast<TqzStandInBillAction *>(handler);
}

// Lines take their direction as they are made, and a transfer's lines
// the header's source store house as they are kept.
class TStandInBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    // The base goes first, so the direction set here is the one that stays. A line of a sale gets
    // -1, one of a transfer 2. Types with inOut 0 leave the field alone, which is how the lines of
    // a count stay without a direction.
    void DoDetailAfterInsert(TDADataTable &table) override
    {
        TqzBillDataObject::DoDetailAfterInsert(table);
        TqzStandInBillAction *handler = standInHandler(ActionHandler());
        const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
        TDAField *inOut = table.FindField(QStringLiteral("INOUT"));
        if (type && inOut && type->inOut != 0)
            inOut->SetValue(type->inOut);
    }
    // Runs each time a line is posted, which BeforeSave makes use of for transfers. On a count, 8
    // found against 10 in the books gives QTY3 = -2. A line with a direction belongs to a merged
    // stock check and keeps the difference it came with.
    void DoDetailBeforePost(TDADataTable &table) override
    {
        TqzBillDataObject::DoDetailBeforePost(table);
        TqzStandInBillAction *handler = standInHandler(ActionHandler());
        const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
        // A counted line shows how far the count is from the books.
        if (type && type->kind == Count && table.FieldByName(QStringLiteral("INOUT")).AsInteger() == 0)
            table.FieldByName(QStringLiteral("QTY3"))
                .SetValue(table.FieldByName(QStringLiteral("QTY")).AsFloat() -
                          table.FieldByName(QStringLiteral("QTY2")).AsFloat());
        TDADataTable *bill = handler ? handler->GetBillDataSet() : nullptr;
        if (!type || type->kind != Move || !bill || !bill->Active() || bill->IsEmpty())
            return;
        // A store house not yet chosen in the header leaves the line's own value. The comparison
        // spares a write when both agree already; with 3 in the header and 5 in the line, the line
        // becomes 3.
        for (const QString &name : {kSource, kDestination}) {
            const TDAField &store = bill->FieldByName(name);
            TDAField &line = table.FieldByName(name);
            if (!store.IsNull() && (line.IsNull() || line.AsLargeInt() != store.AsLargeInt()))
                line.SetValue(store.AsLargeInt());
        }
    }
};

// After the common checks: the partner a trading bill needs, and both
// store houses of a transfer, told before the server refuses the bill.
class TStandInBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;

    // Stops at the first thing wrong, so the user gets one tip at a time. Without a row for the
    // action or a bill table, the result of the common checks stands.
    bool CheckBill() override
    {
        if (!TqzBillValidator::CheckBill())
            return false;
        TqzStandInBillAction *handler = standInHandler(ActionHandler());
        const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
        TDADataTable *bill = GetBillDataSet();
        if (!type || !bill)
            return true;
        // An id of zero or below counts as not chosen, just like null.
        const auto missing = [bill](const QString &field) {
            const TDAField &value = bill->FieldByName(field);
            return value.IsNull() || value.AsLargeInt() <= 0;
        };
        if (type->partnerRequired && missing(QStringLiteral("PARTNER_ID")))
            return refuse(QStringLiteral("请选择往来单位！"), QStringLiteral("edPartner"));
        if (type->kind == Move) {
            if (missing(kSource))
                return refuse(QStringLiteral("请选择调出仓库！"), QStringLiteral("edSrcStoreHouse"));
            if (missing(kDestination))
                return refuse(QStringLiteral("请选择调入仓库！"), QStringLiteral("edStoreHouse"));
            // Both ids are known to be set by now, so equal values really mean the same store
            // house and not two empty fields.
            if (bill->FieldByName(kSource).AsLargeInt() == bill->FieldByName(kDestination).AsLargeInt())
                return refuse(QStringLiteral("调出仓库和调入仓库不能相同！"), QStringLiteral("edStoreHouse"));
        }
        // A settlement has no lines that could give it a value, so the money itself must be above
        // zero; null, 0 and negative amounts are refused.
        if (type->kind == Settlement) {
            const TDAField &money = bill->FieldByName(QStringLiteral("CURMONEY"));
            if (money.IsNull() || money.AsFloat() <= 0)
                return refuse(QStringLiteral("请输入%1！").arg(QString::fromUtf8(type->action->ActionId == qzBillActionIds::Receive
                                                                                     ? "收款金额"
                                                                                     : "付款金额")),
                              QStringLiteral("edCurMoney"));
        }
        return true;
    }

private:
    // Answers false in every case, so that a check can return it directly. The focus is moved
    // before the tip is shown, and the tip appears even when there is no form.
    bool refuse(const QString &tip, const QString &control)
    {
        if (IqzBillForm *form = GetFormIntf())
            form->SetControlFocus(control);
        ShowTip(tip);
        return false;
    }
};

} // namespace

const std::vector<TqzStandInBillType> &StandInBillTypes()
{
    return kTypes;
}

// The result points into kTypes, which is constant and lives as long as the module, so callers may
// hold it without owning it. The search takes the first row with the id, so an id should have one
// row.
const TqzStandInBillType *FindStandInBillType(qint64 id)
{
    for (const TqzStandInBillType &type : kTypes)
        if (type.action->ActionId == id)
            return &type;
    return nullptr;
}

const TqzStandInBillType *TqzStandInBillAction::Type()
{
    return Properties() ? FindStandInBillType(Properties()->Id) : nullptr;
}

// The helper classes are set after the base call, so that these two stand whatever the base has
// chosen.
void TqzStandInBillAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TStandInBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TStandInBillValidator>();
}

// Turns the row into the settings of the common bill code. A purchase return (purchase group,
// inOut -1) gets Purchase as its reference bill, no price bill, outgoing goods and stOutPut. A
// transfer has inOut 2, so it counts as outgoing by its kind and not by its direction.
void TqzStandInBillAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    const TqzStandInBillType *type = Type();
    if (!type)
        return;
    BillConfig->AutoReCalc = type->kind != Settlement;
    BillConfig->HasPayment = type->payments;
    BillConfig->UseHopeDate = type->hopeDate;
    BillConfig->RefBillTypeCode = QString::fromLatin1(type->refBillCode);
    // Sales and purchases (and their orders) may take their prices from a
    // price bill of their side.
    if (type->group == atSaleBill && type->inOut == -1)
        BillConfig->RefPriceBillTypeCode = QStringLiteral("SalePrice");
    else if (type->group == atPurchaseBill && type->inOut == 1)
        BillConfig->RefPriceBillTypeCode = QStringLiteral("PurchasePrice");
    // A settlement has no goods lines, so without this it could not be saved; all other kinds need
    // at least one line.
    BillConfig->AllowEmptyDetail = type->kind == Settlement;
    BillConfig->HasBillExtra = type->partnerRequired;
    BillConfig->OutGoodsDetail = type->inOut == -1 || type->kind == Move;
    // Goods that come in get their serial numbers entered, goods that go
    // out or move choose theirs from stock; a count takes none.
    if (type->kind != Settlement && type->kind != Count)
        BillConfig->SequenceSupportType = type->inOut == 1 ? stInput : stOutPut;
    // A count shows the books' quantity of each line as it is typed, and
    // again when the store house changes.
    if (type->kind == Count)
        BillConfig->ShowStockQty = true;
}

// Order matters here: pending edits are posted, a transfer's lines get their store houses, and
// only then is the total taken and written to the header.
void TqzStandInBillAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    TDADataTable *bill = GetBillDataSet();
    const TqzStandInBillType *type = Type();
    if (!type || !bill || !bill->Active() || bill->IsEmpty())
        return;
    if (TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Post();
    TqzDecimal total;
    if (type->kind == Settlement) {
        const TDAField &money = bill->FieldByName(QStringLiteral("CURMONEY"));
        // Rounding at four places removes the noise of the double: 19.99 times 10000 rounds to
        // 199900, which is read back as 19.9900.
        if (!money.IsNull())
            total = TqzDecimal::FromScaled(qRound64(money.AsFloat() * 10000), 4);
    } else if (lines && lines->Active()) {
        // A line still being typed is posted first, so that its before-post rules have run when
        // the sum is taken.
        if (TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Post();
        // The header's source may have changed after a transfer's line was
        // made; each line is kept again with the header's stores.
        if (type->kind == Move) {
            // The loop moves the current record, so the user's line is remembered and returned to
            // afterwards.
            const TDABookmark here = lines->GetBookmark();
            for (lines->First(); !lines->Eof(); lines->Next()) {
                // Nothing is changed between Edit and Post on purpose: the post runs
                // DoDetailBeforePost, which copies the header's store houses.
                lines->Edit();
                lines->Post();
            }
            if (lines->BookmarkValid(here))
                lines->GotoBookmark(here);
        }
        total = linesTotal();
    }
    bill->Edit();
    bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(total.RoundedDouble(4));
    bill->Post();
}

// The listener captures this handler, so it must be gone from the lines before the handler is. An
// id of -1 means that none was added.
TqzStandInBillAction::~TqzStandInBillAction()
{
    if (m_totalListener >= 0 && BillDataObject)
        if (TDADataTable *lines = GetDetailDataSet())
            lines->RemoveDataListener(m_totalListener);
}

// Reads the rows by number and leaves the current record where it is, so it can run from the
// listener while a line is being worked on. Each amount is made a whole number of ten-thousandths
// before adding: 0.1 and 0.2 become 1000 and 2000, together exactly 0.3. Lines without a total are
// skipped, and a missing field or closed table gives the empty total.
TqzDecimal TqzStandInBillAction::linesTotal()
{
    TDADataTable *lines = GetDetailDataSet();
    TqzDecimal total;
    const int field = lines ? lines->Fields().IndexOf(QStringLiteral("TOTALMONEY")) : -1;
    if (field < 0 || !lines->Active())
        return total;
    for (int row = 0; row < lines->RecordCount(); ++row)
        if (const QVariant money = lines->RowValues(row).value(field); !money.isNull())
            total = total + TqzDecimal::FromScaled(qRound64(money.toDouble() * 10000), 4);
    return total;
}

void TqzStandInBillAction::InitControlsEditingStyle()
{
    TqzBillActionHandler::InitControlsEditingStyle();
    TDADataTable *lines = BillDataObject ? GetDetailDataSet() : nullptr;
    // The test of the id keeps this to one listener when the method is called again.
    if (lines && m_totalListener < 0)
        m_totalListener = lines->AddDataListener([this] { showLinesTotal(); });
}

void TqzStandInBillAction::showLinesTotal()
{
    const TqzStandInBillType *type = Type();
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    // Only a goods bill that may still be changed follows its lines. The other kinds get their
    // total in BeforeSave.
    if (!type || type->kind != Goods || Filling || BillStatus != bsNormal || !bill || !bill->Active() ||
        bill->IsEmpty() || bill->ReadOnly() || !lines || !lines->Active())
        return;
    TDAField &money = bill->FieldByName(QStringLiteral("TOTALMONEY"));
    // The total has four places, so a difference under half of the last one (0.00005) is only
    // noise of the doubles, while 0.0001 is a real change.
    const double total = linesTotal().RoundedDouble(4);
    // Nothing to show changes nothing: an opened bill stays unmodified.
    if (money.IsNull() ? total == 0 : qAbs(money.AsFloat() - total) < 0.00005)
        return;
    // The header is left in edit after this; BeforeSave posts it.
    if (!TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Edit();
    money.SetValue(total);
}

// Tells a count from the stock check merged out of counts, which has the same bill type but lines
// with a direction. One such line is enough for false, and a count without lines is still a count.
bool TqzStandInBillAction::IsCount()
{
    const TqzStandInBillType *type = Type();
    TDADataTable *lines = BillDataObject ? GetDetailDataSet() : nullptr;
    if (!type || type->kind != Count || !lines || !lines->Active())
        return false;
    const int field = lines->Fields().IndexOf(QStringLiteral("INOUT"));
    for (int row = 0; row < lines->RecordCount(); ++row)
        if (lines->RowValues(row).value(field).toInt() != 0)
            return false;
    return true;
}

QDate TqzStandInBillAction::CountDay()
{
    TDADataTable *bill = GetBillDataSet();
    if (!bill || !bill->Active() || bill->IsEmpty())
        return QDate::currentDate();
    const TDAField &day = bill->FieldByName(QStringLiteral("HOPEDATE"));
    // The time of day is dropped, as MergeCounts sends the start of the day.
    return (day.IsNull() ? bill->FieldByName(QStringLiteral("BILLDATE")) : day).AsDateTime().date();
}

void TqzStandInBillAction::MergeCounts(const QString &idList, const QDate &day)
{
    // The id of the merged bill is drawn here and given to the server, so that the form can open
    // that bill once the call has returned.
    const qint64 result = Framework()->GetId();
    CoqzBillService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel())
        ->MergeStockCheckBill(idList, RODateTime::fromDateTime(day.startOfDay()), result, true);
    OpenBill(result, false);
}

// Posts a count in two steps: the server merges it alone into a stock check, and that is what gets
// posted. A count whose status is no longer bsNormal is left without a merge.
void TqzStandInBillAction::PostBill()
{
    if (!IsCount()) {
        TqzBillActionHandler::PostBill();
        return;
    }
    if (BillStatus != bsNormal)
        return;
    // The server is given only the count's id, so edits still in the form must be saved to be part
    // of the merge.
    if (Modified())
        SaveBill();
    // Bill 42 goes out as "~42~", a list of one in the form the merge of several counts uses.
    MergeCounts(QStringLiteral("~%1~").arg(BillId), CountDay());
    // MergeCounts has opened the merged bill in the form, so this posts the stock check and not
    // the count.
    TqzBillActionHandler::PostBill();
}

// Other kinds, and a transfer whose source is not chosen yet, use the store house the base gives.
qint64 TqzStandInBillAction::GetGoodsSelectorStoreHouseId()
{
    const TqzStandInBillType *type = Type();
    TDADataTable *bill = GetBillDataSet();
    if (type && type->kind == Move && bill && bill->Active() && !bill->IsEmpty()) {
        const TDAField &source = bill->FieldByName(kSource);
        if (!source.IsNull())
            return source.AsLargeInt();
    }
    return TqzBillActionHandler::GetGoodsSelectorStoreHouseId();
}

void TqzStandInBillAction::Register(const TqzActionClass &cls, qint64 id)
{
    // An id without a row in kTypes registers nothing.
    const TqzStandInBillType *type = FindStandInBillType(id);
    if (!type)
        return;
    // The goods bills of one store house show on the shared form as it is;
    // transfers and settlements on the module's form, which adds what
    // their headers need.
    const QMetaObject *form =
        type->kind == Goods ? &TqzBillActionForm::staticMetaObject : &TfmStandInBill::staticMetaObject;
    // Stock counts take the module's form too, as every kind but Goods does. The descriptor's
    // fields are filled only when the registration gave one back.
    if (TqzActionDescriptor *descriptor =
            ActionRepository()->RegisterAction(id, QString::fromUtf8(type->action->Name), cls, form, type->group)) {
        descriptor->BillTypeCode = QString::fromLatin1(type->action->BillTypeCode);
        descriptor->HasGoodsDetail = type->kind != Settlement;
    }
}

std::vector<const TqzActionClass *> StandInBillActionClasses()
{
    namespace I = qzBillActionIds;
    // A new bill type needs its row in kTypes as well as its class here: a class without a row is
    // passed over by Register, and a row without a class has no action to open it.
    return {&ActionClassOf<TqzStandInBillActionOf<I::Purchase>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::Sale>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::PurchaseReturn>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::SaleReturn>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::PurchaseOrder>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::SaleOrder>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::SendIn>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::SendOut>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::Overflow>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::Loss>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::ProduceIn>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::ProduceOut>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::ProduceOutReturn>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::MoveGoods>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::StockCheck>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::Receive>>(),
            &ActionClassOf<TqzStandInBillActionOf<I::Pay>>()};
}

#include "qzStandInBillAction.moc"
