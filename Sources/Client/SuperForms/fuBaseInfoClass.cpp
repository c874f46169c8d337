/*
 * Maintains a table of classes as a tree with a panel of fields beside it. Tree and fields share
 * the single table cdsMain, so the focused class, the table's current row and the panel have to
 * stay in step. The action fills that table and has the form rebuild its tree; the form starts
 * siblings and children, checks input and hands saving and deleting back to the action. Saving
 * must run in order: post, ValidateInput, the inherited save, RefreshTree. startNew sets
 * m_newRecord, which keeps UpdateActions from locking the table until the new class is saved or
 * cancelled.
 */
#include "fuBaseInfoClass.h"

#include "fuDBControls.h"

#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"
#include "qzParams.h"

#include "qzExceptions.h"

#include "cxDBEditBinding.h"
#include "cxEdit.h"
#include "cxPageControl.h"
#include "cxTreeList.h"

#include <QtGui/QAction>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <set>

namespace {

qint64 idOf(TDADataTable &table)
{
    // The result is -1 for a closed or empty table, a missing field and a null id alike, so
    // callers need one test, current >= 0.
    TDAField *id = table.Active() && !table.IsEmpty() ? table.FindField(QStringLiteral("Id_")) : nullptr;
    return id && !id->IsNull() ? id->AsLargeInt() : -1;
}

} // namespace

// --- the action ---

QString TqzBaseInfoClassFormAction::ClassTableName()
{
    // The name comes back through the argument. If it stays empty, DoInitConfig stores an empty
    // logical name and DoOpenDataSet loads nothing.
    QString name;
    GetClassTableName(name);
    return name;
}

bool TqzBaseInfoClassFormAction::Execute()
{
    const bool result = TqzBaseInfoAction::Execute();
    OpenDataSet();
    // Focusing comes after OpenDataSet because it needs nodes in the tree.
    if (IqzBaseInfoForm *form = GetFormIntf())
        form->FocusFirstNode();
    return result;
}

bool TqzBaseInfoClassFormAction::ExecuteWithParams(const TqzParams &params)
{
    // Without parameters the id is 0, which selects nothing, just as a negative id does.
    const qint64 classId = params.Count() > 0 ? params.Param(0).Value().toLongLong() : 0;
    const bool result = TqzBaseInfoAction::ExecuteWithParams(params);
    if (classId > 0 && ListTable && ListTable->Active()) {
        // Table cursor and tree focus are both set, so that the fields and the tree show the same
        // class.
        ListTable->Locate(QStringLiteral("Id_"), {classId});
        if (auto *form = qobject_cast<TfmBaseInfoClass *>(GetActionForm()))
            form->ClassTree->SetFocusedKey(classId);
    }
    return result;
}

// Every class of the table, read anew.
void TqzBaseInfoClassFormAction::DoOpenDataSet()
{
    if (!ListTable || !ListDataAdapter || ListTable->LogicalName().isEmpty())
        return;
    {
        // The guard's block closes before RefreshTree is called, so the tree is rebuilt only once
        // the table has been filled and released.
        TqzDisabledControls off(ListTable);
        ListTable->Close();
        ListDataAdapter->GetDataCall().SetMethodName(QStringLiteral("GetData"));
        ListDataAdapter->Fill({ListTable}, true);
    }
    if (auto *form = qobject_cast<TfmBaseInfoClass *>(GetActionForm()))
        form->RefreshTree();
}

void TqzBaseInfoClassFormAction::DoInitConfig(TqzBaseInfoConfig &config)
{
    TqzBaseInfoAction::DoInitConfig(config);
    // Set after the inherited step, so these values win over what it put into the configuration.
    config.LogicalName = ClassTableName();
    config.BaseInfoType = BaseInfoType();
}

