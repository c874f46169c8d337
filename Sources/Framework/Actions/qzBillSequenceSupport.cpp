/*
 * Keeps each serial-managed bill line's quantity equal to its number of serial rows. A click in
 * the quantity cell records the goods and batch, then Execute filters the serial table to the
 * current line, loads the stock numbers for out-going lines and runs the dialog; on OK the row
 * count goes back into the line. The filter is shared state: the count, the stock list and the
 * deletion of old rows work on whatever it shows, so it must be set first. BillOutStockList
 * remembers the store house per line id and decides whether rows chosen earlier are kept. Before a
 * save, counts are checked per line and duplicates across the bill.
 */
#include "qzBillSequenceSupport.h"

#include "qzBillAction.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"

#include "fuSequenceCode.h"
#include "qzCalcEdit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <cmath>

namespace {

// A null id reads as 0, which the callers treat as "none chosen".
qint64 serialIdOf(const TDAField &field)
{
    return field.IsNull() ? 0 : field.AsLargeInt();
}

} // namespace

// A null handler is accepted here; the operations raise when they need it. The stock table is
// owned, the handler is only pointed to.
TqzBillSequenceProcessor::TqzBillSequenceProcessor(TqzBillActionHandler *actionHandler)
    : m_handler(actionHandler), m_stocks(std::make_unique<TDADataTable>(QStringLiteral("SequenceStock")))
{
}

// Defined here because the header only forward-declares TDADataTable, and the unique_ptr needs the
// complete type to delete it.
TqzBillSequenceProcessor::~TqzBillSequenceProcessor() = default;

TqzBillActionHandler *TqzBillSequenceProcessor::ActionHandler() const
{
    // Some methods call this and drop the result, just to raise before they touch anything.
    if (!m_handler)
        throw EqzError(QStringLiteral("不是单据功能类！"));
    return m_handler;
}

qint64 TqzBillSequenceProcessor::GetStoreHouseId()
{
    TqzBillActionHandler *h = ActionHandler();
    // The choice follows the bill type alone: on a MoveGoods bill the line's SrcStoreHouse_Id
    // counts, even when a destination is filled in too.
    const bool fromSource = h->BillConfig->IsBillType(
        QStringList{QStringLiteral("Split"), QStringLiteral("MoveGoods"), QStringLiteral("RepairConvert")});
    return serialIdOf(h->GetDetailDataSet()->FieldByName(fromSource ? QStringLiteral("SrcStoreHouse_Id")
                                                              : QStringLiteral("DestStoreHouse_Id")));
}

TqzSequenceSupportType TqzBillSequenceProcessor::GetSupportType()
{
    TqzBillActionHandler *h = ActionHandler();
    const TqzSequenceSupportType type = h->BillConfig->SequenceSupportType;
    // A fixed type is returned without reading the line, so only dynamic bills depend on the
    // current row. There InOut -1 gives stOutPut, 1 gives stInput and other values stNone.
    if (type != stDynamic)
        return type;
    switch (h->GetDetailDataSet()->FieldByName(QStringLiteral("InOut")).AsInteger()) {
    case -1: return stOutPut;
    case 1: return stInput;
    default: return stNone;
    }
}

qint64 TqzBillSequenceProcessor::GetGoodsId()
{
    // Serial rows are keyed by BaseGoodsId, while the goods list is searched with the line's
    // Goods_Id; the two must not be swapped.
    return serialIdOf(ActionHandler()->GetDetailDataSet()->FieldByName(QStringLiteral("BaseGoodsId")));
}

qint64 TqzBillSequenceProcessor::GetBillId()
{
    return serialIdOf(ActionHandler()->GetBillDataSet()->FieldByName(QStringLiteral("Id_")));
}

qint64 TqzBillSequenceProcessor::GetBillDetailId()
{
    return serialIdOf(ActionHandler()->GetDetailDataSet()->FieldByName(QStringLiteral("Id_")));
}

// --- the quantity column --------------------------------------------------------------

