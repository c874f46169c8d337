/*
 * Builds a two-pane list form, class tree and keyword search on the left, a descendant's grid on
 * the right, and turns clicks, keys, drags and tool bar commands into calls on the bound action.
 * SetActionObject lends the form's tables and adapters to that action and runs InitForm, which
 * prepares them once. A press on the tree is noted in eventFilter; the click that follows goes
 * through ClassTreeClick to LoadClassOf, which sets the query on the action and loads the list.
 * Changes in cdsMain come back through a data listener to UpdateActions, which sets the commands
 * from permissions, rows and editing state.
 */
#include "fuBaseInfo.h"

#include "qzActionController.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "cxGrid.h"
#include "cxPageControl.h"
#include "cxTreeList.h"
#include "dxBar.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <set>
#include <utility>

namespace {

// The hour-glass cursor for one step.
struct WaitCursor
{
    // Begin and end are tied to the scope, so EndWait also runs when the step returns early or
    // throws.
    WaitCursor() { TqzClientUtils::BeginWait(); }
    ~WaitCursor() { TqzClientUtils::EndWait(); }
};

// The tree keeps a node's key in Qt::UserRole of column 0. A null node gives -1; a key that does
// not convert to a number gives 0, as toLongLong does.
qint64 nodeId(QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::UserRole).toLongLong() : -1;
}

// Climbs from the widget through its parents, because the object that gets a key may be a child of
// the text edit, such as its viewport. A null widget ends the loop at once and gives false.
bool inMemo(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<const QPlainTextEdit *>(at) || qobject_cast<const QTextEdit *>(at))
            return true;
    }
    return false;
}

} // namespace

