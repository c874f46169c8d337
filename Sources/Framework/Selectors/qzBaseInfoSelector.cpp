/*
 * Lets the user pick a base record, such as a partner or a storehouse, and answers field lookups
 * by id. The controller ties each registered kind to its view, lookup table, cache and selector,
 * and the selectors share one dialog. A search text or a class becomes filter criteria on the
 * kind's view, and restricted kinds add a limit to them. Goods go another way: they are read from
 * the server by id and chosen through a registered function. The dialog, views and data sets must
 * be in place before selectors are registered, because registration copies pointers to them.
 */
#include "qzBaseInfoSelector.h"

#include "fuAccountSelect.h"
#include "fuSelect.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzGoodsSelector.h"
#include "qzClientIntf.h"
#include "qzFramework.h"
#include "Actions/qzGridColumnController.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "ROTypes.h"
#include "TRORemoteService.h"
#include "cxFilter.h"
#include "cxGrid.h"
#include "cxTreeList.h"

#include <QtCore/QMetaEnum>

namespace {

const QString kId = QStringLiteral("id_");
const QString kName = QStringLiteral("Name_");
const QString kCode = QStringLiteral("Code_");
const QString kPinyin = QStringLiteral("PY_");

// Case is ignored, so "ID_" and "id_" name the same field. Table names are compared here too.
bool isNamed(const QString &name, const QString &expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// The time the partner list was read, on the server's clock, which stamps
// the changes the next incremental read compares with.
QDateTime refreshTime()
{
    // Without a client object there is no server clock to ask, so the local clock stands in.
    return TqzClientObject::HasInstance() ? ClientObject()->ServerNow() : QDateTime::currentDateTime();
}

// The goods record of that id read from the server (no row when the server
// does not know the id).
std::unique_ptr<TDADataTable> readGoods(qint64 id)
{
    TqzFramework *framework = Framework();
    const QByteArray stream = framework->GetBaseInfoInterface()->GetAnyGoodsById(id);
    auto goods = std::make_unique<TDADataTable>(QStringLiteral("Goods"));
    // The table is returned without rows here, so callers test IsEmpty before they trust a value.
    if (stream.isEmpty())
        return goods;
    TDADataStreamer *streamer = framework->GetLookupInterface()->GetLookupStreamer();
    streamer->Initialize(stream, TDAStreamerInitialization::ReadAccess);
    // The guard finalizes the streamer on each way out once Initialize has succeeded, also when
    // ReadDataset throws. The streamer comes from the lookup interface and outlives this function,
    // so it must not be left open on a stream that is about to go.
    struct Finish
    {
        TDADataStreamer *streamer;
        ~Finish() { streamer->Finalize(); }
    } finish{streamer};
    // A stream that carries no "Goods" dataset also ends as an empty table.
    if (streamer->HasDataset(goods->LogicalName()))
        streamer->ReadDataset(goods->LogicalName(), *goods);
    return goods;
}

// The value of a field of the first row, null when there is none.
QVariant firstRowValue(TDADataTable &table, const QString &fieldName)
{
    const int field = table.Fields().IndexOf(fieldName);
    // Both tests come before the read, because row 0 or a field place of -1 would be out of range.
    if (table.IsEmpty() || field < 0)
        return QVariant();
    return table.RowValues(0).at(field);
}

// The place among the shown rows of the row whose field holds the id (-1).
int rowOfId(const TDADataTable &table, int idField, qint64 id)
{
    if (idField < 0)
        return -1;
    // A plain scan from the top, so the cost grows with the list and the first row with the id
    // wins. It reads values by place and leaves the table's current row alone.
    for (int row = 0; row < table.RecordCount(); ++row) {
        const QVariant &value = table.RowValues(row).at(idField);
        // A null id converts to 0, so without the null test a row with no id would answer a search
        // for id 0.
        if (!value.isNull() && value.toLongLong() == id)
            return row;
    }
    return -1;
}

// Keeps the table's controls quiet and its change log off while the cache
// writes rows that came from the server.
class QuietWrites
{
public:
    // The log setting is read before it is switched off, so the destructor can put back what it
    // found. Declare the object in a block that ends before the controls are needed again.
    explicit QuietWrites(TDADataTable &table) : m_table(table), m_logged(table.LogChanges())
    {
        m_table.DisableControls();
        m_table.SetLogChanges(false);
    }
    ~QuietWrites()
    {
        m_table.SetLogChanges(m_logged);
        m_table.EnableControls();
    }

private:
    TDADataTable &m_table;
    // A table whose change log was already off stays off afterwards, because the old setting is
    // restored instead of simply turning the log on.
    bool m_logged;
};

// The function object is built on first use, so a registration made during program start does not
// depend on the order in which static objects are set up.
TqzGoodsSelection &goodsSelection()
{
    static TqzGoodsSelection selection;
    return selection;
}

// Returns a reference to the pointer itself, so that GetInstance can fill it and DestroyInstance
// can reset it.
TqzBaseInfoSelectController *&controllerInstance()
{
    static TqzBaseInfoSelectController *instance = nullptr;
    return instance;
}

// The partners' finance columns, which the profile may hide.
bool isPartnerFinanceField(const QString &fieldName)
{
    return isNamed(fieldName, QStringLiteral("recieve")) || isNamed(fieldName, QStringLiteral("pay"))
        || isNamed(fieldName, QStringLiteral("DELTARECIEVE"));
}

} // namespace

// --- TqzBaseInfoCache --------------------------------------------------------------------

void TqzBaseInfoCache::rebuildItems()
{
    // Items are rebuilt from nothing, so ids that have left the table leave the cache too. With no
    // table or no id column the cache ends up empty.
    m_items.clear();
    if (!Table)
        return;
    TDAFieldList &fields = Table->Fields();
    const int id = fields.IndexOf(kId);
    const int name = fields.IndexOf(kName);
    const int code = fields.IndexOf(kCode);
    if (id < 0)
        return;
    for (int row = 0; row < Table->RecordCount(); ++row) {
        const QList<QVariant> &values = Table->RowValues(row);
        TqzBaseInfoCacheItem item;
        item.Id = values.at(id).toLongLong();
        // A list without a name or code column is still cached, and the missing part keeps its
        // default value.
        if (name >= 0)
            item.Name = values.at(name).toString();
        if (code >= 0)
            item.Code = values.at(code).toString();
        // If two rows carry the same id, the later row replaces the earlier one.
        m_items[item.Id] = std::move(item);
    }
}

// With fromServer false nothing is fetched and the items are rebuilt from the rows the table
// already holds. A kind without a table is left untouched, and LastRefresh does not move.
void TqzBaseInfoCache::Refresh(bool fromServer)
{
    if (!Table)
        return;
    if (fromServer)
        Framework()->GetLookupInterface()->RefreshLookup(BaseInfoType, 0);
    LastRefresh = refreshTime();
    rebuildItems();
}

// The pointer leads into m_items and must not be kept across a Refresh or RemoveItem, which drop
// entries.
const TqzBaseInfoCacheItem *TqzBaseInfoCache::FindItem(qint64 id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : &it->second;
}

// Goods the server does not know answer nothing, rather than the goods
// remembered before.
const TqzBaseInfoCacheItem *TqzBaseInfoCache::goodsItem(qint64 id)
{
    // Only one goods record is remembered. Asking for ids 5, 5 and 7 reads the server twice, for
    // the first 5 and for 7. Id 0 is read each time, so it cannot match a GoodsItem whose Id is 0.
    if (id != GoodsItem.Id || id == 0) {
        const std::unique_ptr<TDADataTable> goods = readGoods(id);
        if (goods->IsEmpty()) {
            ClearGoodsCache();
            return nullptr;
        }
        GoodsItem.Id = firstRowValue(*goods, kId).toLongLong();
        GoodsItem.Name = firstRowValue(*goods, kName).toString();
        GoodsItem.Code = firstRowValue(*goods, kCode).toString();
    }
    return &GoodsItem;
}

// The id, name and code come from the cached items, or from the goods record, and need no open
// table. Other fields are looked up in the table's rows. An unknown id, an unknown field or a
// closed table gives a null value.
QVariant TqzBaseInfoCache::GetFieldValueByKey(qint64 id, const QString &fieldName)
{
    if (isNamed(fieldName, kId) || isNamed(fieldName, kName) || isNamed(fieldName, kCode)) {
        const TqzBaseInfoCacheItem *item = BaseInfoType == bitGoods ? goodsItem(id) : FindItem(id);
        if (!item)
            return QVariant();
        if (isNamed(fieldName, kId))
            return QVariant::fromValue(item->Id);
        return isNamed(fieldName, kName) ? item->Name : item->Code;
    }
    // Read off the rows: the table's current row, which the dialog's grid
    // shows, stays where it is.
    if (!Table || !Table->Active())
        return QVariant();
    const int field = Table->Fields().IndexOf(fieldName);
    const int row = rowOfId(*Table, Table->Fields().IndexOf(kId), id);
    if (field < 0 || row < 0)
        return QVariant();
    return Table->RowValues(row).at(field);
}

// The cached item goes first, so lookups by name or code stop answering even when the table is
// closed and the row cannot be deleted.
void TqzBaseInfoCache::RemoveItem(qint64 id)
{
    m_items.erase(id);
    if (!Table || !Table->Active())
        return;
    // The inner block ends the quiet writes before the dialog filters again below, so the controls
    // are already enabled when the view is rebuilt.
    bool removed = false;
    {
        QuietWrites quiet(*Table);
        const int row = rowOfId(*Table, Table->Fields().IndexOf(kId), id);
        if (row >= 0) {
            // Record numbers count from 1 while rowOfId counts from 0, so row 0 is record 1.
            Table->SetRecNo(row + 1);
            Table->Delete();
            removed = true;
        }
    }
    if (!removed)
        return;
    // The dialog applies its class filter again when it shows this list.
    TqzBaseInfoSelectController *controller = BaseInfoSelectController();
    // The dialog is shared by the kinds, so it is refreshed only when the selector it now shows
    // belongs to this table's setup.
    TqzBaseInfoSelectorSetup *setup = controller->FindSetupByTableName(Table->LogicalName());
    TfmSelect *form = controller->SelectForm();
    if (setup && form && form->Selector && form->Selector->Setup == setup)
        form->tlSelectClick();
}

// --- TqzPartnerCache ---------------------------------------------------------------------

void TqzPartnerCache::Refresh(bool fromServer)
{
    // The first call loads the whole list. Once LastRefresh is valid, later calls fetch only the
    // changes, and fromServer no longer matters.
    if (!Table)
        return;
    if (LastRefresh.isValid()) {
        // The time is taken before the read, so a partner changed while the read runs is picked up
        // by the next one. It is stored only after the read returns, so when the read throws the
        // old time stays and the same span is asked for again.
        const QDateTime started = refreshTime();
        RefreshIncremental();
        LastRefresh = started;
        return;
    }
    Clear();
    if (fromServer)
        Framework()->GetLookupInterface()->RefreshLookup(bitPartner, 0);
    LastRefresh = refreshTime();
    rebuildItems();
}

void TqzPartnerCache::RefreshIncremental()
{
    // The lookup interface is asked first whether there are changes since LastRefresh, which saves
    // the remote read when there are none.
    if (!Framework()->GetLookupInterface()->GetPartnerChanges(LastRefresh))
        return;
    const std::shared_ptr<TRORemoteService> service = Framework()->GetROLookupService();
    TDARemoteDataAdapter adapter(service);
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetPartnerIncremental"));
    adapter.GetDataCall()
        .ParamByName(u"ALastUpdateTime")
        .SetValue(QVariant::fromValue(RODateTime::fromDateTime(LastRefresh)));
    // The changes land in a table of their own and are then merged, so partners that did not
    // change keep their rows and cached items.
    TDADataTable partners(QStringLiteral("Partner"));
    adapter.Fill({&partners});
    MergeRows(partners);
}

// Brings one partner up to date. An empty answer means the server no longer returns that id, so
// the partner is removed from the cache and the list. Otherwise its row is merged like an
// incremental change, and LastRefresh stays as it was.
void TqzPartnerCache::RefreshById(qint64 id)
{
    const std::shared_ptr<TRORemoteService> service = Framework()->GetROLookupService();
    TDARemoteDataAdapter adapter(service);
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetPartnerById"));
    adapter.GetDataCall().ParamByName(u"APartnerId").SetValue(id);
    TDADataTable partners(QStringLiteral("Partner"));
    adapter.Fill({&partners});
    if (partners.IsEmpty())
        RemoveItem(id);
    else
        MergeRows(partners);
}

// The server's dataset and the lookup list may list their fields in
// different orders: each field of the list takes the field of the same
// name, so a list whose order differs is never written into the wrong
// columns.
void TqzPartnerCache::MergeRows(TDADataTable &rows)
{
    TDAFieldList &from = rows.Fields();
    const int id = from.IndexOf(kId);
    const int name = from.IndexOf(kName);
    const int code = from.IndexOf(kCode);
    // Without an id column the incoming rows cannot be matched to cached items or table rows, so
    // nothing is merged.
    if (id < 0)
        return;
    // The cached items are updated in a pass of their own, before the table is looked at, so
    // lookups see the new names even when the table is closed.
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QList<QVariant> &values = rows.RowValues(row);
        TqzBaseInfoCacheItem &item = itemOf(values.at(id).toLongLong());
        item.Id = values.at(id).toLongLong();
        if (name >= 0)
            item.Name = values.at(name).toString();
        if (code >= 0)
            item.Code = values.at(code).toString();
    }
    if (!Table || !Table->Active())
        return;
    QuietWrites quiet(*Table);
    const int tableId = Table->Fields().IndexOf(kId);
    // For each field of the list, its place in the incoming rows, or -1. If the list has id_,
    // Name_, Code_ and the rows have Code_, id_, this holds 1, -1, 0, and Name_ is not written.
    QList<int> sources;
    for (int field = 0; field < Table->FieldCount(); ++field)
        sources << from.IndexOf(Table->Field(field).Name());
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QList<QVariant> &values = rows.RowValues(row);
        // The row is searched for again on each pass, because a row appended earlier in this loop
        // may carry the same id and should then be edited instead of added twice.
        const int at = rowOfId(*Table, tableId, values.at(id).toLongLong());
        if (at >= 0) {
            Table->SetRecNo(at + 1);
            Table->Edit();
        } else {
            Table->Append();
        }
        for (int field = 0; field < sources.size(); ++field) {
            // A field the server did not send keeps its old value in an edited row.
            if (sources.at(field) >= 0)
                Table->SetFieldValue(field, values.at(sources.at(field)));
        }
        Table->Post();
    }
}

