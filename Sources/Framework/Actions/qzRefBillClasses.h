#pragma once
// The reference bill that a bill is filled from, as the bill module hands
// it to the bill action: the header values (TqzRefBillDataObject) and the
// lines the user ticked (TqzRefBDOList of TqzRefBillDetailDataObject).
//
//     TqzRefBillObject ref(QStringLiteral("SaleOrder"));
//     ref.BillData->FromDataset(header);   // the chosen bill's row
//     ref.Details->FromDataSet(lines);     // rows with Checked = 1
//
// Plain objects: the reference object owns its header and line list, the
// list owns its lines; each keeps a back pointer to the reference object.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

class TDADataTable;
class TqzRefBillObject;

class TqzRefBillDataObject
{
public:
    TqzRefBillDataObject(TqzRefBillObject *owner, const QString &refBillTypeCode);

    // Reads the current row of a header table; every column must exist.
    void FromDataset(TDADataTable &table);

    TqzRefBillObject *Owner() const { return m_owner; }

    qint64 Id = 0;
    QString RefBillTypeCode;
    QString CustomCode;
    qint64 PartnerId = 0;
    bool RefCompleted = false;
    double DiscRate = 0;
    double TotalMoney = 0;
    double CurMoney = 0;
    double GiveupMoney = 0;
    double MaterialFlowMoney = 0;
    qint64 MaterialFlowCompanyId = 0;
    qint64 DestStorehouseId = 0;
    // "调用单据" and a double quote before the reference bill's code.
    QString Remark;
    QString Remark2;
    QString Mission;

private:
    TqzRefBillObject *m_owner;
};

class TqzRefBillDetailDataObject
{
public:
    explicit TqzRefBillDetailDataObject(TqzRefBillObject *owner) : m_owner(owner) {}

    // Reads the current row of a line table.
    void FromRow(TDADataTable &table);

    TqzRefBillObject *Owner() const { return m_owner; }

    qint64 Id = 0;
    qint64 GoodsId = 0;
    qint64 BaseGoodsId = 0;
    double Price = 0;
    double Price2 = 0;
    double CostPrice = 0;
    double GoodsRate = 0;
    QString MultiUnitDescript;
    QString MultiUnitQty;
    double Qty = 0;
    double Qty2 = 0;
    double Qty3 = 0;
    // The line's tax rate; for price bills ("PurchasePrice", "SalePrice")
    // the profile's default tax rate.
    double TaxRate = 0;
    // Always 100.
    double DiscRate = 100;
    double TaxPrice = 0;
    double TotalMoney = 0;
    double TotalMoney2 = 0;
    double RetailPrice = 0;
    double RetailSum = 0;
    // -1 when the line has none.
    qint64 DestStorehouseId = -1;
    double HelpQty = 0;
    QString Remark, Remark1, Remark2, Remark3, Remark4;
    // As the line has them, null included.
    QVariant IsPromotionPrice;
    QVariant IsPromotionDiscount;
    int CostEcc = 0;
    QString Area;
    QString BatchCode;
    // Invalid when the line has none.
    QDateTime MadeDate;
    QDateTime OverDate;
    qint64 BatchId = 0;
    qint64 FactoryId = 0;

private:
    TqzRefBillObject *m_owner;
};

class TqzRefBDOList
{
public:
    explicit TqzRefBDOList(TqzRefBillObject *owner) : m_owner(owner) {}

    // A new line object, appended.
    TqzRefBillDetailDataObject *Add();
    int GetCount() const { return int(m_items.size()); }
    bool GetIsEmpty() const { return m_items.empty(); }
    TqzRefBillDetailDataObject *GetObject(int index) const { return m_items.at(size_t(index)).get(); }
    // One line object for every row whose "Checked" is 1, from the first
    // row on; the table's controls are disabled meanwhile.
    void FromDataSet(TDADataTable &table);

private:
    TqzRefBillObject *m_owner;
    std::vector<std::unique_ptr<TqzRefBillDetailDataObject>> m_items;
};

class TqzRefBillObject
{
public:
    explicit TqzRefBillObject(const QString &refBillTypeCode);
    ~TqzRefBillObject();

    qint64 GetRefBillId() const { return BillData->Id; }
    bool GetRefCompleted() const { return BillData->RefCompleted; }

    std::unique_ptr<TqzRefBillDataObject> BillData;
    std::unique_ptr<TqzRefBDOList> Details;
};
