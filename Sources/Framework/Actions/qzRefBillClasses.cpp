/*
 * Copies the chosen reference bill out of data tables into plain objects: one header and a list of
 * ticked lines. The owning object builds both parts and gives each a pointer back to itself. Lines
 * need that pointer, because a line's tax rate depends on the type code held by the header object.
 * The code comes from the constructor, so header and lines can be read in either order.
 */
#include "qzRefBillClasses.h"

#include "qzClientClasses.h"

#include "DADataTable.h"

#include <QtCore/QScopeGuard>

namespace {

// Price bills carry prices only: their lines take the profile's tax rate.
bool isPriceBillKind(const QString &kind)
{
    // Case is ignored, so "saleprice" counts as a price bill too.
    return kind.compare(u"PurchasePrice", Qt::CaseInsensitive) == 0 ||
           kind.compare(u"SalePrice", Qt::CaseInsensitive) == 0;
}

} // namespace

TqzRefBillDataObject::TqzRefBillDataObject(TqzRefBillObject *owner, const QString &refBillTypeCode)
    : RefBillTypeCode(refBillTypeCode), m_owner(owner)
{
}

void TqzRefBillDataObject::FromDataset(TDADataTable &t)
{
    // Columns are looked up by name in the current row; the caller places the table on the right
    // row first.
    const auto f = [&t](const char *name) -> TDAField & { return t.FieldByName(QString::fromLatin1(name)); };
    Id = f("Id_").AsLargeInt();
    CustomCode = f("CustomCode").AsString();
    PartnerId = f("Partner_Id").AsLargeInt();
    // Only the value 1 means completed; any other number reads as false.
    RefCompleted = f("RefCompleted").AsInteger() == 1;
    DiscRate = f("DiscRate").AsFloat();
    TotalMoney = f("TotalMoney").AsFloat();
    CurMoney = f("CurMoney").AsFloat();
    GiveupMoney = f("GiveupMoney").AsFloat();
    MaterialFlowMoney = f("MaterialFlowMoney").AsFloat();
    MaterialFlowCompanyId = f("MaterialFlowCompany_Id").AsLargeInt();
    DestStorehouseId = f("DestStorehouse_Id").AsLargeInt();
    Remark = QStringLiteral("调用单据\"") + f("Code_").AsString();
    Remark2 = f("Remark2").AsString();
    Mission = f("Mission").AsString();
}

void TqzRefBillDetailDataObject::FromRow(TDADataTable &t)
{
    const auto f = [&t](const char *name) -> TDAField & { return t.FieldByName(QString::fromLatin1(name)); };
    Id = f("Id_").AsLargeInt();
    GoodsId = f("Goods_Id").AsLargeInt();
    BaseGoodsId = f("BaseGoodsId").AsLargeInt();
    Price = f("Price").AsFloat();
    Price2 = f("Price2").AsFloat();
    CostPrice = f("CostPrice").AsFloat();
    GoodsRate = f("GoodsRate").AsFloat();
    MultiUnitDescript = f("MultiUnitDescript").AsString();
    MultiUnitQty = f("MultiUnitQty").AsString();
    Qty = f("Qty").AsFloat();
    Qty2 = f("Qty2").AsFloat();
    Qty3 = f("Qty3").AsFloat();
    // With a default rate of 13, a "SalePrice" line whose own TaxRate is 5 gets 13, while a
    // "SaleOrder" line keeps 5.
    TaxRate = isPriceBillKind(m_owner->BillData->RefBillTypeCode) ? ClientConfig()->DefaultTaxRate : f("TaxRate").AsFloat();
    DiscRate = 100;
    TaxPrice = f("TaxPrice").AsFloat();
    TotalMoney = f("TotalMoney").AsFloat();
    TotalMoney2 = f("TotalMoney2").AsFloat();
    RetailPrice = f("RetailPrice").AsFloat();
    RetailSum = f("RetailSum").AsFloat();
    const TDAField &store = f("DestStorehouse_Id");
    // A null store house becomes -1, so it stays distinct from an id of 0.
    DestStorehouseId = store.IsNull() ? -1 : store.AsLargeInt();
    HelpQty = f("HelpQty").AsFloat();
    Remark = f("Remark").AsString();
    Remark1 = f("Remark1").AsString();
    Remark2 = f("Remark2").AsString();
    Remark3 = f("Remark3").AsString();
    Remark4 = f("Remark4").AsString();
    // Taken as variants, so a null is not turned into a number or false.
    IsPromotionPrice = f("IsPromotionPrice").Value();
    IsPromotionDiscount = f("IsPromotionDiscount").Value();
    CostEcc = f("CostEcc").AsInteger();
    Area = f("Area").AsString();
    BatchCode = f("Batch_Code").AsString();
    const TDAField &made = f("Made_Date");
    MadeDate = made.IsNull() ? QDateTime() : made.AsDateTime();
    const TDAField &over = f("Over_Date");
    OverDate = over.IsNull() ? QDateTime() : over.AsDateTime();
    BatchId = f("Batch_Id").AsLargeInt();
    FactoryId = f("FactoryId").AsLargeInt();
}

TqzRefBillDetailDataObject *TqzRefBDOList::Add()
{
    // The vector holds pointers, so a line returned earlier stays valid when the vector grows.
    m_items.push_back(std::make_unique<TqzRefBillDetailDataObject>(m_owner));
    return m_items.back().get();
}

void TqzRefBDOList::FromDataSet(TDADataTable &table)
{
    // The guard enables the controls again even when reading a row raises an error. Lines are
    // appended to those already in the list, and the table ends up past its last row.
    table.DisableControls();
    const auto enable = qScopeGuard([&table] { table.EnableControls(); });
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName(QStringLiteral("Checked")).AsInteger() == 1)
            Add()->FromRow(table);
}

// Both parts receive this object while it is still being built; their constructors only store the
// pointer and must not use it yet.
TqzRefBillObject::TqzRefBillObject(const QString &refBillTypeCode)
    : BillData(std::make_unique<TqzRefBillDataObject>(this, refBillTypeCode)),
      Details(std::make_unique<TqzRefBDOList>(this))
{
}

TqzRefBillObject::~TqzRefBillObject() = default;