// --- Search results ----------------------------------------------------------------------

TqzBaseInfoSearchResult::~TqzBaseInfoSearchResult() = default;

TDADataTable *TqzBaseInfoSearchResult::GetDataSet()
{
    return m_selector->GetDataSet();
}

// Opens a closed table before counting. A selector without a data set counts 0.
int TqzBaseInfoSearchResult::GetRecordCount()
{
    TDADataTable *table = GetDataSet();
    if (!table)
        return 0;
    if (!table->Active())
        table->Open();
    return table->RecordCount();
}

QVariant TqzBaseInfoSearchResult::GetFieldValue(qint64 id, const QString &fieldName)
{
    TDADataTable *table = GetDataSet();
    if (!table)
        return QVariant();
    if (!table->Active())
        table->Open();
    // The value is read by row place, so the row selected in the grid does not move.
    const int field = table->Fields().IndexOf(fieldName);
    const int row = rowOfId(*table, table->Fields().IndexOf(kId), id);
    return field < 0 || row < 0 ? QVariant() : table->RowValues(row).at(field);
}

void TqzBaseInfoSearchResult::GetFieldNames(QStringList &names)
{
    names.clear();
    TDADataTable *table = GetDataSet();
    if (!table)
        return;
    if (!table->Active())
        table->Open();
    for (int field = 0; field < table->FieldCount(); ++field)
        names << table->Field(field).Name();
}

