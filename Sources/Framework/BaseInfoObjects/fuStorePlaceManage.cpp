/*
 * Shows how the stock of one product is spread over storage places, lets the user edit that
 * spread, and returns the name of the chosen place. A query loads the place rows, the total stock
 * and the details of the current place. Each later change of the rows recomputes what is still
 * assignable and whether saving is possible. Posting a row demands a place name, and saving
 * demands that no more is assigned than is in stock. The save action's enabled state doubles as
 * the sign of unsaved changes when the dialog is closed.
 */
#include "fuStorePlaceManage.h"

#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "ybKeyValueEdit.h"
#include "Actions/qzGridColumnController.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <type_traits>

namespace {

const QString kPlaceChooseGoods = QStringLiteral("请先选择商品");
const QString kPlaceNegativeAssignable = QStringLiteral("可分配数量不能<0,请调整货位存放数量！");
const QString kPlaceSaved = QStringLiteral("货位信息保存成功!");
const QString kPlaceAskDelete = QStringLiteral("是否删除当前货位?");
const QString kPlaceNoPlaceName = QStringLiteral("请输入货位名称！");
const QString kPlaceAskSave = QStringLiteral("货位信息已改变，是否保存？");
const QString kPlaceQtyStyle = QStringLiteral("StyleQtyEx");
// The field of the place name. The grid column, the check before a post, the detail queries and
// the dialog's answer all use it.
const QString kPlaceStorePlace = QStringLiteral("StorePlace");

// A place holding nothing is orange (colour value 42495), one holding less
// than nothing red.
const QColor kPlaceEmptyPlace(255, 165, 0);
const QColor kPlaceNegativePlace(255, 0, 0);

// Makes an edit that the user cannot change but the form can still fill. The caller puts it into a
// layout.
template <class TEdit>
TEdit *readOnlyPlaceEdit(const char *name)
{
    auto *edit = new TEdit();
    edit->setObjectName(QLatin1StringView(name));
    // The choice has to be made at compile time: a plain QLineEdit has no Properties or InnerEdit,
    // so the first branch would not compile for it. Spin and date edits need the flag both in
    // their properties and on the inner line edit.
    if constexpr (std::is_base_of_v<TcxCustomEdit, TEdit>) {
        edit->Properties()->ReadOnly = true;
        edit->InnerEdit()->setReadOnly(true);
    } else {
        edit->setReadOnly(true);
    }
    return edit;
}

} // namespace

