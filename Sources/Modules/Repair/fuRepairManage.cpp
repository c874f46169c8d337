/*
 * Runs the repair management list, a query form whose rows are repair tasks. BindParams ties the
 * conditions to the query, and the result lands in cdsQuery, which the grid shows. Bill actions
 * work on the focused row, read by CurrentValue, while dispatch, stop or restart and visit work on
 * the ticked rows gathered by SelectedTasks. UpdateActions follows the focus and sets which bill
 * actions are enabled and whether their texts speak of viewing or creating. ControlTasks queries
 * again after an accepted dialog, so that the list shows the tasks as they are then.
 */
#include "fuRepairManage.h"

#include "fuRepairControl.h"
#include "qzRepairTypes.h"

#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzGridUtils.h"
#include "qzActionPermit.h"
#include "qzServiceProxy.h"
#include "ybKeyValueEdit.h"

#include "qzExceptions.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace {

struct Column
{
    const char *field;
    const char *caption;
};

// The result's columns in order; "selected" becomes the check column.
const Column kManageColumns[] = {
    {"selected", "全选"},
    {"REPAIRINBILLDATE", "接件日期"},
    {"REPAIRINBILLCODE", "接件单号"},
    {"REPAIRINMAN", "接件人"},
    {"PARTNERNAME", "往来单位"},
    {"LinkMan", "联系人"},
    {"LinkTel", "联系电话"},
    {"LinkAddr", "联系地址"},
    {"GOODSCODE", "商品编码"},
    {"BARCODE", "商品条码"},
    {"GOODSNAME", "商品名称"},
    {"SEQUENCECODE", "序列号"},
    {"SPECIAL", "规格"},
    {"UNIT", "商品单位"},
    {"INVOICECODE", "发票编号"},
    {"BUYDATE", "购买日期"},
    {"WARRANTY", "保修期(天)"},
    {"state", "当前状态"},
    {"FBDate", "最近回访日期"},
    {"WARRANTTYPE", "保修情况"},
    {"BILLSTATUS", "BILLSTATUS"},
    {"SPECIAL_ID", "SPECIAL_ID"},
    {"ERRORDESC", "故障描述"},
    {"SUGGEST", "处理建议"},
    {"ESTIMATEFEE", "预估费用"},
    {"REPLACEGOODSNAME", "代用商品"},
    {"REPLACESEQUENCECODE", "代用商品序列号"},
    {"RETURNTYPE", "是否归还"},
    {"PRIORITY", "紧急度"},
    {"REPAIRMAN", "维修员"},
    {"REPAIRSTARTDATE", "派工日期"},
    {"COMPLETEDATE", "限定完成日期"},
    {"REPAIRTYPE", "维修方式"},
    {"fee1", "配件费用"},
    {"fee2", "维修费用"},
    {"TotalMoney", "费用总计"},
    {"StopWhy", "中止原因"},
};

// The state text of a task whose take-in is not yet posted. UpdateActions compares it letter by
// letter, so it must match the text in the result.
const QString kNotPosted = QStringLiteral("接件待审核");

void imageCombo(TcxGridDBColumn *column, QList<TcxImageComboBoxItem> items)
{
    auto *properties = new TcxImageComboBoxProperties(column);
    properties->Items = std::move(items);
    column->SetProperties(properties);
}

} // namespace