// Only widgets, actions and connections are made here; the action and its data arrive later, in
// SetActionObject. Most handlers are lambdas that call virtual methods, so a descendant's override
// takes effect without connecting anything again.
TfmBaseInfoForm::TfmBaseInfoForm(QWidget *parent) : TqzActionForm(parent)
{
    Spliter = new QSplitter(this);
    Spliter->setObjectName(QStringLiteral("Spliter"));
    pcIndexMode = new TcxPageControl(Spliter);
    pcIndexMode->setObjectName(QStringLiteral("pcIndexMode"));
    pcIndexMode->setFixedWidth(197);
    cxTabSheet1 = new TcxTabSheet();
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new TcxTabSheet();
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    // The page order matters: InitForm selects index 0, the tree, and aiRefreshExecute takes index
    // 1 to mean the keyword search.
    pcIndexMode->addTab(cxTabSheet1, QStringLiteral("类别检索"));
    pcIndexMode->addTab(cxTabSheet2, QStringLiteral("名称检索"));

    ClassTree = new TcxDBTreeList(cxTabSheet1);
    ClassTree->setObjectName(QStringLiteral("ClassTree"));
    ClassTree->KeyField = QStringLiteral("Id_");
    // A starting value only: InitForm sets the parent field again from the fields the class table
    // really has.
    ClassTree->ParentField = QStringLiteral("ParentId");
    ClassTree->ListField = QStringLiteral("NAME_");
    ClassTree->DragEnabled = true;
    // Without this policy the tree would not emit customContextMenuRequested, and the popup menu
    // connected below would never open.
    ClassTree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *treeLayout = new QVBoxLayout(cxTabSheet1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(ClassTree);

    lblQueryAny = new QLabel(QStringLiteral("请输入查询关键字："), cxTabSheet2);
    lblQueryAny->setObjectName(QStringLiteral("lblQueryAny"));
    edQueryAny = new QLineEdit(cxTabSheet2);
    edQueryAny->setObjectName(QStringLiteral("edQueryAny"));
    btnQueryAny = new QPushButton(cxTabSheet2);
    btnQueryAny->setObjectName(QStringLiteral("btnQueryAny"));
    lblHint1 = new QLabel(QStringLiteral("提示：不输入关键字"), cxTabSheet2);
    lblHint1->setObjectName(QStringLiteral("lblHint1"));
    lblHint2 = new QLabel(QStringLiteral("可以查询所有信息"), cxTabSheet2);
    lblHint2->setObjectName(QStringLiteral("lblHint2"));
    for (QLabel *hint : {lblHint1, lblHint2})
        hint->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
    Image1 = new QLabel(cxTabSheet2);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto *searchLayout = new QVBoxLayout(cxTabSheet2);
    // The list type is spelled out because labels, edit and button have different pointer types,
    // from which no common element type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{lblQueryAny, edQueryAny, btnQueryAny, Image1, lblHint1, lblHint2})
        searchLayout->addWidget(w);
    searchLayout->addStretch(1);

    ClientPanel = new QWidget(Spliter);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    auto *client = new QVBoxLayout(ClientPanel);
    client->setContentsMargins(0, 0, 0, 0);
    // Index 1 is ClientPanel, since a QSplitter numbers its children in the order they are created
    // and pcIndexMode came first. Extra width goes to the list, not to the tree.
    Spliter->setStretchFactor(1, 1);
    // The tree and the fields take the height the tool bar leaves.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addWidget(Spliter, 1);
    else
        layout()->addWidget(Spliter);

    aiNew = NewAction(QStringLiteral("aiNew"), QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_N),
                      [this] { aiNewExecute(); });
    aiModify = NewAction(QStringLiteral("aiModify"), QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E),
                         [this] { aiModifyExecute(); });
    aiDelete = NewAction(QStringLiteral("aiDelete"), QStringLiteral("删除"), QKeySequence(Qt::Key_Delete),
                         [this] { aiDeleteExecute(); });
    aiRefresh = NewAction(QStringLiteral("aiRefresh"), QStringLiteral("刷新"), QKeySequence(Qt::CTRL | Qt::Key_R),
                          [this] { aiRefreshExecute(); });
    aiSave = NewAction(QStringLiteral("aiSave"), QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S),
                       [this] { aiSaveExecute(); });
    aiCancel = NewAction(QStringLiteral("aiCancel"), QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                         [this] { aiCancelExecute(); });
    actQueryAny = NewAction(QStringLiteral("actQueryAny"), QStringLiteral("查询[&Q]"), {}, [this] { actQueryAnyExecute(); });
    // UpdateActions does not touch the enabled state of actPrint, so the permission is tested
    // here, when the command runs, and a refusal is told as a tip.
    actPrint = NewAction(QStringLiteral("actPrint"), QStringLiteral("打印"), {}, [this] {
        if (!BaseInfoAction()->HasPermit(ptPrint)) {
            TqzClientUtils::ShowTip(QStringLiteral("您没有打印的权限！"));
            return;
        }
        BaseInfoAction()->Print();
    });
    actPrintPreview = NewAction(QStringLiteral("actPrintPreview"), QStringLiteral("打印预览"), {},
                                [this] { BaseInfoAction()->PrintPreview(); });
    actStyles = NewAction(QStringLiteral("actStyles"), QStringLiteral("打印样式"), {},
                          [this] { BaseInfoAction()->GetPrinter()->SelectStyle(); });
    actClass = NewAction(QStringLiteral("actClass"), QStringLiteral("编辑类别"), {}, [this] {
        // The class of the node in focus: the tree does not move the table's
        // cursor when only the focus moves (keys, or before a click loads it).
        qint64 id = 0;
        // A closed or empty class table leaves the id at 0. Otherwise the focused node decides,
        // and the table's current row is used only when no node has the focus.
        if (cdsClassTree.Active() && !cdsClassTree.IsEmpty())
            id = ClassTree->currentItem() ? nodeId(ClassTree->currentItem())
                                          : cdsClassTree.FieldByName(QStringLiteral("Id_")).AsLargeInt();
        BaseInfoAction()->EditClass(id);
    });
    // Naming std::pair in the first entry fixes the element type for the bare braces that follow.
    for (const auto &[action, image] : {std::pair{aiNew, 306}, {aiModify, 308}, {aiDelete, 307}, {aiRefresh, 304},
                                        {aiSave, 303}, {aiCancel, 305}, {actQueryAny, 2}, {actPrint, 36},
                                        {actPrintPreview, 37}, {actStyles, 60}, {actClass, 159}})
        SetActionImage(action, image);
    SetOnExecute(actExit, [this] { actExitExecute(); });
    TreePopupMenu = new QMenu(this);
    TreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    TreePopupMenu->addAction(actClass);
    // For a scroll area Qt gives this position in viewport coordinates, so the viewport has to map
    // it; mapping from the tree itself would put the menu off by the frame and header.
    connect(ClassTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { TreePopupMenu->popup(ClassTree->viewport()->mapToGlobal(at)); });

    // The button shows the action's caption, mnemonic included. Its click and Enter in the edit
    // both trigger the action, so there is one path into actQueryAnyExecute.
    btnQueryAny->setText(actQueryAny->text());
    connect(btnQueryAny, &QPushButton::clicked, actQueryAny, &QAction::trigger);
    connect(edQueryAny, &QLineEdit::returnPressed, actQueryAny, &QAction::trigger);
    // Item views get their mouse presses on the viewport, so eventFilter has to be installed there
    // and not on the tree.
    ClassTree->viewport()->installEventFilter(this);
    // Loading a class may throw, and an exception must not travel through Qt's signal delivery.
    // EqzAbort therefore ends quietly here and other standard exceptions become a tip.
    connect(ClassTree, &QTreeWidget::itemClicked, this, [this] {
        const QPointer<TfmBaseInfoForm> alive(this);
        try {
            ClassTreeClick();
        } catch (const EqzAbort &) {
        } catch (const std::exception &failure) {
            TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        }
    });
    // A node that is focused or expanded gets image 12 and the rest get 11, also when the key
    // finds no node. While the tree is not visible the index stays as it was passed in.
    ClassTree->OnGetNodeImageIndex = [this](const QVariant &key, int &index) {
        QTreeWidgetItem *node = ClassTree->NodeByKey(key);
        if (ClassTree->isVisible())
            index = node && (node == ClassTree->currentItem() || node->isExpanded()) ? 12 : 11;
    };
    ClassTree->OnDragOver = [this](QObject *source, QTreeWidgetItem *node, bool &accept) {
        ClassTreeDragOver(source, node, accept);
    };
    ClassTree->OnDragDrop = [this](QObject *source, QTreeWidgetItem *node) {
        try {
            ClassTreeDragDrop(source, node);
        } catch (const EqzAbort &) {
        } catch (const std::exception &failure) {
            TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        }
    };
    // The listener captures this form, so its id is kept for the destructor to take it off again.
    m_listListener = cdsMain.AddDataListener([this] { UpdateActions(); });
}