void TqzBillSequenceProcessor::InitQtyColumns(const QList<TcxGridDBColumn *> &columns)
{
    ActionHandler();
    for (TcxGridDBColumn *column : columns) {
        // Null entries are skipped, so a caller may pass columns it did not find.
        if (!column)
            continue;
        auto *calc = new TqzCalcEditProperties();
        calc->DisplayFormat = ClientConfig()->QtyFormat;
        calc->SetMinValue(-9999999999999.0);
        column->SetProperties(calc);
        // The lambda holds a bare this, so the processor has to live as long as the column can
        // open an editor.
        column->OnGetPropertiesForEdit = [this](TcxGridDBColumn *owner, int, TcxCustomEditProperties *&properties) {
            GetPropertiesForEdit(owner, properties);
        };
    }
}

// Decided per line: a line of serial-managed goods takes its quantity
// from the dialog only.
void TqzBillSequenceProcessor::GetPropertiesForEdit(TcxGridDBColumn *column, TcxCustomEditProperties *&)
{
    TqzBillActionHandler *h = ActionHandler();
    // One properties object serves all rows of the column. The read-only state is reset first, or
    // a serial line edited earlier would lock the cell for the next line, also on the early
    // returns below.
    SetQtyColumnReadOnly(column, false);
    if (h->BillStatus != bsNormal)
        return;
    const qint64 goodsId = serialIdOf(h->GetDetailDataSet()->FieldByName(QStringLiteral("Goods_Id")));
    if (goodsId == 0)
        return;
    auto *calc = qobject_cast<TqzCalcEditProperties *>(column->Properties());
    // A column given another kind of properties since InitQtyColumns is left alone.
    if (!calc)
        return;
    // Buttons[0] is written below, so it must exist; as the properties persist, the button is
    // added only once.
    if (calc->Buttons.isEmpty())
        calc->Buttons.append(TcxEditButton());
    // Goods not found in the list are treated as goods without serial numbers.
    const TqzGoodsInfo *goods = h->GoodsList ? h->GoodsList->FindGoods(goodsId) : nullptr;
    if (goods && goods->SequenceManage) {
        calc->Hint = QStringLiteral("双击此处可录入序列号");
        calc->Buttons[0].Kind = TcxEditButtonKind::DropDown;
        SetQtyColumnReadOnly(column, true);
        AddQtyColumnEventHandler(column);
    } else {
        // Undoes what a serial line may have left on the shared properties: hint, button kind and
        // both handlers.
        calc->Hint.clear();
        calc->Buttons[0].Kind = TcxEditButtonKind::Ellipsis;
        ClearQtyColumnEventHandler(column);
    }
}

void TqzBillSequenceProcessor::AddQtyColumnEventHandler(TcxGridDBColumn *column)
{
    auto *calc = qobject_cast<TqzCalcEditProperties *>(column->Properties());
    if (!calc)
        return;
    // Through the virtual operations, so that a subclass's run.
    calc->OnDblClick = [this](TcxCustomEdit *) { RunEventHandler([this] { OnQtyDblClick(nullptr); }); };
    // The button index is passed on, but the handler opens the same dialog for each button.
    calc->OnButtonClick = [this](TcxCustomEdit *, int index) {
        RunEventHandler([this, index] { OnQtyButonClick(nullptr, index); });
    };
}

void TqzBillSequenceProcessor::ClearQtyColumnEventHandler(TcxGridDBColumn *column)
{
    if (auto *calc = qobject_cast<TqzCalcEditProperties *>(column->Properties())) {
        // Without this, a click on a line of ordinary goods would still open the serial dialog.
        calc->OnDblClick = nullptr;
        calc->OnButtonClick = nullptr;
    }
}

void TqzBillSequenceProcessor::SetQtyColumnReadOnly(TcxGridDBColumn *column, bool readOnly)
{
    if (TcxCustomEditProperties *properties = column->Properties())
        properties->ReadOnly = readOnly;
}