TfmRepairManage::TfmRepairManage(QWidget *parent) : TfmQueryAction(parent)
{
    setObjectName(QStringLiteral("fmRepairManage"));
    cdsQuery.SetLogicalName(QStringLiteral("P_REPORT_REPAIRMANAGE"));
    // Only the check column is written, by the grid's check handling.
    cdsQuery.SetReadOnly(false);
    // Ticks are only marks for SelectedTasks and not data to save, so no change log is kept for
    // them.
    cdsQuery.SetLogChanges(false);

    edRepairInBillCode = AddTextCondition(QStringLiteral("edRepairInBillCode"), QStringLiteral("接件单号"));
    edSequenceCode = AddTextCondition(QStringLiteral("edSequenceCode"), QStringLiteral("序列号"));
    edGoods = AddBaseInfoCondition(QStringLiteral("edGoods"), QStringLiteral("维修商品"), stGoods);
    edPartner = AddBaseInfoCondition(QStringLiteral("edPartner"), QStringLiteral("往来单位"), stPartner);

    for (const Column &c : kManageColumns) {
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(c.field), QString::fromUtf8(c.caption));
        column->setObjectName(QStringLiteral("cv") + QLatin1String(c.field));
    }
    // These two stay as hidden columns because the cell drawing below reads them from the view by
    // column.
    for (const char *field : {"BILLSTATUS", "SPECIAL_ID"})
        cvQuery->GetColumnByFieldName(QLatin1String(field))->SetVisible(false);
    for (const char *field : {"REPAIRINBILLDATE", "BUYDATE", "REPAIRSTARTDATE", "COMPLETEDATE", "FBDate"}) {
        TcxGridDBColumn *column = cvQuery->GetColumnByFieldName(QLatin1String(field));
        column->SetProperties(new TcxDateEditProperties(column));
    }
    imageCombo(cvQuery->GetColumnByFieldName(QStringLiteral("WARRANTTYPE")),
               {{0, QStringLiteral("保内")}, {1, QStringLiteral("保外")}});
    imageCombo(cvQuery->GetColumnByFieldName(QStringLiteral("PRIORITY")),
               {{0, QStringLiteral("一般")}, {1, QStringLiteral("缓慢")}, {2, QStringLiteral("紧急")}});
    auto *repairTypes = new TcxImageComboBoxProperties(cvQuery);
    FillRepairTypes(repairTypes);
    cvQuery->GetColumnByFieldName(QStringLiteral("REPAIRTYPE"))->SetProperties(repairTypes);
    TcxGridDBColumn *code = cvQuery->GetColumnByFieldName(QStringLiteral("REPAIRINBILLCODE"));
    code->FooterKind = TcxSummaryKind::Count;
    code->FooterFormat = QStringLiteral("共计:0条");
    // A red-word copy in red, a red-worded take-in in blue (red wins).
    cvQuery->OnCustomDrawCell = [](TcxGridDBTableView *view, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &info) {
        if (!view->Value(row, view->GetColumnByFieldName(QStringLiteral("SPECIAL_ID"))).isNull())
            info.TextColor = Qt::red;
        else if (view->Value(row, view->GetColumnByFieldName(QStringLiteral("BILLSTATUS"))).toInt() == 2)
            info.TextColor = Qt::blue;
    };

    actRepairIn = NewAction(QStringLiteral("actRepairIn"), QStringLiteral("接件单（查看）"), {},
                            [this] { OpenTaskBill(0); });
    actDoRepair = NewAction(QStringLiteral("actDoRepair"), QStringLiteral("维修单"), {}, [this] { OpenTaskBill(1); });
    actRepairOver = NewAction(QStringLiteral("actRepairOver"), QStringLiteral("取件单"), {},
                              [this] { OpenTaskBill(2); });
    actModifyRepairMan = NewAction(QStringLiteral("actModifyRepairMan"), QStringLiteral("派工"), {},
                                   [this] { ControlTasks(0); });
    actBeginEnd = NewAction(QStringLiteral("actBeginEnd"), QStringLiteral("终止/重启"), {}, [this] { ControlTasks(1); });
    actFeedBack = NewAction(QStringLiteral("actFeedBack"), QStringLiteral("回访"), {}, [this] { ControlTasks(2); });
    // The state of the focused row decides which bills can be opened, so the actions are worked
    // out again whenever the focus moves.
    connect(cvQuery->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
}

// Finds the label through its buddy control, without needing the label's name; a control that is
// nobody's buddy gives nullptr.
QLabel *TfmRepairManage::ConditionLabel(QWidget *control) const
{
    for (QLabel *label : cxGroupBox1->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return label;
    }
    return nullptr;
}

// Links each query parameter to its control. The two text conditions are passed as functions, so
// their text is read when a value is asked for and not when the link is made.
void TfmRepairManage::BindParams()
{
    TqzQueryParamObject &params = *ParamObject();
    params.AddParamMap(QStringLiteral("ABEGINDATE"), pcMajorOrEqual, edBeginDate, false);
    params.AddParamMap(QStringLiteral("AENDDATE"), pcLessOrEqual, edEndDate, true);
    params.AddParamMap(QStringLiteral("AREPIREINBILLCODE"), pcEqual,
                       [this]() -> QVariant { return edRepairInBillCode->Text(); });
    params.AddParamMap(QStringLiteral("ASequenceCode"), pcEqual,
                       [this]() -> QVariant { return edSequenceCode->Text(); });
    params.AddParamMap(QStringLiteral("AGoodsId"), pcEqual, edGoods, false);
    params.AddParamMap(QStringLiteral("APartnerId"), pcEqual, edPartner, false);
}

