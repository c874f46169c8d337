/*
 * Runs the list window of one kind of base info and lets the user reorder its rows. Loading goes
 * through the list adapter into ListTable, each loader naming its own server method first. Changes
 * gather in the table as a delta, are sent by saving or deleting, and are then followed by a
 * lookup refresh and a change notice. The class loaded last is remembered and handed to the
 * editors. The sorter works on the same kind of table through its grid: BeginSort puts the rows in
 * position order, the moves rewrite position numbers and save them at once, and EndSort gives
 * sorting back to the user.
 */
#include "qzBaseInfoAction.h"

#include "BaseInfoObjects/qzBaseInfoEdit.h"
#include "Actions/qzGridColumnController.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"
#include "qzGridUtils.h"
#include "qzParams.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "DATypes.h"
#include "cxGrid.h"
#include "qzExceptions.h"

#include <QtCore/QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcBaseInfoAction, "qz.client.baseinfo")

namespace {

// The hour-glass while the guard lives.
struct ListWaitCursor
{
    ListWaitCursor() { TqzClientUtils::BeginWait(); }
    // Runs when the scope is left by an exception too, so a failed load does not leave the
    // hour-glass on.
    ~ListWaitCursor() { TqzClientUtils::EndWait(); }
};

// Ignores case, and serves for field names as well as for logical names.
bool isListName(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Answers -1 for no table, a closed or empty one, and a missing or null id. Callers read any
// negative id as "no row".
qint64 currentId(TDADataTable *table)
{
    if (!table || !table->Active() || table->IsEmpty())
        return -1;
    TDAField *id = table->FindField(QStringLiteral("id_"));
    return id && !id->IsNull() ? id->AsLargeInt() : -1;
}

// Skips negative ids, so the answer of currentId can be passed on unchecked.
void locateId(TDADataTable *table, qint64 id)
{
    if (table && table->Active() && id >= 0)
        table->Locate(QStringLiteral("id_"), {id});
}

void refreshLookup(TqzBaseInfoType kind)
{
    Framework()->GetLookupInterface()->RefreshLookup(kind, 0);
}

} // namespace

TqzBaseInfoAction::TqzBaseInfoAction(QObject *owner) : TqzFormAction(owner) {}

// The printer goes first: its preview window belongs to this action.
TqzBaseInfoAction::~TqzBaseInfoAction()
{
    m_printer.reset();
}

// The printer is made at the first call and kept for the later ones. Without a printer class the
// call throws before anything is stored, so the next call tries again.
TqzBaseInfoPrinter *TqzBaseInfoAction::GetPrinter()
{
    if (!m_printer) {
        const TqzBaseInfoPrinterClass printerClass = GetPrinterClass();
        if (!printerClass)
            throw EqzError(QStringLiteral("%1没有打印功能！").arg(GetActionName()));
        m_printer = printerClass(this);
    }
    return m_printer.get();
}

TqzBaseInfoPrinterClass TqzBaseInfoAction::GetPrinterClass()
{
    return BaseInfoPrinterClassOf<TqzBaseInfoPrinter>();
}

void TqzBaseInfoAction::DoPrint()
{
    GetPrinter()->Print();
}

void TqzBaseInfoAction::DoPrintPreview()
{
    GetPrinter()->PrintPreview();
}

void TqzBaseInfoAction::OnInit()
{
    TqzFormAction::OnInit();
    DoInitConfig(Config);
    // May stay empty: DoNewRecord then appends a row right in the list, and DoEditRecord does
    // nothing.
    EditorClass = BaseInfoEditorFactory()->FindEditorClass(BaseInfoType());
}

void TqzBaseInfoAction::DoInitConfig(TqzBaseInfoConfig &config)
{
    config = TqzBaseInfoConfig();
}

void TqzBaseInfoAction::DoRegisterNewPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptNew}, false);
}

void TqzBaseInfoAction::DoRegisterEditPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptEdit, ptDelete}, false);
}

void TqzBaseInfoAction::DoRegisterPrintPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptPrint, ptPrintPreview}, false);
}