void TqzBillSequenceProcessor::OnQtyDblClick(QObject *)
{
    TqzBillActionHandler *h = ActionHandler();
    // Execute works from these two members instead of reading them itself, so they are set on each
    // click. A null GoodsInfo makes it raise.
    GoodsInfo = h->GoodsList ? h->GoodsList->CurGoodsInfo() : nullptr;
    BatchId = serialIdOf(h->GetDetailDataSet()->FieldByName(QStringLiteral("batch_id")));
    Execute();
}

void TqzBillSequenceProcessor::OnQtyButonClick(QObject *, int)
{
    OnQtyDblClick(nullptr);
}

// --- the dialog -----------------------------------------------------------------------

int TqzBillSequenceProcessor::ShowDialog(QWidget *dialog)
{
    // The cast is unchecked: the widget must be a QDialog. An override that shows another dialog
    // must return QDialog::Accepted for the rows to be taken over.
    return static_cast<QDialog *>(dialog)->exec();
}

void TqzBillSequenceProcessor::Execute()
{
    // Tested before the handler, so a disabled processor returns quietly even without one.
    if (!Enabled)
        return;
    TqzBillActionHandler *h = ActionHandler();
    // Neither progress window (the lines being filled use the title-only
    // one) stays over the dialog; asking for an instance moves the
    // title's margin, which the running one keeps.
    const int margin = TopMargin;
    TqzProgressBar *bars[] = {ProgressBarObject(), SimpleProgressBarObject()};
    TopMargin = margin;
    for (TqzProgressBar *bar : bars)
        bar->Pause();
    // A guard, because the steps below can leave by an exception, such as the abort for a missing
    // store house; the bars would otherwise stay paused.
    const auto resume = qScopeGuard([bars] {
        for (TqzProgressBar *bar : bars)
            bar->Resume();
    });
    const TqzSequenceSupportType type = GetSupportType();
    // Must come before FillStocksDataSet, which may delete all rows the serial table shows.
    // Unfiltered, that would take the numbers of the other lines too.
    FilterSequenceDataSet();
    // Only out-going lines pick from stock; for the other types the stock table is not refilled.
    if (type == stOutPut)
        FillStocksDataSet();
    if (!GoodsInfo)
        throw EqzError(QStringLiteral("Assertion failed: 没有当前行的商品！"));

    TfmSequenceCode dialog(type);
    dialog.setWindowTitle(type == stInput ? QStringLiteral("序列号生成") : QStringLiteral("序列号选择"));
    dialog.lbGoodsName->setText(GoodsInfo->name);
    dialog.lbGoodsCode->setText(GoodsInfo->code);
    dialog.lbSpecail->setText(GoodsInfo->Special);
    if (h->IsBillType(QStringLiteral("StockCheck"))) {
        dialog.lcStockCheckDate->setVisible(true);
        dialog.lbStockCheckDate->setText(QLocale().toString(h->GetStockCheckDate().date(), QLocale::ShortFormat));
    }
    dialog.GoodsId = GetGoodsId();
    dialog.BillId = GetBillId();
    dialog.BillDetailId = GetBillDetailId();
    dialog.StoreHouseId = GetStoreHouseId();
    dialog.BatchId = BatchId;
    dialog.StocksDataSet = m_stocks.get();
    dialog.ShowSelectedColumn = ShowSelectedColumn;
    dialog.ShowRemarkColumn = ShowRemarkColumn;
    dialog.SelectOnly = SelectOnly;
    TqzBillDataObject *data = h->BillDataObject;
    // Used only when the data object offers no data source of its own; as a local it lasts through
    // the modal call.
    TDADataSource fallback(data->GetSequenceDetailDataSet());
    dialog.SetDataSource(data->GetSequenceDetailDataSource() ? data->GetSequenceDetailDataSource() : &fallback);
    // On a bill that is not in normal status the numbers can be looked at but not changed.
    if (h->BillStatus != bsNormal)
        dialog.cdsMain->SetReadOnly(true);
    // A cancelled dialog leaves the quantity untouched. The call is virtual, so a subclass can
    // read the dialog's rows instead of having the quantity refreshed.
    if (ShowDialog(&dialog) == QDialog::Accepted)
        DoAfterSequenceCodeEdited(dialog.cdsMain.get());
}

