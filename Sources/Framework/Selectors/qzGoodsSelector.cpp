/*
 * Keeps one goods selector with its dialog for the process and loads the dialog's goods table from
 * the server. Loads by class and by name set their own method and arguments on the shared adapter;
 * loadGoods then adds the store house and agency values, fills the table and marks the rows again
 * from ChosenIds. Execute clears the earlier choice, tries the text search and opens the dialog if
 * that finds nothing to take. Results come from the table's current row, from its marked rows, or
 * from ChosenIds.
 */
#include "qzGoodsSelector.h"

#include "fuGoodsSelect.h"
#include "qzBaseInfoSelector.h"
#include "qzClientClasses.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "Actions/qzGridColumnController.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QLineEdit>

namespace qzGoodsSelector {

namespace {

// Returns the slot by reference, so that CreateInstance can fill it and DestroyInstance can empty
// it.
TqzGoodsSelector *&instance()
{
    static TqzGoodsSelector *selector = nullptr;
    return selector;
}

// A column the table lacks gives a null value, which the three helpers below turn into 0, an empty
// text or 0.0. Goods tables with fewer columns can thus be read without an error.
QVariant valueOf(TDADataTable &table, const QString &field)
{
    TDAField *found = table.FindField(field);
    return found ? found->Value() : QVariant();
}

qint64 idOf(TDADataTable &table, const QString &field)
{
    return valueOf(table, field).toLongLong();
}

QString textOf(TDADataTable &table, const QString &field)
{
    return valueOf(table, field).toString();
}

double numberOf(TDADataTable &table, const QString &field)
{
    return valueOf(table, field).toDouble();
}

// The goods kind of the select controller chooses here: one goods, the
// search text typed into the edit.
bool selectGoods(const QString &searchText, bool onlyBaseGoods, qint64 &goodsId)
{
    // This is the shared selector: OnlyBaseGoods and MultiSelect keep these values after the call,
    // so other users must set their own. goodsId is written only when a goods was chosen.
    TqzGoodsSelector *selector = GoodsSelector();
    selector->OnlyBaseGoods = onlyBaseGoods;
    selector->MultiSelect = false;
    selector->QueryText = searchText;
    if (!selector->Execute())
        return false;
    goodsId = selector->GoodsInfo->id;
    return true;
}

// Initialising this constant registers selectGoods when the program's static objects are set up,
// before any selector exists. The value itself carries nothing.
const bool kSelectionInstalled = [] {
    SetGoodsSelection(&selectGoods);
    return true;
}();

const QString kStoped = QStringLiteral("Stoped");

} // namespace

TqzGoodsSelectResult *TqzGoodsSelectResultList::Add()
{
    m_items.push_back(std::make_unique<TqzGoodsSelectResult>());
    return m_items.back().get();
}

TqzGoodsSelectResult *TqzGoodsSelectResultList::GetGoods(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
}

// A call after DestroyInstance builds a new selector with default settings, so callers should ask
// for it again rather than keep the pointer.
TqzGoodsSelector *TqzGoodsSelector::CreateInstance()
{
    TqzGoodsSelector *&selector = instance();
    if (!selector)
        selector = new TqzGoodsSelector();
    return selector;
}

void TqzGoodsSelector::DestroyInstance()
{
    delete instance();
    // Without this the next CreateInstance would hand out the deleted selector.
    instance() = nullptr;
}

TqzGoodsSelector *GoodsSelector()
{
    return TqzGoodsSelector::CreateInstance();
}

TqzGoodsSelector::TqzGoodsSelector() : GoodsInfo(std::make_unique<TqzGoodsInfo>())
{
    Q_UNUSED(kSelectionInstalled);
    ChosenIds.clear();
    // The form is made first because the tables and adapters below are its own. While its
    // constructor runs, those pointers in the selector are still null.
    Form = new TfmGoodsSelect(this);
    ClassTable = Form->cdsGoodsClass.get();
    GoodsTable = Form->cdsGoods.get();
    ClassDataAdapter = Form->ClassDataAdapter.get();
    GoodsDataAdapter = Form->GoodsDataAdapter.get();
    // Both handlers are attached before LoadProperties, so a callback made during loading already
    // finds them.
    GridColumnController = new TqzGridColumnController(Form, Form->cvGoods);
    // The stock shows only where the profile shows stock.
    GridColumnController->OnChangeVisible = [this](bool visible, TcxGridDBColumn *column) {
        if (column == Form->cvGoodsStockQty)
            column->SetVisible(visible && ClientConfig()->DisplayStock);
    };
    // The choice mark is no column a user hides.
    GridColumnController->OnGetColumnReadOnly = [](TDADataTable *settings, bool &readOnly) {
        if (settings && settings->FindField(QStringLiteral("Name"))
            && settings->FieldByName(QStringLiteral("Name")).AsString() == u"选中")
            readOnly = true;
    };
    GridColumnController->LoadProperties();
    EditStyleController()->SetColumnEditingStyle(Form->cvGoodsStockQty, QStringLiteral("StyleQty"));
    StoreHouseId = defaultStoreHouseId();
    Form->SetCanMultiSelect(false);
}

TqzGoodsSelector::~TqzGoodsSelector()
{
    // The tables and adapters are held by the form's smart pointers and end with it; the selector
    // only borrows them.
    delete Form;
}

// The profile is read at each call, so a changed stock setting takes effect when the next Execute
// resets the store house.
qint64 TqzGoodsSelector::defaultStoreHouseId() const
{
    return ClientConfig()->DisplayStock ? 0 : -1000;
}

std::shared_ptr<TRORemoteService> TqzGoodsSelector::BaseInfoService()
{
    if (!m_baseInfoService)
        m_baseInfoService = Framework()->GetROService(QStringLiteral("qzBaseInfoService"));
    return m_baseInfoService;
}

std::shared_ptr<TRORemoteService> TqzGoodsSelector::LookupService()
{
    if (!m_lookupService)
        m_lookupService = Framework()->GetROService(QStringLiteral("qzLookupService"));
    return m_lookupService;
}

bool TqzGoodsSelector::Execute()
{
    // Whatever the answer, the next caller starts from the defaults.
    const auto reset = qScopeGuard([this] {
        StoreHouseId = defaultStoreHouseId();
        AgencyPartnerId = -1;
    });
    // Rows and filter of the previous choice go first, so that the dialog does not open on them.
    if (GoodsTable->Active() && !GoodsTable->IsEmpty()) {
        GoodsTable->Close();
        GoodsTable->SetFiltered(false);
    }
    // Cleared at the start and not at the end, so the caller can still read the chosen ids after
    // Execute returns.
    ChosenIds.clear();
    Form->SetCanMultiSelect(MultiSelect);
    Form->edKeyword->setText(QueryText);
    bool found = false;
    if (!QueryText.isEmpty()) {
        found = Form->TestFuzzyQuery();
        // The text serves one call only; otherwise a later caller that sets none would repeat this
        // search.
        QueryText.clear();
    }
    if (found)
        return true;
    return Form->exec() == QDialog::Accepted;
}

// The server's search may return more than the exact goods, so its rows are compared again here,
// ignoring letter case. The fields are trimmed but the text is not: the caller passes it without
// surrounding blanks. For "yl002" the rows YL002 and YL002X give one match, and YL002 becomes
// current.
bool TqzGoodsSelector::FindExact(const QString &text, bool barCodeFirst)
{
    GetGoodsByName(text, barCodeFirst);
    if (!GoodsTable || !GoodsTable->Active())
        return false;
    QVariant found;
    int matches = 0;
    for (GoodsTable->First(); !GoodsTable->Eof(); GoodsTable->Next())
        for (const char *field : {"CODE_", "BARCODE"})
            if (valueOf(*GoodsTable, QLatin1String(field)).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) {
                // The break below makes a row count once even when its code and its bar code both
                // equal the text.
                ++matches;
                found = valueOf(*GoodsTable, QStringLiteral("ID_"));
                break;
            }
    // The loop has run past the last row, so the match must be located again. Two goods sharing
    // one bar code give 2 matches and the answer false.
    return matches == 1 && GoodsTable->Locate(QStringLiteral("ID_"), {found});
}

qint64 TqzGoodsSelector::GetResultId() const
{
    if (!GoodsTable->Active() || GoodsTable->IsEmpty())
        return -1;
    // Without such a column, or with a null in it, the answer is 0 and not -1.
    return idOf(*GoodsTable, QStringLiteral("id_"));
}

qint64 TqzGoodsSelector::GetCurrentId() const
{
    return IsEmpty() ? -1 : GetResultId();
}

bool TqzGoodsSelector::IsEmpty() const
{
    return !GoodsTable->Active() || GoodsTable->IsEmpty();
}

// Replaces the whole object, so a pointer taken from GoodsInfo earlier is invalid afterwards.
void TqzGoodsSelector::FillResult()
{
    GoodsInfo = CreateGoodsInfoFromDataSet();
}

// Reads the current row without moving, so the caller places the table first. The new object is
// independent of later loads.
std::unique_ptr<TqzGoodsInfo> TqzGoodsSelector::CreateGoodsInfoFromDataSet() const
{
    auto info = std::make_unique<TqzGoodsInfo>();
    TDADataTable &goods = *GoodsTable;
    info->id = idOf(goods, QStringLiteral("id_"));
    info->code = textOf(goods, QStringLiteral("code_"));
    info->barcode = textOf(goods, QStringLiteral("barcode"));
    info->name = textOf(goods, QStringLiteral("name_"));
    info->unitname = textOf(goods, QStringLiteral("unit"));
    info->Special = textOf(goods, QStringLiteral("special"));
    info->BaseGoodsId = idOf(goods, QStringLiteral("BaseGoodsId"));
    info->UnitRate = numberOf(goods, QStringLiteral("Rate"));
    info->SequenceManage = valueOf(goods, QStringLiteral("SequenceManage")).toInt() == 1;
    info->CostEcc = valueOf(goods, QStringLiteral("CostEcc")).toInt();
    return info;
}

// Covers only the rows loaded now. Goods chosen in another class or search stand in ChosenIds but
// not in this list.
std::unique_ptr<TqzGoodsSelectResultList> TqzGoodsSelector::BuildResultList() const
{
    auto list = std::make_unique<TqzGoodsSelectResultList>();
    TDADataTable &goods = *GoodsTable;
    if (!goods.Active())
        return list;
    // The walk moves the current row, which GetResultId and FillResult depend on; the bookmark
    // brings it back.
    const TDABookmark current = goods.GetBookmark();
    for (goods.First(); !goods.Eof(); goods.Next()) {
        if (valueOf(goods, kStoped).toInt() != 1)
            continue;
        TqzGoodsSelectResult *result = list->Add();
        result->Id = idOf(goods, QStringLiteral("Id_"));
        result->BaseGoodsId = idOf(goods, QStringLiteral("BaseGoodsId"));
        result->Code = textOf(goods, QStringLiteral("Code_"));
        result->BarCode = textOf(goods, QStringLiteral("BarCode"));
        result->Name = textOf(goods, QStringLiteral("Name_"));
        result->Unit = textOf(goods, QStringLiteral("Unit"));
        result->Special = textOf(goods, QStringLiteral("Special"));
        result->Py = textOf(goods, QStringLiteral("Py_"));
        result->StockQty = numberOf(goods, QStringLiteral("StockQty"));
        result->PosIndex = numberOf(goods, QStringLiteral("PosIndex"));
        result->Rate = numberOf(goods, QStringLiteral("Rate"));
        result->P6 = textOf(goods, QStringLiteral("P6"));
        result->P7 = textOf(goods, QStringLiteral("P7"));
        result->P8 = textOf(goods, QStringLiteral("P8"));
        result->P9 = textOf(goods, QStringLiteral("P9"));
    }
    if (goods.BookmarkValid(current))
        goods.GotoBookmark(current);
    return list;
}

// Ids are kept as decimal text because restoreMarks compares them with the text of the id column.
// Refusing duplicates keeps the count in ResultAsDelimiterText right.
void TqzGoodsSelector::AddId(qint64 id)
{
    const QString text = QString::number(id);
    if (!ChosenIds.contains(text))
        ChosenIds << text;
}

void TqzGoodsSelector::RemoveId(qint64 id)
{
    ChosenIds.removeAll(QString::number(id));
}

// Ids 12 and 15 give "12;15", or "~12~;~15~" when quoted, with count 2. With nothing chosen the
// text is empty and count is 0.
QString TqzGoodsSelector::ResultAsDelimiterText(int &count, bool quoted) const
{
    QStringList items;
    for (const QString &id : ChosenIds)
        items << (quoted ? QStringLiteral("~%1~").arg(id) : id);
    count = int(items.size());
    return items.join(u';');
}

void TqzGoodsSelector::loadGoods(const std::function<void()> &prepare)
{
    TDADataTable &goods = *GoodsTable;
    goods.DisableControls();
    const auto enable = qScopeGuard([&goods] { goods.EnableControls(); });
    // Runs before the shared parameters are set, so that service and method are already settled
    // for them.
    prepare();
    TRODynamicRequest &call = GoodsDataAdapter->GetDataCall();
    call.ParamByName(u"AStoreHouseId").SetValue(StoreHouseId);
    call.ParamByName(u"AAngencyPartnerId").SetValue(AgencyPartnerId);
    call.ParamByName(u"AAngencyType").SetValue(qint32(AgencyType));
    // The handler is off while restoreMarks posts rows. The guards run in reverse order, also when
    // Fill fails: the handler returns first, then the controls are enabled.
    goods.SetBeforePost(nullptr);
    const auto attach = qScopeGuard([this] {
        GoodsTable->SetBeforePost([this](TDADataTable &table) { Form->cdsGoodsBeforePost(table); });
    });
    GoodsDataAdapter->Fill({&goods});
    GridColumnController->RefreshAlignment();
    restoreMarks();
}

// The marks of the goods chosen before (in other classes or searches) are
// set again, without the handler that would note them a second time. The
// server's column is the goods' stopped flag: a stopped goods that nobody
// chose starts unmarked, or it would be answered as chosen. The mark is the
// client's own and never goes back to the server.
void TqzGoodsSelector::restoreMarks()
{
    TDADataTable &goods = *GoodsTable;
    // A result without the mark or id column is left as it came.
    const int mark = goods.Fields().IndexOf(kStoped);
    const int id = goods.Fields().IndexOf(QStringLiteral("ID_"));
    if (mark < 0 || id < 0)
        return;
    // Rows are compared by position and only differing ones are edited. A stopped goods arrives
    // with 1; if its id is not in ChosenIds, wanted is 0 and the row is rewritten. A null mark
    // reads as 0 and needs no edit unless the goods was chosen.
    for (int row = 0; row < goods.RecordCount(); ++row) {
        const QList<QVariant> &values = goods.RowValues(row);
        const int wanted = ChosenIds.contains(values.at(id).toString()) ? 1 : 0;
        if (values.at(mark).toInt() == wanted)
            continue;
        goods.SetRecNo(row + 1);
        goods.Edit();
        goods.Fields().Field(mark).SetValue(wanted);
        goods.Post();
    }
    // Takes the edits above into the table's data, so they do not remain as pending changes.
    goods.MergeDelta();
    if (!goods.IsEmpty())
        goods.First();
}

void TqzGoodsSelector::GetGoodsByClass(qint64 classId)
{
    loadGoods([this, classId] {
        GoodsDataAdapter->SetRemoteService(LookupService());
        TRODynamicRequest &call = GoodsDataAdapter->GetDataCall();
        call.SetMethodName(OnlyBaseGoods ? QStringLiteral("GetBaseGoodsByClassId") : QStringLiteral("GetGoodsByClassId"));
        call.ParamByName(u"AClassId").SetValue(classId);
    });
    GoodsTable->First();
}

void TqzGoodsSelector::GetGoodsByName(const QString &text, bool barCodeFirst)
{
    // The text is captured by reference, which holds because loadGoods calls the lambda before it
    // returns.
    loadGoods([this, &text, barCodeFirst] {
        GoodsDataAdapter->SetRemoteService(LookupService());
        TRODynamicRequest &call = GoodsDataAdapter->GetDataCall();
        call.SetMethodName(OnlyBaseGoods ? QStringLiteral("GetBaseGoodsByName") : QStringLiteral("GetGoodsByName"));
        call.ParamByName(u"AGoodsName").SetValue(text);
        call.ParamByName(u"AIsBarCodeFirst").SetValue(barCodeFirst);
    });
}

// The empty step leaves service, method and class or search text as the last load set them, so one
// must have run before. Store house and agency values are written anew from the current settings.
void TqzGoodsSelector::RefreshGoods()
{
    loadGoods([] {});
}

void TqzGoodsSelector::DoGridCustomize()
{
    GridColumnController->Execute();
}

} // namespace qzGoodsSelector