// The rows are the system module's lookup list: fetching again is loading
// that list again (closing it would only empty it).
void TqzBaseInfoSearchResult::Refresh()
{
    if (GetDataSet() && m_selector->Setup)
        Framework()->GetLookupInterface()->RefreshLookup(m_selector->Setup->BaseInfoType, 0);
}

// Goods are fetched from the server on each call, so reading two fields of one record costs two
// requests. An unknown id or field gives null.
QVariant TqzGoodsSearchResult::GetFieldValue(qint64 id, const QString &fieldName)
{
    const std::unique_ptr<TDADataTable> goods = readGoods(id);
    return firstRowValue(*goods, fieldName);
}

// --- TqzBaseInfoSelector -----------------------------------------------------------------

TqzBaseInfoSelector::TqzBaseInfoSelector(TqzBaseInfoSelectController *controller) : Controller(controller) {}

TqzBaseInfoSelector::~TqzBaseInfoSelector()
{
    // Only the column controller is deleted here. The object created as its owner is a child of
    // the dialog and goes with it.
    delete Columns.data();
}

// Attaches the selector to the shared dialog and, when the kind has a layout name and a view,
// creates its column controller. Without a dialog only the search result is made.
void TqzBaseInfoSelector::Create()
{
    SearchResult = CreateSelectData();
    MultiSelect = false;
    TfmSelect *form = GetSelectForm();
    if (!form)
        return;
    form->SetSelector(this);
    const QString layout = GetColumnsLayoutName();
    // The view is asked of the controller and not taken from Setup, which GetSelector fills in
    // only after the selector class's Create has returned.
    TcxGridDBTableView *view = Controller->FindSelectView(GetType());
    if (layout.isEmpty() || !view)
        return;
    // The layout is stored under the owner's name.
    auto *owner = new QObject(form);
    owner->setObjectName(layout);
    Columns = new TqzGridColumnController(owner, view);
    // The handler captures this, which holds because the destructor deletes Columns together with
    // the selector.
    if (GetType() == stPartner)
        Columns->OnChangeVisible = [this](bool visible, TcxGridDBColumn *column) {
            OnChangeColumnVisible(visible, column);
        };
}

