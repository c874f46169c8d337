/*
 * Runs a goods picking dialog whose data and result live in the selector it is given. A keyword
 * search or a class click asks the selector to load goods, and the grid shows them from cdsGoods.
 * A mark is written to the STOPED field of a row, and posting that row makes cdsGoodsBeforePost
 * add or remove the id in the selector, so marks outlast a reload. OK, Enter and a double click
 * end the dialog, after FillResult in single mode. LastClassId and LastGoodsId keep the last place
 * for SelectLast when the dialog opens with nothing loaded.
 */
#include "fuGoodsSelect.h"

#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzGridUtils.h"
#include "Actions/qzGridColumnController.h"
#include "BaseInfoObjects/qzBaseInfoEdit.h"

#include "qzProgressBar.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxTreeList.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>

namespace {

const QString kGoodsSelectSearching = QStringLiteral("正在从服务器上查找商品信息，请稍候...");
const QString kGoodsSelectNothingToChoose = QStringLiteral("没有商品可以选择！");
const QString kGoodsSelectChooseOne = QStringLiteral("请选择一种商品！");
const QString kGoodsSelectGoodsFunction = QStringLiteral("商品信息");
// This field of cdsGoods carries the mark: 1 is chosen, 0 is not. The check column shows it and
// cdsGoodsBeforePost reads it.
const QString kGoodsSelectStoped = QStringLiteral("STOPED");

// Image indexes: the open picture is for a class that is current or expanded, the other for the
// rest. The last two index ClientHooks().SmallImages.
constexpr int kGoodsSelectImageClassOpen = 12;
constexpr int kGoodsSelectImageClass = 11;
constexpr int kGoodsSelectImageGridCustomize = 193;
constexpr int kGoodsSelectImageEdit = 235;
// Units other than the base unit.
const QColor kGoodsSelectUnitColor(0, 0, 255);

} // namespace