TfmBaseInfoForm::~TfmBaseInfoForm()
{
    // The listener goes first, as it would call UpdateActions on a form that is being taken apart.
    cdsMain.RemoveDataListener(m_listListener);
    // The tables are members and die before the child widgets, which the QWidget base deletes
    // later. The tree must let go of its table now or it would point at a destroyed one.
    ClassTree->DataSet = nullptr;
    if (TcxGridDBTableView *view = GetBaseInfoGridView())
        view->SetDataTable(nullptr);
}

// The result is nullptr while no handler is bound and also when the handler is of another type.
// Methods that can run before binding test it; the command methods use it directly and so need a
// bound action.
TqzBaseInfoAction *TfmBaseInfoForm::BaseInfoAction() const
{
    return qobject_cast<TqzBaseInfoAction *>(const_cast<TfmBaseInfoForm *>(this)->GetActionObject());
}

void TfmBaseInfoForm::SetClientWidget(QWidget *widget)
{
    ClientPanel->layout()->addWidget(widget);
}

// The grid's presses, double clicks and keys come here; rows may be dragged
// out of the grid (onto the class tree) but never dropped inside it.
void TfmBaseInfoForm::FormCreate()
{
    TqzActionForm::FormCreate();
    m_pressedNode = nullptr;
    if (TcxGridDBTableView *view = GetBaseInfoGridView()) {
        // Both ways of opening a record, double click and Enter, run GridDblClick inside
        // ExecuteGridCommand, so an override of that one method covers the two.
        view->OnCellDblClick = [this](TcxGridDBTableView *) { ExecuteGridCommand([this] { GridDblClick(); }); };
        view->OnKeyDown = [this](QObject *, int &key) { GridKeyDown(key); };
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setAcceptDrops(false);
    }
    // The hook runs last, when the grid's handlers and drag mode are set, so a descendant can
    // still change them.
    AfterFormCreate();
}

