/*
 * Turns one serial number into detail lines on a bill. The OK action settles the store house,
 * queries the stock rows for the number and hands them to addRows: at once when there is exactly
 * one row, otherwise after a choice in the pick list. addRows drives the bill form line by line,
 * passing batch data through the handler's PresetBatchItem and serial rows through the sequence
 * processor. Both objects are shared with the bill form, so a scope guard puts them back when an
 * input ends, also after an exception.
 */
#include "fuSequenceFastInput.h"

#include "fuBillAction.h"
#include "fuSequenceList.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillSequenceSupport.h"
#include "Actions/qzQueryClasses.h"
#include "Selectors/qzGoodsBatchClasses.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzExceptions.h"
#include "qzServerCoreLib_Types.h"

#include "DARemoteDataAdapter.h"
#include "DADataTable.h"
#include "TRODynamicRequest.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

const QString kStockProcedure = QStringLiteral("P_GETSEQLIST_BYCODE");

// A null value stays an invalid QDateTime, so a batch without a date carries none.
QDateTime dateOrNone(const QVariant &value)
{
    return value.isNull() ? QDateTime() : value.toDateTime();
}

} // namespace

TfmSequenceFastInput::TfmSequenceFastInput(TqzBillActionForm *billForm)
    : TqzDialogActionForm(nullptr, billForm), m_billForm(billForm), m_handler(billForm ? billForm->Handler() : nullptr)
{
    setObjectName(QStringLiteral("fmSequenceFastInput"));
    setWindowTitle(QStringLiteral("序列号快速录入"));
    resize(360, 140);
    // The dialog deletes itself on closing, which is why Execute creates it with new and leaves
    // the pointer alone after exec().
    setAttribute(Qt::WA_DeleteOnClose);
    edSequenceCode = new QLineEdit(this);
    edSequenceCode->setObjectName(QStringLiteral("edSequenceCode"));
    lcMainBodyGroup->AddItem(QStringLiteral("liSequenceCode"), QStringLiteral("序列号："), edSequenceCode);
    btnOk->setDefault(true);
    // Every connection made on OK before this point goes, so that OK runs InputSequence alone and
    // does not close the dialog.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { RunEventHandler([this] { InputSequence(); }); });
}

// Enter in the field is OK (the default button), not a move to the next
// control.
bool TfmSequenceFastInput::FormKeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && QApplication::focusWidget() == edSequenceCode) {
        actOk->trigger();
        return true;
    }
    return TqzDialogActionForm::FormKeyDown(key);
}

void TfmSequenceFastInput::Execute(TqzBillActionForm *billForm)
{
    auto *dialog = new TfmSequenceFastInput(billForm);
    dialog->exec();
}

void TfmSequenceFastInput::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    edSequenceCode->setFocus();
}

void TfmSequenceFastInput::QueryStock(const QString &sequenceCode, qint64 storeHouseId, TDADataTable &rows)
{
    // A null at any step of this chain ends in a null adapter, so one test covers a missing
    // framework, query interface or adapter.
    IqzClientQuery *query = Framework() ? Framework()->GetQueryInterface() : nullptr;
    TDARemoteDataAdapter *adapter = query ? query->GetQueryDataAdapter() : nullptr;
    if (!adapter)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    TqzQueryParamObject params;
    params.AddParamMap(QStringLiteral("ASEQUENCECODE"), pcEqual, QVariant(sequenceCode));
    params.AddParamMap(QStringLiteral("ASTOREHOUSEID"), pcEqual, QVariant(storeHouseId));
    TRODynamicRequest &request = adapter->GetDataCall();
    request.SetMethodName(QStringLiteral("ExecuteQueryBySP"));
    request.ParamByName(u"ADataSetName").SetValue(kStockProcedure);
    // The unique_ptr hands ownership of the built list to the request.
    request.ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(params.BuildParamList()));
    rows.Close();
    rows.SetLogicalName(kStockProcedure);
    adapter->Fill({&rows}, true);
}