TfmGoodsSelect::TfmGoodsSelect(qzGoodsSelector::TqzGoodsSelector *selector, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), Selector(selector),
      cdsGoodsClass(std::make_unique<TDADataTable>(QStringLiteral("GOODSCLASS"))),
      cdsGoods(std::make_unique<TDADataTable>(QStringLiteral("P_GOODSSELECTOR"))),
      dsGoods(std::make_unique<TDADataSource>(cdsGoods.get())),
      ClassDataAdapter(std::make_unique<TDARemoteDataAdapter>()),
      GoodsDataAdapter(std::make_unique<TDARemoteDataAdapter>())
{
    // The one dialog of the selector: it belongs to no window.
    if (!parent)
        setParent(nullptr, windowFlags());
    setObjectName(QStringLiteral("fmGoodsSelect"));
    setWindowTitle(QStringLiteral("商品选择"));
    resize(860, 520);
    // Marks are set by editing a row and posting it, so this hook is where all the marking code
    // meets the selector's chosen ids. Without it the check column would change but the result
    // would not.
    cdsGoods->SetBeforePost([this](TDADataTable &table) { cdsGoodsBeforePost(table); });

    const QList<QIcon> &images = ClientHooks().SmallImages;
    actQuery = NewAction("actQuery", QStringLiteral("查找[&Q]"));
    actSelectAll = NewAction("actSelectAll", QStringLiteral("全 选[CTL+A]"), QKeySequence(Qt::CTRL | Qt::Key_A));
    actReverse = NewAction("actReverse", QStringLiteral("反 选[CTL+Z]"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    actEditGoods = NewAction("actEditGoods", QStringLiteral("进入编辑[&N]"));
    actEditGoods->setIcon(images.value(kGoodsSelectImageEdit));
    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    actGridCustomize->setIcon(images.value(kGoodsSelectImageGridCustomize));
    // Qt delivers an action's shortcut through the widgets it was added to, so both are added to
    // the dialog and work wherever the focus is inside it.
    for (QAction *action : {actSelectAll, actReverse})
        addAction(action);
    // Each action reaches its handler through RunEventHandler, as do the grid and tree events
    // below. A new action should be bound the same way.
    const auto bind = [this](QAction *action, void (TfmGoodsSelect::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunEventHandler([this, handler] { (this->*handler)(); }); });
    };
    bind(actQuery, &TfmGoodsSelect::actQueryExecute);
    bind(actSelectAll, &TfmGoodsSelect::actSelectAllExecute);
    bind(actReverse, &TfmGoodsSelect::actReverseExecute);
    bind(actEditGoods, &TfmGoodsSelect::actEditGoodsExecute);
    bind(actGridCustomize, &TfmGoodsSelect::actGridCustomizeExecute);
    // All receivers of the OK action are dropped first. A handler left connected by the base form
    // would run next to actOkExecute and could close the dialog before the choice is taken.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    bind(actOk, &TfmGoodsSelect::actOkExecute);

    edKeyword = new QLineEdit();
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    auto *header = lcMainHeader->AddGroup(QStringLiteral("lcKeywordGroup"), Qt::Horizontal);
    header->AddItem(QStringLiteral("lcKeyword"), QStringLiteral("关键字"), edKeyword);
    btnQuery = NewActionButton(actQuery);
    header->AddControl(btnQuery);

    spGoods = new QSplitter(Qt::Horizontal);
    spGoods->setObjectName(QStringLiteral("spGoods"));
    tlGoodsClass = new TcxDBTreeList();
    tlGoodsClass->setObjectName(QStringLiteral("tlGoodsClass"));
    tlGoodsClass->KeyField = QStringLiteral("id_");
    tlGoodsClass->ParentField = QStringLiteral("parentid");
    tlGoodsClass->ListField = QStringLiteral("NAME_");
    tlGoodsClass->Columns = {{QStringLiteral("NAME_"), QStringLiteral("类别"), nullptr}};
    // A class shows the open picture while it is current or expanded. A key without a node gets
    // the closed one.
    tlGoodsClass->OnGetNodeImageIndex = [this](const QVariant &key, int &index) {
        QTreeWidgetItem *node = tlGoodsClass->NodeByKey(key);
        index = node && (node == tlGoodsClass->currentItem() || node->isExpanded()) ? kGoodsSelectImageClassOpen : kGoodsSelectImageClass;
    };
    connect(tlGoodsClass, &QTreeWidget::itemClicked, this, [this] { RunEventHandler([this] { tlGoodsClassClick(); }); });
    cgGoods = new TcxGrid();
    cgGoods->setObjectName(QStringLiteral("cgGoods"));
    spGoods->addWidget(tlGoodsClass);
    spGoods->addWidget(cgGoods);
    spGoods->setStretchFactor(1, 1);
    spGoods->setSizes({180, 680});
    lcMainBodyGroup->AddControl(spGoods);

    cvGoods = cgGoods->CreateView();
    cvGoods->setObjectName(QStringLiteral("cvGoods"));
    cvGoods->SetDataTable(cdsGoods.get());
    struct ColumnDef
    {
        const char *field;
        const char *caption;
        bool visible;
    };
    // Columns start with Focusing off, and only the check column turns it on again below. The
    // object name is cvGoods plus the field without underscores, so ID_ gives cvGoodsID.
    const auto add = [this](const ColumnDef &def) {
        TcxGridDBColumn *column = cvGoods->CreateColumn(QString::fromUtf8(def.field), QString::fromUtf8(def.caption));
        column->setObjectName(QStringLiteral("cvGoods") + QString::fromUtf8(def.field).remove(u'_'));
        column->SetVisible(def.visible);
        column->Focusing = false;
        return column;
    };
    add({"ID_", "商品ID", false});
    // Created hidden, because single mode is the default. SetCanMultiSelect and formShow show it
    // when MultiSelect is on.
    cvGoodsSelected = add({"STOPED", "选中", false});
    {
        // The two values must stay 1 and 0: the toggles compute 1 - value and cdsGoodsBeforePost
        // tests for exactly 1. A row whose mark is still null shows as unchecked.
        auto *check = new TcxCheckBoxProperties(cvGoodsSelected);
        check->ValueChecked = 1;
        check->ValueUnchecked = 0;
        check->NullShownUnchecked = true;
        cvGoodsSelected->SetProperties(check);
        cvGoodsSelected->SetAlignment(TcxAlignmentHorz::Center);
        cvGoodsSelected->Focusing = true;
        cvGoodsSelected->Sorting = false;
    }
    add({"CODE_", "商品编码", true});
    add({"BARCODE", "条形码", true});
    TcxGridDBColumn *name = add({"NAME_", "商品名称", true});
    name->FooterKind = TcxSummaryKind::Count;
    name->FooterFormat = QStringLiteral("总共0条记录");
    add({"UNIT", "单位", true});
    add({"Special", "规格", true});
    add({"PY_", "拼音", true});
    cvGoodsStockQty = add({"StockQty", "库存数量", true});
    cvGoodsStockQty->FooterKind = TcxSummaryKind::Sum;
    // A unit other than the base unit shows the same stock once more in
    // its own unit: only the base unit's row counts in the sum.
    cvGoodsStockQty->OnSummary = [this](int row, QVariant &value) {
        // The summary passes a view row, which sorting and filtering shift against the table, so
        // it is turned into a record first. For example, a base row with 24 pieces and its box row
        // with 2 boxes of 12 sum to 24, not 26.
        const int record = cvGoods->RecordIndex(row);
        if (RowFieldValue(*cdsGoods, record, QStringLiteral("ID_")).toLongLong()
            != RowFieldValue(*cdsGoods, record, QStringLiteral("BASEGOODSID")).toLongLong())
            value = 0;
    };
    add({"BASEGOODSID", "基本商品", false});
    add({"BarCode1", "一品多码", true});
    add({"BARCODETYPENAME", "条码类型", true});
    add({"Brand", "品牌", true});
    add({"ProductArea", "产地", true});
    add({"FactoryName", "生产厂商", false});
    add({"StorePlace", "货位", true});
    add({"P6", "扩展属性一", true});
    add({"P7", "扩展属性二", true});
    add({"P8", "扩展属性三", true});
    add({"P9", "扩展属性四", true});
    add({"PosIndex", "位置索引", false});
    add({"Rate", "换算率", false});
    // Tag keeps how each column was created, 0 shown and 1 hidden, before any later code changes
    // the visibility. The loop must therefore stay after the last add and before SetVisible is
    // used elsewhere.
    for (int i = 0; i < cvGoods->ColumnCount(); ++i)
        cvGoods->Column(i)->Tag = cvGoods->Column(i)->Visible() ? 0 : 1;
    cvGoods->SetShowFooter(true);
    cvGoods->CellSelect = false;
    cvGoods->OnCustomDrawCell = [this](TcxGridDBTableView *view, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &info) {
        // The same test as in the stock sum: a row whose id differs from its base goods is another
        // unit. The column is ignored, so all cells of such a row are coloured.
        const int record = view->RecordIndex(row);
        if (RowFieldValue(*cdsGoods, record, QStringLiteral("ID_")).toLongLong()
            != RowFieldValue(*cdsGoods, record, QStringLiteral("BASEGOODSID")).toLongLong())
            info.TextColor = kGoodsSelectUnitColor;
    };
    // Shared by the view and its cell editor, because the check cell may be in edit when Space or
    // Enter arrives. A taken key is handed back as 0; other keys stay as they were.
    const auto keyDown = [this](QObject *, int &key) {
        bool taken = false;
        RunEventHandler([this, &taken, key] { taken = cvGoodsKeyDown(key); });
        if (taken)
            key = 0;
    };
    cvGoods->OnKeyDown = keyDown;
    cvGoods->OnEditKeyDown = keyDown;
    cvGoods->OnCellDblClick = [this](TcxGridDBTableView *) { RunEventHandler([this] { cvGoodsDblClick(); }); };

    btnGridCustomize = NewActionButton(actGridCustomize);
    btnSelectAll = NewActionButton(actSelectAll);
    btnReverse = NewActionButton(actReverse);
    btnEdit = NewActionButton(actEditGoods);
    lcMainFootGroup->AddControl(btnGridCustomize);
    lcMainFootGroup->AddControl(btnSelectAll);
    lcMainFootGroup->AddControl(btnReverse);
    lcEditItem = lcMainFootGroup->AddItem(QStringLiteral("lcEditItem"), QString(), btnEdit);
    lcEditItem->SetCaptionVisible(false);
    // Enter must search in the keyword box and act on the rows in the grid. A default OK button
    // would answer Enter by itself.
    btnOk->setDefault(false);
}

TfmGoodsSelect::~TfmGoodsSelect()
{
    // The tables are members and are destroyed before the base class deletes the child widgets.
    // The grid and the tree must let go of them here, or they would hold dead pointers during
    // their own teardown.
    cvGoods->SetDataTable(nullptr);
    tlGoodsClass->DataSet = nullptr;
}

void TfmGoodsSelect::SetCanMultiSelect(bool value)
{
    MultiSelect = value;
    cvGoodsSelected->SetVisible(value);
    // The column settings find a column by its caption. The flag is copied there too, so that the
    // stored layout agrees with the view; without a controller or such a property only the view
    // changes.
    if (TqzGridColumnController *columns = Selector->GridColumnController) {
        if (TqzColumnProperty *property = columns->GetProperty(QStringLiteral("选中")))
            property->Visible = value;
    }
}

bool TfmGoodsSelect::TestFuzzyQuery()
{
    // Silent makes actQueryExecute skip the progress bar and the work on the grid. The guard
    // resets it on each way out, also when the search throws.
    Silent = true;
    const auto loud = qScopeGuard([this] { Silent = false; });
    // The text is taken from edKeyword, so the caller has to fill the box first. Here the profile
    // decides whether bar codes are tried first, while the search in the dialog passes false.
    Selector->GetGoodsByName(edKeyword->text(), ClientConfig()->BarCodeFirst);
    // Zero goods or two and more leave the choice to the user. The loaded rows stay, and formShow
    // then keeps them instead of going back to the last class.
    if (cdsGoods->RecordCount() != 1)
        return false;
    // The post adds the id to the selector through cdsGoodsBeforePost. Single mode also needs
    // FillResult, since its result is the current row, not the list of ids.
    cdsGoods->First();
    cdsGoods->Edit();
    cdsGoods->FieldByName(kGoodsSelectStoped).SetValue(1);
    cdsGoods->Post();
    if (!MultiSelect)
        Selector->FillResult();
    return true;
}

void TfmGoodsSelect::showEvent(QShowEvent *event)
{
    // The base form is shown first, then formShow prepares the content. This happens at each show,
    // so nothing in formShow may rely on running once.
    TqzDialogActionForm::showEvent(event);
    RunEventHandler([this] { formShow(); });
}

void TfmGoodsSelect::hideEvent(QHideEvent *event)
{
    // The dialog object is used again, so the old keyword is removed when it hides.
    edKeyword->clear();
    TqzDialogActionForm::hideEvent(event);
}

void TfmGoodsSelect::formShow()
{
    Silent = false;
    // The service and the method name must be set before Fill, which makes the call. The tree gets
    // its table only after that, so Refresh builds the nodes from loaded rows.
    ClassDataAdapter->SetRemoteService(Selector->BaseInfoService());
    ClassDataAdapter->GetDataCall().SetMethodName(QStringLiteral("GetData"));
    ClassDataAdapter->Fill({cdsGoodsClass.get()});
    tlGoodsClass->DataSet = cdsGoodsClass.get();
    tlGoodsClass->Refresh();
    // Taken before anything below can load goods. If a search has already brought rows, they are
    // kept and the first is focused; if not, the keyword box gets the focus and SelectLast runs at
    // the end.
    const bool empty = Selector->IsEmpty();
    if (empty) {
        edKeyword->setFocus();
    } else {
        cvGoods->setFocus();
        focusFirstRow();
    }
    cvGoodsSelected->SetVisible(MultiSelect);
    btnSelectAll->setVisible(MultiSelect);
    btnReverse->setVisible(MultiSelect);
    cvGoods->SetMultiSelect(MultiSelect);
    cvGoods->PullFocusing = MultiSelect;
    // Stock shows only if both the profile and the column settings allow it. With DisplayStock on
    // and the property hidden the column stays hidden; without a property the profile alone
    // decides.
    bool stockShown = ClientConfig()->DisplayStock;
    if (TqzColumnProperty *property = GetColumnController() ? GetColumnController()->GetProperty(QStringLiteral("库存数量")) : nullptr)
        stockShown = stockShown && property->Visible;
    cvGoodsStockQty->SetVisible(stockShown);
    // Sums keep the column's format for both signs.
    const QString format = cvGoodsStockQty->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
    // A format "0.00" becomes "0.00;-0.00", the part after the semicolon being for negative sums.
    // With no format the footer keeps what it had.
    if (!format.isEmpty())
        cvGoodsStockQty->FooterFormat = format + QStringLiteral(";-") + format;
    SetEditButtonStatus();
    // Runs last because it may move the focus from the keyword box to the goods. With no
    // remembered goods it returns at once and the box keeps the focus.
    if (empty)
        SelectLast();
    SetUIStyle(cxLookAndFeelKind(ClientConfig()->LookAndFeel));
}

void TfmGoodsSelect::focusFirstRow()
{
    if (cvGoods->RecordCount() == 0)
        return;
    // The row is focused and then selected as well, since Enter and Space work on SelectedRows
    // rather than on the focused row.
    cvGoods->SetFocusedRowIndex(0);
    TqzGridUtils::SelectGridFocusedRecord(cvGoods);
}

void TfmGoodsSelect::SetEditButtonStatus()
{
    lcEditItem->setVisible(PermitController()->CanDoAction(kGoodsSelectGoodsFunction));
}

void TfmGoodsSelect::ClearSort()
{
    cvGoods->ClearSorting();
}

void TfmGoodsSelect::actQueryExecute()
{
    if (!Silent)
        SimpleProgressBarObject()->StartWithTitle(kGoodsSelectSearching);
    {
        // The guard stops the progress bar even when the search throws. Its block ends before the
        // grid work, so the bar is gone when the focus moves.
        const auto stop = qScopeGuard([this] {
            if (!Silent)
                SimpleProgressBarObject()->Stop();
        });
        Selector->GetGoodsByName(edKeyword->text(), false);
    }
    if (Silent)
        return;
    // The old sorting is cleared so that a header click made earlier does not mix with these three
    // fields. The base goods id and the rate bring the units of one goods together, a rate of 1
    // before a rate of 12.
    cvGoods->setFocus();
    cvGoods->BeginUpdate();
    ClearSort();
    for (const char *field : {"PosIndex", "BASEGOODSID", "Rate"})
        cvGoods->GetColumnByFieldName(QString::fromLatin1(field))->SetSortOrder(TcxSortOrder::Ascending);
    cvGoods->EndUpdate();
    // Rows are rebuilt before the focus is set, so that row 0 is the first one in the new order.
    cvGoods->RefreshRows();
    focusFirstRow();
}

void TfmGoodsSelect::tlGoodsClassClick()
{
    QTreeWidgetItem *node = tlGoodsClass->currentItem();
    if (!node)
        return;
    // The tree stores the class key in the node's user role. It is read before the load, while the
    // node is surely the one clicked.
    const qint64 classId = node->data(0, Qt::UserRole).toLongLong();
    BeginWait();
    const auto done = qScopeGuard([this] {
        cvGoods->SetMultiSelect(MultiSelect);
        EndWait();
    });
    cvGoods->BeginUpdate();
    {
        // The inner block ends the update before RefreshRows below, also when loading fails. The
        // outer guard restores the selection mode and the wait state last.
        const auto resume = qScopeGuard([this] { cvGoods->EndUpdate(); });
        Selector->GetGoodsByClass(classId);
        ClearSort();
        cvGoods->GetColumnByFieldName(QStringLiteral("PosIndex"))->SetSortOrder(TcxSortOrder::Ascending);
    }
    cvGoods->RefreshRows();
    cvGoods->setFocus();
    focusFirstRow();
    // Set last, so a class that failed to load is not remembered. rememberCurrent may later
    // replace it with the class of the goods itself.
    LastClassId = classId;
}

void TfmGoodsSelect::SelectLast()
{
    // Both ids start at 0, so nothing happens until a choice has been made.
    if (LastClassId <= 0 || LastGoodsId <= 0)
        return;
    // The class may no longer be in the reloaded tree. The grid is then left as it is.
    if (!tlGoodsClass->SetFocusedKey(LastClassId))
        return;
    Selector->GetGoodsByClass(LastClassId);
    ClearSort();
    cvGoods->GetColumnByFieldName(QStringLiteral("PosIndex"))->SetSortOrder(TcxSortOrder::Ascending);
    cvGoods->RefreshRows();
    if (cdsGoods->IsEmpty())
        return;
    // RecNo counts from 1 and records from 0, so RecNo 5 is record 4. A goods without a visible
    // row gives a negative index, and the focus is then not moved.
    if (cdsGoods->Locate(QStringLiteral("ID_"), {LastGoodsId})) {
        const int row = cvGoods->RowIndexOfRecord(cdsGoods->RecNo() - 1);
        if (row >= 0)
            cvGoods->SetFocusedRowIndex(row);
    }
    cvGoods->setFocus();
}

// The goods id and class of the current row, for SelectLast.
void TfmGoodsSelect::rememberCurrent()
{
    if (cdsGoods->IsEmpty())
        return;
    LastGoodsId = cdsGoods->FieldByName(QStringLiteral("id_")).AsLargeInt();
    // A result without the class field leaves LastClassId at the class that was clicked or
    // remembered before.
    if (TDAField *goodsClass = cdsGoods->FindField(QStringLiteral("GoodsClass_id")))
        LastClassId = goodsClass->AsLargeInt();
}

bool TfmGoodsSelect::cvGoodsKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter puts the selected rows straight into the chosen ids, without touching their marks.
        // This comes before actOkExecute, which in multi-select mode looks at ChosenIds to see
        // whether something was chosen.
        for (int row : cvGoods->SelectedRows()) {
            const int record = cvGoods->RecordIndex(row);
            const QVariant id = RowFieldValue(*cdsGoods, record, QStringLiteral("ID_"));
            if (!id.isNull())
                Selector->AddId(id.toLongLong());
        }
        actOkExecute();
        return true;
    }
    if (key == Qt::Key_Space) {
        // Space counts as taken even with no goods, so it goes no further.
        if (cdsGoods->IsEmpty())
            return true;
        // The record numbers are collected before the first post, because posting can rebuild the
        // rows and change the selection while the loop runs.
        QList<int> records;
        for (int row : cvGoods->SelectedRows())
            records << cvGoods->RecordIndex(row);
        const TDABookmark current = cdsGoods->GetBookmark();
        for (int record : records) {
            // Records count from 0 and SetRecNo from 1, hence the + 1. The mark flips by 1 -
            // value: 0 becomes 1 and 1 becomes 0, and each post updates the chosen ids.
            cdsGoods->SetRecNo(record + 1);
            cdsGoods->Edit();
            cdsGoods->FieldByName(kGoodsSelectStoped).SetValue(1 - cdsGoods->FieldByName(kGoodsSelectStoped).AsInteger());
            cdsGoods->Post();
        }
        if (cdsGoods->BookmarkValid(current))
            cdsGoods->GotoBookmark(current);
        return true;
    }
    return false;
}

