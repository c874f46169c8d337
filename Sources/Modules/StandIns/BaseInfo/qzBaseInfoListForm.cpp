/*
 * Lays out a class tree, a search box, a command bar and a grid for one kind of record, and passes
 * the work on to a bound action. The constructor builds the widgets from a static definition, but
 * data arrives once SetActionObject has lent the action the tables and adapters and opened them.
 * From then on a change in the tree goes through ChooseClass, which loads a class's own rows and
 * appends those of its subclasses. m_refreshingTree mutes the tree's signal while code, not the
 * user, moves its current item.
 */
#include "qzBaseInfoListForm.h"

#include "qzClientUtils.h"
#include "qzFramework.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "cxTreeList.h"
#include "qzExceptions.h"

#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Captions are UTF-8 and field names Latin-1, which is how the constructor converts them.
struct ListColumn
{
    const char *field;
    const char *caption;
};

// What each list shows, in order, its class table and the field that
// names a class's parent there.
struct ListDefinition
{
    const char *logicalName;
    const char *classLogicalName;
    // The list refers to its elements without owning them; they last because the definitions below
    // are static.
    std::initializer_list<ListColumn> columns;
    // Four of the five definitions take this default; the card classes name PARENT_ID instead.
    const char *classParentField = "PARENTID";
};

// The kind is used as an index with no range check, so the entries must stand in the order of
// TListKind: lkEmployees is 2 and picks the third entry, Employees with Department as its class
// table.
const ListDefinition &definitionOf(TfmBaseInfoList::TListKind kind)
{
    static const ListDefinition definitions[] = {
        {"Goods", "GoodsClass",
         {{"CODE_", "商品编号"}, {"NAME_", "商品名称"}, {"SPECIAL", "规格型号"}, {"UNIT", "单位"},
          {"BARCODE", "条码"}, {"PY_", "拼音码"}, {"GOODSCLASS_ID", "商品类别"}}},
        {"StoreHouse", "StoreHouseClass",
         {{"CODE_", "仓库编号"}, {"NAME_", "仓库名称"}, {"PY_", "拼音码"}, {"ADDRESS", "地址"},
          {"LINKMAN", "联系人"}}},
        {"Employees", "Department",
         {{"CODE_", "职员编号"}, {"NAME_", "职员姓名"}, {"PY_", "拼音码"}, {"DUTY", "职务"},
          {"MOBILPHONE", "手机"}}},
        {"Partner", "PartnerClass",
         {{"CODE_", "单位编号"}, {"NAME_", "单位名称"}, {"PY_", "拼音码"}, {"LINKMAN", "联系人"},
          {"TELEPHONE1", "电话"}}},
        {"VipCard", "VipCardClass",
         {{"CODE_", "卡号"}, {"NAME_", "持卡人"}, {"PY_", "拼音码"}, {"TEL", "电话"},
          {"VIPCARDCLASS_ID", "会员卡类型"}, {"VALIDITYDATE", "有效日期"}},
         "PARENT_ID"},
    };
    return definitions[kind];
}

// A command of the tool bar: the silent abort ends it quietly, another
// failure shows its text.
void runCommand(const std::function<void()> &run)
{
    // Commands run from Qt signals, and Qt does not support exceptions leaving a slot, so failures
    // have to end here.
    try {
        run();
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
}

} // namespace