// The callers are event callbacks of the grid, so standard exceptions are dealt with here and do
// not reach the view's event handling.
void TfmBaseInfoForm::ExecuteGridCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
    }
}

void TfmBaseInfoForm::GridDblClick()
{
    if (TqzBaseInfoAction *action = BaseInfoAction())
        action->EditRecord();
}

void TfmBaseInfoForm::GridKeyDown(int &key)
{
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    TcxGridDBTableView *view = GetBaseInfoGridView();
    // A negative index means that no row has the focus. The key then keeps its value and stays
    // available to the view.
    if (!view || view->FocusedRowIndex() < 0)
        return;
    ExecuteGridCommand([this] { GridDblClick(); });
    // Reached even when the edit was aborted or failed, because ExecuteGridCommand has already
    // handled that exception.
    key = 0;
}

void TfmBaseInfoForm::SetActionObject(TqzActionHandler *actionObject)
{
    // The inherited call must come first: BaseInfoAction reads the handler that it binds.
    TqzActionForm::SetActionObject(actionObject);
    TqzBaseInfoAction *action = BaseInfoAction();
    if (!action)
        return;
    // The action gets plain pointers to members of the form. The form stays the owner, so they
    // hold only as long as it lives.
    action->ListTable = &cdsMain;
    action->ListDataAdapter = &DataAdapter;
    action->ListDataStreamer = &DataStreamer;
    // The class table and its adapter are lent only to an action configured with a tree; for
    // others these pointers are left alone.
    if (action->Config.HasTree()) {
        action->ClassTable = &cdsClassTree;
        action->ClassDataAdapter = &TreeDataAdapter;
    }
    // The tables are ready before the action fills them, whether or not
    // the tab is shown yet; showing it runs InitForm again for the focus.
    InitForm();
}

void TfmBaseInfoForm::InitForm()
{
    TqzActionForm::InitForm();
    TqzBaseInfoAction *action = BaseInfoAction();
    // The set-up runs once. A call before an action is bound returns without setting the flag, so
    // the set-up is still done by a later call; after it, further calls do only the inherited
    // part.
    if (!action || m_initialised)
        return;
    m_initialised = true;
    InitListLookups();
    pcIndexMode->setCurrentIndex(0);
    cdsMain.SetLogicalName(action->Config.LogicalName);
    // The service is set before PrepareListAdapter, so the action works on an adapter that already
    // has it.
    DataAdapter.SetRemoteService(Framework()->GetROBaseInfoService());
    action->PrepareListAdapter(DataAdapter);
    if (action->Config.HasTree()) {
        // The guard spans the fill, the binding and the refresh, up to the end of this block.
        TqzDisabledControls off(&cdsClassTree);
        TreeDataAdapter.SetRemoteService(Framework()->GetROLookupService());
        cdsClassTree.SetLogicalName(action->Config.ClassLogicalName);
        // A class table that is already open is not filled again; the tree shows the rows it
        // holds.
        if (!cdsClassTree.Active())
            TreeDataAdapter.Fill({&cdsClassTree}, true);
        ClassTree->DataSet = &cdsClassTree;
        ClassTree->KeyField = QStringLiteral("Id_");
        // Class tables name the parent field in one of two ways, and the tree follows the one that
        // is found. With neither present the value from the constructor stays.
        if (cdsClassTree.FindField(QStringLiteral("ParentId")))
            ClassTree->ParentField = QStringLiteral("ParentId");
        else if (cdsClassTree.FindField(QStringLiteral("Parent_Id")))
            ClassTree->ParentField = QStringLiteral("parent_Id");
        ClassTree->Refresh();
    }
    // A child of a form not yet on screen can be neither visible nor hidden. Testing isHidden lets
    // this run at binding time too, where isVisible would be false.
    if (!ClassTree->isHidden()) {
        ClassTree->FullCollapse();
        pcIndexMode->setEnabled(true);
        ClassTree->setFocus();
    }
    RefreshExtendedProperties();
    UpdateActions();
}

