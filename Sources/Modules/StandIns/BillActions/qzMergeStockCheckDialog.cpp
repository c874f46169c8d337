/*
 * Lets the user tick the shop's draft stock counts and choose a date, then hands both to the bill
 * handler for merging. Execute runs the whole course: it fetches the drafts, stops with a tip when
 * there are none, shows the dialog and calls MergeCounts after acceptance. The constructor copies
 * each row into a tree item that carries the bill id, so from then on the ticks in the tree are
 * the record of the choice, and CheckedIds reads them back.
 */
#include "qzMergeStockCheckDialog.h"

#include "qzBillDialogs.h"
#include "qzStandInBillAction.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLibrary_Intf.h"

#include "DADataTable.h"
#include "TROBinMessage.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// GetRefBill's filters: drafts not merged yet.
constexpr qint32 kNotCompleted = 0;
constexpr qint32 kDraft = 0;

} // namespace

TfmMergeStockCheck::TfmMergeStockCheck(TDADataTable &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmMergeStockCheck"));
    setWindowTitle(QStringLiteral("合并盘点单"));
    auto *layout = new QVBoxLayout(this);
    tvCounts = new QTreeWidget(this);
    tvCounts->setObjectName(QStringLiteral("tvCounts"));
    tvCounts->setRootIsDecorated(false);
    tvCounts->setHeaderLabels({QStringLiteral("单据编号"), QStringLiteral("制单日期"), QStringLiteral("备注")});
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto *item = new QTreeWidgetItem(tvCounts);
        item->setText(0, rows.FieldByName(QStringLiteral("CODE_")).AsString());
        item->setText(1, QLocale().toString(rows.FieldByName(QStringLiteral("BILLDATE")).AsDateTime().date(),
                                            QLocale::ShortFormat));
        item->setText(2, rows.FieldByName(QStringLiteral("REMARK")).AsString());
        // The id travels in the user role of the first column, where CheckedIds looks for it; the
        // visible text is the bill's code.
        item->setData(0, Qt::UserRole, rows.FieldByName(QStringLiteral("ID_")).AsLargeInt());
        // An item shows a check box once it has been given a check state, so this is needed even
        // though the state is unchecked.
        item->setCheckState(0, Qt::Unchecked);
    }
    tvCounts->header()->resizeSection(0, 180);
    layout->addWidget(tvCounts, 1);

    auto *form = new QFormLayout();
    edStockCheckDate = new QDateEdit(QDate::currentDate(), this);
    edStockCheckDate->setObjectName(QStringLiteral("edStockCheckDate"));
    edStockCheckDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("盘点日期"), edStockCheckDate);
    layout->addLayout(form);

    // The click is checked before accept(), so an accepted dialog has at least one ticked count
    // and MergeCounts gets a list that is not empty.
    connect(AddDialogButtons(this, layout), &QPushButton::clicked, this, [this] {
        if (CheckedIds().isEmpty()) {
            TqzClientUtils::ShowTip(QStringLiteral("请选择要合并的盘点单！"));
            return;
        }
        accept();
    });
    resize(560, 400);
}

QString TfmMergeStockCheck::CheckedIds() const
{
    QStringList ids;
    // Ticked ids are wrapped in tildes and joined in the order shown: 12 and 15 give "~12~;~15~".
    for (int i = 0; i < tvCounts->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *item = tvCounts->topLevelItem(i); item->checkState(0) == Qt::Checked)
            ids << QStringLiteral("~%1~").arg(item->data(0, Qt::UserRole).toLongLong());
    return ids.join(u';');
}

bool TfmMergeStockCheck::Execute(TqzStandInBillAction *handler, QWidget *parent)
{
    const auto service = CoqzBillService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
    // The date range runs to the last second of tomorrow: on 5 March, drafts dated up to 6 March
    // 23:59:59 are asked for.
    const std::unique_ptr<TDADataTable> counts = BillRowsOf(
        service
            ->GetRefBill(QStringLiteral("StockCheck"), RODateTime::fromDateTime(QDate(1900, 1, 1)),
                         RODateTime::fromDateTime(QDate::currentDate().addDays(1), QTime(23, 59, 59)),
                         ClientConfig()->ShopId, -1, -1, -1, kNotCompleted, QString(), kDraft)
            .Bytes());
    if (!counts->Active() || counts->IsEmpty()) {
        TqzClientUtils::ShowTip(QStringLiteral("没有可以合并的盘点单！"));
        return false;
    }
    TfmMergeStockCheck dialog(*counts, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is closed but still exists, so its ticks and date can be read.
    handler->MergeCounts(dialog.CheckedIds(), dialog.edStockCheckDate->date());
    return true;
}