// No action is bound yet, so m_action may be used here just inside the lambdas, which run later.
TfmBaseInfoList::TfmBaseInfoList(TListKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    const ListDefinition &definition = definitionOf(kind);
    m_list.SetLogicalName(QString::fromLatin1(definition.logicalName));
    // SetActionObject replaces this name with the one from the action's configuration when the
    // kind has a tree.
    m_classes.SetLogicalName(QString::fromLatin1(definition.classLogicalName));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbCommands"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setPlaceholderText(QStringLiteral("编号、名称或拼音码"));
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runCommand([this] { Search(); }); });

    m_tree = new TcxDBTreeList(this);
    m_tree->setObjectName(QStringLiteral("tvClass"));
    m_tree->setHeaderHidden(true);
    m_tree->DataSet = &m_classes;
    // SubClasses reads this field name back from the tree, so both follow the same parent field.
    m_tree->ParentField = QString::fromLatin1(definition.classParentField);
    // Loads the class the user moves to. The guards skip signals sent before an action is bound,
    // those caused by refreshTree or FocusFirstNode, and an item without a key.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        const QVariant key = m_tree->FocusedKey();
        if (m_action && !m_refreshingTree && !key.isNull())
            runCommand([&] { ChooseClass(key.toLongLong()); });
    });

    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    m_view = m_grid->CreateView();
    m_view->setObjectName(QStringLiteral("cxGridView"));
    // Cells are not edited in place; a double click goes to the action's EditRecord instead.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->SetDataTable(&m_list);
    for (const ListColumn &column : definition.columns) {
        TcxGridDBColumn *made =
            m_view->CreateColumn(QString::fromLatin1(column.field), QString::fromUtf8(column.caption));
        // Gives names such as clCODE_ for the field CODE_.
        made->setObjectName(QStringLiteral("cl") + QString::fromLatin1(column.field));
    }
    TcxGridDBColumn *position = m_view->CreateColumn(QStringLiteral("POSINDEX"), QStringLiteral("排序号"));
    position->setObjectName(QStringLiteral("cvPosIndex"));
    position->SetVisible(false);
    // Hidden but needed: moveFocus reads the record's id from this column.
    TcxGridDBColumn *id = m_view->CreateColumn(QStringLiteral("ID_"), QStringLiteral("内部编号"));
    id->setObjectName(QStringLiteral("cvID"));
    id->SetVisible(false);
    m_view->OnCellDblClick = [this](TcxGridDBTableView *) {
        if (m_action)
            runCommand([this] { m_action->EditRecord(); });
    };
    // The sorter is a member and the view a child widget, so the sorter is destroyed first, while
    // the view still exists.
    m_sorter = std::make_unique<TqzGridSorter>(m_view);
    m_sorter->DataAdapter = &m_sortAdapter;
    m_sorter->TableName = m_list.LogicalName();

    // These lambdas use m_action unchecked because addCommand runs them only while one is bound.
    addCommand("actNew", "新增", [this] { m_action->NewRecord(); });
    addCommand("actEdit", "修改", [this] { m_action->EditRecord(); });
    addCommand("actDelete", "删除", [this] { m_action->DeleteCurrent(); });
    addCommand("actSave", "保存", [this] { m_action->Save(); });
    addCommand("actCancel", "取消", [this] { m_action->CancelEditing(); });
    addCommand("actRefresh", "刷新", [this] { Refresh(); });
    addCommand("actSearch", "查找", [this] { Search(); });
    addCommand("actEditClass", "类别", [this] { m_action->EditClass(m_tree->FocusedKey().toLongLong()); });
    // The sorter's own state decides whether a click begins or ends sorting, not the button's
    // check mark.
    QAction *sort = addCommand("actSort", "排序", [this] {
        if (m_sorter->IsSorting)
            m_sorter->EndSort();
        else
            m_sorter->BeginSort();
    });
    sort->setCheckable(true);
    addCommand("actMoveUp", "上移", [this] { m_sorter->MoveUp(); });
    addCommand("actMoveDown", "下移", [this] { m_sorter->MoveDown(); });
    addCommand("actPrint", "打印", [this] { m_action->Print(); });
    addCommand("actPreview", "打印预览", [this] { m_action->PrintPreview(); });
    // The style manager, where styles are also designed.
    addCommand("actPrintStyle", "打印样式", [this] { m_action->GetPrinter()->SelectStyle(); });
    // The cards keep no order of their own, and their classes have a
    // window that is not this module's.
    if (kind == lkVipCard)
        for (const char *name : {"actEditClass", "actSort", "actMoveUp", "actMoveDown"})
            FindAction(QLatin1String(name))->setVisible(false);

    auto *top = new QHBoxLayout();
    top->addWidget(m_toolBar, 1);
    top->addWidget(m_search);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
}

// Members are destroyed before QWidget deletes its children, so the tables would be gone while the
// grid and the tree still pointed to them. Both are detached here first.
TfmBaseInfoList::~TfmBaseInfoList()
{
    if (m_view)
        m_view->SetDataTable(nullptr);
    if (m_tree)
        m_tree->DataSet = nullptr;
}

// Makes a tool bar action as a child of the form, where FindAction can look it up by its object
// name. A trigger does nothing until an action object is bound, and failures end in runCommand.
QAction *TfmBaseInfoList::addCommand(const char *name, const char *caption, std::function<void()> run)
{
    auto *action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        if (m_action)
            runCommand(run);
    });
    m_toolBar->addAction(action);
    return action;
}

