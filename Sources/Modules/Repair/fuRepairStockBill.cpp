/*
 * Takes the shared bill form and removes what a stock bill has no use for: the header parts in the
 * constructor, the column changes in InitDetailColumns. Two helpers let derived forms hide more,
 * the store house from their constructor and further columns after this class's InitDetailColumns.
 * Lookups are checked, so a missing item or column is passed over.
 */
#include "fuRepairStockBill.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

TfmRepairStockBill::TfmRepairStockBill(QWidget *parent) : TqzBillActionForm(parent)
{
    if (TdxLayoutItem *partner = LayoutItem(QStringLiteral("PartnerItem")))
        partner->setVisible(false);
    if (TdxLayoutGroup *money = LayoutGroup(QStringLiteral("MoneyGroup")))
        money->setVisible(false);
    if (auto *splitter = findChild<QWidget *>(QStringLiteral("HeaderSplitterItem")))
        splitter->setVisible(false);
}

void TfmRepairStockBill::InitDetailColumns()
{
    TqzBillActionForm::InitDetailColumns();
    for (const char *name : {"cvBillDetailRemark", "cvBillDetailExpProperty1", "cvBillDetailExpProperty2",
                             "cvBillDetailExpProperty3", "cvBillDetailExpProperty4", "cvBillDetailMultiunitDescript",
                             "cvBillDetailMultiUnitQty"})
        if (TcxGridDBColumn *column = GetGridColumnByName(QLatin1String(name)))
            column->SetVisible(true);
    if (TcxGridDBColumn *cost = GetGridColumnByName(QStringLiteral("cvBillDetailCOSTPRICE"))) {
        cost->SetVisible(false);
        // Hidden and also barred from the focus, so showing the column again would not by itself
        // open it to input.
        cost->Focusing = false;
    }
}

void TfmRepairStockBill::HideStoreHouse(const QString &caption)
{
    if (TdxLayoutItem *store = LayoutItem(QStringLiteral("StorehouseItem"))) {
        // The caption is set even though the item is hidden, so the right text is there if the
        // item is shown again.
        store->SetCaption(caption);
        store->setVisible(false);
    }
    if (TdxLayoutGroup *group = LayoutGroup(QStringLiteral("StorehousePartnerGroup")))
        group->setVisible(false);
}

void TfmRepairStockBill::HideColumns(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (TcxGridDBColumn *column = GetGridColumnByName(QLatin1String(name)))
            column->SetVisible(false);
}
