#pragma once
// The small dialogs of the bill module, each over a list the server's bill
// service answers for one bill: the lines that would drive stock negative
// or sell below cost (go on or stop), the lines without cost price (enter
// them) and the bill's vouchers (look).

#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <memory>

class QBoxLayout;
class QPushButton;

class QDoubleSpinBox;
class TDADataTable;

// A message, the rows of a table in a read-only grid, and the buttons
// "确定" and (unless told otherwise) "取消", in that order.
class TfmBillListDialog : public QDialog
{
    Q_OBJECT
public:
    // The columns: pairs of field name and caption; a field the table lacks
    // is left out.
    TfmBillListDialog(const QString &caption, const QString &message, TDADataTable &rows,
                      const QList<std::pair<QString, QString>> &columns, bool withCancel, QWidget *parent = nullptr);
};

// One cost price per line without one, each started at the goods' recent
// cost; "确定" and "取消".
class TfmBillCostInput : public QDialog
{
    Q_OBJECT
public:
    // rows: the bill module's lines without cost price (ID_, GOODSNAME,
    // GOODSCODE, UNIT, RECENTPRICE).
    TfmBillCostInput(TDADataTable &rows, QWidget *parent = nullptr);
    struct Cost
    {
        qint64 lineId; // 0 when the rows carry no line id
        qint64 goodsId;
        double cost;
    };
    // The cost entered for each line, in the rows' order.
    QList<Cost> Costs() const;

private:
    QList<std::pair<Cost, QDoubleSpinBox *>> m_costs;
};

// The rows of the first dataset of a data stream; an empty stream gives
// an empty table.
std::unique_ptr<TDADataTable> BillRowsOf(const QByteArray &stream);

// "确定" ("btnOK", the default button) and, when asked, "取消"
// ("btnCancel", which rejects the dialog), right-aligned in a row added to
// the layout; the caller connects "确定".
QPushButton *AddDialogButtons(QDialog *dialog, QBoxLayout *layout, bool withCancel = true);