TqzActionHandler *TfmBaseInfoList::GetActionObject()
{
    return m_action;
}

// The action takes the form's tables and adapters and opens the list.
void TfmBaseInfoList::SetActionObject(TqzActionHandler *action)
{
    // An object of another class, or null, leaves the form unbound, and the tool bar commands then
    // do nothing.
    m_action = qobject_cast<TqzBaseInfoAction *>(action);
    if (!m_action)
        return;
    // The adapters get their service before OpenDataSet below, which needs it to read.
    m_adapter.SetRemoteService(Framework()->GetROBaseInfoService());
    m_classAdapter.SetRemoteService(Framework()->GetROBaseInfoService());
    m_sortAdapter.SetRemoteService(Framework()->GetROBaseInfoService());
    m_action->PrepareListAdapter(m_adapter);
    m_action->ListDataAdapter = &m_adapter;
    m_action->ListTable = &m_list;
    if (m_action->Config.HasTree()) {
        m_classes.SetLogicalName(m_action->Config.ClassLogicalName);
        m_action->ClassTable = &m_classes;
        m_action->ClassDataAdapter = &m_classAdapter;
    } else {
        m_tree->hide();
    }
    FindAction(QStringLiteral("actPrint"))->setEnabled(m_action->HasPermit(ptPrint));
    FindAction(QStringLiteral("actPreview"))->setEnabled(m_action->HasPermit(ptPrintPreview));
    // The style window serves both printing and previewing, so either permit is enough.
    FindAction(QStringLiteral("actPrintStyle"))
        ->setEnabled(m_action->HasPermit(ptPrint) || m_action->HasPermit(ptPrintPreview));
    // Opened before refreshTree, which needs the class table active to put names into the class
    // column.
    m_action->OpenDataSet();
    refreshTree();
}

void TfmBaseInfoList::refreshTree()
{
    // Rebuilding the tree can change its current item, and the handler would take that for the
    // user's choice and load a class.
    m_refreshingTree = true;
    m_tree->Refresh();
    m_refreshingTree = false;
    // The class column (of the list's class field) names the class.
    const QString classField = m_action ? m_action->Config.ClassIdFieldName : QString();
    TcxGridDBColumn *column = classField.isEmpty() ? nullptr : m_view->GetColumnByFieldName(classField);
    const int id = m_classes.Fields().IndexOf(QStringLiteral("ID_"));
    const int name = m_classes.Fields().IndexOf(QStringLiteral("NAME_"));
    if (!column || !m_classes.Active() || id < 0 || name < 0)
        return;
    auto *names = new TcxImageComboBoxProperties();
    names->ShowDescriptions = true;
    names->ReadOnly = true;
    // Pairs each class id with its name, so a row holding class id 12 shows the name of class 12
    // in place of the number.
    for (int row = 0; row < m_classes.RecordCount(); ++row) {
        const QList<QVariant> &values = m_classes.RowValues(row);
        names->Items.append({values.value(id), values.value(name).toString()});
    }
    column->SetProperties(names);
}

// Works through a queue that starts with the class itself, which is not part of the result. With 2
// and 3 under 1 and 4 under 2, asking for 1 finds 2 and 3, then 4 while handling 2, and returns 2,
// 3, 4. A class table that is closed or lacks either field gives an empty list.
QList<qint64> TfmBaseInfoList::SubClasses(qint64 classId)
{
    QList<qint64> found;
    const int id = m_classes.Fields().IndexOf(QStringLiteral("ID_"));
    const int parent = m_classes.Fields().IndexOf(m_tree->ParentField);
    if (!m_classes.Active() || id < 0 || parent < 0)
        return found;
    // Breadth first; a class met twice (a loop in the parents) counts once.
    QList<qint64> pending{classId};
    while (!pending.isEmpty()) {
        const qint64 above = pending.takeFirst();
        for (int row = 0; row < m_classes.RecordCount(); ++row) {
            const QList<QVariant> &values = m_classes.RowValues(row);
            // A null parent has to be ruled out first, since it converts to 0 and would match a
            // class id of 0.
            if (values.value(parent).isNull() || values.value(parent).toLongLong() != above)
                continue;
            const qint64 child = values.value(id).toLongLong();
            // The starting class is tested separately because it is never put in found; without
            // that, a loop would bring it back as its own subclass.
            if (child != classId && !found.contains(child)) {
                found << child;
                pending << child;
            }
        }
    }
    return found;
}