void TqzBaseInfoClassFormAction::DoQueryAny()
{
    if (ListTable) {
        TqzDisabledControls off(ListTable);
        ListTable->SetFilter(QString());
        // Filtering goes off and on again, so that the emptied filter is applied even when
        // filtering was on before.
        ListTable->SetFiltered(false);
        ListTable->SetFiltered(true);
    }
    if (auto *form = GetActionFormIntf()) {
        const bool empty = !ListTable || !ListTable->Active() || ListTable->IsEmpty();
        form->SetControlFocus(empty ? QStringLiteral("edQueryAny") : QStringLiteral("edFullName"));
    }
}

// --- the form ---

TfmBaseInfoClass::TfmBaseInfoClass(QWidget *parent) : TfmBaseInfoForm(parent)
{
    aiNew->setText(QStringLiteral("新建同级"));
    pcIndexMode->setTabVisible(1, false);
    // The commands below take the current row of cdsMain for the focused class, so the table has
    // to follow the tree's focus.
    ClassTree->LocateOnFocus = true;

    Panel1 = new QGroupBox(ClientPanel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *fields = new QFormLayout(Panel1);
    auto label = [&](const char *name, const QString &caption, bool required) {
        auto *made = new QLabel(caption, Panel1);
        made->setObjectName(QLatin1String(name));
        if (required)
            made->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold"));
        return made;
    };
    // The edits are tied straight to fields of cdsMain, so saving needs no step that copies values
    // out of the panel.
    edFullName = NewDBTextEdit(Panel1, QStringLiteral("edFullName"), &cdsMain, QStringLiteral("NAME_"));
    edPYCode = NewDBTextEdit(Panel1, QStringLiteral("edPYCode"), &cdsMain, QStringLiteral("PY_"));
    edCode = NewDBTextEdit(Panel1, QStringLiteral("edCode"), &cdsMain, QStringLiteral("CODE_"));
    lbParentType = new TqzDBLookupComboBox(Panel1, &cdsMain, QStringLiteral("PARENTID"));
    lbParentType->setObjectName(QStringLiteral("lbParentType"));
    edRemark = new TqzDBMemo(Panel1, &cdsMain, QStringLiteral("REMARK"));
    edRemark->setObjectName(QStringLiteral("edRemark"));
    fields->addRow(label("cxLabel1", QStringLiteral("类别全称*"), true), edFullName);
    fields->addRow(label("cxLabel2", QStringLiteral("拼 音 码*"), true), edPYCode);
    fields->addRow(label("cxLabel3", QStringLiteral("类别编码"), false), edCode);
    fields->addRow(label("cxLabel4", QStringLiteral("上级类别"), false), lbParentType);
    fields->addRow(label("cxLabel5", QStringLiteral("备    注"), false), edRemark);
    SetClientWidget(Panel1);
    connect(edFullName, &TcxCustomEdit::EditValueChanged, this, &TfmBaseInfoClass::edFullNamePropertiesChange);
    // textEdited fires for each change the user types but not for text set by code, so the pinyin
    // code follows the typing and does not wait for the edit value to change.
    connect(edFullName->InnerEdit(), &QLineEdit::textEdited, this, &TfmBaseInfoClass::edFullNamePropertiesChange);

    actNewChild = NewAction(QStringLiteral("actNewChild"), QStringLiteral("新建下级"), QKeySequence(Qt::CTRL | Qt::Key_M),
                            [this] { actNewChildExecute(); });
    SetActionImage(actNewChild, 275);
}

TfmBaseInfoClass::~TfmBaseInfoClass() = default;

TqzBaseInfoClassFormAction *TfmBaseInfoClass::ClassAction() const
{
    return qobject_cast<TqzBaseInfoClassFormAction *>(BaseInfoAction());
}

// The classes are the list: the tree shows the list table.
void TfmBaseInfoClass::SetActionObject(TqzActionHandler *actionObject)
{
    TfmBaseInfoForm::SetActionObject(actionObject);
    // This must follow the inherited call, which runs InitForm and may tie the tree to
    // cdsClassTree.
    ClassTree->DataSet = &cdsMain;
    ClassTree->KeyField = QStringLiteral("Id_");
    ClassTree->ParentField = QStringLiteral("ParentId");
}

void TfmBaseInfoClass::InitForm()
{
    TfmBaseInfoForm::InitForm();
    m_newRecord = false;
    // The inherited InitForm returns early on later calls, but this part still runs, so the parent
    // list gets its source each time.
    if (TqzBaseInfoClassFormAction *action = ClassAction())
        lbParentType->SetListSource(action->GetParentLookupSource());
    pcIndexMode->setTabVisible(1, false);
}

void TfmBaseInfoClass::InitToolBar()
{
    // The base form's version is passed over on purpose: it would add the print and column
    // buttons. This bar has save and cancel instead, as records are edited in place.
    TqzActionForm::InitToolBar();
    AddBarButtons({aiNew, actNewChild, aiModify, aiDelete, aiRefresh, aiSave, aiCancel}, false);
    AddBarButton(actExit, true);
}

void TfmBaseInfoClass::AdjustForSmallScreen()
{
    TfmBaseInfoForm::AdjustForSmallScreen();
    edRemark->setMinimumHeight(qMax(0, edRemark->minimumHeight() - 328));
}

void TfmBaseInfoClass::FocusFirstNode()
{
    // A node already in focus keeps it, and nothing is loaded, because the table already holds the
    // classes.
    if (ClassTree->topLevelItemCount() > 0 && !ClassTree->currentItem())
        ClassTree->setCurrentItem(ClassTree->topLevelItem(0));
}

void TfmBaseInfoClass::RefreshTree()
{
    // Rebuilding moves the table's cursor, which would disturb a record still being typed, so an
    // edit or insert in progress puts it off.
    const TDADatasetState state = cdsMain.State();
    if (state == TDADatasetState::Edit || state == TDADatasetState::Insert)
        return;
    // The id is read before the refresh, which may leave the cursor elsewhere, and is used to
    // bring table and tree back to the same class.
    const qint64 current = idOf(cdsMain);
    ClassTree->Refresh();
    if (current >= 0) {
        cdsMain.Locate(QStringLiteral("Id_"), {current});
        ClassTree->SetFocusedKey(current);
    }
    lbParentType->Refresh();
}

void TfmBaseInfoClass::UpdateActions()
{
    TfmBaseInfoForm::UpdateActions();
    TqzBaseInfoAction *action = BaseInfoAction();
    if (!action)
        return;
    // The inherited call has just set aiSave, so its state tells whether a change is waiting to be
    // saved. While one is, new, refresh and the tree are locked.
    const bool saving = aiSave->isEnabled();
    const bool listed = cdsMain.Active() && !cdsMain.IsEmpty();
    aiNew->setEnabled(action->HasPermit(ptNew) && !saving);
    actNewChild->setEnabled(action->HasPermit(ptNew) && ClassTree->currentItem() && listed && !saving);
    aiModify->setEnabled(action->HasPermit(ptEdit) && !action->IsEditing());
    // Without the edit permission the records can only be read. A new one is exempt, so that a
    // user who may add but not edit can fill it in.
    if (!m_newRecord && !action->HasPermit(ptEdit))
        cdsMain.SetReadOnly(true);
    aiRefresh->setEnabled(!saving);
    pcIndexMode->setEnabled(!saving);
}

void TfmBaseInfoClass::UpdateControlsState()
{
    Panel1->setEnabled(cdsMain.Active() && !cdsMain.IsEmpty());
}

void TfmBaseInfoClass::startNew(const QVariant &parentId)
{
    // The flag goes up before NewRecord, whose data changes can call UpdateActions; with the flag
    // still down, that would make the table read-only again for a user without the edit
    // permission.
    m_newRecord = true;
    cdsMain.SetReadOnly(false);
    BaseInfoAction()->NewRecord();
    // A null parent is stored as an empty value, which makes the new class a top-level one.
    cdsMain.FieldByName(QStringLiteral("PARENTID")).SetValue(parentId.isNull() ? QVariant() : parentId);
    cdsMain.FieldByName(QStringLiteral("CLASSTYPE")).SetValue(ClassAction()->ClassTableName());
    // The panel is disabled while the table is empty, and a disabled edit could not take the focus
    // set next.
    Panel1->setEnabled(true);
    edFullName->setFocus();
}

void TfmBaseInfoClass::aiNewExecute()
{
    QVariant parent;
    // A sibling shares the parent of the focused class: beside class 12 under class 5 the new one
    // gets parent 5. With no focus or no rows the parent stays null.
    if (ClassTree->currentItem() && cdsMain.Active() && !cdsMain.IsEmpty())
        parent = cdsMain.FieldByName(QStringLiteral("ParentId")).Value();
    startNew(parent);
}

void TfmBaseInfoClass::actNewChildExecute()
{
    if (!ClassTree->currentItem() || cdsMain.IsEmpty())
        return;
    // The focused class itself becomes the parent, so with class 12 in focus the new one gets
    // PARENTID 12.
    startNew(cdsMain.FieldByName(QStringLiteral("Id_")).Value());
}

// While the class is inserted or edited, the pinyin initials of a full
// name that is not blank go into the pinyin code.
void TfmBaseInfoClass::edFullNamePropertiesChange()
{
    // The full name also changes when another class is merely shown; without this test, browsing
    // would rewrite stored pinyin codes.
    const TDADatasetState state = cdsMain.State();
    if (state != TDADatasetState::Edit && state != TDADatasetState::Insert)
        return;
    const QString name = edFullName->Text();
    if (name.trimmed().isEmpty())
        return;
    const QString pinyin = TqzClientUtils::GetPYCode(name);
    // Edit and field are both set, so the panel shows the code at once and the record holds it
    // without waiting for the edit.
    edPYCode->SetEditValue(pinyin);
    cdsMain.FieldByName(QStringLiteral("PY_")).SetValue(pinyin);
}

// The parent walk stops at a class it has passed before: a cycle already
// stored is refused like one the choice would make.
void TfmBaseInfoClass::ValidateInput()
{
    // The parent walk moves the table's cursor, so the id is kept for finding the way back to the
    // record being checked.
    const qint64 id = cdsMain.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    const QVariant chosen = lbParentType->Key();
    // refuse does not return: it goes back to the record, tells the reason, focuses the faulty
    // control and throws. The throw keeps aiSaveExecute from reaching the inherited save.
    auto refuse = [&](const QString &tip, QWidget *focus) {
        cdsMain.Locate(QStringLiteral("Id_"), {id});
        TqzClientUtils::ShowTip(tip);
        focus->setFocus();
        throw EqzAbort();
    };
    if (cdsMain.FieldByName(QStringLiteral("Name_")).AsString().trimmed().isEmpty())
        refuse(QStringLiteral("请输入类别全称!"), edFullName);
    if (cdsMain.FieldByName(QStringLiteral("PY_")).AsString().trimmed().isEmpty())
        refuse(QStringLiteral("请输入拼音码!"), edPYCode);
    std::set<qint64> passed;
    bool cycle = false;
    // Say class 5 chooses parent 9, and 9 lies under 5: the walk notes 9, then meets 5, its own
    // id, and reports a cycle. A null or negative parent is the top and ends the walk.
    for (QVariant at = chosen; !at.isNull() && at.toLongLong() >= 0;) {
        const qint64 parent = at.toLongLong();
        if (parent == id || !passed.insert(parent).second) {
            cycle = true;
            break;
        }
        // A parent that is not in the table ends the walk without an error.
        if (!cdsMain.Locate(QStringLiteral("Id_"), {parent}))
            break;
        at = cdsMain.FieldByName(QStringLiteral("ParentId")).Value();
    }
    cdsMain.Locate(QStringLiteral("Id_"), {id});
    if (cycle)
        refuse(QStringLiteral("上级类别设置错误！请重新选择上级类别"), lbParentType);
}

void TfmBaseInfoClass::aiSaveExecute()
{
    // Typed values must be in the table before ValidateInput reads them from its fields.
    if (cdsMain.State() == TDADatasetState::Edit || cdsMain.State() == TDADatasetState::Insert)
        cdsMain.Post();
    {
        // The check steps through the parent classes, and the guard covers those cursor moves.
        TqzDisabledControls off(&cdsMain);
        ValidateInput();
    }
    TfmBaseInfoForm::aiSaveExecute();
    // Reached only when the save did not throw. After a refused save the flag stays up, so a new
    // record remains editable.
    m_newRecord = false;
    RefreshTree();
}

void TfmBaseInfoClass::aiCancelExecute()
{
    TfmBaseInfoForm::aiCancelExecute();
    m_newRecord = false;
    RefreshTree();
}

// A class with children stays; after the delete the previous sibling, else
// the next one, else the parent is shown.
void TfmBaseInfoClass::aiDeleteExecute()
{
    QTreeWidgetItem *node = ClassTree->currentItem();
    if (!node)
        return;
    if (node->childCount() > 0) {
        TqzClientUtils::ShowTip(QStringLiteral("该类别下面有子类别，请先删除子类别!"));
        throw EqzAbort();
    }
    QTreeWidgetItem *owner = node->parent();
    const int index = owner ? owner->indexOfChild(node) : ClassTree->indexOfTopLevelItem(node);
    // Qt gives nullptr for an index past the end, so the last sibling simply has no next one.
    auto sibling = [&](int at) -> QTreeWidgetItem * {
        if (at < 0)
            return nullptr;
        return owner ? owner->child(at) : ClassTree->topLevelItem(at);
    };
    QTreeWidgetItem *next = sibling(index - 1);
    if (!next)
        next = sibling(index + 1);
    if (!next)
        next = owner;
    // The id is taken before the delete, since the refresh may destroy the nodes and leave the
    // pointer dangling. Among A, B, C, removing B picks A and removing A picks B; an only child
    // picks its parent, and a lone top-level class gives -1.
    const qint64 nextId = next ? next->data(0, Qt::UserRole).toLongLong() : -1;
    TfmBaseInfoForm::aiDeleteExecute();
    RefreshTree();
    ClassTree->FullExpand();
    if (nextId > 0) {
        cdsMain.Locate(QStringLiteral("Id_"), {nextId});
        ClassTree->SetFocusedKey(nextId);
    }
}

void TfmBaseInfoClass::aiRefreshExecute()
{
    // The id has to be read before Close, because a closed table has no current row.
    const qint64 current = idOf(cdsMain);
    cdsMain.Close();
    BaseInfoAction()->OpenDataSet();
    if (current >= 0) {
        cdsMain.Locate(QStringLiteral("Id_"), {current});
        ClassTree->SetFocusedKey(current);
    }
}

void TfmBaseInfoClass::actExitExecute()
{
    // The answer below depends on aiSave, so its state is brought up to date first.
    UpdateActions();
    if (aiSave->isEnabled()) {
        switch (TqzClientUtils::Choice(QStringLiteral("类别信息已经修改，是否保存？"), QStringLiteral("提示"))) {
        case pdrYes:
            // If the input is refused this throws, so the form is not closed and the entries stay.
            aiSaveExecute();
            break;
        case pdrCancel:
            return;
        default:
            // Any answer other than yes or cancel drops the changes and goes on to close.
            BaseInfoAction()->CancelEditing();
            break;
        }
    }
    TfmBaseInfoForm::actExitExecute();
}

// Classes move inside the tree only; list rows are not taken here.
void TfmBaseInfoClass::ClassTreeDragOver(QObject *source, QTreeWidgetItem *, bool &accept)
{
    accept = source == ClassTree;
}

void TfmBaseInfoClass::ClassTreeDragDrop(QObject *source, QTreeWidgetItem *node)
{
    // A class dropped on itself, or beside the nodes, stays where it is.
    if (source != ClassTree || !node || !ClassTree->currentItem() || ClassTree->currentItem() == node)
        return;
    // Both classes are given by key: first the focused one, which is being dragged, then the one
    // it was dropped on.
    ClassTree->MoveNode(ClassTree->FocusedKey(), node->data(0, Qt::UserRole));
}