std::unique_ptr<TqzBaseInfoSearchResult> TqzBaseInfoSelector::CreateSelectData()
{
    return std::make_unique<TqzBaseInfoSearchResult>(this);
}

// Null until Setup is assigned, and also for a kind with no lookup table, so callers test the
// result.
TDADataTable *TqzBaseInfoSelector::GetDataSet() const
{
    return Setup ? Setup->SearchDataSet : nullptr;
}

TfmSelect *TqzBaseInfoSelector::GetSelectForm() const
{
    return Controller ? Controller->SelectForm() : nullptr;
}

TcxGridDBTableView *TqzBaseInfoSelector::GetActiveView() const
{
    return Setup ? Setup->View : nullptr;
}

void TqzBaseInfoSelector::CheckOpen()
{
    if (TDADataTable *table = GetDataSet(); table && !table->Active())
        table->Open();
}

// When the text leaves exactly one row, that row is the answer and no dialog opens. Otherwise the
// dialog runs and the result tells whether the user accepted. The dialog must exist, and on true
// the chosen id is read with GetResultId.
bool TqzBaseInfoSelector::Select(const QString &text, const QString &caption, qint64 currentId)
{
    TfmSelect *form = GetSelectForm();
    if (form->TestFuzzyQuery(text))
        return true;
    form->setWindowTitle(caption.isEmpty() ? GetSelectorName() : caption);
    if (currentId > 0) {
        // Moves the table to the record chosen before, so the dialog opens on it. Controls are off
        // during the search so they do not follow each step.
        if (TDADataTable *table = GetDataSet()) {
            table->DisableControls();
            table->Locate(QStringLiteral("Id_"), {currentId});
            table->EnableControls();
        }
    }
    return form->exec() == QDialog::Accepted;
}

qint64 TqzBaseInfoSelector::GetResultId()
{
    const QVariant key = GetSelectForm()->GetCurrentKey();
    // -1 stands for no choice, so callers can test for an id above 0.
    return key.isNull() ? -1 : key.toLongLong();
}

void TqzBaseInfoSelector::FreeObject()
{
    // The controller holds its selectors in owning pointers, so the release must go through it, as
    // a direct delete would destroy the object twice. A selector without a controller deletes
    // itself and must have been created with new. The object is gone after this call.
    if (Controller)
        Controller->FreeSelector(this);
    else
        delete this;
}

void TqzBaseInfoSelector::SetMultiSelect(bool value)
{
    if (value == MultiSelect)
        return;
    MultiSelect = value;
    // The dialog is redrawn only if it is showing this selector, since it may be serving another
    // kind.
    if (TfmSelect *form = GetSelectForm(); form && form->Selector == this)
        form->SetupUI();
}

QList<TcxGridDBColumn *> TqzBaseInfoSelector::GetQueryItems() const
{
    QList<TcxGridDBColumn *> columns;
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return columns;
    // The columns a typed text is compared with. A view that lacks one of them, such as the pinyin
    // column, is searched by the rest.
    for (const QString &field : {kName, kPinyin, kCode}) {
        if (TcxGridDBColumn *column = view->GetColumnByFieldName(field))
            columns << column;
    }
    return columns;
}

// Adds one condition per query column, so "ab" becomes Like %ab% on name, pinyin and code. The
// group passed in must join with Or, or a row would have to match in all of them.
void TqzBaseInfoSelector::BuildSearchRoot(TcxFilterCriteriaItemList &group) const
{
    const QString pattern = QLatin1Char('%') + SearchText + QLatin1Char('%');
    for (TcxGridDBColumn *column : GetQueryItems())
        group.AddItem(column->FieldName, TcxFilterOperatorKind::Like, pattern);
}

