/*
 * Drives the modal editing of one base-information record and keeps the registry that says which
 * editor serves which kind. Initialize builds the window and takes over its table and adapter;
 * Execute then loads or creates the record, shows the window and gives the mark back. Each load
 * passes through LoadRecord, which trades the old record's mark for the new one's, fills the table
 * and settles whether it may be changed. CurrentId and Locked are the shared state: CurrentId must
 * be set before a load, and Locked decides both writability and whether a mark is released. Saving
 * runs the window's checks, then the validator's comparison with the server, then DoSave.
 */
#include "qzBaseInfoEdit.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzActionPermit.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRORemoteService.h"
#include "qzExceptions.h"

#include <QtWidgets/QDialog>

namespace {

bool isEditorName(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The table's controls stay disabled, and the hour-glass shows, while the
// guard lives.
class LoadingGuard
{
public:
    // Pairs each DisableControls and BeginWait with its undoing in reverse order, also when a load
    // throws. A null table only gets the hour-glass.
    explicit LoadingGuard(TDADataTable *table) : m_table(table)
    {
        if (m_table)
            m_table->DisableControls();
        TqzClientUtils::BeginWait();
    }
    ~LoadingGuard()
    {
        TqzClientUtils::EndWait();
        if (m_table)
            m_table->EnableControls();
    }
    // A copy would run the destructor a second time and end a wait and enable controls that it had
    // not begun or disabled.
    LoadingGuard(const LoadingGuard &) = delete;
    LoadingGuard &operator=(const LoadingGuard &) = delete;

private:
    TDADataTable *m_table;
};

// The dataset the server answers a record of the table with: the goods come
// with their photo.
QString recordDatasetName(const QString &logicalName)
{
    return isEditorName(logicalName, "Goods") ? QStringLiteral("GoodsWithPhoto") : logicalName;
}

} // namespace

// --- TqzBaseInfoEditor ------------------------------------------------------------

TqzBaseInfoEditor::TqzBaseInfoEditor(TqzBaseInfoAction *action) : Action(action)
{
    if (action) {
        // The bound list table's own name wins; the configured name serves only while the action
        // has no table.
        LogicalName = action->ListTable ? action->ListTable->LogicalName() : action->Config.LogicalName;
        BaseInfoType = action->BaseInfoType();
    }
}

// Action stays null here, so previous and next do nothing and Save refreshes no list.
TqzBaseInfoEditor::TqzBaseInfoEditor(const QString &logicalName, TqzBaseInfoType baseInfoType)
    : TqzBaseInfoEditor(nullptr)
{
    LogicalName = logicalName;
    BaseInfoType = baseInfoType;
}

// An exception leaving a destructor ends the program, so a failing unlock is swallowed here. The
// copy object and the validator, which point back to this editor, go before the window.
TqzBaseInfoEditor::~TqzBaseInfoEditor()
{
    // A mark left by a load outside Execute goes with the editor.
    try {
        releaseMark();
    } catch (const std::exception &) {
    }
    m_copy.reset();
    Validator.reset();
    delete EditForm;
}

void TqzBaseInfoEditor::Initialize()
{
    EditForm = CreateEditForm();
    IqzBaseInfoEditForm *form = GetFormIntf();
    if (!form)
        throw EqzError(QStringLiteral("创建基本信息编辑窗口失败！"));
    // The window learns its editor before its table and adapter are taken, and the validator comes
    // last so that it can already rely on DataTable.
    form->SetEditor(this);
    InitDBObjects();
    Validator = NewValidator();
}

QDialog *TqzBaseInfoEditor::CreateEditForm()
{
    if (EditForm)
        return EditForm;
    const QMetaObject *formClass = GetEditFormClass();
    if (!formClass)
        return nullptr;
    // Qt finds the constructor by its meta-object, so the window class needs a Q_INVOKABLE
    // constructor taking a QWidget pointer; without a match the result is null. The window must
    // also list IqzBaseInfoEditForm in Q_INTERFACES, or the cast below fails and Initialize raises
    // its error.
    QObject *made = formClass->newInstance(Q_ARG(QWidget *, nullptr));
    auto *dialog = qobject_cast<QDialog *>(made);
    if (!dialog || !qobject_cast<IqzBaseInfoEditForm *>(made)) {
        delete made;
        return nullptr;
    }
    return dialog;
}

IqzBaseInfoEditForm *TqzBaseInfoEditor::GetFormIntf()
{
    return qobject_cast<IqzBaseInfoEditForm *>(EditForm);
}

void TqzBaseInfoEditor::InitDBObjects()
{
    IqzBaseInfoEditForm *form = GetFormIntf();
    DataTable = form->GetDataTable();
    DataAdapter = form->GetDataAdapter();
    DataSource = form->GetDataSource();
    if (DataAdapter)
        DataAdapter->SetRemoteService(Framework()->GetROBaseInfoService());
    // Brings the table in line with IsReadOnly, which starts false. DoSetIsReadOnly returns early
    // when the value is unchanged, so a table left read-only here would stay so.
    if (DataTable)
        DataTable->SetReadOnly(false);
}

std::unique_ptr<TqzBaseInfoValidator> TqzBaseInfoEditor::NewValidator()
{
    // The function returns a bare pointer, which the editor owns from here on.
    if (Action && Action->Config.ValidatorClass)
        return std::unique_ptr<TqzBaseInfoValidator>(Action->Config.ValidatorClass(this));
    return std::make_unique<TqzBaseInfoValidator>(this);
}

std::unique_ptr<TqzBaseInfoCopy> TqzBaseInfoEditor::NewBaseInfoCopy()
{
    return std::make_unique<TqzBaseInfoCopy>(this);
}

TqzBaseInfoCopy *TqzBaseInfoEditor::GetCopyObject()
{
    if (!m_copy)
        m_copy = NewBaseInfoCopy();
    return m_copy.get();
}

qint64 TqzBaseInfoEditor::GetNewId()
{
    return Framework()->GetId();
}

qint64 TqzBaseInfoEditor::GetBaseInfoActionId()
{
    return 0;
}

// Depends on the kind overriding GetBaseInfoActionId: the base answers 0, which raises here.
// AfterLoadRecord comes this way for every existing record whose mark was obtained.
TqzActionPermit *TqzBaseInfoEditor::GetPermitObject()
{
    const qint64 actionId = GetBaseInfoActionId();
    if (actionId <= 0)
        throw EqzError(QStringLiteral("基本信息编辑器没有指定功能编号！"));
    return PermitController()->GetActionPermit(actionId).get();
}

bool TqzBaseInfoEditor::IsEditing(TDADataTable *table)
{
    if (!table || !table->Active())
        return false;
    return table->State() == TDADatasetState::Edit || table->State() == TDADatasetState::Insert;
}

bool TqzBaseInfoEditor::DataTableModified(TDADataTable *table)
{
    // A row still being edited counts as modified even before anything was posted to the delta.
    return table && table->Active() && (IsEditing(table) || table->HasDelta());
}

bool TqzBaseInfoEditor::GetModified()
{
    return DataTableModified(DataTable);
}

void TqzBaseInfoEditor::DoSetIsReadOnly(bool value)
{
    if (!DataTable || value == IsReadOnly)
        return;
    IsReadOnly = value;
    DataTable->SetReadOnly(value);
}

void TqzBaseInfoEditor::releaseMark()
{
    if (!Locked)
        return;
    // Cleared before the call, so an unlock that throws is not tried again by Execute or the
    // destructor.
    Locked = false;
    Framework()->GetBaseInfoInterface()->UnlockBaseInfoEditing();
}

void TqzBaseInfoEditor::LoadRecord(qint64 id)
{
    // The previous record's mark goes first, since Locked can stand for one mark only. The name in
    // LockedUser is cleared as well, so that it cannot be shown for the wrong record.
    releaseMark();
    SetIsReadOnly(false);
    LockedUser.clear();
    // The mark is asked for CurrentId while the data is read by id, so a caller sets CurrentId to
    // the same id beforehand. A negative id asks for no mark and counts as held, which leaves the
    // table writable.
    if (id >= 0)
        Locked = Framework()->GetBaseInfoInterface()->LockBaseInfoEditing(BaseInfoType, CurrentId, LockedUser);
    else
        Locked = true;
    {
        // The block ends before AfterLoadRecord, so overrides of that method run with the controls
        // enabled and the hour-glass gone.
        LoadingGuard loading(DataTable);
        DoLoadRecord(id);
        GetCopyObject()->BindCopyFields();
        SetIsReadOnly(!Locked);
    }
    AfterLoadRecord();
}

void TqzBaseInfoEditor::DoLoadRecord(qint64 id)
{
    // The server answers the goods with their photo; the table keeps the
    // list's name, under which its changes are saved.
    DataTable->SetLogicalName(recordDatasetName(LogicalName));
    TRODynamicRequest &call = DataAdapter->GetDataCall();
    call.SetMethodName(QStringLiteral("GetBaseInfoById"));
    // The request keeps the list's name even when the table is renamed: for goods the parameter is
    // "Goods" while the table is "GoodsWithPhoto" during the fill.
    call.ParamByName(u"ALogicalName").SetValue(LogicalName);
    call.ParamByName(u"AObjectId").SetValue(id);
    try {
        DataAdapter->Fill({DataTable}, true);
    } catch (...) {
        // The name goes back on failure too, since later saving and notifying read it from the
        // table.
        DataTable->SetLogicalName(LogicalName);
        throw;
    }
    DataTable->SetLogicalName(LogicalName);
    // An id the server has no row for leaves the table empty; Execute reads this flag to tell a
    // vanished record from an existing one.
    IsNewRecord = DataTable->IsEmpty();
}

// The record stays read-only while another user holds its mark, whatever
// the permits; otherwise a user without the edit permit only looks at a
// record that exists.
void TqzBaseInfoEditor::AfterLoadRecord()
{
    const bool heldElsewhere = !Locked;
    // The permit is looked up only when the mark is held and the record exists. A new record whose
    // mark is held is therefore writable without the edit permit.
    SetIsReadOnly(heldElsewhere || (!IsNewRecord && !GetPermitObject()->HasPermit(ptEdit)));
}

void TqzBaseInfoEditor::NewRecord()
{
    SetIsReadOnly(false);
    IsNewRecord = true;
    DoNewRecord();
}

void TqzBaseInfoEditor::DoNewRecord()
{
    // The fresh id goes through the normal load, which marks it and fills the table, before the
    // row is appended. Appending needs the table writable, which LoadRecord decides.
    CurrentId = GetNewId();
    LoadRecord(CurrentId);
    const QDateTime now = QDateTime::currentDateTime();
    DataTable->Append();
    DataTable->FieldByName(QStringLiteral("id_")).SetValue(CurrentId);
    DataTable->FieldByName(QStringLiteral("md_")).SetValue(now);
    DataTable->FieldByName(QStringLiteral("cd_")).SetValue(now);
}

void TqzBaseInfoEditor::DoNextRecord()
{
    if (!Action)
        return;
    const qint64 id = Action->GetNextRecordId();
    // At either end of the list the answer is -1, and the current record stays loaded with its
    // mark.
    if (id < 0)
        return;
    CurrentId = id;
    LoadRecord(id);
}

void TqzBaseInfoEditor::DoPrevRecord()
{
    if (!Action)
        return;
    const qint64 id = Action->GetPrevRecordId();
    if (id < 0)
        return;
    CurrentId = id;
    LoadRecord(id);
}

bool TqzBaseInfoEditor::DoCheckInput()
{
    IqzBaseInfoEditForm *form = GetFormIntf();
    const bool ok = form && form->CheckFormInput();
    // The validator is asked only after the window accepts the input. It refuses by raising, so
    // Save is then left by an exception and not by a false result.
    if (ok && Validator)
        Validator->CheckBeforeSave();
    return ok;
}

void TqzBaseInfoEditor::Save()
{
    try {
        // Putting an existing row into edit state and posting it gives it the same path as a row
        // the user is typing in.
        if (DataTable->State() == TDADatasetState::Browse && !DataTable->IsEmpty())
            DataTable->Edit();
        if (IsEditing(DataTable))
            DataTable->Post();
    } catch (const EqzAbort &) {
    } catch (const std::exception &) {
    }
    if (!CheckInput())
        return;
    DoSave();
    if (Action)
        Action->RefreshCurrent(CurrentId);
    if (BaseInfoType != bitPartner) {
        TRODynamicRequest request(Framework()->GetROBaseInfoService());
        request.SetMethodName(QStringLiteral("NotifyBaseInfoChanged"));
        request.ParamByName(u"ATableName").SetValue(DataTable->LogicalName());
        request.ParamByName(u"ADeleteId").SetValue(qint64(-1));
        request.Execute();
    }
}

void TqzBaseInfoEditor::DoSave()
{
    // This base version only stamps and posts the row in the local table. An unchanged record
    // keeps its old "md_".
    if (!GetModified() || !DataTable->FindField(QStringLiteral("md_")))
        return;
    DataTable->Edit();
    DataTable->FieldByName(QStringLiteral("md_")).SetValue(QDateTime::currentDateTime());
    DataTable->Post();
}

void TqzBaseInfoEditor::DoCancel()
{
    if (IsEditing(DataTable)) {
        DataTable->Cancel();
        DataTable->CancelUpdates();
    }
}

void TqzBaseInfoEditor::DoCopyRecord()
{
    GetCopyObject()->CopyIt();
}

void TqzBaseInfoEditor::DoPasteRecord()
{
    GetCopyObject()->PasteIt();
}

bool TqzBaseInfoEditor::Execute(qint64 id)
{
    CurrentId = id;
    bool accepted = false;
    try {
        if (id < 0) {
            NewRecord();
        } else {
            LoadRecord(id);
            // A record gone from the server meanwhile opens as a new one.
            if (IsNewRecord) {
                // NewRecord draws another id, so the vanished id's mark is given back and the new
                // record does not reuse that id.
                releaseMark();
                NewRecord();
            }
        }
        // Runs after the load, so an override can set up the window from the loaded record and its
        // read-only state.
        InitUI();
        accepted = EditForm->exec() == QDialog::Accepted;
    } catch (...) {
        if (Locked) {
            Locked = false;
            // A failing unlock is dropped here so that the caller receives the original exception.
            try {
                Framework()->GetBaseInfoInterface()->UnlockBaseInfoEditing();
            } catch (...) {
            }
        }
        throw;
    }
    if (Locked) {
        Framework()->CheckConnection();
        releaseMark();
    }
    return accepted;
}

// --- TqzBaseInfoEditorFactory ---------------------------------------------------------

void TqzBaseInfoEditorFactory::RegisterEditor(TqzBaseInfoType kind, const TqzBaseInfoEditorClass &editorClass)
{
    // Only the address is stored, so the class object must live until it is unregistered; the
    // static one in EditorClassOf does. A second registration for the same kind changes nothing.
    m_classes.try_emplace(int(kind), &editorClass);
}

void TqzBaseInfoEditorFactory::UnregisterEditor(TqzBaseInfoType kind, const TqzBaseInfoEditorClass &editorClass)
{
    const auto found = m_classes.find(int(kind));
    // The address is compared so that a module whose registration came second cannot remove the
    // first one's entry when it goes.
    if (found != m_classes.end() && found->second == &editorClass)
        m_classes.erase(found);
}

const TqzBaseInfoEditorClass *TqzBaseInfoEditorFactory::FindEditorClass(TqzBaseInfoType kind) const
{
    const auto found = m_classes.find(int(kind));
    return found == m_classes.end() ? nullptr : found->second;
}

std::unique_ptr<TqzBaseInfoEditor> TqzBaseInfoEditorFactory::CreateBaseInfoEditor(TqzBaseInfoType kind,
                                                                                   TqzBaseInfoAction *action) const
{
    const TqzBaseInfoEditorClass *editorClass = FindEditorClass(kind);
    return editorClass ? editorClass->Create(action) : nullptr;
}

TqzBaseInfoEditorFactory *BaseInfoEditorFactory()
{
    // Created on the first call, so modules may register at any point of start-up.
    static TqzBaseInfoEditorFactory factory;
    return &factory;
}

// --- TqzBaseInfoValidator -------------------------------------------------------------

void TqzBaseInfoValidator::RegisterValidateFields(const QString &tableName, const QStringList &fieldNames,
                                                  TDADataTable *dataTable)
{
    // Each call replaces the table name but adds to Values, so all registered fields must exist in
    // the row given for the last name. Integer fields are refused as well.
    TableName = tableName;
    for (const QString &name : fieldNames) {
        const TDAField &field = dataTable->FieldByName(name);
        const TDADataType type = field.DataType();
        if (type != TDADataType::Float && type != TDADataType::Currency && type != TDADataType::Decimal)
            throw EqzError(QStringLiteral("字段%1不是数值字段，不能校验！").arg(name));
        Values[name] = field.AsFloat();
    }
}

TDADataTable *TqzBaseInfoValidator::GetBaseInfoDataSet()
{
    return Editor->DataTable;
}

void TqzBaseInfoValidator::CheckBeforeSave()
{
    if (Values.empty())
        return;
    TDADataTable current(TableName);
    // A separate table and adapter fetch the server's row, leaving the user's edits in the
    // editor's table alone.
    TDARemoteDataAdapter adapter(Framework()->GetAppHost()->GetROService(QStringLiteral("qzBaseInfoService")));
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetValidateBaseInfo"));
    adapter.GetDataCall().ParamByName(u"AObjectId").SetValue(Editor->CurrentId);
    adapter.GetDataCall().ParamByName(u"ATableName").SetValue(TableName);
    adapter.Fill({&current}, true);
    // Without a row on the server, as for a new record, there is nothing to compare.
    if (current.IsEmpty())
        return;
    current.First();
    for (const auto &[name, registered] : Values) {
        // Compares the server's value with the one registered, not with the user's input. If 12.5
        // was registered, changing it to 15 passes while the server still has 12.5, and raises
        // once the server has 13. After moving to another record the values must be registered
        // again, because the row is fetched by CurrentId.
        if (current.FieldByName(name).AsFloat() != registered)
            throw EqzError(QStringLiteral("部份数据已发生修改，请刷新！"));
    }
}

// --- TqzBaseInfoCopy ------------------------------------------------------------------

TqzBaseInfoCopy::TqzBaseInfoCopy(TqzBaseInfoEditor *editor) : Editor(editor)
{
    // A pasted record thus keeps its own place in the manual order.
    SkipFields << QStringLiteral("PosIndex");
}

void TqzBaseInfoCopy::BindCopyFields()
{
    // Called at every load but binds once; a kind that names its own CopyFields keeps them.
    if (!CopyFields.isEmpty() || !Editor->DataTable)
        return;
    const TDAFieldList &fields = Editor->DataTable->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString &name = fields.Field(i).Name();
        if (!isEditorName(name, "id_") && !isEditorName(name, "cd_") && !isEditorName(name, "md_"))
            CopyFields << name;
    }
}