void TfmSequenceFastInput::InputSequence()
{
    if (!m_handler)
        return;
    TqzBillSequenceProcessor *processor = m_handler->SequenceProcessor();
    // The processor's store house comes first. Without a processor, or with a value of 0 or less,
    // the handler's destination store house is tried; if that is 7, the query runs for 7.
    StoreHouseId = processor ? processor->GetStoreHouseId() : 0;
    if (StoreHouseId <= 0)
        StoreHouseId = m_handler->GetDestStorehouseId();
    if (StoreHouseId <= 0) {
        ShowTip(QStringLiteral("在快速录入序列号前请先选择仓库!"));
        return;
    }
    TDADataTable rows;
    // Set up before the query, so it also runs when the query raises or the pick list is
    // cancelled.
    const auto after = qScopeGuard([this, processor] {
        if (processor)
            processor->Enabled = true;
        // The handler's pointer is nulled before the delete, so it does not dangle.
        delete std::exchange(m_handler->PresetBatchItem, nullptr);
        edSequenceCode->setFocus();
        edSequenceCode->selectAll();
    });
    QueryStock(edSequenceCode->text(), StoreHouseId, rows);
    // No rows at all also lead to the pick list, which then closes as rejected and adds nothing.
    if (rows.RecordCount() == 1) {
        addRows(rows);
        return;
    }
    TfmSequenceList list(this);
    list.SetRows(rows);
    if (list.exec() == QDialog::Accepted)
        addRows(list.cdsMain);
}

// Needs at least one visible row, because the first one is read before the loop. From the pick
// list the table arrives filtered, so the loop meets the chosen rows alone.
void TfmSequenceFastInput::addRows(TDADataTable &rows)
{
    TqzBillSequenceProcessor *processor = m_handler->SequenceProcessor();
    if (processor)
        processor->Enabled = false;
    QApplication::processEvents();
    TDADataTable *lines = m_handler->GetDetailDataSet();
    rows.DisableControls();
    const auto enable = qScopeGuard([&rows] { rows.EnableControls(); });
    rows.First();
    const bool batched = rows.FieldByName(QStringLiteral("BatchId")).AsLargeInt() > 0;
    if (batched) {
        delete m_handler->PresetBatchItem;
        m_handler->PresetBatchItem = new TqzGoodsBatchItem();
    }
    // One request reserves the serial rows' ids of every line.
    const int count = rows.RecordCount();
    // GetStepId is taken to return the last id of the reserved block: for 3 rows and a result of
    // 103 the ids are 101, 102 and 103.
    qint64 nextId = processor ? Framework()->GetStepId(count) - count + 1 : 0;
    bool first = true;
    for (; !rows.Eof(); rows.Next()) {
        if (batched) {
            TqzGoodsBatchItem *batch = m_handler->PresetBatchItem;
            batch->BatchId = rows.FieldByName(QStringLiteral("BatchId")).AsLargeInt();
            batch->BatchCode = rows.FieldByName(QStringLiteral("BatchCode")).AsString();
            batch->MadeDate = dateOrNone(rows.FieldByName(QStringLiteral("MadeDate")).Value());
            batch->OverDate = dateOrNone(rows.FieldByName(QStringLiteral("OverDate")).Value());
            batch->Area = rows.FieldByName(QStringLiteral("Area")).AsString();
            batch->Qty = rows.FieldByName(QStringLiteral("StockQty")).AsFloat();
            // Rounded to four decimals: 12.34567 becomes 123456.7, then 123457, then 12.3457.
            batch->CostPrice = double(qRound64(rows.FieldByName(QStringLiteral("CostPrice")).AsFloat() * 10000)) / 10000;
        }
        if (!first) {
            m_billForm->PostPendingEdit();
            lines->Append();
        }
        first = false;
        // The goods id goes in between tildes, "~15~" for goods 15, with quantity 1, since a line
        // stands for one serial number.
        m_billForm->AddDetailGoods(QStringLiteral("~%1~").arg(rows.FieldByName(QStringLiteral("GoodsId")).AsLargeInt()), 1);
        if (processor) {
            TDADataTable one;
            one.SetFieldDefs({TDAFieldDef(QStringLiteral("SEQUENCECODE"), TDADataType::String, 200),
                              TDAFieldDef(QStringLiteral("Remark"), TDADataType::String, 4000)});
            one.Open();
            one.AddLoadedRow({rows.FieldByName(QStringLiteral("SequenceCode")).Value(),
                              rows.FieldByName(QStringLiteral("Remark")).Value()});
            processor->AddSequenceCodeFast(one, nextId++);
        }
    }
    m_billForm->PostPendingEdit();
    // Leaves an empty current line, which the first row of the next number fills.
    lines->Append();
    IqzBillForm *form = m_billForm;
    if (TcxGridDBTableView *view = form->GetDetailView()) {
        if (TcxGridDBColumn *code = form->GetGridColumnByName(QStringLiteral("cvBillDetailGOODSCODE")))
            view->SetFocusedColumn(code);
        view->setFocus();
        if (view->FocusedRowIndex() >= 0)
            view->SelectRow(view->FocusedRowIndex(), false);
    }
}