void TqzBaseInfoSelector::BuildClassRoot(TcxFilterCriteriaItemList &group, const QVariant &classId) const
{
    const QString field = GetClassFieldName();
    TcxGridDBTableView *view = GetActiveView();
    // A kind without a class field, or a view that does not hold its column, gets no condition
    // from the class.
    if (field.isEmpty() || !view)
        return;
    if (TcxGridDBColumn *column = view->GetColumnByFieldName(field))
        group.AddItem(column->FieldName, TcxFilterOperatorKind::Equal, classId.toString());
}

// Replaces the view's criteria with those that build adds. The root is emptied first, so
// conditions of an earlier search do not pile up, and it joins with And unless build changes that.
// The update bracket lets the view take the change as one step.
void TqzBaseInfoSelector::setFilter(const std::function<void(TcxFilterCriteriaItemList &root)> &build)
{
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return;
    TcxDataFilterCriteria &filter = view->Filter();
    view->BeginUpdate();
    filter.Root.Clear();
    filter.Root.BoolOperatorKind = TcxFilterBoolOperatorKind::And;
    build(filter.Root);
    filter.Active = true;
    filter.Changed();
    view->EndUpdate();
}

// Decides whether a filter is to be built. A blank typed text clears the filter and returns false,
// so all rows show. A class search always arrives with an empty text, clears the old filter too,
// and goes on to build its own.
bool TqzBaseInfoSelector::BeforeSearch(bool isTextSearch)
{
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return false;
    if (SearchText.trimmed().isEmpty()) {
        ClearFilter();
        if (isTextSearch)
            return false;
    }
    view->Filter().CaseInsensitive = true;
    return true;
}

void TqzBaseInfoSelector::Search(const QString &text)
{
    CheckOpen();
    SearchText = text;
    if (!BeforeSearch(true))
        return;
    setFilter([this](TcxFilterCriteriaItemList &root) {
        // One matching column is enough, so the root joins with Or here.
        root.BoolOperatorKind = TcxFilterBoolOperatorKind::Or;
        BuildSearchRoot(root);
    });
}

// A class choice replaces the typed text and does not narrow it, which is why SearchText is
// emptied first.
void TqzBaseInfoSelector::SearchByClass(const QVariant &classId)
{
    CheckOpen();
    SearchText.clear();
    if (!BeforeSearch(false))
        return;
    setFilter([&](TcxFilterCriteriaItemList &root) { BuildClassRoot(root, classId); });
}

void TqzBaseInfoSelector::ClearFilter()
{
    // The criteria stay in the filter but no longer apply, until setFilter empties and rebuilds
    // them.
    if (TcxGridDBTableView *view = GetActiveView()) {
        view->Filter().Active = false;
        view->Filter().Changed();
    }
}

void TqzBaseInfoSelector::DoCustomize()
{
    if (Columns)
        Columns->Execute();
}

// A finance column is shown only if the user asks for it and the profile allows it; with the
// profile's setting off, a request to show it hides it again. Other columns are left as the column
// controller set them.
void TqzBaseInfoSelector::OnChangeColumnVisible(bool visible, TcxGridDBColumn *column)
{
    if (column && isPartnerFinanceField(column->FieldName))
        column->SetVisible(visible && ClientConfig()->DisplayPartnerFinancial);
}

// --- Kinds with a limit ------------------------------------------------------------------

bool TqzRestrictedSelector::BeforeSearch(bool)
{
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return false;
    // Unlike the base version, a blank text does not stop the search: true is returned so that the
    // caller still builds a filter with the limit in it.
    if (SearchText.trimmed().isEmpty())
        ClearFilter();
    view->Filter().CaseInsensitive = true;
    return true;
}

// An empty text adds no text group: the limit alone applies, and rows with
// blank names or codes stay in sight.
void TqzRestrictedSelector::Search(const QString &text)
{
    CheckOpen();
    SearchText = text;
    if (!BeforeSearch(true))
        return;
    // The groups are joined by the root's And. For storehouses 3 and 7 and the text "ab" the
    // filter reads: id is 3 or 7, and name, pinyin or code contains "ab".
    setFilter([this](TcxFilterCriteriaItemList &root) {
        BuildLimitRoot(*root.AddItemList(TcxFilterBoolOperatorKind::Or));
        if (!SearchText.trimmed().isEmpty())
            BuildSearchRoot(*root.AddItemList(TcxFilterBoolOperatorKind::Or));
    });
}

void TqzRestrictedSelector::SearchByClass(const QVariant &classId)
{
    CheckOpen();
    SearchText.clear();
    if (!BeforeSearch(false))
        return;
    setFilter([&](TcxFilterCriteriaItemList &root) {
        BuildClassRoot(*root.AddItemList(TcxFilterBoolOperatorKind::Or), classId);
        BuildLimitRoot(*root.AddItemList(TcxFilterBoolOperatorKind::Or));
    });
}

// Clearing removes the text and class conditions but not the limit: the base turns the filter off,
// then setFilter turns it on again with the limit group alone.
void TqzRestrictedSelector::ClearFilter()
{
    TqzBaseInfoSelector::ClearFilter();
    setFilter([this](TcxFilterCriteriaItemList &root) { BuildLimitRoot(*root.AddItemList(TcxFilterBoolOperatorKind::Or)); });
}

