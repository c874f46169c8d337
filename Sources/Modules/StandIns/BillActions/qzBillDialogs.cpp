/*
 * Turns data streams from the bill service into in-memory tables and shows such tables in two
 * dialogs, a read-only list and a form with one cost per row. Each dialog is built wholly in its
 * constructor from a table the caller has filled; the caller then runs exec() and, for costs,
 * reads Costs() after acceptance. AddDialogButtons gives both their button row and leaves the OK
 * click unconnected, so a dialog can check its input before it closes.
 */
#include "qzBillDialogs.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "cxGrid.h"

#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

std::unique_ptr<TDADataTable> BillRowsOf(const QByteArray &stream)
{
    auto table = std::make_unique<TDADataTable>();
    // The result is never null: an empty stream gives the table as constructed, with no dataset
    // read into it.
    if (stream.isEmpty())
        return table;
    TDADataStreamer streamer;
    streamer.Initialize(stream);
    const QStringList names = streamer.DatasetNames();
    if (!names.isEmpty())
        streamer.ReadDataset(names.first(), *table);
    streamer.Finalize();
    return table;
}

TfmBillListDialog::TfmBillListDialog(const QString &caption, const QString &message, TDADataTable &rows,
                                     const QList<std::pair<QString, QString>> &columns, bool withCancel,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("lbMessage"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *grid = new TcxGrid(this);
    grid->setObjectName(QStringLiteral("grdLines"));
    TcxGridDBTableView *view = grid->CreateView();
    // The view gets the address of the caller's table, so the table has to stay alive as long as
    // the dialog.
    view->SetDataTable(&rows);
    for (const auto &[field, title] : columns)
        if (rows.FindField(field))
            view->CreateColumn(field, title);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid, 1);
    connect(AddDialogButtons(this, layout, withCancel), &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 320);
}

TfmBillCostInput::TfmBillCostInput(TDADataTable &rows, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("输入成本价"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("以下商品没有成本价，请输入："), this));
    auto *form = new QFormLayout();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const auto text = [&](const char *name) {
            const TDAField *field = rows.FindField(QString::fromLatin1(name));
            return field && !field->IsNull() ? field->AsString() : QString();
        };
        auto *cost = new QDoubleSpinBox(this);
        // Decimals and range come before the value, because setValue rounds and clamps: under the
        // defaults of QDoubleSpinBox (two decimals, at most 99.99) a recent price of 125.1234
        // would turn into 99.99.
        cost->setDecimals(4);
        cost->setRange(0, 99999999999.0);
        if (const TDAField *recent = rows.FindField(QStringLiteral("RECENTPRICE")); recent && !recent->IsNull())
            cost->setValue(recent->AsFloat());
        // m_costs grows at the end of each pass, so its size is this row's index from zero:
        // edCost0, edCost1.
        cost->setObjectName(QStringLiteral("edCost%1").arg(m_costs.size()));
        form->addRow(QStringLiteral("%1 %2（%3）").arg(text("GOODSCODE"), text("GOODSNAME"), text("UNIT")), cost);
        const TDAField *line = rows.FindField(QStringLiteral("ID_"));
        const TDAField *goods = rows.FindField(QStringLiteral("GOODS_ID"));
        // The third member stays 0 here; Costs() takes the figure from the spin box when asked.
        m_costs << std::pair{Cost{line ? line->AsLargeInt() : 0, goods ? goods->AsLargeInt() : 0, 0}, cost};
    }
    layout->addLayout(form);
    connect(AddDialogButtons(this, layout), &QPushButton::clicked, this, &QDialog::accept);
}

QList<TfmBillCostInput::Cost> TfmBillCostInput::Costs() const
{
    QList<Cost> costs;
    for (const auto &[line, edit] : m_costs)
        costs << Cost{line.lineId, line.goodsId, edit->value()};
    return costs;
}

QPushButton *AddDialogButtons(QDialog *dialog, QBoxLayout *layout, bool withCancel)
{
    auto *row = new QHBoxLayout();
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    row->addWidget(ok);
    if (withCancel) {
        auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(cancel);
    }
    layout->addLayout(row);
    return ok;
}
