/*
 * Edits a single repair fault and writes it to the server. The inherited editor drives the steps,
 * and the overrides fill in the class, the form, the validator and the remote service. The factory
 * gets this editor when the module registers and gives it up when the module unregisters.
 */
#include "qzRepairFaultEditor.h"

#include "fuRepairFaultEdit.h"
#include "hcqzRepairController.h"

#include "qzClientClasses.h"
#include "qzFramework.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

qint64 TqzRepairFaultEditor::GetBaseInfoActionId()
{
    return qzRepairIds::RepairFault;
}

void TqzRepairFaultEditor::InitDBObjects()
{
    TqzBaseInfoEditor::InitDBObjects();
    if (DataAdapter)
        DataAdapter->SetRemoteService(Framework()->GetROBaseInfoService());
}

void TqzRepairFaultEditor::DoNewRecord()
{
    TqzBaseInfoEditor::DoNewRecord();
    // A negative ClassId means that no class is given, and the field is then left alone; 0 counts
    // as a class.
    if (ClassId >= 0)
        DataTable->FieldByName(QStringLiteral("RepairFaultClassId")).SetValue(ClassId);
}

void TqzRepairFaultEditor::DoSave()
{
    TqzBaseInfoEditor::DoSave();
    // The inherited save comes first, then the table's changes are sent to the server.
    DataAdapter->ApplyUpdates({DataTable});
}

const QMetaObject *TqzRepairFaultEditor::GetEditFormClass()
{
    return &TfmRepairFaultEdit::staticMetaObject;
}

std::unique_ptr<TqzBaseInfoValidator> TqzRepairFaultEditor::NewValidator()
{
    return std::make_unique<TqzRepairFaultValidator>(this);
}

void TqzRepairFaultValidator::CheckBeforeSave()
{
    TqzBaseInfoValidator::CheckBeforeSave();
    TDADataTable *table = Editor->DataTable;
    // The fault's own id goes along with the name and code, so that the fault can be told apart
    // from the others it is compared with.
    ServiceProxy().GetBaseInfoService()->CheckBaseInfo(
        ClientConfig()->CanSameName, ClientConfig()->CanSameCode,
        table->FieldByName(QStringLiteral("Name_")).AsString(), table->FieldByName(QStringLiteral("Code_")).AsString(),
        table->FieldByName(QStringLiteral("id_")).AsLargeInt(), QStringLiteral("RepairFault"));
}

void RegisterRepairFaultEditor()
{
    // An editor already registered for this kind is kept, so the order in which modules register
    // decides which one is used.
    if (!BaseInfoEditorFactory()->FindEditorClass(bitRepairFault))
        BaseInfoEditorFactory()->RegisterEditor(bitRepairFault, EditorClassOf<TqzRepairFaultEditor>());
}

void UnregisterRepairFaultEditor()
{
    // The class is passed as well as the kind, so that another module's editor is not removed by
    // mistake.
    BaseInfoEditorFactory()->UnregisterEditor(bitRepairFault, EditorClassOf<TqzRepairFaultEditor>());
}
