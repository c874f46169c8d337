/*
 * Lets the user pick one record out of many kinds, such as partners, goods or staff, with one grid
 * view for each kind. The constructor builds the views and RegisterViews hands them to the
 * selector, whose Setup then tells SetupUI which view and class tree to show. Typing or clicking a
 * class makes the selector search, and OK stores the key of the focused row in CurrentKey before
 * closing. TestFuzzyQuery can settle a typed text without showing the dialog. Selector must be set
 * before SetupUI, and most methods do nothing without it.
 */
#include "fuSelect.h"

#include "qzBaseInfoSelector.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientHooks.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "Actions/qzGridColumnController.h"
#include "BaseInfoObjects/qzBaseInfoEdit.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxGrid.h"
#include "cxTreeList.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>

namespace {

// Marks the check column made by ShowSelectedColumn. That column has no field name, so
// GetSelectedColumn recognises it by this tag.
constexpr int kSelectedTag = 100;
// The first two index ClientHooks().SmallImages, the last two are the tree's pictures for an open
// and a closed class.
constexpr int kImageGridCustomize = 193;
constexpr int kImageEdit = 235;
constexpr int kImageClassOpen = 12;
constexpr int kImageClass = 11;

const QString kMoneyStyle = QStringLiteral("StyleMoney");

// A column of a view: hidden when its caption is in brackets in the
// layout below.
struct ColumnDef
{
    const char *field;
    const char *caption;
    // True by default, so the lists below write the flag only for hidden columns.
    bool visible = true;
};

void addColumns(TcxGridDBTableView *view, std::initializer_list<ColumnDef> columns)
{
    // Columns are appended, so it can be called again for the same view, as cvPartner does after
    // its extension columns.
    for (const ColumnDef &def : columns) {
        TcxGridDBColumn *column =
            view->CreateColumn(QString::fromUtf8(def.field), QString::fromUtf8(def.caption));
        column->SetVisible(def.visible);
    }
}

// The four extension properties.
void addExtensionColumns(TcxGridDBTableView *view)
{
    const char *captions[] = {"扩展属性一", "扩展属性二", "扩展属性三", "扩展属性四"};
    // The fields run from P6 to P9: i = 0 gives P6 and i = 3 gives P9. A change of the count needs
    // a caption for each index.
    for (int i = 0; i < 4; ++i) {
        TcxGridDBColumn *column =
            view->CreateColumn(QStringLiteral("P%1").arg(6 + i), QString::fromUtf8(captions[i]));
        column->SetWidth(65);
    }
}

void addPositionColumn(TcxGridDBTableView *view)
{
    // The column is never meant to be seen: it has no caption and serves to sort the rows by
    // position from the start.
    TcxGridDBColumn *column = view->CreateColumn(QStringLiteral("posindex"));
    column->SetVisible(false);
    column->SetSortOrder(TcxSortOrder::Ascending);
}

bool isFinanceField(const QString &field)
{
    // The names must match the fields given in createViews, spelling included. If they part, the
    // sums, the money style and the hiding of the partner finances stop without any error.
    return field.compare(QLatin1StringView("recieve"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1StringView("pay"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1StringView("DELTARECIEVE"), Qt::CaseInsensitive) == 0;
}

void addFinanceFooters(TcxGridDBTableView *view)
{
    // Has to run after the view's columns are added, since it walks those that exist. The Sum kind
    // set here is also what applyFooterFormats looks for later.
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (isFinanceField(view->Column(i)->FieldName))
            view->Column(i)->FooterKind = TcxSummaryKind::Sum;
    }
    view->SetShowFooter(true);
}

// The function that edits each kind's records.
QString editFunctionOf(TqzSelectType kind)
{
    // These texts are asked of the permit controller in SetEditButtonStatus. A kind that falls to
    // the default, such as stVendor or stBillType, has no editor and its edit button is hidden.
    switch (kind) {
    case stGoods: return QStringLiteral("商品信息");
    case stUser: return QStringLiteral("职员信息");
    case stStoreHouse: return QStringLiteral("仓库信息");
    case stAccount: return QStringLiteral("会计科目");
    case stDepartment: return QStringLiteral("部门信息");
    case stPOS: return QStringLiteral("Pos机管理");
    case stPartner: return QStringLiteral("往来单位");
    case stMaterialFlowCompany: return QStringLiteral("物流公司信息");
    case stFactory: return QStringLiteral("厂商信息");
    default: return QString();
    }
}

} // namespace

TfmSelect::TfmSelect(QWidget *parent) : TqzDialogActionForm(nullptr, parent)
{
    // The one dialog of the controller: it belongs to no window.
    if (!parent)
        setParent(nullptr, windowFlags());
    setObjectName(QStringLiteral("fmSelect"));
    resize(700, 480);

    lblHeader = new QLabel(QStringLiteral("请在下面输入框中输入查询条件，按回车键选定，用上下键移动"));
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lcMainHeader->AddControl(lblHeader);
    edInput = new QLineEdit();
    edInput->setObjectName(QStringLiteral("edInput"));
    // The filter lets the arrows move the grid row while the typing focus stays in the box; see
    // eventFilter.
    edInput->installEventFilter(this);
    lcMainHeader->AddItem(QStringLiteral("lcMainItem1"), QStringLiteral("关键字"), edInput);

    spSelect = new QSplitter(Qt::Horizontal);
    spSelect->setObjectName(QStringLiteral("spSelect"));
    tlSelect = new TcxDBTreeList();
    tlSelect->setObjectName(QStringLiteral("tlSelect"));
    tlSelect->KeyField = QStringLiteral("id_");
    tlSelect->ParentField = QStringLiteral("parentid");
    tlSelect->ListField = QStringLiteral("Name_");
    tlSelect->Columns = {{QStringLiteral("Name_"), QStringLiteral("类名称"), nullptr}};
    // While the tree is hidden the index is left as it came. Otherwise a current or expanded class
    // shows as open, and a key without a node as closed.
    tlSelect->OnGetNodeImageIndex = [this](const QVariant &key, int &index) {
        if (!tlSelect->isVisible())
            return;
        QTreeWidgetItem *node = tlSelect->NodeByKey(key);
        index = node && (node == tlSelect->currentItem() || node->isExpanded()) ? kImageClassOpen : kImageClass;
    };
    // Hidden until SetTreeListDataSource receives a source with a table, as not each kind has
    // classes.
    tlSelect->setVisible(false);
    connect(tlSelect, &QTreeWidget::itemClicked, this, [this] { tlSelectClick(); });
    cgSelect = new TcxGrid();
    cgSelect->setObjectName(QStringLiteral("cgSelect"));
    spSelect->addWidget(tlSelect);
    spSelect->addWidget(cgSelect);
    spSelect->setStretchFactor(1, 1);
    lcMainBodyGroup->AddControl(spSelect);
    // Needs cgSelect, which makes the views, so it cannot move further up.
    createViews();

    const QList<QIcon> &images = ClientHooks().SmallImages;
    actGridCustomize = new QAction(QStringLiteral("列配置"), this);
    actGridCustomize->setObjectName(QStringLiteral("actGridCustomize"));
    actGridCustomize->setIcon(images.value(kImageGridCustomize));
    connect(actGridCustomize, &QAction::triggered, this, &TfmSelect::actGridColumnCustomizeExecute);
    actEditBaseInfo = new QAction(QStringLiteral("进入编辑[&E]"), this);
    actEditBaseInfo->setObjectName(QStringLiteral("actEditBaseInfo"));
    actEditBaseInfo->setIcon(images.value(kImageEdit));
    connect(actEditBaseInfo, &QAction::triggered, this, &TfmSelect::actEditBaseInfoExecute);

    btnGridCustomize = new QPushButton(actGridCustomize->text());
    btnGridCustomize->setObjectName(QStringLiteral("btnGridCustomize"));
    btnGridCustomize->setIcon(actGridCustomize->icon());
    // In a dialog a push button is auto-default unless told otherwise and would take Enter when
    // focused. Both extra buttons give that up, so OK stays the default.
    btnGridCustomize->setAutoDefault(false);
    connect(btnGridCustomize, &QPushButton::clicked, actGridCustomize, &QAction::trigger);
    btnEdit = new QPushButton(actEditBaseInfo->text());
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setIcon(actEditBaseInfo->icon());
    btnEdit->setAutoDefault(false);
    connect(btnEdit, &QPushButton::clicked, actEditBaseInfo, &QAction::trigger);
    lcMainFootGroup->AddControl(btnGridCustomize);
    lcMainItem3 = lcMainFootGroup->AddItem(QStringLiteral("lcMainItem3"), QString(), btnEdit);
    lcMainItem3->SetCaptionVisible(false);

    // OK chooses only a row that passes the filter.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    // With the earlier receivers gone, OK closes the dialog only when actOkExecute finds a focused
    // row.
    connect(actOk, &QAction::triggered, this, &TfmSelect::actOkExecute);
    // The exit action is treated the same way, so that leaving always ends in a rejected result.
    disconnect(actExit, &QAction::triggered, nullptr, nullptr);
    connect(actExit, &QAction::triggered, this, &TfmSelect::actCancelExecute);
    btnOk->setDefault(true);
}

TfmSelect::~TfmSelect()
{
    // The table came from outside through SetTreeListDataSource. The tree drops it before the
    // widgets are torn down, so that nothing reads it on the way.
    tlSelect->DataSet = nullptr;
}

void TfmSelect::createViews()
{
    // Views start hidden and select whole rows. SetupUI later shows the one in use and turns cell
    // selection on for multi-select.
    const auto view = [this](const char *name) {
        TcxGridDBTableView *made = cgSelect->CreateView();
        made->setObjectName(QLatin1StringView(name));
        made->CellSelect = false;
        made->setVisible(false);
        return made;
    };
    cvUsers = view("cvUsers");
    // The hidden id column must stay, because GetIdIndex looks for it to read the key.
    // DEPARTMENT_ID is the class field that GetParentFieldName names for this kind.
    addColumns(cvUsers, {{"CODE_", "人员编码"}, {"NAME_", "人员姓名"}, {"PY_", "拼音缩写"},
                         {"ID_", "用户ID", false}, {"DEPARTMENT_ID", "", false}});
    addExtensionColumns(cvUsers);
    addPositionColumn(cvUsers);

    cvVendor = view("cvVendor");
    addColumns(cvVendor, {{"ID_", "供应商ID", false}, {"CODE_", "供应商编码"}, {"NAME_", "供应商名称"},
                          {"PY_", "拼音缩写"}});
    cvCustomer = view("cvCustomer");
    addColumns(cvCustomer, {{"ID_", "客户ID", false}, {"CODE_", "客户编码"}, {"NAME_", "客户名称"},
                            {"PY_", "拼音缩写"}});
    cvShop = view("cvShop");
    addColumns(cvShop, {{"ID_", "门店ID", false}, {"CODE_", "门店编码"}, {"NAME_", "门店名称"}});
    cvPOS = view("cvPOS");
    addColumns(cvPOS, {{"ID_", "POSID", false}, {"CODE_", "POS编码"}, {"NAME_", "POS名称"}});

    cvStoreHouse = view("cvStoreHouse");
    // STOREHOUSECLASS_ID is hidden for the same reason as the department above: it ties a row to
    // its class in the tree.
    addColumns(cvStoreHouse, {{"ID_", "仓库ID", false}, {"CODE_", "仓库编码"}, {"NAME_", "仓库名称"},
                              {"PY_", "拼音缩写"}, {"STOREHOUSECLASS_ID", "", false}});
    addExtensionColumns(cvStoreHouse);
    addPositionColumn(cvStoreHouse);

    cvAccount = view("cvAccount");
    cvGoodsType = view("cvGoodsType");

    cvBillType = view("cvBillType");
    addColumns(cvBillType, {{"ID_", "单据类型ID", false}, {"CODE_", "类型编码", false}, {"NAME_", "类型名称"},
                            {"PY_", "拼音缩写", false}});

    cvPartner = view("cvPartner");
    addColumns(cvPartner, {{"id_", "往来单位Id", false}, {"CODE_", "往来单位编码"}, {"NAME_", "往来单位名称"},
                           {"py_", "拼音缩写"}, {"DELTARECIEVE", "核销后余额"}, {"recieve", "应收账款"},
                           {"pay", "应付账款"}, {"PARTNERCLASS_ID", "", false}});
    addExtensionColumns(cvPartner);
    addColumns(cvPartner, {{"MakerId", "", false}});
    addPositionColumn(cvPartner);
    // Called last for this view, so that the finance columns are there when their footers are set.
    // The money style follows in SetupUI.
    addFinanceFooters(cvPartner);

    cvMaterialFlowCompany = view("cvMaterialFlowCompany");
    addColumns(cvMaterialFlowCompany, {{"id_", "往来单位Id", false}, {"CODE_", "物流公司编码"},
                                       {"NAME_", "物流公司名称"}, {"py_", "拼音缩写"}, {"DELTARECIEVE", "核销后余额"},
                                       {"pay", "应付账款"}, {"recieve", "应收账款"},
                                       {"MaterialFlowCompanyCLASS_ID", "", false}});
    addExtensionColumns(cvMaterialFlowCompany);
    addFinanceFooters(cvMaterialFlowCompany);

    cvGoods = view("cvGoods");
    addColumns(cvGoods, {{"ID_", "", false}, {"CODE_", "商品编码"}, {"BARCODE", "条形码"}, {"NAME_", "品名"},
                         {"UNIT", "单位"}, {"PY_", "拼音缩写", false}});
    // The user cannot sort goods by a header click, and there is no position column here, so the
    // view adds no order of its own.
    for (int i = 0; i < cvGoods->ColumnCount(); ++i)
        cvGoods->Column(i)->Sorting = false;

    cvFactory = view("cvFactory");
    addColumns(cvFactory, {{"id_", "", false}, {"Code_", "厂商编码"}, {"py_", "拼音码"}, {"Name_", "厂商名称"},
                           {"FactoryClass_Id", "", false}});

    // Comes after the last view, since the loop reaches only views that exist by now. A view
    // created later would not react to a double click.
    for (TcxGridDBTableView *each : cgSelect->Views())
        each->OnCellDblClick = [this](TcxGridDBTableView *) { OnCellDblClick(); };
}

void TfmSelect::RegisterViews(std::map<TqzSelectType, TcxGridDBTableView *> &views)
{
    // The map receives plain pointers to views of this form's grid, so it must not be used after
    // the form is gone. A kind without an entry, such as stDepartment, gets no view from here.
    views.clear();
    views[stUser] = cvUsers;
    views[stVendor] = cvVendor;
    views[stCustomer] = cvCustomer;
    views[stStoreHouse] = cvStoreHouse;
    views[stGoodsType] = cvGoodsType;
    views[stAccount] = cvAccount;
    views[stPOS] = cvPOS;
    views[stShop] = cvShop;
    views[stPartner] = cvPartner;
    views[stBillType] = cvBillType;
    views[stGoods] = cvGoods;
    views[stMaterialFlowCompany] = cvMaterialFlowCompany;
    views[stFactory] = cvFactory;
}

TcxGridDBTableView *TfmSelect::GetActiveView() const
{
    // The selector decides which view is active; the form keeps no choice of its own. Callers must
    // expect null, both without a selector and when the selector has no view.
    return Selector ? Selector->GetActiveView() : nullptr;
}

TqzSelectType TfmSelect::GetSelectType() const
{
    // Without a selector the kind reads as stGoods, so this value alone does not prove that goods
    // are being chosen.
    return Selector ? Selector->GetType() : stGoods;
}

int TfmSelect::GetIdIndex(TcxGridDBTableView *view) const
{
    // The views write the key field as ID_ or id_, so case is ignored. A null view ends the loop
    // at once, and -1 tells the caller that there is no key to read.
    for (int i = 0; view && i < view->ColumnCount(); ++i) {
        if (view->Column(i)->FieldName.compare(QLatin1StringView("ID_"), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TfmSelect::SetupUI()
{
    // The selector's Setup must exist before this call, since the tree and the view are taken from
    // it.
    if (!Selector || !Selector->Setup)
        return;
    TqzBaseInfoSelectorSetup *setup = Selector->Setup;
    TcxEditRepositorySpinItem *money = Framework()->GetEditStyle(kMoneyStyle);
    for (TcxGridDBTableView *view : {cvPartner, cvMaterialFlowCompany}) {
        // The finance columns take their display format from the shared money style.
        // applyFooterFormats reads that format back, so this has to happen before the dialog
        // shows.
        for (int i = 0; i < view->ColumnCount(); ++i) {
            if (isFinanceField(view->Column(i)->FieldName))
                view->Column(i)->RepositoryItem = money;
        }
    }
    SetTreeListDataSource(setup->TreeSource);
    // At most one view stays visible. A Setup without a view hides them all, and the method then
    // stops.
    for (TcxGridDBTableView *view : cgSelect->Views())
        view->setVisible(view == setup->View);
    TcxGridDBTableView *view = setup->View;
    if (!view)
        return;
    // MultiSelectShown is the flag as last applied, so the check column and the selection mode are
    // touched only when it changes. OnCellDblClick reads it too.
    if (Selector->MultiSelect != MultiSelectShown) {
        MultiSelectShown = Selector->MultiSelect;
        ShowSelectedColumn(MultiSelectShown);
        view->CellSelect = MultiSelectShown;
        view->SetMultiSelect(MultiSelectShown);
    }
    view->RefreshRows();
}

void TfmSelect::SetTreeListDataSource(TDADataSource *source)
{
    // No source, or a source without a table, hides the tree and empties it, so that no classes of
    // the former kind remain.
    TDADataTable *table = source ? source->DataTable() : nullptr;
    tlSelect->DataSet = table;
    tlSelect->setVisible(table != nullptr);
    if (table)
        tlSelect->Refresh();
    else
        tlSelect->clear();
}

QString TfmSelect::GetParentFieldName(TqzSelectType selectType)
{
    // The field by which a record points to its class. An empty name means that the kind has none
    // here.
    switch (selectType) {
    case stUser: return QStringLiteral("Department_Id");
    case stStoreHouse: return QStringLiteral("STOREHOUSECLASS_ID");
    case stPartner: return QStringLiteral("PartnerClass_Id");
    default: return QString();
    }
}

bool TfmSelect::TestFuzzyQuery(const QString &text)
{
    // Kept even when the test fails: formShow puts the text into the box and searches again, so
    // the user goes on from what was typed.
    InitialText = text;
    if (text.trimmed().isEmpty() || !Selector)
        return false;
    Selector->Search(text);
    TcxGridDBTableView *view = GetActiveView();
    const int id = GetIdIndex(view);
    // One match settles the choice without the dialog. With none or several, or with a view that
    // has no id column, the caller gets false and CurrentKey stays unchanged.
    if (!view || id < 0 || view->RecordCount() != 1)
        return false;
    // The row found is the current one, which the selector's result reads.
    view->SetFocusedRowIndex(0);
    CurrentKey = view->Value(0, view->Column(id));
    return true;
}

QVariant TfmSelect::GetCurrentKey()
{
    TcxGridDBTableView *view = GetActiveView();
    const int id = GetIdIndex(view);
    const int row = view ? view->FocusedRowIndex() : -1;
    // The focused row is checked against the row count as well, because a search may have
    // shortened the list. In each failing case the key becomes -1, so an old choice is never
    // returned.
    if (id < 0 || row < 0 || row >= view->RecordCount())
        CurrentKey = -1;
    else
        CurrentKey = view->Value(row, view->Column(id));
    return CurrentKey;
}

void TfmSelect::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    formShow();
}

void TfmSelect::formShow()
{
    // setText sends no key event, so edInputKeyUp does not run and the search is started here by
    // hand.
    edInput->setText(InitialText);
    edInput->setFocus();
    if (Selector)
        Selector->Search(InitialText);
    TcxGridDBTableView *view = GetActiveView();
    // The partners' finances show as the layout says, and only when the
    // profile shows them.
    if (Selector && view == cvPartner) {
        for (int i = 0; i < view->ColumnCount(); ++i) {
            TcxGridDBColumn *column = view->Column(i);
            if (!isFinanceField(column->FieldName))
                continue;
            // A finance column without a property counts as shown. The profile flag is then added
            // to it: a property that shows the column still gives a hidden one if
            // DisplayPartnerFinancial is off.
            bool shown = true;
            if (Selector->Columns) {
                for (TqzColumnProperty *property : Selector->Columns->Properties()) {
                    if (property->Column == column)
                        shown = property->Visible;
                }
            }
            column->SetVisible(shown && ClientConfig()->DisplayPartnerFinancial);
        }
    }
    // Must follow the visibility settings above, because hidden columns are passed over.
    applyFooterFormats();
    tlSelect->FullCollapse();
    SetEditButtonStatus();
    SetUIStyle(cxLookAndFeelKind(ClientConfig()->LookAndFeel));
    // With the first row focused, Enter can choose at once. A row that already has the focus is
    // left alone.
    if (view && view->FocusedRowIndex() < 0 && view->RecordCount() > 0)
        view->SetFocusedRowIndex(0);
}

// Sums show in the money format, negative amounts with their sign.
void TfmSelect::applyFooterFormats()
{
    for (TcxGridDBTableView *view : cgSelect->Views()) {
        for (int i = 0; i < view->ColumnCount(); ++i) {
            TcxGridDBColumn *column = view->Column(i);
            if (!column->Visible() || column->FooterKind != TcxSummaryKind::Sum)
                continue;
            // A format "0.00" turns into "0.00;-0.00", where the second part is for negative sums.
            // Columns without a format keep their footer.
            const QString format = column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
            if (!format.isEmpty())
                column->FooterFormat = format + QStringLiteral(";-") + format;
        }
    }
}

void TfmSelect::actExitUpdate()
{
    // A column that became visible after formShow was passed over there and receives its footer
    // format here.
    applyFooterFormats();
    for (TcxGridDBTableView *view : {cvPartner, cvMaterialFlowCompany})
        view->SetShowFooter(true);
}

void TfmSelect::SetEditButtonStatus()
{
    const QString function = editFunctionOf(GetSelectType());
    // The button needs both a function for the kind and the permission for it. The name is tested
    // first, so the permit controller is never asked about an empty one.
    lcMainItem3->setVisible(!function.isEmpty() && PermitController()->CanDoAction(function));
    actEditBaseInfoUpdate();
}

void TfmSelect::actEditBaseInfoUpdate()
{
    // This hides the action only. The button merely triggers the action and is hidden through
    // lcMainItem3.
    actEditBaseInfo->setVisible(GetSelectType() != stBillType);
}

bool TfmSelect::eventFilter(QObject *watched, QEvent *event)
{
    // Arrows act on the press, so holding one keeps moving, and they are consumed so that the box
    // does not see them. Other keys act on the release, when the box already contains the typed
    // letter. Enter is left out, since it chooses and must not start another search.
    if (watched == edInput && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
        if (arrow && event->type() == QEvent::KeyPress) {
            edInputKeyUp(key);
            return true;
        }
        if (!arrow && event->type() == QEvent::KeyRelease && key != Qt::Key_Return && key != Qt::Key_Enter)
            edInputKeyUp(key);
    }
    return TqzDialogActionForm::eventFilter(watched, event);
}

void TfmSelect::edInputKeyUp(int key)
{
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // A step past either end is ignored. With 3 rows and row 2 focused, Down gives 3 and
        // nothing moves; with no focus, -1, Down gives row 0.
        const int row = view->FocusedRowIndex() + (key == Qt::Key_Up ? -1 : 1);
        if (row >= 0 && row < view->RecordCount())
            view->SetFocusedRowIndex(row);
        return;
    }
    // Each other key searches with the whole text of the box. If the result leaves no row focused,
    // the first one takes the focus, so that Enter has something to choose.
    if (Selector)
        Selector->Search(edInput->text());
    if (view->FocusedRowIndex() < 0 && view->RecordCount() > 0)
        view->SetFocusedRowIndex(0);
}

// Enter chooses, wherever the focus is.
bool TfmSelect::FormKeyDown(int key)
{
    // Other keys return false and are not passed to the base form's version.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    actOkExecute();
    return true;
}

void TfmSelect::tlSelectClick()
{
    QTreeWidgetItem *node = tlSelect->currentItem();
    TcxGridDBTableView *view = GetActiveView();
    if (!node || !view || !Selector)
        return;
    // A filter left from typing would hide rows of the clicked class, so it is switched off before
    // the search. The box is cleared as well, so that it does not show a text that no longer
    // applies.
    view->Filter().Active = false;
    edInput->clear();
    // The node's user role holds the class key, which goes to the selector unchanged.
    Selector->SearchByClass(node->data(0, Qt::UserRole));
    if (view->FocusedRowIndex() < 0 && view->RecordCount() > 0)
        view->SetFocusedRowIndex(0);
    view->setFocus();
}

void TfmSelect::actOkExecute()
{
    TcxGridDBTableView *view = GetActiveView();
    // With no row to choose the dialog simply stays open.
    if (!view || view->RecordCount() == 0 || view->FocusedRowIndex() < 0)
        return;
    // Called for its effect: it stores the key in CurrentKey, which must be done before the dialog
    // closes and the caller reads it.
    GetCurrentKey();
    done(QDialog::Accepted);
}

void TfmSelect::actCancelExecute()
{
    // CurrentKey is not reset, so a caller has to look at the dialog result before using the key.
    done(QDialog::Rejected);
}

void TfmSelect::OnCellDblClick()
{
    // In multi-select mode clicks serve to set checks, so a double click must not close the
    // dialog. Otherwise it goes through the OK action and its row test.
    if (!MultiSelectShown)
        actOk->trigger();
}

void TfmSelect::actGridColumnCustomizeExecute()
{
    if (Selector)
        Selector->DoCustomize();
}

// The kinds whose records the base-information editors edit.
void TfmSelect::actEditBaseInfoExecute()
{
    TDADataTable *table = Selector ? Selector->GetDataSet() : nullptr;
    // Without an id field there is no record to hand to an editor.
    if (!table || !table->FindField(QStringLiteral("id_")))
        return;
    const TqzSelectType kind = GetSelectType();
    // Accounts and departments have no entry in the map below; an action of the framework opens
    // them. The dialog closes as rejected first, so that it is out of the way when the action
    // runs. The hook may be unset, and then it only closes.
    if (kind == stAccount || kind == stDepartment) {
        done(QDialog::Rejected);
        if (FrameworkHooks().ExecuteAction)
            FrameworkHooks().ExecuteAction(kind == stAccount ? QStringLiteral("会计科目信息") : QStringLiteral("部门信息"));
        return;
    }
    static const std::map<TqzSelectType, TqzBaseInfoType> edited = {
        {stGoods, bitGoods},         {stUser, bitEmployee},
        {stStoreHouse, bitStoreHouse}, {stPartner, bitPartner},
        {stMaterialFlowCompany, bitMaterialFlowCompany}, {stFactory, bitFactory},
    };
    const auto type = edited.find(kind);
    if (type == edited.end())
        return;
    TcxGridDBTableView *view = GetActiveView();
    // GetCurrentKey also updates CurrentKey and gives -1 when no row is focused. An empty view
    // passes -1 without asking.
    const qint64 id = view && view->RecordCount() > 0 ? GetCurrentKey().toLongLong() : -1;
    const TqzBaseInfoEditorClass *editorClass = BaseInfoEditorFactory()->FindEditorClass(type->second);
    if (!editorClass || !editorClass->CreateFor)
        return;
    // The editor is made for the selector's own table name and lives until this method ends.
    const std::unique_ptr<TqzBaseInfoEditor> editor = editorClass->CreateFor(table->LogicalName(), type->second);
    editor->Execute(id);
}

void TfmSelect::ShowSelectedColumn(bool show)
{
    TcxGridDBTableView *view = GetActiveView();
    if (!view)
        return;
    TcxGridDBColumn *selected = GetSelectedColumn();
    // The column is made on the first call, even when show is false, and is reused afterwards.
    // Later calls change only its visibility.
    if (!selected) {
        // The empty field name leaves the column unbound, so its checks are not a field of the
        // table. GetIdIndex cannot mistake it for the key.
        selected = view->CreateColumn(QString(), QStringLiteral("选中"));
        selected->Tag = kSelectedTag;
        selected->SetIndex(0);
        selected->SetAlignment(TcxAlignmentHorz::Center);
        // Null shows unchecked; "True" and "False" as the values and texts.
        auto *check = new TcxCheckBoxProperties(selected);
        check->NullShownUnchecked = true;
        check->ValueChecked = QStringLiteral("True");
        check->ValueUnchecked = QStringLiteral("False");
        selected->SetProperties(check);
        // Only the check column can take the focus, so editing in the grid means checking rows.
        // Columns added later would not be covered by this loop.
        for (int i = 0; i < view->ColumnCount(); ++i)
            view->Column(i)->Focusing = view->Column(i) == selected;
    }
    view->RefreshRows();
    selected->SetVisible(show);
}

TcxGridDBColumn *TfmSelect::GetSelectedColumn() const
{
    // Returns null until ShowSelectedColumn has made the column for the active view, which is how
    // that method knows to create it.
    TcxGridDBTableView *view = GetActiveView();
    for (int i = 0; view && i < view->ColumnCount(); ++i) {
        if (view->Column(i)->Tag == kSelectedTag)
            return view->Column(i);
    }
    return nullptr;
}
