/*
 * Supplies what the take-in bill adds to the general bill handler: its configuration, its helper
 * classes, column set-up and the history refresh after opening. InitClasses names the data object
 * and validator to be used, so the line defaults and the save checks below take effect through it.
 * The data object fills fields as lines are inserted and posted; the validator later walks those
 * lines and compares their advances with the header. Most overrides call the base first and then
 * adjust its result.
 */
#include "qzRepairInAction.h"

#include "fuRepairIn.h"
#include "hcqzRepairController.h"
#include "qzRepairHistory.h"
#include "qzRepairMoney.h"
#include "qzRepairStockBill.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillGoodsList.h"
#include "qzActionManager.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzModuleManager.h"
#include "qzROMapping.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>

void TqzRepairInAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::RepairIn, QStringLiteral("维修接件单"), &TfmRepairIn::staticMetaObject,
                             QStringLiteral("RepairIn"));
}

void TqzRepairInAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    BillConfig->HasPayment = true;
    BillConfig->HasBillExtra = true;
    BillConfig->LockUnit = true;
}

// The base call comes first, because the two assignments must replace whatever classes it has set.
void TqzRepairInAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzRepairInBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzRepairInBillValidator>();
}

// Works on the columns before their controller is created. Without a form nothing is changed.
void TqzRepairInAction::BeforeCreateGridColumnController()
{
    TqzBillActionHandler::BeforeCreateGridColumnController();
    IqzBillForm *form = GetFormIntf();
    if (!form)
        return;
    if (TcxGridDBColumn *store = form->GetGridColumnByName(QStringLiteral("cvBilldetailDestStoreHouse")))
        store->Tag = 0;
    // A missing module manager is treated like a missing serial-number module. The columns are
    // found by caption, so a caption changed on the form must be changed here too, or the column
    // silently stays visible.
    if (!ModuleManager() || !ModuleManager()->SequenceLoaded()) {
        for (const QString &caption : {QStringLiteral("序列号"), QStringLiteral("代用商品序列号")})
            if (TcxGridDBColumn *column = form->GetGridColumnByCaption(caption))
                column->SetVisible(false);
    }
}

// Applies the money style to the header amount, the advance column and the fee columns of the
// embedded history, so the form must have created its History before this runs.
void TqzRepairInAction::InitControlsEditingStyle()
{
    TqzBillActionHandler::InitControlsEditingStyle();
    auto *form = qobject_cast<TfmRepairIn *>(GetActionForm());
    TqzEditStyleController *styles = EditStyleController();
    if (!form || !styles)
        return;
    const QString money = QStringLiteral("StyleMoney");
    styles->SetControlEditingStyle(form->edCurMoney, money);
    if (TcxGridDBColumn *advance = form->GetGridColumnByCaption(QStringLiteral("预收款")))
        styles->SetColumnEditingStyle(advance, money);
    for (TcxGridDBColumn *column : form->History->MoneyColumns())
        styles->SetColumnEditingStyle(column, money);
}

// The history depends on the bill's own data, so it is refreshed after the base has opened the
// bill.
void TqzRepairInAction::OpenBill(qint64 billId, bool checkToSave)
{
    TqzBillActionHandler::OpenBill(billId, checkToSave);
    if (auto *form = qobject_cast<TfmRepairIn *>(GetActionForm()))
        form->RefreshHistory();
}

void TqzRepairInBillDataObject::DoDetailAfterInsert(TDADataTable &table)
{
    TqzBillDataObject::DoDetailAfterInsert(table);
    table.FieldByName(QStringLiteral("Priority")).SetValue(0);
    table.FieldByName(QStringLiteral("RepairType")).SetValue(0);
}

// Written on each post after the base's work, so a different direction already in the line is
// overwritten.
void TqzRepairInBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    TqzBillDataObject::DoDetailBeforePost(table);
    table.FieldByName(QStringLiteral("InOut")).SetValue(1);
}

// Stops at the first failed check, shows its tip and returns false. The cheap header and
// empty-bill checks come before the walk over the lines, which also writes cost prices and adds up
// the advances.
bool TqzRepairInBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    if (!CheckRepairBillPartner(*this))
        return false;
    if (lines->IsEmpty()) {
        ShowTip(QStringLiteral("此维修接件单没有录入明细，请先录入明细再保存！ "));
        return false;
    }
    auto *handler = static_cast<TqzBillActionHandler *>(ActionHandler());
    qint64 advances = 0;
    // Returning from inside the loop leaves the table on the offending line, so FocusField lands
    // on the line the tip is about. The earlier current line is not restored.
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const qint64 replacement = RepairIdOf(lines->FieldByName(QStringLiteral("ReplaceGoodsId")));
        // Trimmed first, so a serial number made of blanks counts as not entered.
        if (!lines->FieldByName(QStringLiteral("NewSequenceCode")).AsString().trimmed().isEmpty() && replacement == 0) {
            ShowTip(QStringLiteral("输入了代用序列号未选择代用商品！ "));
            FocusField(QStringLiteral("NewSequenceCode"));
            return false;
        }
        if (replacement > 0) {
            if (RepairIdOf(lines->FieldByName(QStringLiteral("DESTSTOREHOUSE_ID"))) == 0) {
                ShowTip(QStringLiteral("请选择代用品仓库！ "));
                FocusField(QStringLiteral("DESTSTOREHOUSE_ID"));
                return false;
            }
            // Copies the replacement's cost from the goods list into the line. Without a list,
            // without goods information or with a read-only table the line keeps its cost and the
            // check goes on.
            if (TqzGoodsInfo *goods = handler->GoodsList ? handler->GoodsList->AddGoods(replacement) : nullptr) {
                if (!lines->ReadOnly()) {
                    lines->Edit();
                    lines->FieldByName(QStringLiteral("CostEcc")).SetValue(goods->CostEcc);
                    lines->Post();
                }
            }
        }
        advances += qzRepairMoney::Of(lines->FieldByName(QStringLiteral("TotalMoney3")));
    }
    // Both sides are whole ten-thousandths, so the comparison is exact. Advances of 50.00 and
    // 30.50 give 500000 + 305000 = 805000, which matches a received amount of 80.50.
    if (qzRepairMoney::Of(bill->FieldByName(QStringLiteral("CURMONEY"))) != advances) {
        ShowTip(QStringLiteral("预收金额与明细不符！"));
        if (IqzBillForm *form = GetFormIntf())
            form->SetControlFocus(QStringLiteral("edCurMoney"));
        return false;
    }
    return true;
}