// Adds to the permit types of the base action; the three groups come from their own methods, and
// only the Excel right is added here directly.
void TqzBaseInfoAction::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    TqzFormAction::RegisterPermitTypes(descriptor);
    DoRegisterNewPermitTypes(descriptor);
    DoRegisterEditPermitTypes(descriptor);
    DoRegisterPrintPermitTypes(descriptor);
    descriptor.AddPermitTypes({ptExcel}, false);
}

bool TqzBaseInfoAction::Execute()
{
    ListWaitCursor wait;
    const bool result = TqzFormAction::Execute();
    // The focus can be set only after the inherited Execute has run. A form without the interface
    // is left alone, and the result stays the inherited one.
    if (IqzBaseInfoForm *form = GetFormIntf())
        form->FocusFirstNode();
    return result;
}

QWidget *TqzBaseInfoAction::CreateActionForm()
{
    QWidget *form = TqzFormAction::CreateActionForm();
    // The cast gives null for a form without the interface. No column controller is made then,
    // which is why its users test it first.
    auto *intf = qobject_cast<IqzBaseInfoForm *>(form);
    TcxGridDBTableView *view = intf ? intf->GetBaseInfoGridView() : nullptr;
    if (view) {
        GridColumnController = new TqzGridColumnController(this, view, QString());
        TqzDBGridViewHelper helper(view);
        if (TcxGridDBColumn *position = helper.ItemByName(QStringLiteral("cvPosIndex"))) {
            // Earlier sort columns go first, so that the position is the only sort key.
            view->ClearSorting();
            position->SetSortOrder(TcxSortOrder::Ascending);
        }
    }
    return form;
}

void TqzBaseInfoAction::DoGridCustomize()
{
    if (GridColumnController)
        GridColumnController->Execute();
}

IqzBaseInfoForm *TqzBaseInfoAction::GetFormIntf()
{
    return qobject_cast<IqzBaseInfoForm *>(GetActionForm());
}

TcxGridDBTableView *TqzBaseInfoAction::GetBaseInfoGridView()
{
    IqzBaseInfoForm *form = GetFormIntf();
    return form ? form->GetBaseInfoGridView() : nullptr;
}

qint64 TqzBaseInfoAction::GetNextRecordId()
{
    IqzBaseInfoForm *form = GetFormIntf();
    return form ? form->GetNextRecordId() : -1;
}

qint64 TqzBaseInfoAction::GetPrevRecordId()
{
    IqzBaseInfoForm *form = GetFormIntf();
    return form ? form->GetPrevRecordId() : -1;
}

// Looks at the current row only and minds the case, unlike DoBaseInfoFilter. A missing field
// counts as no match.
bool TqzBaseInfoAction::TestFilterFieldValue(const QString &fieldName, const QString &text)
{
    if (!ListTable || !ListTable->Active() || ListTable->IsEmpty())
        return false;
    TDAField *field = ListTable->FindField(fieldName);
    return field && field->AsString().contains(text);
}

// Only the field is turned to upper case, so the text must arrive in upper case: "AB" finds a code
// "ab12", while "ab" does not. One matching field is enough, and fields the table lacks are passed
// over.
bool TqzBaseInfoAction::DoBaseInfoFilter(TDADataTable &table, const QString &text)
{
    for (const char *name : {"Name_", "Code_", "PY_"}) {
        TDAField *field = table.FindField(QLatin1String(name));
        if (field && field->AsString().toUpper().contains(text))
            return true;
    }
    return false;
}

void TqzBaseInfoAction::EditClass(qint64 classId)
{
    if (!Config.HasTree())
        return;
    // The parameter set is reused from call to call; clearing it keeps old values from travelling
    // along with p1.
    Params().Clear();
    Params().AddParam(QStringLiteral("p1"), classId, TDAParamDirection::Input);
    QString action;
    if (isListName(Config.LogicalName, "Goods"))
        action = QStringLiteral("商品类别");
    else if (isListName(Config.LogicalName, "Partner"))
        action = QStringLiteral("往来单位类别");
    else if (isListName(Config.LogicalName, "StoreHouse"))
        action = QStringLiteral("仓库类别");
    else if (isListName(Config.LogicalName, "Employees"))
        action = QStringLiteral("部门信息");
    else if (isListName(Config.LogicalName, "RepairFault"))
        action = QStringLiteral("维修故障类别");
    ActionController()->ExecuteWithParams(action, Params());
}