void TqzStoreHouseSelector::BuildLimitRoot(TcxFilterCriteriaItemList &group) const
{
    // Without storehouse control, or for an administrator, the group stays empty and sets no
    // condition.
    if (!ClientConfig()->StorehouseControl || PermitController()->GetIsAdmin())
        return;
    const std::vector<qint64> storeHouses = UserPermit()->GetStorehoustList();
    // An empty group would set no condition, which is the opposite of having no permitted
    // storehouse. Asking for id -1 leaves the list without rows instead.
    if (storeHouses.empty()) {
        group.AddItem(kId, TcxFilterOperatorKind::Equal, -1);
        return;
    }
    // One condition per permitted storehouse; the callers pass an Or group, so a row needs to
    // match only one of them.
    for (qint64 id : storeHouses)
        group.AddItem(kId, TcxFilterOperatorKind::Equal, id);
}

void TqzPartnerSelector::BuildLimitRoot(TcxFilterCriteriaItemList &group) const
{
    // The limit compares the partner's MakerId with the current user's id. Users without this
    // restriction get no condition.
    if (UserPermit()->GetOnlyMyPartner())
        group.AddItem(QStringLiteral("MakerId"), TcxFilterOperatorKind::Equal, ClientConfig()->UserId);
}

const TqzSelectorKindInfo &SelectorKindInfo(TqzSelectType kind)
{
    static const std::map<TqzSelectType, TqzSelectorKindInfo> kinds = {
        {stUser, {QStringLiteral("用户选择"), QStringLiteral("Department_Id"), QStringLiteral("UserSelector")}},
        {stStoreHouse,
         {QStringLiteral("仓库选择"), QStringLiteral("STOREHOUSECLASS_ID"), QStringLiteral("StoreHouseSelector")}},
        {stShop, {QStringLiteral("门店选择"), QString(), QString()}},
        {stAccount, {QStringLiteral("会计科目选择"), QString(), QString()}},
        {stPartner, {QStringLiteral("往来单位选择"), QStringLiteral("PartnerClass_Id"), QStringLiteral("PartnerSelector")}},
        {stBillType, {QStringLiteral("单据类型选择"), QString(), QString()}},
        {stGoods, {QStringLiteral("商品选择"), QString(), QString()}},
        {stMaterialFlowCompany, {QStringLiteral("物流公司选择"), QString(), QStringLiteral("MaterialFlowCompanySelector")}},
        {stFactory, {QStringLiteral("厂商选择"), QStringLiteral("FactoryClass_Id"), QStringLiteral("FactorySelector")}},
        {stVendor, {QStringLiteral("供应商选择"), QString(), QString()}},
        {stCustomer, {QStringLiteral("客户选择"), QString(), QString()}},
        {stPOS, {QStringLiteral("POS机选择"), QString(), QString()}},
    };
    // Kinds missing from the table get this one empty entry. Both objects are static, so the
    // returned reference stays valid after the call.
    static const TqzSelectorKindInfo none;
    const auto it = kinds.find(kind);
    return it == kinds.end() ? none : it->second;
}

// --- Accounts and goods ------------------------------------------------------------------

bool TqzAccountSelector::ChildSelect(const QString &parentCodeList, bool onlyLeaf, const QString &text)
{
    // An exception from the selection counts as no choice, and ResultId then keeps its earlier
    // value. An id of 0 or less counts as no choice too.
    try {
        ResultId = GetSelectedId(parentCodeList, onlyLeaf, text);
    } catch (...) {
        return false;
    }
    return ResultId > 0;
}

std::unique_ptr<TqzBaseInfoSearchResult> TqzGoodsSelector::CreateSelectData()
{
    return std::make_unique<TqzGoodsSearchResult>(this);
}

// Goods do not use the shared dialog: the registered function does the choosing, and the caption
// and current id are ignored. Without a registered function the answer is false.
bool TqzGoodsSelector::Select(const QString &text, const QString &, qint64)
{
    const TqzGoodsSelection &selection = GoodsSelection();
    if (!selection)
        return false;
    try {
        // The function writes to a local id, so ResultId changes only after it has reported
        // success.
        qint64 id = 0;
        if (!selection(text, OnlyBaseGoods, id))
            return false;
        ResultId = id;
    } catch (...) {
        return false;
    }
    return ResultId > 0;
}

// Replaces the function registered before. Passing an empty function makes goods selection answer
// false.
void SetGoodsSelection(TqzGoodsSelection selection)
{
    goodsSelection() = std::move(selection);
}

const TqzGoodsSelection &GoodsSelection()
{
    return goodsSelection();
}

// --- TqzBaseInfoSelectController ---------------------------------------------------------

TqzBaseInfoSelectController::TqzBaseInfoSelectController() = default;

TqzBaseInfoSelectController::~TqzBaseInfoSelectController()
{
    // Selectors first: their column layouts belong to the dialog.
    m_selectors.clear();
    // Setups hold plain pointers to the dialog's views and tree, so they go before the dialog
    // does.
    m_setups.clear();
    m_selectForm.reset();
}

// Creates the controller on first use, without any registered kind. RegisterAllSelectors has to
// run before GetSelector can return a selector.
TqzBaseInfoSelectController *TqzBaseInfoSelectController::GetInstance()
{
    TqzBaseInfoSelectController *&instance = controllerInstance();
    if (!instance)
        instance = new TqzBaseInfoSelectController();
    return instance;
}