// Record, output and close buttons are separate virtual steps, so a descendant can replace one
// group and keep the order of the others.
void TfmBaseInfoForm::InitToolBar()
{
    TqzActionForm::InitToolBar();
    AddRecordButtons();
    AddOutputButtons();
    AddCloseButtons();
}

void TfmBaseInfoForm::AddRecordButtons()
{
    AddBarButtons({aiNew, aiModify, aiDelete, aiRefresh}, false);
}

void TfmBaseInfoForm::AddOutputButtons()
{
    // actPrint serves twice, as the button itself and as the first entry of its menu.
    AddDropDownButton(actPrint, {actPrint, actPrintPreview, actStyles, actQuickExport}, true);
}

void TfmBaseInfoForm::AddCloseButtons()
{
    AddBarButton(actGridColumnCustomize, true);
    AddBarButton(actExit, true);
}

void TfmBaseInfoForm::AdjustForSmallScreen()
{
    TqzActionForm::AdjustForSmallScreen();
    pcIndexMode->setFixedWidth(150);
    Image1->move(Image1->x() - 30, Image1->y());
    lblHint1->move(lblHint1->x() - 32, lblHint1->y());
    lblHint2->move(lblHint2->x() - 32, lblHint2->y());
}

void TfmBaseInfoForm::RefreshExtendedProperties()
{
    if (TqzBaseInfoAction *action = BaseInfoAction())
        TqzClientUtils::RefreshExpProperties(this, action->Config.BaseInfoType);
}

void TfmBaseInfoForm::UpdateActions()
{
    // The listener on cdsMain exists from the constructor on, so this can be called before there
    // is an action to ask.
    TqzBaseInfoAction *action = BaseInfoAction();
    if (!action)
        return;
    // Modify, delete and export need a row to work on, besides their permission; new does not.
    const bool listed = cdsMain.Active() && !cdsMain.IsEmpty();
    const bool editing = action->IsEditing();
    aiNew->setEnabled(action->HasPermit(ptNew));
    aiModify->setEnabled(action->HasPermit(ptEdit) && listed);
    aiDelete->setEnabled(action->HasPermit(ptDelete) && listed);
    // The record being edited may be new or an existing one, so either permission allows saving.
    // Cancel asks for none, so a user can leave the editing state without rights.
    aiSave->setEnabled((action->HasPermit(ptEdit) || action->HasPermit(ptNew)) && editing);
    aiCancel->setEnabled(editing);
    actPrintPreview->setEnabled(action->HasPermit(ptPrintPreview));
    actStyles->setEnabled(action->HasPermit(ptPrintPreview));
    actQuickExport->setEnabled(action->HasPermit(ptExcel) && listed);
    actGridColumnCustomize->setVisible(action->GridColumnController != nullptr);
    // Called after the states above are set, so a descendant's version can read them.
    UpdateControlsState();
}

void TfmBaseInfoForm::FocusFirstNode()
{
    TqzBaseInfoAction *action = BaseInfoAction();
    if (!action || ClassTree->isHidden() || ClassTree->topLevelItemCount() == 0)
        return;
    // Setting the current item from code emits no itemClicked, so the class has to be loaded by
    // the next line.
    ClassTree->setCurrentItem(ClassTree->topLevelItem(0));
    LoadClassOf(ClassTree->topLevelItem(0));
}

void TfmBaseInfoForm::LoadClassOf(QTreeWidgetItem *node)
{
    TqzBaseInfoAction *action = BaseInfoAction();
    if (!action || !node)
        return;
    WaitCursor wait;
    const qint64 id = nodeId(node);
    // The table's cursor follows the node, so that code reading the current class row meets the
    // same class as the tree shows.
    if (cdsClassTree.Active())
        cdsClassTree.Locate(QStringLiteral("Id_"), {id});
    // The query is described on the action before the load starts. For a node with key 7, both ids
    // are 7 and the list is loaded for class 7.
    action->QueryKind = biqtClass;
    action->QueryClassId = id;
    action->CurrentClassId = id;
    action->LoadBaseInfoByClassId(id);
}