// True for a row still open in edit or insert, and also for posted changes that have not yet been
// sent and merged.
bool TqzBaseInfoAction::IsEditing()
{
    if (!ListTable || !ListTable->Active())
        return false;
    const TDADatasetState state = ListTable->State();
    if (state == TDADatasetState::Edit || state == TDADatasetState::Insert)
        return true;
    return ListTable->HasDelta();
}

void TqzBaseInfoAction::DoOpenDataSet()
{
    // An open table is left as it is, so calling this again loads nothing twice.
    if (!ListTable || ListTable->Active() || ListTable->LogicalName().isEmpty())
        return;
    {
        TqzDisabledControls off(ListTable);
        ListTable->Open();
    }
    if (GridColumnController)
        GridColumnController->RefreshAlignment();
    // The class tree is loaded together with the list, so it is ready when the list first shows.
    if (Config.HasTree() && ClassTable)
        reopenClassTable();
}

void TqzBaseInfoAction::reopenClassTable()
{
    TqzDisabledControls off(ClassTable);
    // The table is closed first so that the classes are read anew. With an adapter the method name
    // is set each time before the fill; without one the table opens itself.
    ClassTable->Close();
    if (ClassDataAdapter) {
        ClassDataAdapter->GetDataCall().SetMethodName(QStringLiteral("GetData"));
        ClassDataAdapter->Fill({ClassTable}, true);
    } else {
        ClassTable->Open();
    }
}

void TqzBaseInfoAction::DoLoadBaseInfoByClassId(qint64 classId)
{
    TqzDisabledControls off(ListTable);
    // The call object belongs to the adapter and is shared with DoQueryAny and DoRefreshCurrent.
    // Each of them must set the method name and its parameters before Fill, or the previous
    // request would be sent again.
    TRODynamicRequest &call = ListDataAdapter->GetDataCall();
    call.SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
    call.ParamByName(u"ALogicalName").SetValue(ListTable->LogicalName());
    call.ParamByName(u"AClassId").SetValue(classId);
    ListDataAdapter->Fill({ListTable}, true);
    if (GridColumnController)
        GridColumnController->RefreshAlignment();
    // Set only after a successful fill, so a failed load keeps the former class for new records.
    CurrentClassId = classId;
}

void TqzBaseInfoAction::QueryAny()
{
    DoQueryAny();
    DoAfterQueryAny();
}

// The search text and fields go to the server as they are: it binds the
// text and checks every field against the table, and no where text is
// sent.
void TqzBaseInfoAction::DoQueryAny()
{
    TqzDisabledControls off(ListTable);
    TRODynamicRequest &call = ListDataAdapter->GetDataCall();
    // The search does not touch CurrentClassId: a record added after it still gets the class
    // loaded last.
    call.SetMethodName(QStringLiteral("QueryAnyBaseInfo"));
    call.ParamByName(u"ALogicalName").SetValue(Config.LogicalName);
    call.ParamByName(u"AQueryFields").SetValue(QueryFields);
    call.ParamByName(u"AQueryStr").SetValue(QueryText);
    call.ParamByName(u"AWhereClause").SetValue(QString());
    ListDataAdapter->Fill({ListTable}, true);
    if (GridColumnController)
        GridColumnController->RefreshAlignment();
}

// Both ids are read before anything is reloaded, because the reload moves the cursors. With class
// 12 and row 340 current, the tree is reopened and put back on 12, the list of class 12 is loaded
// and the cursor returns to 340. Without a current class the tree is not reopened and -1 goes to
// the server. After a search this brings back the list by class.
void TqzBaseInfoAction::DoRefresh()
{
    qint64 classId = -1;
    if (HasTree() && ClassTable->Active() && !ClassTable->IsEmpty())
        classId = currentId(ClassTable);
    const qint64 listId = currentId(ListTable);
    TqzDisabledControls off(ListTable);
    if (classId >= 0) {
        reopenClassTable();
        locateId(ClassTable, classId);
    }
    DoLoadBaseInfoByClassId(classId);
    locateId(ListTable, listId);
}

