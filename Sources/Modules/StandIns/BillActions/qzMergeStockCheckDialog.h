#pragma once
// "合并盘点单": the stock counts of the shop not merged yet, drafts, each
// with its tick, and the day they are held against. "确定" with counts
// ticked has the server merge them into one stock check of the
// differences, which the form then shows for posting.

#include <QtWidgets/QDialog>

#include <memory>

class QDateEdit;
class QTreeWidget;
class TDADataTable;
class TqzStandInBillAction;

class TfmMergeStockCheck : public QDialog
{
    Q_OBJECT
public:
    // The counts as GetRefBill answers them.
    explicit TfmMergeStockCheck(TDADataTable &counts, QWidget *parent = nullptr);

    QTreeWidget *tvCounts;
    QDateEdit *edStockCheckDate;

    // The ticked counts as an id list ("~1~;~2~"), empty without one.
    QString CheckedIds() const;

    // Lists the counts (a tip "没有可以合并的盘点单！" when there are
    // none) and merges those ticked into the handler's form; false when
    // the user leaves without a merge.
    static bool Execute(TqzStandInBillAction *handler, QWidget *parent);
};