void TfmGoodsSelect::cvGoodsDblClick()
{
    if (cdsGoods->IsEmpty())
        return;
    // In multi-select mode a double click flips the mark and keeps the dialog open. In single mode
    // it takes the current row as the result and closes.
    if (MultiSelect) {
        cdsGoods->Edit();
        cdsGoods->FieldByName(kGoodsSelectStoped).SetValue(1 - cdsGoods->FieldByName(kGoodsSelectStoped).AsInteger());
        cdsGoods->Post();
        rememberCurrent();
        return;
    }
    Selector->FillResult();
    rememberCurrent();
    done(QDialog::Accepted);
}

void TfmGoodsSelect::markRows(const std::function<int(int current)> &mark)
{
    if (!cdsGoods->Active() || cdsGoods->IsEmpty())
        return;
    // Ids are collected first and each row is then found again by its id, so the loop does not
    // depend on row positions that edits may shift. A row no longer found is skipped.
    QList<QVariant> ids;
    for (int row = 0; row < cvGoods->RecordCount(); ++row)
        ids << RowFieldValue(*cdsGoods, cvGoods->RecordIndex(row), QStringLiteral("Id_"));
    const TDABookmark current = cdsGoods->GetBookmark();
    cvGoods->BeginUpdate();
    {
        // The view is released inside this block, before RefreshRows shows the new marks. The
        // bookmark brings the user back to the row that was current.
        const auto resume = qScopeGuard([this] { cvGoods->EndUpdate(); });
        for (const QVariant &id : ids) {
            if (!cdsGoods->Locate(QStringLiteral("Id_"), {id}))
                continue;
            cdsGoods->Edit();
            cdsGoods->FieldByName(kGoodsSelectStoped).SetValue(mark(cdsGoods->FieldByName(kGoodsSelectStoped).AsInteger()));
            cdsGoods->Post();
        }
        if (cdsGoods->BookmarkValid(current))
            cdsGoods->GotoBookmark(current);
    }
    cvGoods->RefreshRows();
    cvGoods->setFocus();
}