// Reads one record into a table of its own and copies it field by field into the list, so the
// other rows and the cursor need no reload. An empty or closed list is refreshed as a whole
// instead.
void TqzBaseInfoAction::DoRefreshCurrent(qint64 id)
{
    if (!ListTable->Active() || ListTable->IsEmpty()) {
        Refresh();
        return;
    }
    const QString logicalName = ListTable->LogicalName();
    // For goods only the receiving table has another name; the request still carries the list's
    // own logical name.
    TDADataTable record(isListName(logicalName, "Goods") ? QStringLiteral("GoodsWithPhoto") : logicalName);
    TRODynamicRequest &call = ListDataAdapter->GetDataCall();
    call.SetMethodName(QStringLiteral("GetBaseInfoById"));
    call.ParamByName(u"ALogicalName").SetValue(logicalName);
    call.ParamByName(u"AObjectId").SetValue(id);
    ListDataAdapter->Fill({&record}, true);
    // The server no longer has the record: the list stays as it is.
    if (record.IsEmpty())
        return;
    record.First();
    // Only the current row is compared, and another id is appended as a new row. To refresh a row
    // already in the list, the cursor must therefore stand on it first.
    if (id != currentId(ListTable)) {
        ListTable->Append();
        ListTable->FieldByName(QStringLiteral("id_")).SetValue(id);
    } else {
        ListTable->Edit();
    }
    try {
        for (int i = 0; i < record.Fields().Count(); ++i) {
            const TDAField &source = record.Field(i);
            // The id is already right: it was set on the appended row, or it is the one that chose
            // the edited row.
            if (isListName(source.Name(), "id_"))
                continue;
            TDAField *target = ListTable->FindField(source.Name());
            // Fields the list does not have are dropped, and calculated ones get their value from
            // the table itself.
            if (target && !target->Calculated())
                target->SetValue(source.Value());
        }
        ListTable->Post();
    } catch (...) {
        // Takes back the half-copied row before the error goes on, so the list does not stay in
        // edit.
        ListTable->Cancel();
        throw;
    }
    // A row read again from the server is no pending change.
    if (ListTable->HasDelta())
        ListTable->MergeDelta();
}

void TqzBaseInfoAction::DoNewRecord()
{
    if (EditorClass) {
        std::unique_ptr<TqzBaseInfoEditor> editor = EditorClass->Create(this);
        // A negative class means that none was loaded; the editor then keeps its own default.
        if (CurrentClassId >= 0)
            editor->ClassId = CurrentClassId;
        editor->Execute(-1);
        return;
    }
    if (!ListTable || !ListTable->Active())
        return;
    // Without an editor the new row stays open in the list for the user to fill in; Save posts and
    // sends it.
    ListTable->Append();
    const QDateTime now = QDateTime::currentDateTime();
    // The id is given here and not by the save, so Save can find the row again by it.
    ListTable->FieldByName(QStringLiteral("ID_")).SetValue(Framework()->GetId());
    ListTable->FieldByName(QStringLiteral("CD_")).SetValue(now);
    ListTable->FieldByName(QStringLiteral("MD_")).SetValue(now);
    // Not every kind has this field or the next one, so they are looked up and set only where they
    // exist.
    if (TDAField *stopped = ListTable->FindField(QStringLiteral("STOPED")))
        stopped->SetValue(0);
    if (TDAField *canLogin = ListTable->FindField(QStringLiteral("CANLOGIN")))
        canLogin->SetValue(1);
}

void TqzBaseInfoAction::DoEditRecord()
{
    if (!ListTable || !ListTable->Active() || ListTable->IsEmpty() || !EditorClass)
        return;
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorClass->Create(this);
    if (CurrentClassId >= 0)
        editor->ClassId = CurrentClassId;
    editor->Execute(currentId(ListTable));
}