void TqzBaseInfoCopy::CopyIt()
{
    if (CopyFields.isEmpty())
        return;
    // Values run parallel to CopyFields by index, so both must keep the same order until the
    // paste. Skipped fields are copied too and left out only by PasteIt.
    Values.clear();
    for (const QString &name : std::as_const(CopyFields))
        Values << Editor->DataTable->FieldByName(name).Value();
}

void TqzBaseInfoCopy::PasteIt()
{
    if (IsEmpty())
        return;
    for (int i = 0; i < CopyFields.size() && i < Values.size(); ++i) {
        if (!SkipField(CopyFields.at(i)))
            Editor->DataTable->FieldByName(CopyFields.at(i)).SetValue(Values.at(i));
    }
}

void TqzBaseInfoCopy::Clear()
{
    CopyFields.clear();
    SkipFields.clear();
    Values.clear();
}

bool TqzBaseInfoCopy::IsEmpty() const
{
    // Bound fields alone are not enough: until CopyIt has run there is nothing to paste.
    return CopyFields.isEmpty() || Values.isEmpty();
}

void TqzBaseInfoCopy::AddSkipField(const QString &name)
{
    if (!SkipField(name))
        SkipFields << name;
}

bool TqzBaseInfoCopy::SkipField(const QString &name) const
{
    // Case is ignored, so "PosIndex" also covers a column named "posindex".
    return SkipFields.contains(name, Qt::CaseInsensitive);
}