TcxGridDBColumn *TfmBaseInfoForm::IdColumn()
{
    // A column once found is remembered. A failed search is not, so a call made before the grid
    // has its columns does no lasting harm.
    if (m_idColumn)
        return m_idColumn;
    TcxGridDBTableView *view = GetBaseInfoGridView();
    if (!view)
        return nullptr;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (view->Column(i)->FieldName.compare(QStringLiteral("Id_"), Qt::CaseInsensitive) == 0)
            return m_idColumn = view->Column(i);
    }
    return nullptr;
}

// With five records and the focus on row 4, step 1 gives row 5, which equals the record count, so
// the result is -1 and nothing moves. With no focused row, reported as -1, step 1 goes to row 0
// and step -1 finds nothing.
qint64 TfmBaseInfoForm::moveFocus(int step)
{
    TcxGridDBTableView *view = GetBaseInfoGridView();
    TcxGridDBColumn *id = IdColumn();
    if (!view || !id)
        return -1;
    const int row = view->FocusedRowIndex() + step;
    if (row < 0 || row >= view->RecordCount())
        return -1;
    view->SetFocusedRowIndex(row);
    // The old selection is dropped so that only the new row is selected; ChangeClass acts on
    // selected rows, not on the focused one.
    view->ClearSelection();
    view->SelectRow(row, false);
    return view->Value(row, id).toLongLong();
}

qint64 TfmBaseInfoForm::GetNextRecordId()
{
    return moveFocus(1);
}

qint64 TfmBaseInfoForm::GetPrevRecordId()
{
    return moveFocus(-1);
}

void TfmBaseInfoForm::ClassTreeClick()
{
    // The current node outlives a press on the empty area, so the current item alone does not
    // prove that a node was hit.
    if (ClassTree->currentItem() && m_pressedOnNode)
        LoadClassOf(ClassTree->currentItem());
}

// Asks for a repaint as the drag moves; whether the drop is accepted stays as the tree passed it
// in.
void TfmBaseInfoForm::ClassTreeDragOver(QObject *, QTreeWidgetItem *, bool &)
{
    ClassTree->viewport()->update();
}

void TfmBaseInfoForm::ClassTreeDragDrop(QObject *source, QTreeWidgetItem *node)
{
    // Only rows from a grid view change their class here. A drop beside the nodes or from another
    // source ends without a message.
    if (!node || !qobject_cast<TcxGridDBTableView *>(source))
        return;
    ChangeClass(node, node->text(0), nodeId(node));
}

// The rows selected in the grid take the class, on the server in one save
// of the list's changes; the server checks the delta against its schema.
void TfmBaseInfoForm::ChangeClass(QTreeWidgetItem *, const QString &className, qint64 classId)
{
    TqzBaseInfoAction *action = BaseInfoAction();
    TcxGridDBTableView *view = GetBaseInfoGridView();
    TcxGridDBColumn *idColumn = IdColumn();
    // An empty ClassIdFieldName means the list has no field to write the class into.
    if (!action || !view || action->Config.ClassIdFieldName.isEmpty() || !idColumn)
        return;
    // The ids are collected before the table is walked, since moving its cursor could disturb the
    // grid. The set drops repeated ids and makes the test for each row cheap.
    std::set<qint64> ids;
    for (int row : view->SelectedRows())
        ids.insert(view->Value(row, idColumn).toLongLong());
    if (ids.empty())
        return;
    if (!TqzClientUtils::AskWithCancel(
            QStringLiteral("所选%1信息的类别将改为\"%2\", 是否继续？").arg(action->GetActionName(), className)))
        return;
    // Earlier pending changes are dropped so that the save below carries only the new class. A
    // failure to drop them does not stop the move.
    try {
        cdsMain.CancelUpdates();
    } catch (const std::exception &) {
    }
    {
        TqzDisabledControls off(&cdsMain);
        // The field references are taken once; as the cursor moves they read and write the row it
        // stands on.
        TDAField &classField = cdsMain.FieldByName(action->Config.ClassIdFieldName);
        TDAField &id = cdsMain.FieldByName(QStringLiteral("id_"));
        // With ids 3 and 8 selected, just those two rows are edited and posted. Nothing is sent to
        // the server until ApplyUpdates.
        for (cdsMain.First(); !cdsMain.Eof(); cdsMain.Next()) {
            if (!ids.count(id.AsLargeInt()))
                continue;
            cdsMain.Edit();
            classField.SetValue(classId);
            cdsMain.Post();
        }
    }
    try {
        DataAdapter.ApplyUpdates({&cdsMain});
    } catch (...) {
        // When the server refuses, the local rows go back to their old class, so the list does not
        // show a move that was not saved. The exception goes on to the drop handler, which tells
        // the user.
        cdsMain.CancelUpdates();
        throw;
    }
    // Table, tree and list all turn to the target class, so the moved rows are seen where they now
    // belong.
    if (cdsClassTree.Active())
        cdsClassTree.Locate(QStringLiteral("id_"), {classId});
    ClassTree->SetFocusedKey(classId);
    action->LoadBaseInfoByClassId(classId);
}