// The adapter and the tables are created before the body runs, because the views, hooks and
// listeners set up there refer to them.
TfmStorePlaceManage::TfmStorePlaceManage(QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), DataAdapter(std::make_unique<TDARemoteDataAdapter>()),
      cdsGoodsStorePlace(std::make_unique<TDADataTable>(QStringLiteral("GOODSSTOREPLACE"))),
      cdsStockInfo(std::make_unique<TDADataTable>(QStringLiteral("STOCK"))),
      cdsStorePlaceInfo(std::make_unique<TDADataTable>(QStringLiteral("P_STOREPLACEINFO"))),
      cdsGoods(std::make_unique<TDADataTable>(QStringLiteral("P_GOODSSTOREPLACE")))
{
    setObjectName(QStringLiteral("fmStorePlaceManage"));
    setWindowTitle(QStringLiteral("货位管理"));
    resize(820, 600);
    DataAdapter->SetRemoteService(Framework()->GetROGoodsService());
    // This hook covers both kinds of post: the one after a quantity change and the one at the
    // start of a save.
    cdsGoodsStorePlace->SetBeforePost([this](TDADataTable &table) { cdsGoodsStorePlaceBeforePost(table); });
    // Every change of a quantity is posted at once, so that it passes the
    // check of the place name.
    cdsGoodsStorePlace->SetOnFieldChange([this](TDADataTable &, TDAField &field) {
        // m_filling keeps actAddExecute's own start value of 0 from posting a row that has no name
        // yet.
        if (field.Def().Name.compare(QLatin1StringView("Qty"), Qt::CaseInsensitive) == 0 && !m_filling)
            cvStorePlaceQtyPropertiesEditValueChanged();
    });

    // Each action reaches its method through RunEventHandler, so errors and aborts raised in a
    // handler are dealt with there and not in Qt's signal code.
    const auto bind = [this](QAction *action, void (TfmStorePlaceManage::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunEventHandler([this, handler] { (this->*handler)(); }); });
    };
    actQuery = NewAction("actQuery", QStringLiteral("查  询"), QKeySequence(Qt::CTRL | Qt::Key_A));
    actSelect = NewAction("actSelect", QStringLiteral("选择货位"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    actAdd = NewAction("actAdd", QStringLiteral("增加货位"));
    actDelete = NewAction("actDelete", QStringLiteral("删除货位"));
    actSave = NewAction("actSave", QStringLiteral("保存"));
    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    // Qt delivers a shortcut through the widgets that hold the action, so the two actions with
    // shortcuts are added to the form itself.
    for (QAction *action : {actQuery, actSelect})
        addAction(action);
    bind(actQuery, &TfmStorePlaceManage::actQueryExecute);
    bind(actSelect, &TfmStorePlaceManage::actSelectExecute);
    bind(actAdd, &TfmStorePlaceManage::actAddExecute);
    bind(actDelete, &TfmStorePlaceManage::actDeleteExecute);
    bind(actSave, &TfmStorePlaceManage::actSaveExecute);
    bind(actGridCustomize, &TfmStorePlaceManage::actGridCustomizeExecute);
    // The existing OK connections are removed first, so that only actOkExecute decides when the
    // dialog closes. Done after the bind, this would remove the new handler as well.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    bind(actOk, &TfmStorePlaceManage::actOkExecute);

    // Header: the goods.
    TdxLayoutGroup *header = lcMainHeader->AddGroup(QStringLiteral("lcGoodsGroup"), Qt::Horizontal);
    edGoods = new TybBaseInfoEdit();
    edGoods->setObjectName(QStringLiteral("edGoods"));
    edGoods->Properties()->SelectType = stGoods;
    edGoods->Properties()->DisplayField = QStringLiteral("NAME_");
    edGoods->Properties()->OnlyBaseGoods = true;
    // Choosing a product starts the query without a click on the button.
    edGoods->Properties()->AfterSelect = [this](qint64) { edGoodsPropertiesAfterSelect(); };
    header->AddItem(QStringLiteral("lcGoods"), QStringLiteral("商品"), edGoods);
    btnQuery = NewActionButton(actQuery);
    header->AddControl(btnQuery);
    auto *note = new QLabel(QStringLiteral("          （注：以下数量均以基本单位进行核算）"));
    note->setObjectName(QStringLiteral("lblNote"));
    header->AddControl(note);

    // The goods' places.
    TdxLayoutGroup *places = lcMainBodyGroup->AddGroup(QStringLiteral("lcPlacesGroup"), Qt::Horizontal, 1);
    places->SetCaption(QStringLiteral("商品货位分布表"));
    StorePlaceGrid = new TcxGrid();
    StorePlaceGrid->setObjectName(QStringLiteral("StorePlaceGrid"));
    cvStorePlace = StorePlaceGrid->CreateView();
    cvStorePlace->setObjectName(QStringLiteral("cvStorePlace"));
    cvStorePlace->ShowInsertingRow = true;
    cvStorePlace->SetDataTable(cdsGoodsStorePlace.get());
    cvStorePlaceName = cvStorePlace->CreateColumn(kPlaceStorePlace, QStringLiteral("货位名称"));
    cvStorePlaceName->setObjectName(QStringLiteral("cvStorePlaceName"));
    cvStorePlaceQty = cvStorePlace->CreateColumn(QStringLiteral("Qty"), QStringLiteral("存放数量"));
    cvStorePlaceQty->setObjectName(QStringLiteral("cvStorePlaceQty"));
    cvStorePlaceQty->SetProperties(new TcxSpinEditProperties(cvStorePlaceQty));
    cvStorePlaceQty->SetAlignment(TcxAlignmentHorz::Right);
    cvStorePlaceInTimes = cvStorePlace->CreateColumn(QStringLiteral("InTimes"), QStringLiteral("入库次数"));
    cvStorePlaceInTimes->setObjectName(QStringLiteral("cvStorePlaceInTimes"));
    cvStorePlaceInTimes->Focusing = false;
    cvStorePlaceOutTimes = cvStorePlace->CreateColumn(QStringLiteral("OutTimes"), QStringLiteral("出库次数"));
    cvStorePlaceOutTimes->setObjectName(QStringLiteral("cvStorePlaceOutTimes"));
    cvStorePlaceOutTimes->Focusing = false;
    // The sum under the quantity column is more than display: GetAssignedQty reads it as the
    // amount already assigned.
    for (TcxGridDBColumn *column : {cvStorePlaceInTimes, cvStorePlaceQty, cvStorePlaceOutTimes})
        column->FooterKind = TcxSummaryKind::Sum;
    cvStorePlaceInTimes->FooterFormat = QStringLiteral("0");
    cvStorePlaceOutTimes->FooterFormat = QStringLiteral("0");
    cvStorePlace->SetShowFooter(true);
    cvStorePlace->SetShowIndicator(true);
    cvStorePlace->SetMultiSelect(true);
    // The colour depends on the row's quantity and not on the cell being drawn, so the whole row
    // takes it. A row with -2 is red and one with 0 is orange; an empty quantity converts to 0 and
    // is orange too.
    cvStorePlace->OnCustomDrawCell = [this](TcxGridDBTableView *view, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &info) {
        const double qty = view->Value(row, cvStorePlaceQty).toDouble();
        if (qty < 0)
            info.Color = kPlaceNegativePlace;
        else if (qty == 0)
            info.Color = kPlaceEmptyPlace;
    };
    cvStorePlace->OnCellDblClick = [this](TcxGridDBTableView *) { RunEventHandler([this] { cvStorePlaceCellDblClick(); }); };
    // Moving to another row reloads the place details, but only when they are visible.
    connect(cvStorePlace->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunEventHandler([this] { cvStorePlaceSelectionChanged(); }); });
    // Any change reported by the table refreshes both the assignable quantity and the save action.
    cdsGoodsStorePlace->AddDataListener([this] { actSaveUpdate(); });
    places->AddControl(StorePlaceGrid);

    TdxLayoutGroup *buttons = places->AddGroup(QStringLiteral("lcButtonsGroup"));
    btnSelect = NewActionButton(actSelect);
    // Kept in a member so that GetStorePlace can hide the select button together with its layout
    // item.
    lcMainItem4 = buttons->AddItem(QStringLiteral("lcMainItem4"), QString(), btnSelect);
    lcMainItem4->SetCaptionVisible(false);
    buttons->AddControl(NewActionButton(actAdd));
    buttons->AddControl(NewActionButton(actDelete));
    buttons->AddControl(NewActionButton(actSave));
    TdxLayoutGroup *stock = buttons->AddGroup(QStringLiteral("lcStockGroup"));
    stock->SetCaption(QStringLiteral("库存状况（所有仓库总计）"));
    edStockQty = readOnlyPlaceEdit<TcxSpinEdit>("edStockQty");
    edCanAssignQty = readOnlyPlaceEdit<TcxSpinEdit>("edCanAssignQty");
    stock->AddItem(QStringLiteral("lcStockQty"), QStringLiteral("库存总数"), edStockQty);
    stock->AddItem(QStringLiteral("lcCanAssignQty"), QStringLiteral("可分配数量"), edCanAssignQty);
    buttons->AddStretch();

    // The current place.
    lcMainGroup9 = lcMainBodyGroup->AddGroup(QStringLiteral("lcMainGroup9"));
    lcMainGroup9->SetCaption(QStringLiteral("当前货位详细信息  (点击右边展开按纽)"));
    // Only opening the group loads data; collapsing it needs no query.
    connect(lcMainGroup9, &TdxLayoutGroup::ExpandedChanged, this, [this](bool expanded) {
        if (expanded)
            RunEventHandler([this] { lcMainGroup9Expanded(); });
    });
    TdxLayoutGroup *first = lcMainGroup9->AddGroup(QStringLiteral("lcPlaceRow1"), Qt::Horizontal);
    edStorePlaceName = readOnlyPlaceEdit<QLineEdit>("edStorePlaceName");
    edLastGoods = readOnlyPlaceEdit<QLineEdit>("edLastGoods");
    edLastDate = readOnlyPlaceEdit<TcxDateEdit>("edLastDate");
    first->AddItem(QStringLiteral("lcStorePlaceName"), QStringLiteral("货位名称"), edStorePlaceName);
    first->AddItem(QStringLiteral("lcLastGoods"), QStringLiteral("最近存取商品"), edLastGoods);
    first->AddItem(QStringLiteral("lcLastDate"), QStringLiteral("最近存取日期"), edLastDate);
    TdxLayoutGroup *second = lcMainGroup9->AddGroup(QStringLiteral("lcPlaceRow2"), Qt::Horizontal);
    edTotalQty = readOnlyPlaceEdit<TcxSpinEdit>("edTotalQty");
    edClassCount = readOnlyPlaceEdit<TcxSpinEdit>("edClassCount");
    second->AddItem(QStringLiteral("lcTotalQty"), QStringLiteral("已存入商品数"), edTotalQty);
    second->AddItem(QStringLiteral("lcClassCount"), QStringLiteral("包含品种数"), edClassCount);
    TdxLayoutGroup *goods = lcMainGroup9->AddGroup(QStringLiteral("lcGoodsInfoGroup"));
    goods->SetCaption(QStringLiteral("商品存放状况"));
    GoodsInfo = new TcxGrid();
    GoodsInfo->setObjectName(QStringLiteral("GoodsInfo"));
    cvGoodsInfo = GoodsInfo->CreateView();
    cvGoodsInfo->setObjectName(QStringLiteral("cvGoodsInfo"));
    cvGoodsInfo->SetDataTable(cdsGoods.get());
    cvGoodsInfo->CellSelect = false;
    // Pairs of field name and title, in display order. "STOCKQTY" and "GOODSNAME" are looked up
    // again below and used without a null test, so they must stay in the table.
    const char *columns[][2] = {
        {"CODE", "商品编码"},         {"BARCODE", "条码"},         {"GOODSNAME", "商品名称"},
        {"UNIT", "单位"},             {"SPECIAL", "规格"},         {"BRAND", "品牌"},
        {"PRODUCTAREA", "产地"},      {"STOCKQTY", "存放数量"},    {"EXPPROPERTY1", "扩展属性一"},
        {"EXPPROPERTY2", "扩展属性二"}, {"EXPPROPERTY3", "扩展属性三"}, {"EXPPROPERTY4", "扩展属性四"},
    };
    for (const auto &def : columns) {
        TcxGridDBColumn *column = cvGoodsInfo->CreateColumn(QString::fromUtf8(def[0]), QString::fromUtf8(def[1]));
        column->Focusing = false;
    }
    cvGoodsInfoQty = cvGoodsInfo->GetColumnByFieldName(QStringLiteral("STOCKQTY"));
    cvGoodsInfoQty->setObjectName(QStringLiteral("cvGoodsInfoQty"));
    cvGoodsInfoQty->FooterKind = TcxSummaryKind::Sum;
    TcxGridDBColumn *name = cvGoodsInfo->GetColumnByFieldName(QStringLiteral("GOODSNAME"));
    name->FooterKind = TcxSummaryKind::Count;
    name->FooterFormat = QStringLiteral("共计0个品种");
    cvGoodsInfo->SetShowFooter(true);
    cvGoodsInfo->SetShowIndicator(true);
    GoodsInfo->setMinimumHeight(140);
    goods->AddControl(GoodsInfo);

    btnGridCustomize = NewActionButton(actGridCustomize);
    lcMainFootGroup->AddControl(btnGridCustomize);

    // The styles are set here because InitForm later reads the display format of the two quantity
    // columns.
    TqzEditStyleController *styles = EditStyleController();
    styles->SetColumnEditingStyle(cvStorePlaceQty, kPlaceQtyStyle);
    styles->SetColumnEditingStyle(cvGoodsInfoQty, kPlaceQtyStyle);
    for (TcxCustomEdit *edit : std::initializer_list<TcxCustomEdit *>{edTotalQty, edClassCount, edStockQty, edCanAssignQty})
        styles->SetControlEditingStyle(edit, kPlaceQtyStyle);
}