void TqzBillSequenceProcessor::DoAfterSequenceCodeEdited(TDADataTable *)
{
    RefreshDetailQty();
}

void TqzBillSequenceProcessor::FilterSequenceDataSet()
{
    TDADataTable *serials = ActionHandler()->BillDataObject->GetSequenceDetailDataSet();
    // Filtering is off while the expression changes and stays on afterwards, so RecordCount then
    // means the current line's rows. CheckDuplicated switches it off again.
    serials->SetFiltered(false);
    serials->SetFilter(QStringLiteral("GoodsId=%1 and BillDetailId=%2").arg(GetGoodsId()).arg(GetBillDetailId()));
    serials->SetFiltered(true);
}

void TqzBillSequenceProcessor::FillStocksDataSet()
{
    TqzBillActionHandler *h = ActionHandler();
    const qint64 storeHouse = GetStoreHouseId();
    // Stock is looked up per store house, so 0 ends here, before any row is deleted or any entry
    // is made in BillOutStockList.
    if (storeHouse == 0) {
        ShowTip(QStringLiteral("选择序列号必须有确定的仓库，请先选择仓库！"));
        Abort();
    }
    const qint64 lineId = GetBillDetailId();
    // A line without an entry keeps 0 here, which differs from any real store house, so its rows
    // are cleared below. Code that adds rows by another way must register the line first, as
    // AddSequenceCodeFast does.
    qint64 remembered = 0;
    if (const auto found = BillOutStockList.find(lineId); found != BillOutStockList.end())
        remembered = found->second;
    else
        BillOutStockList.emplace(lineId, storeHouse);
    TDADataTable *serials = h->BillDataObject->GetSequenceDetailDataSet();
    if (remembered != storeHouse) {
        // Numbers chosen in another store house are not in this one. Once
        // they are gone the line counts as chosen here, so that the next
        // opening keeps what is chosen now.
        serials->DisableControls();
        const auto enable = qScopeGuard([serials] { serials->EnableControls(); });
        serials->First();
        // Each Delete shrinks the filtered view, so the loop ends when this line has no rows left;
        // rows of other lines are hidden and survive.
        while (!serials->IsEmpty())
            serials->Delete();
        BillOutStockList[lineId] = storeHouse;
    }
    m_stocks->Close();
    // The sort order is dropped before the table is loaded again; the index is added anew after
    // the select.
    m_stocks->SetIndexFieldNames(QString());
    // The stock table stays closed here, since nothing can be chosen on such a bill.
    if (h->BillStatus != bsNormal)
        return;
    // Only ids and a day go into the text; the day as the engine reads it.
    QString day = QStringLiteral("1900-01-01");
    // Without a valid stock-check date the fixed default day is passed.
    if (const QDateTime date = h->GetStockCheckDate(); date.isValid())
        day = date.date().toString(QStringLiteral("yyyy-MM-dd"));
    OpenBySelect(*m_stocks, QStringLiteral("select SequenceCode, Remark from P_SEQUENCESELECTOR(%1,%2,%3,'%4')")
                                .arg(GetGoodsId())
                                .arg(storeHouse)
                                .arg(BatchId)
                                .arg(day));
    m_stocks->AddIndex(QStringLiteral("SequenceCode"), QStringLiteral("SequenceCode"), true);
    m_stocks->SetIndexName(QStringLiteral("SequenceCode"));
    if (serials->IsEmpty())
        return;
    // The stock list offers only what the line does not hold yet.
    QSet<QString> held;
    const int code = serials->Fields().IndexOf(QStringLiteral("SequenceCode"));
    // Letter case is folded on both sides, so a held "a1" also removes "A1" from the offer.
    // CheckDuplicated, by contrast, compares exactly.
    for (int i = 0; i < serials->RecordCount(); ++i)
        held.insert(serials->RowValues(i).value(code).toString().toCaseFolded());
    m_stocks->DisableControls();
    const auto enable = qScopeGuard([this] { m_stocks->EnableControls(); });
    const int stockCode = m_stocks->Fields().IndexOf(QStringLiteral("SequenceCode"));
    // Walks backwards so that a deletion does not shift rows still to be visited. RowValues counts
    // from 0 and SetRecNo from 1: a match at i = 4 is deleted as record 5.
    for (int i = m_stocks->RecordCount() - 1; i >= 0; --i)
        if (held.contains(m_stocks->RowValues(i).value(stockCode).toString().toCaseFolded())) {
            m_stocks->SetRecNo(i + 1);
            m_stocks->Delete();
        }
    m_stocks->First();
}

