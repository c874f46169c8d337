#pragma once
// The batches a bill line takes of a goods: one chosen stock batch
// (TqzGoodsBatchItem) and the chosen batches in the grid's order
// (TqzGoodsBatchInfo, which owns them). Published properties, so that the
// object storage reads and writes them by name.

#include <QtCore/QDateTime>
#include <QtCore/QObject>

#include <memory>
#include <vector>

class TqzGoodsBatchItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 BatchId MEMBER BatchId)
    Q_PROPERTY(QString BatchCode MEMBER BatchCode)
    Q_PROPERTY(qint64 FactoryId MEMBER FactoryId)
    Q_PROPERTY(QString Area MEMBER Area)
    Q_PROPERTY(QDateTime MadeDate MEMBER MadeDate)
    Q_PROPERTY(QDateTime OverDate MEMBER OverDate)
    Q_PROPERTY(int CostEcc MEMBER CostEcc)
    Q_PROPERTY(double CostPrice MEMBER CostPrice)
    Q_PROPERTY(double Qty MEMBER Qty)
    Q_PROPERTY(double HelpQty MEMBER HelpQty)
public:
    using QObject::QObject;

    qint64 BatchId = 0;
    QString BatchCode;
    qint64 FactoryId = 0;
    // The place of origin.
    QString Area;
    // Invalid: none.
    QDateTime MadeDate;
    // The expiry date; invalid: none.
    QDateTime OverDate;
    int CostEcc = 0;
    double CostPrice = 0;
    // The stock quantity of the batch.
    double Qty = 0;
    double HelpQty = 0;
};

class TqzGoodsBatchInfo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TqzGoodsBatchInfo() override;

    // A new empty item at the end.
    TqzGoodsBatchItem *Add();
    void Clear();
    // nullptr outside 0 … count − 1.
    TqzGoodsBatchItem *GetItem(int index) const;
    int GetItemCount() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TqzGoodsBatchItem>> m_items;
};
