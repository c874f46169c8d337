/*
 * Defines the serial-number change bill: its registration and the helper classes that the common
 * bill handler works with. The data object marks each line as no stock movement, the validator
 * demands a store house and serial-managed goods, and the sequence processor offers the numbers in
 * stock and looks for duplicates. The processor takes the store house from the bill's header, so
 * one must be chosen before an old number can be picked. BeforeSave walks the lines and refuses
 * the save while a line lacks either number.
 */
#include "qzSequenceChangeAction.h"

#include "fuSequenceChange.h"
#include "hcqzSequenceController.h"

#include "Actions/qzBillConfig.h"
#include "Actions/qzBillGoodsList.h"
#include "qzActionManager.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>

// --- the action -----------------------------------------------------------------------

void TqzSequenceChangeAction::RegisterSelf(const TqzActionClass &cls)
{
    if (TqzActionDescriptor *descriptor =
            ActionRepository()->RegisterAction(qzSequenceIds::SequenceChange, QStringLiteral("序列号调整单"), cls,
                                               &TfmSequenceChange::staticMetaObject, atStockBill)) {
        descriptor->BillTypeCode = QStringLiteral("SequenceChange");
        descriptor->HasGoodsDetail = true;
    }
    TqzBillActionHandler::RegisterSelf(cls);
}

void TqzSequenceChangeAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    BillConfig->SequenceSupportType = stOutPut;
}

void TqzSequenceChangeAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    // Set after the base call, so that these classes replace whatever the base has chosen.
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzSequenceChangeBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzSequenceChangeBillValidator>();
    SequenceProcessorClass = HelperClassOf<QObject, TqzSequenceChangeBillSequenceProcessor>();
}

void TqzSequenceChangeAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    if (!lines || !lines->Active() || lines->IsEmpty())
        return;
    // The walk below moves the table's cursor through all the lines; with controls disabled the
    // grid does not follow it.
    lines->DisableControls();
    // Runs on every way out, the abort included: the controls come back on and the grid's focused
    // row is selected again.
    const auto done = qScopeGuard([this, lines] {
        lines->EnableControls();
        IqzBillForm *form = qobject_cast<IqzBillForm *>(GetActionForm());
        if (TcxGridDBTableView *view = form ? form->GetActivedGridView() : nullptr)
            if (view->FocusedRowIndex() >= 0)
                view->SelectRow(view->FocusedRowIndex(), false);
    });
    for (lines->First(); !lines->Eof(); lines->Next()) {
        struct Need
        {
            const char *field;
            const char *tip;
        };
        for (const Need &need : {Need{"OldSequenceCode", "调整前序列号不能为空！"},
                                 Need{"NewSequenceCode", "调整后序列号不能为空！"}}) {
            // Blanks count as empty: a new number of two spaces is refused like a missing one. On
            // each line the old number is checked before the new one.
            if (!lines->FieldByName(QLatin1String(need.field)).AsString().trimmed().isEmpty())
                continue;
            // The controls come on before the tip, so that the grid shows the failing line, where
            // the cursor still stands, and its field can take the focus.
            lines->EnableControls();
            ShowTip(QString::fromUtf8(need.tip));
            if (Validator)
                Validator->FocusField(QLatin1String(need.field));
            // Pairs with the EnableControls in the guard, which still runs after this; without it
            // the controls would be enabled once too often.
            lines->DisableControls();
            Abort();
        }
    }
}

// --- the lines ------------------------------------------------------------------------

void TqzSequenceChangeBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    // The base goes first, so that the 0 below is the final value: a changed number brings goods
    // neither in nor out.
    TqzBillDataObject::DoDetailBeforePost(table);
    if (TDAField *inOut = table.FindField(QStringLiteral("InOut")))
        inOut->SetValue(0);
}

// --- the checks -----------------------------------------------------------------------

bool TqzSequenceChangeBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    // Null and 0 both mean that no store house is chosen. The header field is the one
    // GetStoreHouseId reads for the list of numbers.
    if (!BillValueIsNull(QStringLiteral("DESTSTOREHOUSE_ID")) &&
        GetBillValue(QStringLiteral("DESTSTOREHOUSE_ID")).toLongLong() != 0)
        return true;
    if (IqzBillForm *form = GetFormIntf())
        form->SetControlFocus(QStringLiteral("edStoreHouse"));
    ShowTip(QStringLiteral("请选择仓库！"));
    return false;
}

bool TqzSequenceChangeBillValidator::CheckSelectedGoods(TqzGoodsInfo *goodsInfo)
{
    if (!TqzBillValidator::CheckSelectedGoods(goodsInfo))
        return false;
    // Without goods information there is nothing to judge, so the base's approval stands.
    if (!goodsInfo || goodsInfo->IsSequence())
        return true;
    // Goods may be checked while a progress bar is running; it is paused for the tip and resumes
    // when the guard leaves the scope.
    TqzProgressBar *progress = ProgressBarObject();
    progress->Pause();
    const auto resume = qScopeGuard([progress] { progress->Resume(); });
    ShowTip(QStringLiteral("“%1”不是序列号管理商品！").arg(goodsInfo->name));
    return false;
}

// --- the serial numbers ---------------------------------------------------------------

TqzSequenceChangeBillSequenceProcessor::TqzSequenceChangeBillSequenceProcessor(TqzBillActionHandler *actionHandler)
    : TqzBillSequenceProcessor(actionHandler)
{
    ShowSelectedColumn = false;
    SelectOnly = true;
}