void TfmBaseInfoForm::aiNewExecute()
{
    BaseInfoAction()->NewRecord();
}

void TfmBaseInfoForm::aiModifyExecute()
{
    if (!cdsMain.Active() || cdsMain.IsEmpty()) {
        TqzClientUtils::ShowTip(QStringLiteral("没有可以修改的信息！"));
        // The tip has told the user already; EqzAbort ends the command without a second message.
        throw EqzAbort();
    }
    BaseInfoAction()->EditRecord();
}

void TfmBaseInfoForm::aiDeleteExecute()
{
    BaseInfoAction()->DeleteCurrent();
}

void TfmBaseInfoForm::aiRefreshExecute()
{
    if (pcIndexMode->currentIndex() == 1) {
        // The edit box is not read here: only actQueryAnyExecute passes its text to the action.
        BaseInfoAction()->QueryAny();
        return;
    }
    BaseInfoAction()->Refresh();
    // The classes were read again: so is the tree, its focus kept.
    if (ClassTree->DataSet == &cdsClassTree)
        ClassTree->Refresh();
}

void TfmBaseInfoForm::aiSaveExecute()
{
    BaseInfoAction()->Save();
}

void TfmBaseInfoForm::aiCancelExecute()
{
    BaseInfoAction()->CancelEditing();
}

void TfmBaseInfoForm::actQueryAnyExecute()
{
    TqzBaseInfoAction *action = BaseInfoAction();
    action->QueryKind = biqtAny;
    // Typing " ab1 " stores "AB1". An empty box stores an empty text, which the hint labels offer
    // as the way to list everything.
    action->QueryText = edQueryAny->text().trimmed().toUpper();
    action->QueryAny();
}

void TfmBaseInfoForm::actExitExecute()
{
    // Closing needs only the handler's properties, so any bound handler will do, not just a
    // base-information action.
    if (TqzActionHandler *action = GetActionObject())
        ActionController()->CloseAction(action->Properties(), true);
}

// The tree's presses: whether the press was on a node (a click on the
// empty area loads nothing).
bool TfmBaseInfoForm::eventFilter(QObject *watched, QEvent *event)
{
    if (ClassTree && watched == ClassTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press is only noted; the event still goes on to the inherited filter and the tree.
        // The position is already in viewport coordinates, as itemAt expects.
        const auto *press = static_cast<QMouseEvent *>(event);
        m_pressedNode = ClassTree->itemAt(press->position().toPoint());
        m_pressedOnNode = m_pressedNode != nullptr;
    }
    // A watched object that is not a widget casts to nullptr, for which isAncestorOf is false.
    if (event->type() == QEvent::KeyPress && isAncestorOf(qobject_cast<QWidget *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enterOrEsc = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        // Returning false passes the key on to the memo and leaves out the inherited filter, which
        // would otherwise see it first.
        if (enterOrEsc && inMemo(qobject_cast<QWidget *>(watched)))
            return false;
    }
    return TqzActionForm::eventFilter(watched, event);
}

void TfmBaseInfoForm::PressNode(QTreeWidgetItem *node)
{
    // Both fields change together, as in eventFilter, so a later ClassTreeClick behaves as after a
    // real press.
    m_pressedNode = node;
    m_pressedOnNode = node != nullptr;
}