TfmStorePlaceManage::~TfmStorePlaceManage()
{
    // The tables are members and are destroyed before the base class deletes the child widgets.
    // The views therefore have to let go of them first, or they would be left pointing at
    // destroyed tables.
    cvStorePlace->SetDataTable(nullptr);
    cvGoodsInfo->SetDataTable(nullptr);
}

// The base form's creation steps do not run for this form: its own show
// handling initialises it.
void TfmStorePlaceManage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // While this is set, row changes caused by the initialisation do not load place details.
    m_showing = true;
    const auto shown = qScopeGuard([this] { m_showing = false; });
    RunEventHandler([this] { InitForm(); });
}

// Runs at each show event, so its steps must stand being repeated.
void TfmStorePlaceManage::InitForm()
{
    for (TcxGridDBColumn *column : {cvStorePlaceQty, cvGoodsInfoQty}) {
        // The footer gets one format for positive and one for negative sums: a display format of
        // "0.00" becomes "0.00;-0.00".
        const QString format = column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
        column->FooterFormat = format + QStringLiteral(";-") + format;
    }
    // Starts collapsed, so moving through the rows costs no detail queries until the user opens
    // the group.
    lcMainGroup9->SetExpanded(false);
    // Created once; a second show keeps the existing controller.
    if (!GridColumnController)
        GridColumnController = new TqzGridColumnController(this, cvGoodsInfo);
    FocuseGrid();
    Initialized = true;
}