// Employees are saved by a server method of their own, which takes the changes in ADeltas; for the
// other kinds the adapter's update call stays unchanged.
void TqzBaseInfoAction::PrepareListAdapter(TDARemoteDataAdapter &adapter) const
{
    if (Config.BaseInfoType != bitEmployee)
        return;
    adapter.UpdateDataCall().SetMethodName(QStringLiteral("SaveEmployee"));
    adapter.UpdateDataCall().ParamByName(u"AId").SetValue(qint64(-1));
    adapter.SetDeltaParam(QStringLiteral("ADeltas"));
}

void TqzBaseInfoAction::DeleteCurrent()
{
    if (!ListTable || !ListTable->Active() || ListTable->IsEmpty())
        return;
    const qint64 id = currentId(ListTable);
    // A failed delete leaves by EqzAbort, so the notice and the refresh below are skipped.
    DoDeleteCurrent();
    NotifyBaseInfoChanged(id);
    refreshLookup(BaseInfoType());
}

void TqzBaseInfoAction::DoDeleteCurrent()
{
    if (ListTable->IsEmpty())
        return;
    // Read before the delete, which moves the cursor to another row; the log and the way back need
    // it.
    const qint64 id = currentId(ListTable);
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要删除此条基本信息吗？")))
        return;
    try {
        ListTable->Delete();
        // Delete removes the row only from the local table; this call sends the removal to the
        // server.
        ListDataAdapter->ApplyUpdates({ListTable});
        refreshLookup(BaseInfoType());
        NotifyBaseInfoChanged(id);
    } catch (const std::exception &e) {
        // The user hears that the record is in use, which is the usual
        // cause; the log keeps what the server said.
        qCWarning(lcBaseInfoAction).noquote()
            << "delete of" << Config.LogicalName << id << "failed:" << QString::fromUtf8(e.what());
        TqzClientUtils::ShowTip(QStringLiteral("该信息已经在业务单据或其它基本信息中使用，不能删除！"));
        // Brings the deleted row back, without which the locate below would not find it. Other
        // unsent changes of the list are dropped too.
        ListTable->CancelUpdates();
        locateId(ListTable, id);
        // The user has already been told, so the abort only stops the callers.
        throw EqzAbort();
    }
}

void TqzBaseInfoAction::Save()
{
    TDAField *idField = ListTable->FindField(QStringLiteral("Id_"));
    qint64 id = -1;
    try {
        if (ListTable->Active() && !ListTable->IsEmpty()) {
            // A browsing table is put into edit first, so Post finds an open row either way.
            if (ListTable->State() == TDADatasetState::Browse)
                ListTable->Edit();
            ListTable->Post();
            id = idField && !idField->IsNull() ? idField->AsLargeInt() : -1;
        }
        DoSave();
    } catch (const EqzAbort &) {
        // An abort is passed on without a tip, because whoever raised it has dealt with the
        // message. The cursor still goes back to the row.
        locateId(ListTable, id);
        throw;
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        locateId(ListTable, id);
        throw EqzAbort();
    }
    locateId(ListTable, id);
    refreshLookup(BaseInfoType());
    NotifyBaseInfoChanged(-1);
}

// Sends the whole delta as one stream.
void TqzBaseInfoAction::DoSave()
{
    if (!ListTable->HasDelta())
        return;
    QByteArray stream;
    TDADataStreamer streamer;
    streamer.Initialize(stream, TDAStreamerInitialization::WriteAccess);
    streamer.WriteDelta(ListTable->GetDelta());
    // The stream is complete only after this, so it must come before the call that sends it.
    streamer.Finalize();
    Framework()->GetBaseInfoInterface()->SaveBaseInfo(ListTable->LogicalName(), stream);
    // Merged only once the server has taken the changes: if the call throws, the delta stays and
    // the save can be repeated.
    ListTable->MergeDelta();
}