QWidget *TfmRepairManage::GetFirstFocusControl()
{
    return edRepairInBillCode;
}

void TfmRepairManage::InitForm()
{
    // Read before the base call, since the base may mark the form as initialised. A later call
    // then stops after the base's part and keeps the period and list the user has.
    const bool first = !FormInitialised();
    TfmQueryAction::InitForm();
    if (!first)
        return;
    TqzGridUtils::SetAsCheckColumn(cvQuery->GetColumnByFieldName(QStringLiteral("selected")));
    // The check column edits the rows: the grid opens no other editor.
    cvQuery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The period is applied before the query is triggered, so the first result is already limited
    // to it.
    edFastDate->setCurrentIndex(6);
    ApplyFastDate();
    actQuery->trigger();
}

void TfmRepairManage::InitToolBar()
{
    AddBarButtons({actPrint, actPrintPreview, actPrintStyles, actQuickExport}, false);
    AddBarButtons({actExport, actQuery}, true);
    AddBarButtons({actLocate, actGridColumnCustomize}, true);
    AddBarButtons({actRepairIn, actDoRepair, actRepairOver}, true);
    AddBarButtons({actModifyRepairMan, actBeginEnd, actFeedBack}, true);
    AddBarButton(actExit, true);
}

void TfmRepairManage::UpdateActions()
{
    TfmQueryAction::UpdateActions();
    const bool rows = cdsQuery.Active() && !cdsQuery.IsEmpty();
    const QString state = CurrentValue(QStringLiteral("state")).toString().trimmed();
    actRepairIn->setEnabled(rows);
    // Without a focused row the state is empty and thus differs from kNotPosted, which is why rows
    // is tested as well.
    const bool repair = rows && state != kNotPosted;
    actDoRepair->setEnabled(repair);
    // A bill id above 0 means the bill exists, so the action views it; a null id reads as 0 and
    // gives the text for a new one. DoRepairBillId 57 shows "维修单（查看）", 0 shows "维修单（新建）".
    actDoRepair->setText(!repair ? QStringLiteral("维修单")
                         : CurrentValue(QStringLiteral("DoRepairBillId")).toLongLong() > 0
                             ? QStringLiteral("维修单（查看）")
                             : QStringLiteral("维修单（新建）"));
    // The hand-back needs a finished repair, so only these three state texts enable it; another
    // spelling in the result would switch it off.
    const bool over = rows && (state == QStringLiteral("维修完成") || state == QStringLiteral("待取件") ||
                               state == QStringLiteral("已取件"));
    actRepairOver->setEnabled(over);
    actRepairOver->setText(!over ? QStringLiteral("取件单")
                           : CurrentValue(QStringLiteral("RepairOverBillId")).toLongLong() > 0
                               ? QStringLiteral("取件单（查看）")
                               : QStringLiteral("取件单（新建）"));
    // These work on ticks, not on the focus; ControlTasks checks the ticks when the action runs.
    for (QAction *action : {actModifyRepairMan, actBeginEnd, actFeedBack})
        action->setEnabled(rows);
}

// Reads from cdsQuery and not from the grid, so fields without a column, such as DoRepairBillId,
// can be asked for too. A closed table, no focused row or an unknown field gives an invalid
// QVariant, which callers turn into 0 or an empty text.
QVariant TfmRepairManage::CurrentValue(const QString &field)
{
    const int row = cvQuery->FocusedRowIndex();
    const int index = cdsQuery.Fields().IndexOf(field);
    if (!cdsQuery.Active() || row < 0 || row >= cvQuery->RecordCount() || index < 0)
        return QVariant();
    // The grid row and the table row can differ, for instance after sorting, so the index is
    // translated first.
    return cdsQuery.RowValues(cvQuery->RecordIndex(row)).value(index);
}

// The rows of the result as they stand (a filter applies), read without
// moving the table's current row.
QStringList TfmRepairManage::SelectedTasks()
{
    QStringList tasks;
    if (!cdsQuery.Active())
        return tasks;
    // Positions are looked up once for the whole loop. A missing field gives no tasks, which
    // ControlTasks reports as nothing ticked.
    const int selected = cdsQuery.Fields().IndexOf(QStringLiteral("Selected"));
    const int task = cdsQuery.Fields().IndexOf(QStringLiteral("REPAIRINBILLDETAILID"));
    if (selected < 0 || task < 0)
        return tasks;
    const int count = cdsQuery.RecordCount();
    for (int r = 0; r < count; ++r) {
        const QList<QVariant> &values = cdsQuery.RowValues(r);
        if (values.at(selected).toInt() == 1)
            tasks << QString::number(values.at(task).toLongLong());
    }
    return tasks;
}