void TfmStorePlaceManage::FocuseGrid()
{
    // Multi-select is off only while the focus moves, and is on again afterwards as the
    // constructor set it.
    cvStorePlace->SetMultiSelect(false);
    cvStorePlace->setFocus();
    cvStorePlace->SetMultiSelect(true);
}

// Answers 0 when no product is chosen; the query and add actions test for that value.
qint64 TfmStorePlaceManage::goodsId() const
{
    const QVariant value = edGoods->EditValue();
    return value.isNull() ? 0 : value.toLongLong();
}

// Reloads everything for the chosen product. The rows come first and the stock total second,
// because the assignable quantity worked out at the end needs both.
void TfmStorePlaceManage::actQueryExecute()
{
    const qint64 goods = goodsId();
    if (goods == 0) {
        ShowTip(kPlaceChooseGoods);
        edGoods->setFocus();
        return;
    }
    cdsGoodsStorePlace->Close();
    cdsGoodsStorePlace->SetLogicalName(QStringLiteral("GOODSSTOREPLACE"));
    TRODynamicRequest &call = DataAdapter->GetDataCall();
    call.SetMethodName(QStringLiteral("GetGoodsStorePalce"));
    call.ParamByName(u"AGoodsId").SetValue(goods);
    DataAdapter->Fill({cdsGoodsStorePlace.get()});
    cvStorePlace->RefreshRows();
    // The first row is made current so that the details loaded below belong to a definite place.
    if (cvStorePlace->RecordCount() > 0)
        cvStorePlace->SetFocusedRowIndex(0);
    RefreshStockInfo(goods);
    LoadGoodsByPlace();
    // GetStorePlace queries before the dialog is shown; InitForm sets the focus in that case.
    if (Initialized)
        FocuseGrid();
    // RefreshStockInfo changes only the stock edit, so the assignable quantity has to be brought
    // up to date here.
    actSaveUpdate();
}