void TqzBillSequenceProcessor::RefreshDetailQty()
{
    TqzBillActionHandler *h = ActionHandler();
    TDADataTable *lines = h->GetDetailDataSet();
    // The line may already be in edit state when the dialog was opened from its cell, so Edit is
    // called only when needed.
    if (!TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Edit();
    // Counts only the rows the filter shows, so FilterSequenceDataSet must have run for this same
    // line.
    lines->FieldByName(QStringLiteral("Qty")).SetValue(h->BillDataObject->GetSequenceDetailDataSet()->RecordCount());
}

// Ids: one request reserves the block and answers its last id, so no
// other client's id can fall inside it.
void TqzBillSequenceProcessor::AddSequenceCodeFast(TDADataTable &dataSet, qint64 firstId)
{
    TqzBillActionHandler *h = ActionHandler();
    FilterSequenceDataSet();
    // Registers the store house so that the next opening of the dialog finds a match and keeps
    // these rows.
    AddOutStockList(GetBillDetailId(), GetStoreHouseId());
    TDADataTable *serials = h->BillDataObject->GetSequenceDetailDataSet();
    serials->SetBeforePost(nullptr);
    const int count = dataSet.RecordCount();
    if (count > 0) {
        // GetStepId answers the last id of the block: for 3 rows and an answer of 105 the ids are
        // 103, 104 and 105. A caller giving firstId must have reserved that many ids itself.
        qint64 id = firstId > 0 ? firstId : Framework()->GetStepId(count) - count + 1;
        // Read once before the loop, as they are the same for each appended row.
        const qint64 goodsId = GetGoodsId(), billId = GetBillId(), lineId = GetBillDetailId();
        const qint64 storeHouse = GetStoreHouseId();
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            const QDateTime now = QDateTime::currentDateTime();
            serials->Append();
            serials->FieldByName(QStringLiteral("Id_")).SetValue(id++);
            serials->FieldByName(QStringLiteral("SequenceCode"))
                .SetValue(dataSet.FieldByName(QStringLiteral("SEQUENCECODE")).Value());
            serials->FieldByName(QStringLiteral("Remark")).SetValue(dataSet.FieldByName(QStringLiteral("Remark")).Value());
            serials->FieldByName(QStringLiteral("cd_")).SetValue(now);
            serials->FieldByName(QStringLiteral("md_")).SetValue(now);
            serials->FieldByName(QStringLiteral("GoodsId")).SetValue(goodsId);
            serials->FieldByName(QStringLiteral("BillId")).SetValue(billId);
            serials->FieldByName(QStringLiteral("BillDetailId")).SetValue(lineId);
            serials->FieldByName(QStringLiteral("StoreHouseId")).SetValue(storeHouse);
            serials->Post();
        }
    }
    // Runs for an empty input too. Rows the line had before are kept and counted: 2 old and 3 new
    // give a quantity of 5.
    RefreshDetailQty();
}

// --- checks ---------------------------------------------------------------------------

void TqzBillSequenceProcessor::CheckSequenceBeforeSave()
{
    TqzBillActionHandler *h = ActionHandler();
    TDADataTable *lines = h->GetDetailDataSet();
    const qint64 goodsId = serialIdOf(lines->FieldByName(QStringLiteral("Goods_Id")));
    if (goodsId == 0)
        return;
    const TqzGoodsInfo *goods = h->GoodsList ? h->GoodsList->FindGoods(goodsId) : nullptr;
    if (!goods || !goods->SequenceManage)
        return;
    // Rounding absorbs floating-point noise: 2.9999999 counts as 3 and matches three serial rows.
    const qint64 qty = std::llround(lines->FieldByName(QStringLiteral("Qty")).AsFloat());
    FilterSequenceDataSet();
    if (h->BillDataObject->GetSequenceDetailDataSet()->RecordCount() != qty) {
        ShowTip(QStringLiteral("序列号管理的商品数量与序列号明细不符，请核对！"));
        // The abort is an exception; CheckBill catches it, focuses the quantity and stops the
        // save.
        Abort();
    }
}