// Searches the whole result by task id instead of taking the focused row, since the ticked task
// may be another one. An id that is not found gives an empty caption.
QString TfmRepairManage::TaskCaption(const QStringList &tasks)
{
    if (tasks.size() != 1)
        return QStringLiteral("选择了多个维修任务");
    const int task = cdsQuery.Fields().IndexOf(QStringLiteral("REPAIRINBILLDETAILID"));
    const int name = cdsQuery.Fields().IndexOf(QStringLiteral("GoodsName"));
    const qint64 id = tasks.first().toLongLong();
    for (int r = 0; r < cdsQuery.RecordCount(); ++r) {
        const QList<QVariant> &values = cdsQuery.RowValues(r);
        if (values.at(task).toLongLong() == id)
            return values.at(name).toString();
    }
    return QString();
}

// Gathers the ticked tasks, refuses an unfit selection with a tip, runs the dialog, then queries
// again and restores the focus. mode also indexes tips, so it has to stay within 0 to 2.
void TfmRepairManage::ControlTasks(int mode)
{
    const QStringList tasks = SelectedTasks();
    if (tasks.isEmpty()) {
        static const char *const tips[] = {"请勾选需要派工的维修明细！", "请勾选需要终止或重启的维修明细！",
                                           "请勾选需要回访的明细！"};
        TqzClientUtils::ShowTip(QString::fromUtf8(tips[mode]));
        return;
    }
    if (mode == 2 && tasks.size() > 1) {
        TqzClientUtils::ShowTip(QStringLiteral("回访只能勾选一条维修明细！"));
        return;
    }
    // The task id is kept rather than the row number, because the new query can put the task on
    // another row. If row 4 held task 812 and it comes back at row 2, the focus goes to 2.
    const QVariant current = CurrentValue(QStringLiteral("REPAIRINBILLDETAILID"));
    TfmRepairControl dialog(TaskCaption(tasks), tasks, mode, this);
    if (mode == 2) {
        dialog.SetCustomer(CurrentValue(QStringLiteral("PartnerName")).toString(),
                           CurrentValue(QStringLiteral("LinkMan")).toString(),
                           CurrentValue(QStringLiteral("LinkTEL")).toString(),
                           CurrentValue(QStringLiteral("LinkAddr")).toString());
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    actQuery->trigger();
    if (!current.isValid())
        return;
    const int task = cdsQuery.Fields().IndexOf(QStringLiteral("REPAIRINBILLDETAILID"));
    for (int row = 0; task >= 0 && row < cvQuery->RecordCount(); ++row) {
        if (cdsQuery.RowValues(cvQuery->RecordIndex(row)).at(task).toLongLong() == current.toLongLong()) {
            cvQuery->SetFocusedRowIndex(row);
            break;
        }
    }
    UpdateActions();
}

// The focused row gives the take-in id and the task id. A take-in id of 0, as from an invalid
// value, ends the method without asking the server.
void TfmRepairManage::OpenTaskBill(int kind)
{
    const qint64 takeIn = CurrentValue(QStringLiteral("RepairInBillId")).toLongLong();
    const qint64 task = CurrentValue(QStringLiteral("RepairInBillDetailId")).toLongLong();
    if (takeIn <= 0)
        return;
    qint64 bill = takeIn;
    if (kind != 0) {
        const bool code = !ClientConfig()->NewBillNumberAfterPost;
        try {
            auto bills = ServiceProxy().GetBillService();
            bill = kind == 1 ? bills->BuildDoRepairBill(takeIn, task, code)
                             : bills->BuildRepairOverBill(takeIn, task, code);
        } catch (const EqzAbort &) {
            // Handlers are tried in order, so an abort is caught ahead of the general one and
            // passed on to the caller instead of being shown as a tip.
            throw;
        } catch (const std::exception &failure) {
            // After a failed build, bill still holds the take-in's id, so the method must leave
            // here; otherwise it would open the wrong bill.
            TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
            return;
        }
    }
    ActionController()->OpenBill(bill);
}