void TfmStorePlaceManage::RefreshStockInfo(qint64 goodsId)
{
    // Sums the product's stock without any store house condition, matching the caption of the
    // stock group. When nothing is read, the quantity stays 0.
    OpenBySelect(*cdsStockInfo, QStringLiteral("select SUM(QTY) QTY from STOCK WHERE GOODSID=%1").arg(goodsId));
    double qty = 0;
    if (cdsStockInfo->Active() && !cdsStockInfo->IsEmpty()) {
        cdsStockInfo->First();
        qty = cdsStockInfo->FieldByName(QStringLiteral("QTY")).AsFloat();
    }
    edStockQty->SetEditValue(qty);
}

void TfmStorePlaceManage::LoadGoodsByPlace()
{
    QString place;
    // A row still being inserted is accepted even if the table counts as empty, because its field
    // values can already be read.
    if (cdsGoodsStorePlace->Active() && (!cdsGoodsStorePlace->IsEmpty() || cdsGoodsStorePlace->State() == TDADatasetState::Insert))
        place = cdsGoodsStorePlace->FieldByName(kPlaceStorePlace).AsString();
    // Without a place name there is nothing to look up, as with a row just added. The old details
    // are cleared so that they are not taken for the current row's.
    if (place.isEmpty()) {
        // The list type is written out because date and spin edits have different pointer types,
        // from which a plain braced list could not be deduced.
        for (TcxCustomEdit *edit : std::initializer_list<TcxCustomEdit *>{edLastDate, edTotalQty, edClassCount})
            edit->SetEditValue(QVariant());
        edStorePlaceName->clear();
        edLastGoods->clear();
        cdsGoods->Close();
        return;
    }
    BeginWait();
    const auto endWait = qScopeGuard([] { EndWait(); });
    // The name is free text put into the SQL of both selects, so it goes in as a quoted literal.
    const QString quoted = QuotedSqlText(place);
    OpenBySelect(*cdsStorePlaceInfo, QStringLiteral("select * from P_STOREPLACEINFO(%1)").arg(quoted));
    edStorePlaceName->setText(place);
    if (cdsStorePlaceInfo->Active() && !cdsStorePlaceInfo->IsEmpty()) {
        cdsStorePlaceInfo->First();
        edLastGoods->setText(cdsStorePlaceInfo->FieldByName(QStringLiteral("LastGoodsName")).AsString());
        // A zero date (or none) is never shown.
        const TDAField &last = cdsStorePlaceInfo->FieldByName(QStringLiteral("LASTDATE"));
        const QDateTime lastDate = last.IsNull() ? QDateTime() : last.AsDateTime();
        // The comparison is strict: 30 December 1899, the zero date, leaves the edit blank, while
        // the following day would be shown.
        edLastDate->SetEditValue(lastDate.isValid() && lastDate.date() > QDate(1899, 12, 30) ? QVariant(lastDate.date())
                                                                                             : QVariant());
        // The raw values are passed on, so a null is not turned into 0 here.
        edTotalQty->SetEditValue(cdsStorePlaceInfo->FieldByName(QStringLiteral("TotalQty")).Value());
        edClassCount->SetEditValue(cdsStorePlaceInfo->FieldByName(QStringLiteral("ClassCount")).Value());
    }
    cvGoodsInfo->BeginUpdate();
    // Declared after the wait guard and therefore run before it: the grid is refreshed first, then
    // the wait ends. Both also happen when the select fails.
    const auto resume = qScopeGuard([this] {
        cvGoodsInfo->EndUpdate();
        cvGoodsInfo->RefreshRows();
    });
    OpenBySelect(*cdsGoods, QStringLiteral("select * from P_GOODSSTOREPLACE(%1)").arg(quoted));
}