// Fetches the rows one subclass at a time into a scratch table and adds them to what the list
// already holds, so the class's own rows must be loaded before.
void TfmBaseInfoList::appendSubClassRows(qint64 classId)
{
    const QList<qint64> below = SubClasses(classId);
    if (below.isEmpty() || !m_list.Active())
        return;
    TDADataTable rows(m_list.LogicalName());
    TRODynamicRequest &call = m_adapter.GetDataCall();
    call.SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
    call.ParamByName(u"ALogicalName").SetValue(m_list.LogicalName());
    for (qint64 child : below) {
        // The method and logical name stay set in the request; just the class id changes between
        // calls.
        call.ParamByName(u"AClassId").SetValue(child);
        m_adapter.Fill({&rows}, true);
        // Values are passed on by position, so both tables need the same field order.
        for (int row = 0; row < rows.RecordCount(); ++row)
            m_list.AddLoadedRow(rows.RowValues(row));
    }
    m_list.First();
}

// The class table's current row follows, so that a refresh reads the class
// again.
void TfmBaseInfoList::ChooseClass(qint64 classId)
{
    if (m_classes.Active())
        m_classes.Locate(QStringLiteral("ID_"), {classId});
    // Search leaves the kind at biqtAny, so it has to be put back to the class query here.
    m_action->QueryKind = biqtClass;
    m_action->QueryClassId = classId;
    m_action->LoadBaseInfoByClassId(classId);
    appendSubClassRows(classId);
}

void TfmBaseInfoList::Refresh()
{
    // The id is noted before the reload; an empty list gives a null value, and nothing is located
    // afterwards.
    const QVariant current = m_list.Active() && !m_list.IsEmpty()
                                 ? m_list.FieldByName(QStringLiteral("ID_")).Value()
                                 : QVariant();
    m_action->Refresh();
    // Runs before the Locate below, because appending rows ends by moving to the first one.
    appendSubClassRows(m_action->CurrentClassId);
    if (!current.isNull())
        m_list.Locate(QStringLiteral("ID_"), {current});
}

void TfmBaseInfoList::Search()
{
    m_action->QueryKind = biqtAny;
    // Trimmed and uppercased, so " abc " is searched as "ABC". An empty box still runs the query,
    // with empty text.
    m_action->QueryText = m_search->text().trimmed().toUpper();
    m_action->QueryAny();
}

void TfmBaseInfoList::FocusFirstNode()
{
    if (!m_action)
        return;
    // Without a tree, class -1 is loaded, and just when the list is open and still empty, so rows
    // already there are not read again.
    if (!m_action->HasTree()) {
        if (m_list.Active() && m_list.IsEmpty())
            ChooseClass(-1);
        return;
    }
    refreshTree();
    if (m_tree->topLevelItemCount() == 0)
        return;
    // The signal is muted and the class loaded explicitly below. That loads it once, and also
    // works when the first node was current already and no signal would come.
    m_refreshingTree = true;
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_refreshingTree = false;
    const QVariant key = m_tree->FocusedKey();
    if (!key.isNull())
        ChooseClass(key.toLongLong());
}

// Moves the grid's focus by step and returns the id found there. Past either end the focus stays
// and -1 comes back: from row 0 a step of -1 gives row -1, and from row 9 of 10 a step of 1 gives
// row 10.
qint64 TfmBaseInfoList::moveFocus(int step)
{
    const int row = m_view->FocusedRowIndex() + step;
    if (row < 0 || row >= m_view->RecordCount())
        return -1;
    m_view->SetFocusedRowIndex(row);
    return m_view->Value(row, m_view->GetColumnByFieldName(QStringLiteral("ID_"))).toLongLong();
}

qint64 TfmBaseInfoList::GetNextRecordId()
{
    return moveFocus(1);
}

qint64 TfmBaseInfoList::GetPrevRecordId()
{
    return moveFocus(-1);
}

// Searches at every depth for object names such as edSearch, set in the constructor; an unknown
// name gives null.
QWidget *TfmBaseInfoList::GetFormControl(const QString &name)
{
    return findChild<QWidget *>(name);
}

QObject *TfmBaseInfoList::GetFormComponent(const QString &name)
{
    return findChild<QObject *>(name);
}

QAction *TfmBaseInfoList::FindAction(const QString &name)
{
    return findChild<QAction *>(name);
}