void TqzBaseInfoSelectController::DestroyInstance()
{
    // The goods kind's selector and its dialog go with the controller.
    qzGoodsSelector::TqzGoodsSelector::DestroyInstance();
    TqzBaseInfoSelectController *&instance = controllerInstance();
    // The global pointer is cleared only if it leads to this controller, so it does not dangle and
    // a different controller stays in place.
    if (SelectController() == instance)
        SetSelectController(nullptr);
    delete instance;
    // With the pointer reset, a second call deletes nothing and a later GetInstance builds a new
    // controller.
    instance = nullptr;
}

TqzBaseInfoSelectController *BaseInfoSelectController()
{
    return TqzBaseInfoSelectController::GetInstance();
}

// The order matters. The dialog owns the views, and RegisterSelector looks up views and data sets
// while it fills each setup, so a kind registered earlier would be left with null pointers.
// Partners get their own cache class, which can fetch changes only.
void TqzBaseInfoSelectController::RegisterAllSelectors()
{
    m_selectForm = std::make_unique<TfmSelect>();
    RegisterViews();
    RegisterDataSets();
    RegisterSelector<TqzUserSelector>(bitEmployee);
    RegisterSelector<TqzStoreHouseSelector>(bitStoreHouse);
    RegisterSelector<TqzShopSelector>(bitShop);
    RegisterSelector<TqzAccountSelector>(bitAccount);
    RegisterSelector<TqzPartnerSelector, TqzPartnerCache>(bitPartner);
    RegisterSelector<TqzBillTypeSelector>(bitBillType);
    RegisterSelector<TqzGoodsSelector>(bitGoods);
    RegisterSelector<TqzMaterialFlowCompanySelector>(bitMaterialFlowCompany);
    RegisterSelector<TqzFactorySelector>(bitFactory);
}

void TqzBaseInfoSelectController::RegisterViews()
{
    m_selectForm->RegisterViews(m_views);
}

// Notes the lookup interface's table and source for each kind. Some kinds listed here, such as
// stDepartment, serve lookups without a selector being registered in RegisterAllSelectors.
void TqzBaseInfoSelectController::RegisterDataSets()
{
    IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface();
    const auto add = [this](TqzSelectType kind, TDADataTable *table, TDADataSource *source) {
        m_searchDataSets[kind] = table;
        m_searchSources[kind] = source;
    };
    add(stUser, lookup->GetUserTable(), lookup->GetUserSource());
    add(stGoodsType, lookup->GetGoodsClassTable(), lookup->GetGoodsClassSource());
    add(stStoreHouse, lookup->GetStoreHouseTable(), lookup->GetStoreHouseSource());
    add(stAccount, lookup->GetAccountTable(), lookup->GetAccountSource());
    add(stDepartment, lookup->GetDepartmentTable(), lookup->GetDepartmentSource());
    add(stPOS, lookup->GetPOSTable(), lookup->GetPOSSource());
    add(stShop, lookup->GetShopTable(), lookup->GetShopSource());
    add(stPartner, lookup->GetPartnerTable(), lookup->GetPartnerSource());
    add(stBillType, lookup->GetBillTypeTable(), lookup->GetBillTypeSource());
    add(stMaterialFlowCompany, lookup->GetMaterialFlowCompanyTable(), lookup->GetMaterialFlowCompanySource());
    add(stFactory, lookup->GetFactoryTable(), lookup->GetFactorySource());
}

void TqzBaseInfoSelectController::RegisterSelector(const TqzSelectorClass &selectorClass, TqzBaseInfoType baseInfoType,
                                                   const std::function<std::unique_ptr<TqzBaseInfoCache>()> &cacheClass)
{
    const TqzSelectType kind = selectorClass.SelectType;
    // Checked before anything is stored, so a kind registered twice throws and the first
    // registration stays intact.
    if (m_selectorClasses.count(kind))
        throw EqzError(QStringLiteral("该类型的选择器已经注册！%1")
                           .arg(QLatin1StringView(QMetaEnum::fromType<TqzSelectType>().valueToKey(kind))));
    m_selectorClasses[kind] = selectorClass;

    auto setup = std::make_unique<TqzBaseInfoSelectorSetup>();
    // A kind that names no cache class gets the plain cache. The setup owns it, and Cache is just
    // a pointer to the same object.
    setup->OwnedCache = cacheClass ? cacheClass() : std::make_unique<TqzBaseInfoCache>();
    setup->Cache = setup->OwnedCache.get();
    setup->SelectType = kind;
    setup->BaseInfoType = baseInfoType;
    setup->SelectorClass = selectorClass;
    setup->TreeList = m_selectForm ? m_selectForm->tlSelect : nullptr;
    setup->View = FindSelectView(kind);
    IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface();
    // Only these kinds have a class tree; for the others TreeSource is not assigned.
    switch (kind) {
    case stUser: setup->TreeSource = lookup->GetDepartmentSource(); break;
    case stStoreHouse: setup->TreeSource = lookup->GetStoreHouseClassSource(); break;
    case stPartner: setup->TreeSource = lookup->GetPartnerClassSource(); break;
    case stFactory: setup->TreeSource = lookup->GetFactoryClassSource(); break;
    default: break;
    }
    setup->SearchDataSet = FindSearchDataSet(kind);
    setup->SearchSource = FindSearchDataSource(kind);

    // The grid view shows the table behind the search source, or nothing when the kind has no
    // source.
    if (setup->View)
        setup->View->SetDataTable(setup->SearchSource ? setup->SearchSource->DataTable() : nullptr);
    // The cache works on the same table object that is registered for searching, so rows it merges
    // or deletes change the searched list as well.
    setup->OwnedCache->Table = setup->SearchDataSet;
    setup->OwnedCache->BaseInfoType = baseInfoType;
    // The name lets RemoveItem find its way back from a table to the setup. Without a data set it
    // stays empty and FindSetupByTableName skips it.
    if (setup->SearchDataSet)
        setup->TableName = setup->SearchDataSet->LogicalName();
    m_setups[kind] = std::move(setup);
}