void TfmGoodsSelect::actSelectAllExecute()
{
    markRows([](int) { return 1; });
}

void TfmGoodsSelect::actReverseExecute()
{
    // Rows outside the grid's filter keep their marks, as markRows walks the view and not the
    // table.
    markRows([](int current) { return 1 - current; });
}

void TfmGoodsSelect::actOkExecute()
{
    const bool empty = Selector->IsEmpty();
    if (empty)
        ShowTip(kGoodsSelectNothingToChoose);
    if (MultiSelect) {
        // With nothing marked, OK takes the current row, and the post brings it into the chosen
        // ids. If ids were chosen in other classes, an empty grid does not stop the dialog from
        // closing.
        if (Selector->ChosenIds.isEmpty()) {
            if (empty) {
                edKeyword->setFocus();
                return;
            }
            cdsGoods->Edit();
            cdsGoods->FieldByName(kGoodsSelectStoped).SetValue(1);
            cdsGoods->Post();
        }
    } else {
        if (empty) {
            ShowTip(kGoodsSelectChooseOne);
            edKeyword->setFocus();
            return;
        }
        Selector->FillResult();
    }
    // The callback is optional. It runs while the chosen row is still current and before the
    // dialog closes.
    if (Selector->OnSelected)
        Selector->OnSelected(*cdsGoods);
    rememberCurrent();
    done(QDialog::Accepted);
}