double TfmStorePlaceManage::GetAssignedQty() const
{
    // Reads the grid's footer sum and not the table, so it relies on the footer set up in the
    // constructor. No sum counts as 0.
    const QVariant sum = cvStorePlace->FooterValue(cvStorePlaceQty);
    return sum.isNull() ? 0 : sum.toDouble();
}

// Stock minus assigned. With 100 in stock and places holding 60 and 50, the result is -10, which
// actSaveExecute refuses. Before the first query the stock edit may be empty, and the result is
// then left empty too.
void TfmStorePlaceManage::RefreshCanAssignQty()
{
    const QVariant stock = edStockQty->EditValue();
    edCanAssignQty->SetEditValue(stock.isNull() ? QVariant() : QVariant(stock.toDouble() - GetAssignedQty()));
}

// Besides running on table changes, this is called after a query, a save and a delete, so that the
// save action is right even if no change was reported.
void TfmStorePlaceManage::actSaveUpdate()
{
    RefreshCanAssignQty();
    const TDADatasetState state = cdsGoodsStorePlace->State();
    // A row being edited counts as unsaved before it is posted. The delta covers changes already
    // posted to the table but not yet sent, such as a quantity.
    actSave->setEnabled(cdsGoodsStorePlace->Active()
                        && (state == TDADatasetState::Edit || state == TDADatasetState::Insert
                            || cdsGoodsStorePlace->HasDelta()));
}