bool TqzBaseInfoSelectController::SelectorRegistered(TqzSelectType selectType) const
{
    return m_selectorClasses.count(selectType) > 0;
}

TqzBaseInfoSelector *TqzBaseInfoSelectController::GetCreatedSelector(TqzSelectType selectType) const
{
    const auto it = m_selectors.find(selectType);
    return it == m_selectors.end() ? nullptr : it->second.get();
}

// Each kind has one selector, made on the first request and reused afterwards. An unregistered
// kind gives null. The controller keeps ownership, so callers release it through FreeObject and do
// not delete it.
IqzBaseInfoSelector *TqzBaseInfoSelectController::GetSelector(TqzSelectType selectType, bool multiSelect)
{
    TqzBaseInfoSelector *selector = GetCreatedSelector(selectType);
    if (!selector) {
        const auto it = m_selectorClasses.find(selectType);
        if (it == m_selectorClasses.end())
            return nullptr;
        std::unique_ptr<TqzBaseInfoSelector> made = it->second.Create(this);
        // Setup must be assigned before GetDataSet is called, because the table is reached through
        // it.
        made->Setup = FindSetup(selectType);
        if (TDADataTable *table = made->GetDataSet(); table && table->Active())
            table->First();
        selector = made.get();
        m_selectors[selectType] = std::move(made);
    }
    // Set directly, without SetMultiSelect, because SetupUI runs just below and one redraw is
    // enough.
    selector->MultiSelect = multiSelect;
    if (m_selectForm) {
        // The dialog now serves this kind, in place of the kind requested before.
        m_selectForm->SetSelector(selector);
        m_selectForm->SetupUI();
    }
    return selector;
}

void TqzBaseInfoSelectController::FreeSelector(TqzBaseInfoSelector *selector)
{
    for (auto it = m_selectors.begin(); it != m_selectors.end(); ++it) {
        if (it->second.get() == selector) {
            // The dialog's pointer is cleared before the selector is destroyed, so it does not
            // keep the address of a deleted object. The next GetSelector for the kind makes a new
            // one.
            if (m_selectForm && m_selectForm->Selector == selector)
                m_selectForm->SetSelector(nullptr);
            m_selectors.erase(it);
            return;
        }
    }
}

QVariant TqzBaseInfoSelectController::GetFieldValueByKey(TqzSelectType selectType, const QVariant &key,
                                                         const QString &fieldName)
{
    TqzBaseInfoSelectorSetup *setup = FindSetup(selectType);
    if (!setup || key.isNull())
        return QVariant();
    bool number = false;
    // A key given as text works if it is a whole number: "12" looks up id 12, while "abc" gives a
    // null value.
    const qint64 id = key.toLongLong(&number);
    if (!number)
        return QVariant();
    return setup->BaseCache()->GetFieldValueByKey(id, fieldName);
}

// Fills the caches from rows already loaded. It also sets LastRefresh for kinds with a table, so
// from then on a partner Refresh asks only for changes.
void TqzBaseInfoSelectController::InitFindCache()
{
    for (const auto &[kind, setup] : m_setups)
        setup->BaseCache()->Refresh(false);
}

TcxGridDBTableView *TqzBaseInfoSelectController::FindSelectView(TqzSelectType selectType) const
{
    const auto it = m_views.find(selectType);
    return it == m_views.end() ? nullptr : it->second;
}

TDADataSource *TqzBaseInfoSelectController::FindTreeDataSource(TqzSelectType selectType) const
{
    TqzBaseInfoSelectorSetup *setup = FindSetup(selectType);
    return setup ? setup->TreeSource : nullptr;
}

TDADataTable *TqzBaseInfoSelectController::FindSearchDataSet(TqzSelectType selectType) const
{
    const auto it = m_searchDataSets.find(selectType);
    return it == m_searchDataSets.end() ? nullptr : it->second;
}

TDADataSource *TqzBaseInfoSelectController::FindSearchDataSource(TqzSelectType selectType) const
{
    const auto it = m_searchSources.find(selectType);
    return it == m_searchSources.end() ? nullptr : it->second;
}

TqzBaseInfoSelectorSetup *TqzBaseInfoSelectController::FindSetup(TqzSelectType selectType) const
{
    const auto it = m_setups.find(selectType);
    return it == m_setups.end() ? nullptr : it->second.get();
}

TqzBaseInfoSelectorSetup *TqzBaseInfoSelectController::FindSetupByTableName(const QString &tableName) const
{
    for (const auto &[kind, setup] : m_setups) {
        // Setups without a table name are skipped, so an empty name finds nothing. Case is
        // ignored, as it is for field names.
        if (!setup->TableName.isEmpty() && isNamed(setup->TableName, tableName))
            return setup.get();
    }
    return nullptr;
}

const TqzSelectorSetup *TqzBaseInfoSelectController::FindSelectorSetup(TqzSelectType selectType)
{
    // The setup still belongs to the controller, so the pointer is good only as long as the
    // controller lives.
    return FindSetup(selectType);
}

const TqzSelectorSetup *TqzBaseInfoSelectController::FindSelectorSetupByTableName(const QString &tableName)
{
    return FindSetupByTableName(tableName);
}