// Sorted by goods and number with the same exact comparison that finds
// the pairs: a sort that ignored letter case could put "a1" between two
// "A1".
bool TqzBillSequenceProcessor::CheckDuplicated()
{
    TqzBillActionHandler *h = ActionHandler();
    TDADataTable *serials = h->BillDataObject->GetSequenceDetailDataSet();
    // Duplicates can sit on different lines, so the line filter must go. It is not set again here;
    // later users filter for themselves.
    serials->SetFiltered(false);
    if (serials->IsEmpty())
        return false;
    serials->SetIndexFieldNames(QStringLiteral("GoodsId;SequenceCode"));
    const int goodsField = serials->Fields().IndexOf(QStringLiteral("GoodsId"));
    const int codeField = serials->Fields().IndexOf(QStringLiteral("SequenceCode"));
    const int lineField = serials->Fields().IndexOf(QStringLiteral("BillDetailId"));
    // After the sort equal numbers are neighbours, so comparing each row with the one before is
    // enough. For goods 7 with A1, A1, B2 the pair is found at i = 1.
    for (int i = 1; i < serials->RecordCount(); ++i) {
        const QList<QVariant> &before = serials->RowValues(i - 1);
        const QList<QVariant> &row = serials->RowValues(i);
        const QString code = row.value(codeField).toString();
        if (row.value(goodsField).toLongLong() != before.value(goodsField).toLongLong() ||
            code != before.value(codeField).toString())
            continue;
        serials->SetRecNo(i + 1);
        TDADataTable *lines = h->GetDetailDataSet();
        QString name;
        // Locate also moves the line table to the line holding the second number of the pair,
        // which shows the user where it is.
        if (lines->Locate(QStringLiteral("Id_"), {row.value(lineField)}) && h->GoodsList)
            if (const TqzGoodsInfo *goods = h->GoodsList->FindGoods(serialIdOf(lines->FieldByName(QStringLiteral("Goods_Id")))))
                name = goods->name;
        // Second try by the serial row's own goods id, when the line or its goods was not found.
        if (name.isEmpty() && h->GoodsList)
            if (const TqzGoodsInfo *goods = h->GoodsList->FindGoods(row.value(goodsField).toLongLong()))
                name = goods->name;
        ShowTip(QStringLiteral("商品“%1”的序列号“%2”发生重复，请检查！").arg(name, code));
        // Stops at the first pair; further duplicates show up on the next check.
        return true;
    }
    return false;
}

// --- the out-stock list ---------------------------------------------------------------

void TqzBillSequenceProcessor::AddOutStockList(qint64 detailId, qint64 storeHouseId)
{
    ActionHandler();
    // Overwrites an existing entry, unlike the emplace in FillStocksDataSet, which only adds a
    // missing one.
    BillOutStockList[detailId] = storeHouseId;
}

void TqzBillSequenceProcessor::ClearBillOutStockList()
{
    ActionHandler();
    BillOutStockList.clear();
}

void TqzBillSequenceProcessor::RefreshBillOutStockList()
{
    TDADataTable *lines = ActionHandler()->GetDetailDataSet();
    // Emptied before the test below, so a closed or empty line table leaves no stale entries.
    BillOutStockList.clear();
    if (!lines->Active() || lines->IsEmpty())
        return;
    lines->DisableControls();
    const auto enable = qScopeGuard([lines] { lines->EnableControls(); });
    // The cursor has to move, because both getters read the current line. Afterwards the first
    // line is current, not the one before the call.
    for (lines->First(); !lines->Eof(); lines->Next())
        BillOutStockList[GetBillDetailId()] = GetStoreHouseId();
    lines->First();
}
