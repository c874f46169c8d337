/*
 * Adapts the shared bill form to transfers, settlements and stock counts at run time. The
 * constructor adds a source store house edit, hidden at first, and places it before the
 * destination both on screen and in the Tab order. SetActionObject then reads the handler's bill
 * type and shows, hides or renames items and columns to suit. Stock counts also get a merge
 * command and quantity captions, which are set again after a fill because they depend on the bill
 * as well as on its type.
 */
#include "fuStandInBill.h"

#include "qzMergeStockCheckDialog.h"
#include "qzStandInBillAction.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillValidator.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxBar.h"
#include "dxLayoutControl.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

TfmStandInBill::TfmStandInBill(QWidget *parent) : TqzBillActionForm(parent)
{
    setObjectName(QStringLiteral("fmStandInBill"));
    edSrcStoreHouse = new TybDBBaseInfoEdit(this);
    edSrcStoreHouse->setObjectName(QStringLiteral("edSrcStoreHouse"));
    edSrcStoreHouse->Properties()->SelectType = stStoreHouse;
    edSrcStoreHouse->SetDataBinding(&cdsBill, QStringLiteral("SRCSTOREHOUSE_ID"));
    TdxLayoutGroup *stores = LayoutGroup(QStringLiteral("StorehousePartnerGroup"));
    m_srcStoreHouseItem = stores->AddItem(QStringLiteral("SrcStorehouseItem"), QStringLiteral("调出仓库"), edSrcStoreHouse);
    // Stays hidden unless SetActionObject finds a transfer; GetFirstFocusControl goes by this too.
    m_srcStoreHouseItem->setVisible(false);
    // Where the goods leave stands before where they enter.
    TdxLayoutItem *destination = LayoutItem(QStringLiteral("StorehouseItem"));
    if (auto *row = destination ? qobject_cast<QBoxLayout *>(destination->parentWidget()->layout()) : nullptr) {
        // Taken out first so that the index is counted without it: with the destination at 0 and
        // the source at 2, the source goes in at 0 and the destination moves to 1.
        row->removeWidget(m_srcStoreHouseItem);
        row->insertWidget(row->indexOf(destination), m_srcStoreHouseItem);
    }
    // Tab and Enter go through them in that order too: the source edit,
    // made last, would otherwise come after every control of the form.
    if (auto *destination = findChild<TcxCustomEdit *>(QStringLiteral("edStoreHouse"))) {
        QWidget *to = destination->InnerEdit();
        QWidget *from = edSrcStoreHouse->InnerEdit();
        // Looks backwards for the nearest control that Tab can reach. The focus chain is a ring,
        // so arriving at the destination again means there is none.
        QWidget *before = to->previousInFocusChain();
        while (before && before != to && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        if (before && before != to) {
            // The two calls splice the source in, giving the order before, from, to.
            QWidget::setTabOrder(before, from);
            QWidget::setTabOrder(from, to);
        }
    }
}

// The base class takes the handler first. A handler of another class, or one without a type,
// leaves the shared header as it is. Each branch sets just what differs for its own kind, and none
// resets what another changed.
void TfmStandInBill::SetActionObject(TqzActionHandler *actionObject)
{
    TqzBillActionForm::SetActionObject(actionObject);
    auto *handler = qobject_cast<TqzStandInBillAction *>(actionObject);
    const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
    if (!type)
        return;
    // An item the layout does not have is passed over.
    const auto show = [this](const char *item, bool visible) {
        if (TdxLayoutItem *found = LayoutItem(QLatin1String(item)))
            found->setVisible(visible);
    };
    if (type->kind == TqzStandInBillKind::Move) {
        m_srcStoreHouseItem->setVisible(true);
        if (TdxLayoutItem *store = LayoutItem(QStringLiteral("StorehouseItem")))
            store->SetCaption(QStringLiteral("调入仓库"));
        for (const char *item : {"PartnerItem", "TotalMoneyItem", "CurMoneyItem"})
            show(item, false);
    } else if (type->kind == TqzStandInBillKind::Settlement) {
        // The money is what the payments bring; the bill settles no lines.
        // The header keeps its height.
        BillDetailGrid->setVisible(false);
        if (auto *form = qobject_cast<QBoxLayout *>(layout()))
            form->addStretch(1);
        for (const char *item : {"StorehouseItem", "TotalMoneyItem"})
            show(item, false);
        // Receive is the one action told apart here; a settlement with another id gets the payment
        // caption.
        if (TdxLayoutItem *money = LayoutItem(QStringLiteral("CurMoneyItem")))
            money->SetCaption(type->action->ActionId == qzBillActionIds::Receive ? QStringLiteral("收款金额")
                                                                   : QStringLiteral("付款金额"));
    } else if (type->kind == TqzStandInBillKind::Count) {
        // Quantities against the books of a day; no partner, no money.
        if (TdxLayoutItem *day = LayoutItem(QStringLiteral("HopeDateItem")))
            day->SetCaption(QStringLiteral("盘点日期"));
        for (const char *item : {"PartnerItem", "TotalMoneyItem", "CurMoneyItem"})
            show(item, false);
        // These names must match columns of the form's grid, since the lookup's result is used
        // directly.
        for (const char *column : {"cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE",
                                   "cvBillDetailDetailSum", "cvBillDetailRetailPrice", "cvBillDetailRetailSum"})
            GetGridColumnByName(QLatin1String(column))->SetVisible(false);
        for (const char *column : {"cvBillDetailQTY2", "cvBillDetailQTY3"})
            GetGridColumnByName(QLatin1String(column))->SetVisible(true);
        showCountCaptions();
    }
}

// The button is made whatever the bill type; UpdateActions shows it for stock counts and hides it
// for the rest.
void TfmStandInBill::AddCustomButtons()
{
    actMergeStockCheck = NewAction(QStringLiteral("actMergeStockCheck"), QStringLiteral("合并盘点单"), {}, [this] {
        // The bill shown is replaced by the merge: its changes are kept
        // first, as the user chooses.
        auto *handler = qobject_cast<TqzStandInBillAction *>(Handler());
        // A handler without a validator goes straight to the dialog; with one, a false answer from
        // CheckToSave stops the merge.
        if (handler && (!handler->Validator || handler->Validator->CheckToSave()))
            TfmMergeStockCheck::Execute(handler, this);
    });
    AddBarButton(actMergeStockCheck, true);
}

void TfmStandInBill::UpdateActions()
{
    TqzBillActionForm::UpdateActions();
    auto *handler = qobject_cast<TqzStandInBillAction *>(Handler());
    const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
    const bool counts = type && type->kind == TqzStandInBillKind::Count;
    // The action is null until AddCustomButtons has run.
    if (!actMergeStockCheck)
        return;
    actMergeStockCheck->setVisible(counts);
    if (TdxBarItem *item = BarItemOf(actMergeStockCheck))
        item->setVisible(counts);
    // counts is true only when there is a handler, so the permit can be asked for without another
    // null check.
    actMergeStockCheck->setEnabled(counts && handler->HasPermit(ptNew));
}

void TfmStandInBill::AfterFillBillData()
{
    TqzBillActionForm::AfterFillBillData();
    showCountCaptions();
}

// A count shows what was counted, the books and the difference; the
// stock check of the differences made from counts shows the difference
// it posts, what was counted and the books.
void TfmStandInBill::showCountCaptions()
{
    auto *handler = qobject_cast<TqzStandInBillAction *>(Handler());
    const TqzStandInBillType *type = handler ? handler->Type() : nullptr;
    if (!type || type->kind != TqzStandInBillKind::Count)
        return;
    const bool count = handler->IsCount();
    // Captions and columns are matched by index. For a count, QTY, QTY2 and QTY3 read 实盘数量, 账面数量,
    // 盈亏数量; otherwise they read 盈亏数量, 实盘数量, 账面数量.
    const char *captions[] = {count ? "实盘数量" : "盈亏数量", count ? "账面数量" : "实盘数量",
                              count ? "盈亏数量" : "账面数量"};
    const char *columns[] = {"cvBillDetailQTY", "cvBillDetailQTY2", "cvBillDetailQTY3"};
    for (int i = 0; i < 3; ++i)
        GetGridColumnByName(QLatin1String(columns[i]))->SetCaption(QString::fromUtf8(captions[i]));
}

TdxLayoutItem *TfmStandInBill::FindLayoutItem(QWidget *control)
{
    if (control && control == edSrcStoreHouse)
        return m_srcStoreHouseItem;
    return TqzBillActionForm::FindLayoutItem(control);
}

QWidget *TfmStandInBill::GetFirstFocusControl()
{
    // isVisible is also false while the form itself is not shown, and the base class then chooses
    // the control.
    if (m_srcStoreHouseItem->isVisible())
        return edSrcStoreHouse;
    return TqzBillActionForm::GetFirstFocusControl();
}