void TqzBaseInfoAction::DoCancelEditing()
{
    if (!ListTable || !ListTable->Active())
        return;
    TqzDisabledControls off(ListTable);
    // The open row is dropped first, then the changes already posted but not sent.
    if (ListTable->State() == TDADatasetState::Edit || ListTable->State() == TDADatasetState::Insert)
        ListTable->Cancel();
    ListTable->CancelUpdates();
}

// The server tells every client that the kind changed; the id is not
// passed (a deletion is told as a change of the whole kind).
void TqzBaseInfoAction::DoNotifyBaseInfoChanged(qint64)
{
    TRODynamicRequest request(Framework()->GetROBaseInfoService());
    request.SetMethodName(QStringLiteral("NotifyBaseInfoChanged"));
    request.ParamByName(u"ATableName").SetValue(ListTable ? ListTable->LogicalName() : Config.LogicalName);
    request.ParamByName(u"ADeleteId").SetValue(qint64(-1));
    request.Execute();
}

// Gives the print data the filter of the grid, so the printout has the rows the user sees. With no
// grid or no filter all rows are printed.
void TqzBaseInfoAction::DoFilterPrintDatasets(TDADataTable &dataSet)
{
    TcxGridDBTableView *view = GetBaseInfoGridView();
    QString filter = view ? TqzGridViewHelper(view).GetViewFilterString() : QString();
    if (filter.isEmpty()) {
        dataSet.SetFiltered(false);
        return;
    }
    BeforeApplyPrintFilter(filter);
    // Filtering is off while the text changes and comes on again with the new one.
    dataSet.SetFiltered(false);
    dataSet.SetFilter(filter);
    dataSet.SetFiltered(true);
}

// --- TqzGridSorter ------------------------------------------------------------------

TqzGridSorter::TqzGridSorter(TcxGridDBTableView *view) : View(view), Table(view ? view->DataTable() : nullptr) {}

TcxGridDBColumn *TqzGridSorter::item(const char *name) const
{
    return TqzDBGridViewHelper(View).ItemByName(QLatin1String(name));
}

// Null means that the row has no position, and the moves then do nothing. Other values are rounded
// to whole numbers, 20000.4 to 20000.
QVariant TqzGridSorter::position(int row) const
{
    const QVariant value = View->Value(row, item("cvPosIndex"));
    return TDAValue::IsNull(value) ? QVariant() : QVariant(qint64(std::llround(TDAValue::ToFloat(value))));
}

// The row counts in the order of the view, not of the table, so the id is what links the two.
qint64 TqzGridSorter::idOf(int row) const
{
    return TDAValue::ToLargeInt(View->Value(row, item("cvID")));
}

// Filtering is switched together with sorting: a hidden row or another order would make the row
// above or below no longer the neighbour by position.
void TqzGridSorter::setUserSorting(bool on)
{
    for (int i = 0; i < View->ColumnCount(); ++i) {
        View->Column(i)->Sorting = on;
        View->Column(i)->Filtering = on;
    }
}

// Must come before MoveUp and MoveDown, which do nothing while IsSorting is false.
void TqzGridSorter::BeginSort()
{
    View->ClearSorting();
    if (TcxGridDBColumn *column = item("cvPosIndex"))
        column->SetSortOrder(TcxSortOrder::Ascending);
    IsSorting = true;
    setUserSorting(false);
}

void TqzGridSorter::EndSort()
{
    ListWaitCursor wait;
    View->ClearSorting();
    IsSorting = false;
    setUserSorting(true);
    if (TcxGridDBColumn *column = item("cvPosIndex"))
        column->SetSortOrder(TcxSortOrder::Ascending);
    // The moves save at once, so this sends only what is still pending.
    if (Table && Table->Active() && Table->HasDelta())
        Save();
}

// Takes pairs of id and new position. Rows are found by id because row numbers may shift once a
// position changes; an id not in the table is skipped. The inner block ends the guard before the
// view rebuilds its rows from the new values.
void TqzGridSorter::writePositions(const QList<QPair<qint64, qint64>> &positions)
{
    {
        TqzDisabledControls off(Table);
        for (const auto &[id, value] : positions) {
            if (!Table->Locate(QStringLiteral("id_"), {id}))
                continue;
            Table->Edit();
            Table->FieldByName(QStringLiteral("posindex")).SetValue(value);
            Table->Post();
        }
    }
    View->RefreshRows();
}