void TfmStorePlaceManage::actSaveExecute()
{
    const QVariant assignable = edCanAssignQty->EditValue();
    // Exactly 0 is accepted, since all stock may be assigned. The test comes before the post, so a
    // refusal leaves the row in its editing state.
    if (!assignable.isNull() && assignable.toDouble() < 0) {
        ShowTip(kPlaceNegativeAssignable);
        Abort();
    }
    // Posting moves the open row into the changes that ApplyUpdates sends. It also runs the place
    // name check, which can stop the save before anything is sent.
    cdsGoodsStorePlace->Post();
    DataAdapter->ApplyUpdates({cdsGoodsStorePlace.get()});
    actSaveUpdate();
    ShowTip(kPlaceSaved);
}

void TfmStorePlaceManage::actAddExecute()
{
    const qint64 goods = goodsId();
    if (goods == 0) {
        ShowTip(kPlaceChooseGoods);
        edGoods->setFocus();
        return;
    }
    {
        // The flag goes back to its old value at the end of the block, even if a step raises an
        // error. Without it, setting the quantity to 0 would post the row at once and ask for a
        // name the user has had no chance to type.
        const QScopedValueRollback filling(m_filling, true);
        cdsGoodsStorePlace->Append();
        cdsGoodsStorePlace->FieldByName(QStringLiteral("Id_")).SetValue(Framework()->GetId());
        cdsGoodsStorePlace->FieldByName(QStringLiteral("GoodsId")).SetValue(goods);
        cdsGoodsStorePlace->FieldByName(QStringLiteral("Qty")).SetValue(0);
    }
    // The view has to know the new row before it can be focused: with four rows, the appended one
    // has index 3. The cursor then goes to the name column, which must be filled before the row
    // can be posted.
    cvStorePlace->RefreshRows();
    cvStorePlace->SetFocusedRowIndex(cvStorePlace->RecordCount() - 1);
    cvStorePlace->SetFocusedColumn(cvStorePlaceName);
    FocuseGrid();
}

void TfmStorePlaceManage::actDeleteExecute()
{
    if (!AskWithCancel(kPlaceAskDelete))
        return;
    // A row that was never posted is only cancelled; an existing one is deleted from the table.
    if (cdsGoodsStorePlace->State() == TDADatasetState::Insert)
        cdsGoodsStorePlace->Cancel();
    else if (cdsGoodsStorePlace->Active() && !cdsGoodsStorePlace->IsEmpty())
        cdsGoodsStorePlace->Delete();
    // Applied at once, with every other change, whatever is left to assign.
    DataAdapter->ApplyUpdates({cdsGoodsStorePlace.get()});
    actSaveUpdate();
    // Another row, or none, is current now, so the details are loaded again.
    LoadGoodsByPlace();
}

