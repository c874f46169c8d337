/*
 * Sets up purchase and sale bills on the shared bill form and brings the header total in line with
 * the lines at each save. The two concrete classes differ just in what they hand to Register;
 * everything else branches on the action type held by the bill's configuration. New lines get
 * their direction from the data object class that InitClasses puts in place. The overrides call
 * their base version first and then add to or replace what it did.
 */
#include "qzGoodsBillAction.h"

#include "fuBillAction.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "qzActionManager.h"

#include "qzDecimal.h"

#include "DADataTable.h"

namespace {

class TGoodsBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    void DoDetailAfterInsert(TDADataTable &table) override
    {
        TqzBillDataObject::DoDetailAfterInsert(table);
        TqzBillActionBase *handler = ActionHandler();
        // FindField is used because the detail table may lack INOUT; the line then stays as the
        // base class made it. The same holds for a bill that is neither purchase nor sale.
        TDAField *inOut = table.FindField(QStringLiteral("INOUT"));
        if (!handler || !handler->BillConfig || !inOut)
            return;
        if (handler->BillConfig->IsActionType(atPurchaseBill))
            inOut->SetValue(1);
        else if (handler->BillConfig->IsActionType(atSaleBill))
            inOut->SetValue(-1);
    }
};

} // namespace

void TqzGoodsBillAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    // Assigned after the base call, so that this choice is the one that stands.
    DataObjectClass = HelperClassOf<TqzBillDataObject, TGoodsBillDataObject>();
}

void TqzGoodsBillAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    BillConfig->AutoReCalc = true;
    BillConfig->HasPayment = true;
    BillConfig->UseHopeDate = true;
    // A purchase enters the serial numbers of its goods, a sale chooses
    // them from stock.
    BillConfig->SequenceSupportType = BillConfig->IsActionType(atPurchaseBill) ? stInput : stOutPut;
}

void TqzGoodsBillAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    TDADataTable *bill = GetBillDataSet();
    if (!lines || !bill || !lines->Active() || !bill->Active() || bill->IsEmpty())
        return;
    TqzDecimal total;
    // The loop moves the cursor of the table the user is working in, so the position is kept and
    // restored if still valid.
    const TDABookmark here = lines->GetBookmark();
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const TDAField &line = lines->FieldByName(QStringLiteral("TOTALMONEY"));
        // Each total is rounded to whole ten-thousandths before adding: 0.1 and 0.2 add as 1000 +
        // 2000 = 3000, which is 0.3, where doubles would drift. A null total adds nothing.
        if (!line.IsNull())
            total = total + TqzDecimal::FromScaled(qRound64(line.AsFloat() * 10000), 4);
    }
    if (lines->BookmarkValid(here))
        lines->GotoBookmark(here);
    // A header already being edited or inserted is left in that state; the Post below ends it
    // either way.
    if (bill->State() == TDADatasetState::Browse)
        bill->Edit();
    bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(total.RoundedDouble(4));
    bill->Post();
}

void TqzGoodsBillAction::Register(const TqzActionClass &cls, qint64 id, const QString &name,
                                  const QString &billTypeCode, TqzActionType type)
{
    // Registration can yield no descriptor, and then there is nothing to fill in.
    if (TqzActionDescriptor *descriptor =
            ActionRepository()->RegisterAction(id, name, cls, &TqzBillActionForm::staticMetaObject, type)) {
        descriptor->BillTypeCode = billTypeCode;
        descriptor->HasGoodsDetail = true;
    }
}

void TqzPurchaseBillAction::RegisterSelf(const TqzActionClass &cls)
{
    Register(cls, qzBillActionIds::Purchase, QStringLiteral("采购单"), QStringLiteral("Purchase"), atPurchaseBill);
}

void TqzSaleBillAction::RegisterSelf(const TqzActionClass &cls)
{
    Register(cls, qzBillActionIds::Sale, QStringLiteral("销售单"), QStringLiteral("Sale"), atSaleBill);
}
