/*
 * Adapts the common bill form to changing serial numbers: the constructor hides the partner and
 * money parts, and InitDetailColumns turns the grid's general columns into stock, old number and
 * new number. The ellipsis of the old number hands the current line's goods and batch to the
 * handler's sequence processor, which offers the numbers. The form does not write the chosen
 * number itself; the processor puts it into the line.
 */
#include "fuSequenceChange.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillSequenceSupport.h"
#include "qzClientUtils.h"
#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

TfmSequenceChange::TfmSequenceChange(QWidget *parent) : TqzBillActionForm(parent)
{
    setObjectName(QStringLiteral("fmSequenceChange"));
    setWindowTitle(QStringLiteral("序列号调整单"));
    if (TdxLayoutItem *partner = TqzClientUtils::FindLayOutItem(this, QStringLiteral("PartnerItem")))
        partner->setVisible(false);
    if (TdxLayoutItem *store = TqzClientUtils::FindLayOutItem(this, QStringLiteral("StorehouseItem")))
        store->SetCaption(QStringLiteral("调整仓库："));
    for (const char *name : {"MoneyGroup", "HeaderSplitterItem"})
        if (auto *item = findChild<QWidget *>(QLatin1String(name)))
            item->setVisible(false);
}

QWidget *TfmSequenceChange::GetFirstFocusControl()
{
    return edStoreHouse;
}

void TfmSequenceChange::InitDetailColumns()
{
    TqzBillActionForm::InitDetailColumns();
    // Each name asked for below has to be a column of the bill form's grid, since the result is
    // used at once.
    auto column = [this](const char *name) { return GetGridColumnByName(QLatin1String(name)); };
    // ReadOnly belongs to the properties object, so a column that has none first gets a spin edit
    // to carry it.
    auto readOnly = [](TcxGridDBColumn *c) {
        if (!c->Properties())
            c->SetProperties(new TcxSpinEditProperties());
        c->Properties()->ReadOnly = true;
    };
    TcxGridDBColumn *stock = column("cvBillDetailQTY2");
    stock->SetCaption(QStringLiteral("库存数量"));
    stock->SetVisible(true);
    stock->Focusing = false;
    readOnly(stock);
    TcxGridDBColumn *cost = column("cvBillDetailCOSTPRICE");
    cost->SetCaption(QStringLiteral("原成本价"));
    cost->SetVisible(false);
    // Read-only although hidden, so that showing the column would not open the cost to editing.
    readOnly(cost);
    column("cvBillDetailQTY")->SetCaption(QStringLiteral("调整数量"));
    column("cvBillDetailQTY")->SetVisible(false);
    column("cvBillDetailCOSTPRICE2")->SetCaption(QStringLiteral("调后价格"));
    column("cvBillDetailDetailSum")->SetCaption(QStringLiteral("调整金额"));
    column("cvBillDetailDetailSum")->SetVisible(false);
    for (const char *name : {"cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE"})
        column(name)->SetVisible(false);
    column("cvBillDetailUNIT")->Focusing = false;

    TcxGridDBColumn *oldCode = column("cvBillDetaiOldSequence");
    oldCode->FieldName = QStringLiteral("OldSequenceCode");
    oldCode->SetCaption(QStringLiteral("调整前序列号"));
    oldCode->SetVisible(true);
    auto *button = new TcxButtonEditProperties();
    button->OnButtonClick = [this](TcxCustomEdit *, int) { RunEventHandler([this] { chooseOldSequence(); }); };
    oldCode->SetProperties(button);
    TcxGridDBColumn *newCode = column("cvBillDetailNewSequence");
    newCode->FieldName = QStringLiteral("NewSequenceCode");
    newCode->SetCaption(QStringLiteral("调整后序列号"));
    newCode->SetVisible(true);
    for (const char *name : {"cvBillDetailRemark", "cvBillDetailExpProperty1", "cvBillDetailExpProperty2",
                             "cvBillDetailExpProperty3", "cvBillDetailExpProperty4"})
        column(name)->SetVisible(true);
}

void TfmSequenceChange::chooseOldSequence()
{
    TqzBillActionHandler *h = Handler();
    TqzBillSequenceProcessor *processor = h ? h->SequenceProcessor() : nullptr;
    if (!processor)
        return;
    // Posts what is still being typed first, so that the goods and batch read below are those of
    // the line as the user sees it.
    PostPendingEdit();
    // Set anew on each click, null included, so that the goods of a line chosen earlier do not
    // stay in the processor.
    processor->GoodsInfo = h->GoodsList ? h->GoodsList->CurGoodsInfo() : nullptr;
    const TDAField &batch = h->GetDetailDataSet()->FieldByName(QStringLiteral("batch_id"));
    // A line without a batch passes 0.
    processor->BatchId = batch.IsNull() ? 0 : batch.AsLargeInt();
    processor->Execute();
}