void TqzGridSorter::swapWith(int otherRow)
{
    const int row = View->FocusedRowIndex();
    const QVariant mine = position(row);
    const QVariant theirs = position(otherRow);
    if (mine.isNull() || theirs.isNull())
        return;
    // Both ids are read before writing, while the row numbers still hold.
    const qint64 myId = idOf(row);
    const qint64 theirId = idOf(otherRow);
    // Each row takes the other's number: with 10000 and 20000 the focused row gets 20000 and its
    // neighbour 10000. No other row changes.
    writePositions({{myId, theirs.toLongLong()}, {theirId, mine.toLongLong()}});
    Save();
    // The focused row now has another row number; it is searched by id so that the focus moves
    // along and the next step goes on with the same row.
    const int moved = [&] {
        for (int r = 0; r < View->RecordCount(); ++r)
            if (idOf(r) == myId)
                return r;
        return -1;
    }();
    if (moved >= 0)
        View->SetFocusedRowIndex(moved);
}

void TqzGridSorter::MoveUp()
{
    if (!IsSorting || View->RecordCount() <= 1)
        return;
    const int row = View->FocusedRowIndex();
    // Covers the top row as well as no focused row.
    if (row <= 0)
        return;
    swapWith(row - 1);
}

void TqzGridSorter::MoveDown()
{
    if (!IsSorting || View->RecordCount() <= 1)
        return;
    const int row = View->FocusedRowIndex();
    // The last row has none below it: with 5 records row 4 stops here.
    if (row < 0 || row >= View->RecordCount() - 1)
        return;
    swapWith(row + 1);
}

void TqzGridSorter::BeginDrag(int record, int row)
{
    DraggedRecord = record;
    DraggedRow = row;
}

// Dropping puts the dragged row before the target, or behind it when the target is the last row.
// At most two rows get a new position.
void TqzGridSorter::DragDrop(int targetRow)
{
    if (DraggedRow < 0)
        return;
    // A drop on the row itself ends the drag and writes nothing; -1 marks that no drag is running.
    if (targetRow == DraggedRow) {
        DraggedRecord = DraggedRow = -1;
        return;
    }
    const int count = View->RecordCount();
    if (targetRow < 0 || targetRow >= count)
        return;
    const QVariant target = position(targetRow);
    if (target.isNull())
        return;
    const qint64 t = target.toLongLong();
    const qint64 dragged = idOf(DraggedRow);
    QList<QPair<qint64, qint64>> positions;
    if (targetRow == count - 1) {
        // Behind the last row: a target at 50000 gives 60000.
        positions = {{dragged, t + 10000}};
    } else if (targetRow == 0) {
        // Before the first row: a target at 10000 gives 0, and a lower one goes negative.
        positions = {{dragged, t - 10000}};
    } else {
        // The dragged row takes the target's number, and the target moves halfway to the row after
        // it. With 20000 and 30000 the dragged row gets 20000 and the target 25000. Only a gap of
        // 2 or more leaves a whole number strictly between; without a next position the middle is
        // the target's own number.
        const QVariant next = position(targetRow + 1);
        const double n = next.isNull() ? double(t) : next.toDouble();
        // Halves go to the even number.
        const qint64 middle = qint64(std::nearbyint((n - double(t)) / 2 + double(t)));
        positions = {{dragged, t}, {idOf(targetRow), middle}};
    }
    // The drag ends before the write, so an error while saving does not leave it open.
    DraggedRecord = DraggedRow = -1;
    writePositions(positions);
    Save();
}

// DataAdapter and TableName do not come through the constructor and must be set before the first
// move. The notice goes out only when the update did not throw.
void TqzGridSorter::Save()
{
    DataAdapter->UpdateDataCall().SetMethodName(QStringLiteral("UpdateData"));
    DataAdapter->ApplyUpdates({Table});
    Framework()->GetSystemInterface()->NotifyBaseInfoChanged(TableName);
}