void TfmStorePlaceManage::cdsGoodsStorePlaceBeforePost(TDADataTable &table)
{
    // Spaces alone do not count as a name. On refusal the cursor is put on the name column, and
    // the abort keeps the row from being posted.
    if (table.FieldByName(kPlaceStorePlace).AsString().trimmed().isEmpty()) {
        ShowTip(kPlaceNoPlaceName);
        cvStorePlace->SetMultiSelect(false);
        StorePlaceGrid->setFocus();
        cvStorePlace->SetFocusedColumn(cvStorePlaceName);
        cvStorePlace->SetMultiSelect(true);
        Abort();
    }
    // The name is kept as typed.
    table.FieldByName(QStringLiteral("MD_")).SetValue(QDateTime::currentDateTime());
}

void TfmStorePlaceManage::cvStorePlaceQtyPropertiesEditValueChanged()
{
    // May end in an abort when the place has no name; the user is then asked for it right after
    // entering the quantity.
    cdsGoodsStorePlace->Post();
}

// OK, "选择货位" and a double click: unsaved changes are offered for saving
// first. A save refused for a negative assignable quantity keeps the dialog
// open with the edits, so that nothing typed is lost.
void TfmStorePlaceManage::actOkExecute()
{
    // Relies on actSaveUpdate having run after the last change, since the action's enabled state
    // is the only test for unsaved changes.
    if (actSave->isEnabled()) {
        // Cancel keeps the dialog open, yes saves first, and any other answer closes without
        // saving. If the save aborts, the lines below are not reached.
        switch (Choice(kPlaceAskSave, QStringLiteral("提示"))) {
        case pdrCancel:
            return;
        case pdrYes:
            actSaveExecute();
            break;
        default:
            break;
        }
    }
    // Read after the save, from the row that is current then. A row still being inserted counts as
    // well, and with no row the answer is empty.
    ChosenPlace = cdsGoodsStorePlace->Active()
                          && (!cdsGoodsStorePlace->IsEmpty() || cdsGoodsStorePlace->State() == TDADatasetState::Insert)
                      ? cdsGoodsStorePlace->FieldByName(kPlaceStorePlace).AsString()
                      : QString();
    done(QDialog::Accepted);
}

void TfmStorePlaceManage::actSelectExecute()
{
    // Goes through the OK button, so that there is one closing path with one question about
    // unsaved changes.
    btnOk->click();
}

void TfmStorePlaceManage::cvStorePlaceCellDblClick()
{
    btnOk->click();
}

void TfmStorePlaceManage::cvStorePlaceSelectionChanged()
{
    // Skipped while the form is being shown and while the group is collapsed, which saves two
    // selects for each row passed.
    if (!m_showing && lcMainGroup9->Expanded())
        LoadGoodsByPlace();
}

void TfmStorePlaceManage::lcMainGroup9Expanded()
{
    // Catches up with row changes that were skipped while the group was collapsed.
    LoadGoodsByPlace();
}

void TfmStorePlaceManage::edGoodsPropertiesAfterSelect()
{
    // Triggering the action, instead of calling its method, keeps the RunEventHandler wrapping.
    actQuery->trigger();
}

void TfmStorePlaceManage::actGridCustomizeExecute()
{
    // The controller exists only after InitForm has run, so the form must have been shown.
    GridColumnController->Execute();
}

// Runs the dialog for one product and gives back the place name. The answer is empty when the user
// cancels, and also when the dialog is accepted without a current row.
QString GetStorePlace(qint64 goodsId, bool canSelect)
{
    TfmStorePlaceManage form;
    form.edGoods->SetEditValue(goodsId);
    // For viewing only, the select button is hidden and the double click no longer closes the
    // dialog.
    if (!canSelect) {
        form.lcMainItem4->setVisible(false);
        form.cvStorePlace->OnCellDblClick = nullptr;
    }
    // Called directly and before the dialog opens, so the rows are there when it appears and an
    // error in the query goes to the caller. With a product id of 0 it only shows the tip, and the
    // dialog still opens.
    form.actQueryExecute();
    if (form.exec() != QDialog::Accepted)
        return QString();
    return form.ChosenPlace;
}