qint64 TqzSequenceChangeBillSequenceProcessor::GetStoreHouseId()
{
    // A missing table, a missing field and a Null value all give 0, which FillStocksDataSet takes
    // as no store house chosen.
    TDADataTable *bill = ActionHandler()->GetBillDataSet();
    const TDAField *store = bill ? bill->FindField(QStringLiteral("DESTSTOREHOUSE_ID")) : nullptr;
    return store && !store->IsNull() ? store->AsLargeInt() : 0;
}

// Ids only go into the text.
void TqzSequenceChangeBillSequenceProcessor::FillStocksDataSet()
{
    TqzBillActionHandler *h = ActionHandler();
    const qint64 storeHouse = GetStoreHouseId();
    if (storeHouse == 0) {
        ShowTip(QStringLiteral("选择序列号必须有确定的仓库，请先选择仓库！"));
        Abort();
    }
    // Closed before the status test, so that a bill that is not bsNormal is left with a closed
    // list and not with the numbers of an earlier line.
    TDADataTable *stocks = StocksDataSet();
    stocks->Close();
    if (h->BillStatus != bsNormal)
        return;
    // Goods 12 in store house 3 give "where GoodsId=12 and StoreHouseId=3", so only numbers in
    // stock at the bill's own store house are offered.
    OpenBySelect(*stocks,
                 QStringLiteral("select SequenceCode, Remark from SequenceStock where GoodsId=%1 and StoreHouseId=%2")
                     .arg(GetGoodsId())
                     .arg(storeHouse));
}

// Takes the number on the current record of the list into the current bill line, replacing the old
// number there. An empty or closed list changes nothing.
void TqzSequenceChangeBillSequenceProcessor::DoAfterSequenceCodeEdited(TDADataTable *dataSet)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    TDADataTable *lines = ActionHandler()->GetDetailDataSet();
    // A line already being edited is left in that state, so its other pending values stay as they
    // are.
    if (!TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Edit();
    lines->FieldByName(QStringLiteral("OldSequenceCode")).SetValue(dataSet->FieldByName(QStringLiteral("SequenceCode")).Value());
}

// True means that a duplicate was found and reported. The new numbers are examined only when the
// old ones have none, so the user sees one tip at a time.
bool TqzSequenceChangeBillSequenceProcessor::CheckDuplicated()
{
    TDADataTable *lines = ActionHandler()->GetDetailDataSet();
    if (!lines || !lines->Active() || lines->IsEmpty())
        return false;
    lines->DisableControls();
    // findDuplicate leaves the lines sorted when it finds nothing; clearing the index here gives
    // the user's own order back in either case.
    const auto done = qScopeGuard([lines] {
        lines->SetIndexFieldNames(QString());
        lines->EnableControls();
    });
    return findDuplicate(QStringLiteral("OldSequenceCode"), QStringLiteral("商品“%1”的调整前序列号“%2”发生重复，请检查！")) ||
           findDuplicate(QStringLiteral("NewSequenceCode"), QStringLiteral("商品“%1”的调整后序列号“%2”发生重复，请检查！"));
}

// Sorted by goods and code with the exact comparison the pairs are found
// with, so that "a1" cannot fall between two "A1".
bool TqzSequenceChangeBillSequenceProcessor::findDuplicate(const QString &codeField, const QString &tip)
{
    TqzBillActionHandler *h = ActionHandler();
    TDADataTable *lines = h->GetDetailDataSet();
    // Sorting brings equal pairs next to each other, so comparing neighbours is enough. Lines (7,
    // A1), (7, B2), (7, A1) become A1, A1, B2 and match at i = 1; (7, A1) and (8, A1) do not
    // match, as the goods differ.
    lines->SetIndexFieldNames(QStringLiteral("Goods_Id;") + codeField);
    const int goodsField = lines->Fields().IndexOf(QStringLiteral("Goods_Id"));
    const int codeIndex = lines->Fields().IndexOf(codeField);
    const int idField = lines->Fields().IndexOf(QStringLiteral("Id_"));
    for (int i = 1; i < lines->RecordCount(); ++i) {
        const QList<QVariant> &before = lines->RowValues(i - 1);
        const QList<QVariant> &row = lines->RowValues(i);
        const QString code = row.value(codeIndex).toString();
        // Null goods would read as 0, so without the isNull test two lines with no goods and the
        // same code would pass for duplicates.
        if (row.value(goodsField).isNull() || row.value(goodsField).toLongLong() != before.value(goodsField).toLongLong() ||
            code != before.value(codeIndex).toString())
            continue;
        // Id, goods and code are copied out before the index is cleared, since the row's position
        // and its reference belong to the sorted order.
        const QVariant id = row.value(idField);
        const qint64 goodsId = row.value(goodsField).toLongLong();
        lines->SetIndexFieldNames(QString());
        // Found again by its id, the later line of the pair becomes the current one in the user's
        // own order.
        lines->Locate(QStringLiteral("Id_"), {id});
        const TqzGoodsInfo *goods = h->GoodsList ? h->GoodsList->FindGoods(goodsId) : nullptr;
        lines->EnableControls();
        // The two-argument arg replaces both markers in one pass, so a goods name that itself
        // contains "%2" is shown as it is.
        ShowTip(tip.arg(goods ? goods->name : QString(), code));
        // Restores the balance for the EnableControls in CheckDuplicated's guard.
        lines->DisableControls();
        return true;
    }
    return false;
}