void TfmGoodsSelect::actEditGoodsExecute()
{
    // The editor gets the base goods, even when the current row is another unit of it. The row's
    // own id is kept to find the same unit again after the reload. An empty grid passes -1.
    const bool empty = Selector->IsEmpty();
    const qint64 baseGoodsId = empty ? -1 : cdsGoods->FieldByName(QStringLiteral("BASEGOODSID")).AsLargeInt();
    const qint64 rowId = empty ? -1 : cdsGoods->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    const TqzBaseInfoEditorClass *editorClass = BaseInfoEditorFactory()->FindEditorClass(bitGoods);
    if (!editorClass || !editorClass->CreateFor)
        return;
    const std::unique_ptr<TqzBaseInfoEditor> editor = editorClass->CreateFor(QStringLiteral("Goods"), bitGoods);
    if (!editor->Execute(baseGoodsId))
        return;
    // Reloading loses the current row, so it is located by id and focused if it has a visible row.
    // A cancelled edit skips the reload.
    Selector->RefreshGoods();
    if (cdsGoods->Locate(QStringLiteral("ID_"), {rowId})) {
        const int row = cvGoods->RowIndexOfRecord(cdsGoods->RecNo() - 1);
        if (row >= 0)
            cvGoods->SetFocusedRowIndex(row);
    }
}

void TfmGoodsSelect::actGridCustomizeExecute()
{
    Selector->DoGridCustomize();
}

void TfmGoodsSelect::cdsGoodsBeforePost(TDADataTable &table)
{
    // Only the value 1 adds the id; any other value removes it. The method works on the row being
    // posted, so it needs no knowledge of who changed the mark.
    const qint64 id = table.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    if (table.FieldByName(kGoodsSelectStoped).AsInteger() == 1)
        Selector->AddId(id);
    else
        Selector->RemoveId(id);
}

bool TfmGoodsSelect::FormKeyDown(int key)
{
    // Enter belongs to the search only while the keyword box has the focus. Everything else goes
    // to the base form.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && QApplication::focusWidget() == edKeyword) {
        RunEventHandler([this] { actQueryExecute(); });
        return true;
    }
    return TqzDialogActionForm::FormKeyDown(key);
}
