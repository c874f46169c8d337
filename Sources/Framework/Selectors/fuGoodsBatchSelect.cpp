/*
 * Lets the user pick stock batches of one goods item and leaves the choice in the SELECTED field
 * of cdsBatch, where 1 means chosen. The batch grid, the serial-number grid and the add panel work
 * on the current record of cdsBatch, so the code that walks the table puts its cursor back
 * afterwards. The constructor builds the controls in their default state; SetGoods and SetSequence
 * then adapt them to the goods, and formShow applies the Selector's options when the dialog
 * appears. OK, a double click and Enter end in actOkExecute, which settles the choice and may
 * refuse expired batches. The serial numbers are queried from the server as the focused batch
 * changes.
 */
#include "fuGoodsBatchSelect.h"

#include "qzGoodsBatchSelector.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzGridUtils.h"
#include "qzROMapping.h"
#include "ybKeyValueEdit.h"
#include "Actions/qzGridColumnController.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace {

// Messages shown to the user. The last constant of this group is the field name that holds the
// choice.
const QString kBatchSelectNoBatches = QStringLiteral("没有商品批次选择！");
const QString kBatchSelectExpiredChosen = QStringLiteral("不能选择已过期的批次，请重新选择批次！");
const QString kBatchSelectEmptyBatch = QStringLiteral("没有填入任何批次信息，您确定要添加一条空批次吗？");
const QString kBatchSelectNoMadeDate = QStringLiteral("请输入生产日期");
const QString kBatchSelectNoOverDate = QStringLiteral("请输入过期日期");
const QString kBatchSelectDatesReversed = QStringLiteral("生产日期不能大于过期日期，请检查！");
const QString kBatchSelectBatchExists = QStringLiteral("增加批次失败：批次信息已存在！");
const QString kBatchSelectSelected = QStringLiteral("SELECTED");

// Index of the column settings icon in ClientHooks().SmallImages.
constexpr int kBatchSelectImageGridCustomize = 193;

// Turns a null field into an invalid QDate, which the callers test with isValid(). Dropping the
// time of day makes two values of the same day compare equal.
QDate batchDateValue(const QVariant &value)
{
    return value.isNull() ? QDate() : value.toDateTime().date();
}

// QColor::name() yields the form #rrggbb, so the default near colour (0xFF, 0xB3, 0x66) gives
// "background-color: #ffb366;".
void paintColorButton(QPushButton *button, const QColor &color)
{
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
}

} // namespace

// Builds the whole dialog once. Groups that depend on the goods or on the Selector start hidden
// and are shown later by SetSequence and formShow. The Selector is kept as a plain pointer and is
// read again in the handlers, so it has to outlive the dialog.
TfmGoodsBatchSelect::TfmGoodsBatchSelect(TqzGoodsBatchSelector *selector, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), Selector(selector),
      cdsBatch(std::make_unique<TDADataTable>(QStringLiteral("P_BATCHSELECTOR"))),
      cdsSequence(std::make_unique<TDADataTable>(QStringLiteral("SequenceStock")))
{
    setObjectName(QStringLiteral("fmGoodsBatchSelect"));
    setWindowTitle(QStringLiteral("商品批次选择"));
    resize(900, 560);

    // Connects an action to a member handler through RunEventHandler, so the handlers of these
    // actions share one way of being run.
    const auto bind = [this](QAction *action, void (TfmGoodsBatchSelect::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunEventHandler([this, handler] { (this->*handler)(); }); });
    };
    actSelectAll = NewAction("actSelectAll", QStringLiteral("全 选[CTL+A]"), QKeySequence(Qt::CTRL | Qt::Key_A));
    actSelectNone = NewAction("actSelectNone", QStringLiteral("全不选[CTL+Z]"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    actAddBatch = NewAction("actAddBatch", QStringLiteral("增加批次"));
    actGridCustomize = NewAction("actGridCustomize", QStringLiteral("列配置"));
    actGridCustomize->setIcon(ClientHooks().SmallImages.value(kBatchSelectImageGridCustomize));
    actDefaultColor = NewAction("actDefaultColor", QStringLiteral("恢复默认"));
    // Qt delivers a shortcut through the widgets its action belongs to. Adding both to the dialog
    // makes the keys work wherever the focus is inside it.
    for (QAction *action : {actSelectAll, actSelectNone})
        addAction(action);
    bind(actSelectAll, &TfmGoodsBatchSelect::actSelectAllExecute);
    bind(actSelectNone, &TfmGoodsBatchSelect::actSelectNoneExecute);
    bind(actAddBatch, &TfmGoodsBatchSelect::actAddBatchExecute);
    bind(actGridCustomize, &TfmGoodsBatchSelect::actGridCustomizeExecute);
    bind(actDefaultColor, &TfmGoodsBatchSelect::actDefaultColorExecute);
    // Drops the connections already made to the signal of actOk before binding the handler of this
    // class. Without this, an earlier handler would run as well and could close the dialog before
    // the checks in actOkExecute. It has to stay ahead of the bind below.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    bind(actOk, &TfmGoodsBatchSelect::actOkExecute);

    // Header: the goods, and the day whose stock is shown.
    TdxLayoutGroup *goods = lcMainHeader->AddGroup(QStringLiteral("lcGoodsGroup"), Qt::Horizontal);
    // Adds one captioned label to the goods group. The layout item's name swaps the prefix lbl for
    // lc: "lblGoodsName" loses three characters and becomes "lcGoodsName".
    const auto label = [goods](const char *name, const QString &caption) {
        auto *made = new QLabel();
        made->setObjectName(QLatin1StringView(name));
        goods->AddItem(QStringLiteral("lc") + QString::fromLatin1(name).mid(3), caption, made);
        return made;
    };
    lblGoodsName = label("lblGoodsName", QStringLiteral("商品名称："));
    lblGoodsCode = label("lblGoodsCode", QStringLiteral("商品编码："));
    lblSpecial = label("lblSpecial", QStringLiteral("规格："));
    lblUnit = label("lblUnit", QStringLiteral("单位："));
    lcDateGroup = goods->AddGroup(QStringLiteral("lcDateGroup"), Qt::Horizontal);
    lblDate = new QLabel();
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lcDateGroup->AddItem(QStringLiteral("lcDate"), QStringLiteral("截止日期："), lblDate);
    // Stays hidden until formShow finds ShowStockCheckDate set.
    lcDateGroup->setVisible(false);

    // The batches.
    cgBatch = new TcxGrid();
    cgBatch->setObjectName(QStringLiteral("cgBatch"));
    cvBatch = cgBatch->CreateView();
    cvBatch->setObjectName(QStringLiteral("cvBatch"));
    // The view gets a bare pointer while the dialog owns the table, which is why the destructor
    // detaches it.
    cvBatch->SetDataTable(cdsBatch.get());
    struct ColumnDef
    {
        const char *field;
        const char *caption;
        bool visible;
        const char *style;
    };
    // SELECTED has to stay first: cvBatchSelected is taken as column 0, and the loop that switches
    // off focusing starts at column 1. A null style leaves the column without an editing style.
    const ColumnDef columns[] = {
        {"SELECTED", "选择", true, nullptr},
        {"StoreHouseName", "仓库", true, nullptr},
        {"batch_code", "批号", true, nullptr},
        {"Factoryname", "生产厂商", false, nullptr},
        {"Area", "产地", true, nullptr},
        {"Qty", "库存数量", true, "StyleQty"},
        {"CostPrice", "成本价", true, "StyleCostPrice"},
        {"CostSum", "金额", true, "StyleCostSum"},
        {"made_date", "生产日期", true, nullptr},
        {"GUARANTEEDAYS", "质保期（天）", true, nullptr},
        {"OVER_DATE", "过期日期", true, nullptr},
        {"Id_", "批次ID", false, nullptr},
        {"CostEcc", "成本方式", false, nullptr},
        {"HelpQty", "辅助数量", false, "StyleQty"},
        {"FactoryId", "厂商ID", false, nullptr},
        {"partnername", "供货商", true, nullptr},
        {"buydate", "进货日期", true, nullptr},
        {"WarnDays", "报警天数", false, nullptr},
    };
    for (const ColumnDef &def : columns) {
        TcxGridDBColumn *column = cvBatch->CreateColumn(QString::fromUtf8(def.field), QString::fromUtf8(def.caption));
        column->SetVisible(def.visible);
        // Tag marks with 1 the columns that are hidden by default, whatever their visibility
        // becomes later.
        column->Tag = def.visible ? 0 : 1;
        if (def.style)
            EditStyleController()->SetColumnEditingStyle(column, QString::fromUtf8(def.style));
    }
    // Dates show as dates.
    for (const char *field : {"made_date", "OVER_DATE", "buydate"}) {
        // Looked up by field name, so each name here must also be in the column list above; the
        // result is used without a null check.
        TcxGridDBColumn *column = cvBatch->GetColumnByFieldName(QString::fromLatin1(field));
        column->SetProperties(new TcxDateEditProperties(column));
    }
    cvBatchSelected = cvBatch->Column(0);
    {
        auto *check = new TcxCheckBoxProperties(cvBatchSelected);
        // These values match the tests for 1 in actOkExecute. A record whose SELECTED is null
        // reads there as 0, and NullShownUnchecked makes the grid show it the same way.
        check->ValueChecked = 1;
        check->ValueUnchecked = 0;
        check->NullShownUnchecked = true;
        cvBatchSelected->SetProperties(check);
    }
    // Takes focusing away from the data columns, leaving the check column as the one cell that can
    // be focused.
    for (int i = 1; i < cvBatch->ColumnCount(); ++i)
        cvBatch->Column(i)->Focusing = false;
    TcxGridDBColumn *store = cvBatch->GetColumnByFieldName(QStringLiteral("StoreHouseName"));
    store->FooterKind = TcxSummaryKind::Count;
    store->FooterFormat = QStringLiteral("共计0个批次");
    cvBatch->GetColumnByFieldName(QStringLiteral("Qty"))->FooterKind = TcxSummaryKind::Sum;
    cvBatch->GetColumnByFieldName(QStringLiteral("CostSum"))->FooterKind = TcxSummaryKind::Sum;
    cvBatch->SetShowFooter(true);
    // The row passed in is a position in the view, while ExpiryColor reads a record of cdsBatch,
    // so RecordIndex translates it first. An invalid colour leaves the text as the view would draw
    // it.
    cvBatch->OnCustomDrawCell = [this](TcxGridDBTableView *view, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &info) {
        const QColor color = ExpiryColor(view->RecordIndex(row), QDate::currentDate());
        if (color.isValid())
            info.TextColor = color;
    };
    // Goes through the action instead of calling the handler, so a double click takes the same
    // path as the OK button.
    cvBatch->OnCellDblClick = [this](TcxGridDBTableView *) { actOk->trigger(); };
    connect(cvBatch->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Skips the query while the dialog is not visible, since formShow does the first load, and
        // while the group is collapsed, since expanding it loads the serial numbers of the batch
        // focused by then.
        if (isVisible() && IsSequence && lcSequenceGroup->Expanded())
            RunEventHandler([this] { LoadSequence(); });
    });
    // Reacts to mouse clicks only; moving through the rows with the keyboard leaves the add
    // panel's contents alone.
    connect(cvBatch, &QAbstractItemView::clicked, this, [this] { cvBatchCellClick(); });
    lcMainBodyGroup->AddControl(cgBatch);

    // The serial numbers of the focused batch.
    lcSequenceGroup = lcMainBodyGroup->AddGroup(QStringLiteral("lcSequenceGroup"));
    lcSequenceGroup->SetCaption(QStringLiteral("当前批次所含序列号"));
    cgSequence = new TcxGrid();
    cgSequence->setObjectName(QStringLiteral("cgSequence"));
    cvSequence = cgSequence->CreateView();
    cvSequence->setObjectName(QStringLiteral("cvSequence"));
    cvSequence->SetDataTable(cdsSequence.get());
    TcxGridDBColumn *code = cvSequence->CreateColumn(QStringLiteral("SequenceCode"), QStringLiteral("序列号"));
    code->FooterKind = TcxSummaryKind::Count;
    code->FooterFormat = QStringLiteral("总共0个序列号");
    cvSequence->CreateColumn(QStringLiteral("Remark"), QStringLiteral("备注"));
    cvSequence->SetShowFooter(true);
    cgSequence->setMaximumHeight(160);
    lcSequenceGroup->AddControl(cgSequence);
    // Catches up with changes of the focused batch that were not loaded while the group was
    // collapsed.
    connect(lcSequenceGroup, &TdxLayoutGroup::ExpandedChanged, this, [this](bool expanded) {
        if (expanded)
            RunEventHandler([this] { LoadSequence(); });
    });
    // SetSequence shows the group for goods that have serial numbers.
    lcSequenceGroup->setVisible(false);

    // A new batch (stock-count bills).
    lcAddBatchGroup = lcMainBodyGroup->AddGroup(QStringLiteral("lcAddBatchGroup"), Qt::Horizontal);
    lcAddBatchGroup->SetCaption(QStringLiteral("增加批次"));
    edBatchCode = new QLineEdit();
    edBatchCode->setObjectName(QStringLiteral("edBatchCode"));
    edCostPrice = new TcxSpinEdit();
    edCostPrice->setObjectName(QStringLiteral("edCostPrice"));
    EditStyleController()->SetControlEditingStyle(edCostPrice, QStringLiteral("StyleCostPrice"));
    edFactory = new TybBaseInfoEdit();
    edFactory->setObjectName(QStringLiteral("edFactory"));
    edFactory->Properties()->SelectType = stFactory;
    edArea = new QLineEdit();
    edArea->setObjectName(QStringLiteral("edArea"));
    edMadeDate = new TcxDateEdit();
    edMadeDate->setObjectName(QStringLiteral("edMadeDate"));
    edOverDate = new TcxDateEdit();
    edOverDate->setObjectName(QStringLiteral("edOverDate"));
    AddDataEditControls({edMadeDate, edOverDate});
    lcAddBatchGroup->AddItem(QStringLiteral("lcBatchCode"), QStringLiteral("批号"), edBatchCode);
    lcAddBatchGroup->AddItem(QStringLiteral("lcCostPrice"), QStringLiteral("成本价"), edCostPrice);
    lcAddBatchGroup->AddItem(QStringLiteral("lcFactory"), QStringLiteral("生产厂商"), edFactory);
    lcAddBatchGroup->AddItem(QStringLiteral("lcArea"), QStringLiteral("产地"), edArea);
    lcAddBatchGroup->AddItem(QStringLiteral("lcMadeDate"), QStringLiteral("生产日期"), edMadeDate);
    lcAddBatchGroup->AddItem(QStringLiteral("lcOverDate"), QStringLiteral("过期日期"), edOverDate);
    btnAddBatch = NewActionButton(actAddBatch);
    lcAddBatchGroup->AddControl(btnAddBatch);
    // formShow shows the panel when the Selector has CanAddBatch set.
    lcAddBatchGroup->setVisible(false);

    // Footer: columns, choices, the expiry colours.
    lcMainFootGroup->AddControl(NewActionButton(actGridCustomize));
    btnSelectAll = NewActionButton(actSelectAll);
    btnSelectNone = NewActionButton(actSelectNone);
    lcMainFootGroup->AddControl(btnSelectAll);
    lcMainFootGroup->AddControl(btnSelectNone);
    btnNearColor = new QPushButton(QStringLiteral("报警"));
    btnNearColor->setObjectName(QStringLiteral("btnNearColor"));
    // In a QDialog, Enter can press an auto-default button. Switching that off keeps Enter for the
    // choice of a batch.
    btnNearColor->setAutoDefault(false);
    btnExpiredColor = new QPushButton(QStringLiteral("过期"));
    btnExpiredColor->setObjectName(QStringLiteral("btnExpiredColor"));
    btnExpiredColor->setAutoDefault(false);
    connect(btnNearColor, &QPushButton::clicked, this, [this] {
        // The current colour is offered as the starting value. A cancelled colour dialog returns
        // an invalid colour, and the old one then stays.
        const QColor color = QColorDialog::getColor(NearColor, this, QStringLiteral("近效期"));
        if (color.isValid())
            SetNearColor(color);
    });
    connect(btnExpiredColor, &QPushButton::clicked, this, [this] {
        const QColor color = QColorDialog::getColor(ExpiredColor, this, QStringLiteral("过期"));
        if (color.isValid())
            SetExpiredColor(color);
    });
    lcMainFootGroup->AddItem(QStringLiteral("lcNearColor"), QStringLiteral("近效期"), btnNearColor);
    lcMainFootGroup->AddItem(QStringLiteral("lcExpiredColor"), QStringLiteral("过期"), btnExpiredColor);
    lcMainFootGroup->AddControl(NewActionButton(actDefaultColor));
    // Needs both colour buttons and cvBatch, so it cannot move ahead of their creation.
    showColors();

    // Comes after the columns have been created and given their defaults, because the controller
    // works on the columns of the finished view.
    GridColumnController = new TqzGridColumnController(this, cvBatch);
    GridColumnController->LoadProperties();
}

// The grids are child widgets, destroyed by the QWidget base after the members of this class. By
// then the unique_ptr members have already freed both tables, so the views must let go of them
// here.
TfmGoodsBatchSelect::~TfmGoodsBatchSelect()
{
    cvBatch->SetDataTable(nullptr);
    cvSequence->SetDataTable(nullptr);
}

// CostEcc is kept because actAddBatchExecute writes it into the new batches. The footer formats
// are derived from the columns' own display formats, so the editing styles must have been set
// before, as the constructor does.
void TfmGoodsBatchSelect::SetGoods(const TqzGoodsInfo &goods)
{
    lblGoodsName->setText(goods.name);
    lblGoodsCode->setText(goods.code);
    lblSpecial->setText(goods.Special);
    lblUnit->setText(goods.unitname);
    CostEcc = goods.CostEcc;
    // Sums keep the column's format for both signs.
    for (const char *field : {"Qty", "CostSum"}) {
        TcxGridDBColumn *column = cvBatch->GetColumnByFieldName(QString::fromLatin1(field));
        const QString format = column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
        // Builds a section for positive and one for negative sums: "0.00" becomes "0.00;-0.00". A
        // column without a display format keeps the footer format it has.
        if (!format.isEmpty())
            column->FooterFormat = format + QStringLiteral(";-") + format;
    }
}

// IsSequence also decides whether formShow and a change of the focused row load serial numbers, so
// it is best set before the dialog is shown.
void TfmGoodsBatchSelect::SetSequence(bool isSequence)
{
    IsSequence = isSequence;
    lcSequenceGroup->setVisible(isSequence);
}

// Positions the table first and then the view. When the batch exists but has no row in the view,
// the result is false although the cursor of cdsBatch has already moved.
bool TfmGoodsBatchSelect::FocusBatch(qint64 batchId)
{
    if (!cdsBatch->Locate(QStringLiteral("Id_"), {batchId}))
        return false;
    // RecNo counts from 1 and record indexes from 0: RecNo 3 is record 2, which is then translated
    // to its row in the view.
    const int row = cvBatch->RowIndexOfRecord(cdsBatch->RecNo() - 1);
    if (row >= 0)
        cvBatch->SetFocusedRowIndex(row);
    return row >= 0;
}

// The base class handles the event first; formShow then runs through RunEventHandler like the
// other handlers.
void TfmGoodsBatchSelect::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    RunEventHandler([this] { formShow(); });
}

// Applies the Selector's options on showing, so they may still be set after the dialog has been
// constructed.
void TfmGoodsBatchSelect::formShow()
{
    const bool multi = Selector->MultiSelect;
    if (multi) {
        TqzGridUtils::SetAsCheckColumn(cvBatchSelected);
    } else {
        // With a single choice there is nothing to check by hand: actOkExecute marks the focused
        // batch itself.
        cvBatchSelected->SetVisible(false);
        btnSelectAll->setVisible(false);
        btnSelectNone->setVisible(false);
    }
    cvBatch->setFocus();
    // Keeps a row that FocusBatch focused before the dialog was shown, and falls back to the first
    // row if there is one.
    if (cvBatch->FocusedRowIndex() < 0 && cvBatch->RecordCount() > 0)
        cvBatch->SetFocusedRowIndex(0);
    TqzGridUtils::SelectGridFocusedRecord(cvBatch);
    lcAddBatchGroup->setVisible(Selector->CanAddBatch);
    // The row-change handler ignores changes made before the dialog is visible, so the first load
    // has to happen here.
    if (IsSequence)
        LoadSequence();
    if (Selector->ShowStockCheckDate) {
        lblDate->setText(Selector->StockCheckDate.date().toString(QStringLiteral("yyyy-MM-dd")));
        lcDateGroup->setVisible(true);
    }
}

// Queries the serial numbers by goods, store house and batch of the current cdsBatch record.
// Without a current batch or a GoodsId it returns early and leaves cdsSequence as it is.
void TfmGoodsBatchSelect::LoadSequence()
{
    if (!cdsBatch->Active() || cdsBatch->IsEmpty())
        return;
    TDAField *goods = cdsBatch->FindField(QStringLiteral("GoodsId"));
    if (!goods || goods->IsNull())
        return;
    // The three arguments are 64-bit integers read from the record, so no free text gets into the
    // statement.
    const QString select =
        QStringLiteral("select 0 selected, SequenceCode, Remark, Batch_Id from SequenceStock where GoodsId=%1 and "
                       "StoreHouseId=%2 and Batch_Id=%3 Order by SequenceCode")
            .arg(goods->AsLargeInt())
            .arg(cdsBatch->FieldByName(QStringLiteral("StoreHouse_Id")).AsLargeInt())
            .arg(cdsBatch->FieldByName(QStringLiteral("Id_")).AsLargeInt());
    cvSequence->BeginUpdate();
    // The guard ends the update even when opening the query throws; otherwise the view would stay
    // locked. The rows are refreshed after the lock is released.
    const auto resume = qScopeGuard([this] {
        cvSequence->EndUpdate();
        cvSequence->RefreshRows();
    });
    OpenBySelect(*cdsSequence, select);
}

// The day of expiry itself still counts as near, not as expired. With expiry on the 30th and
// WarnDays 10, the near colour applies from the 20th through the 30th and the expired colour from
// the next day on. A null WarnDays reads as 0, which leaves the day of expiry alone as near.
// Without an expiry date there is no colour.
QColor TfmGoodsBatchSelect::ExpiryColor(int record, const QDate &today) const
{
    const QDate over = batchDateValue(RowFieldValue(*cdsBatch, record, QStringLiteral("OVER_DATE")));
    if (!over.isValid())
        return QColor();
    const int warnDays = RowFieldValue(*cdsBatch, record, QStringLiteral("WarnDays")).toInt();
    if (today > over)
        return ExpiredColor;
    if (today >= over.addDays(-warnDays))
        return NearColor;
    return QColor();
}

void TfmGoodsBatchSelect::SetNearColor(const QColor &color)
{
    NearColor = color;
    showColors();
}

void TfmGoodsBatchSelect::SetExpiredColor(const QColor &color)
{
    ExpiredColor = color;
    showColors();
}

// Sets both fields directly and repaints once, where the two setters would repaint twice.
void TfmGoodsBatchSelect::actDefaultColorExecute()
{
    NearColor = DefaultNearColor();
    ExpiredColor = DefaultExpiredColor();
    showColors();
}

// Brings the buttons and the grid in line with the colour fields. Invalidate makes the rows
// redraw, and the custom draw handler then asks ExpiryColor again.
void TfmGoodsBatchSelect::showColors()
{
    paintColorButton(btnNearColor, NearColor);
    paintColorButton(btnExpiredColor, ExpiredColor);
    cvBatch->Invalidate();
}

// Closes the dialog as accepted only when there is at least one batch and the expiry rule does not
// object. On refusal it shows a tip and the dialog stays open.
void TfmGoodsBatchSelect::actOkExecute()
{
    if (!cdsBatch->Active() || cdsBatch->IsEmpty()) {
        ShowTip(kBatchSelectNoBatches);
        return;
    }
    bool anyChosen = false;
    for (int record = 0; record < cdsBatch->RecordCount() && !anyChosen; ++record)
        anyChosen = RowFieldValue(*cdsBatch, record, kBatchSelectSelected).toInt() == 1;
    // With nothing checked, the current record becomes the choice. This is how a single choice
    // works, and in multi-select mode it spares checking a single row. If another row is already
    // checked, the current one is not added.
    if (!anyChosen) {
        cdsBatch->Edit();
        cdsBatch->FieldByName(kBatchSelectSelected).SetValue(1);
        cdsBatch->Post();
    }
    // Applies when the Selector refuses expired goods and the client configuration does not permit
    // selling them.
    if (Selector->RefuseExpired && !ClientConfig()->CanSaleOverDateGoods) {
        const QDate today = QDate::currentDate();
        // The loop below moves the cursor, which the grid and the add panel rely on, so the
        // position is remembered and restored before the tip appears.
        const TDABookmark focused = cdsBatch->GetBookmark();
        bool refused = false;
        for (cdsBatch->First(); !cdsBatch->Eof(); cdsBatch->Next()) {
            const TDAField &over = cdsBatch->FieldByName(QStringLiteral("OVER_DATE"));
            // Passes over batches that have no expiry date, are not chosen, or have not expired.
            // As in ExpiryColor, a batch that expires today is still accepted.
            if (over.IsNull() || cdsBatch->FieldByName(kBatchSelectSelected).AsInteger() != 1
                || !(today > over.AsDateTime().date()))
                continue;
            // Takes the choice back from the batch found and ends the search there, so one refusal
            // unchecks one batch.
            cdsBatch->Edit();
            cdsBatch->FieldByName(kBatchSelectSelected).SetValue(0);
            cdsBatch->Post();
            refused = true;
            break;
        }
        if (cdsBatch->BookmarkValid(focused))
            cdsBatch->GotoBookmark(focused);
        if (refused) {
            ShowTip(kBatchSelectExpiredChosen);
            return;
        }
    }
    done(QDialog::Accepted);
}

// Writes the value into SELECTED of the table's records one by one, then returns to the record
// that was current. An empty table passes through without a change.
void TfmGoodsBatchSelect::setAll(int value)
{
    if (!cdsBatch->Active())
        return;
    const TDABookmark focused = cdsBatch->GetBookmark();
    for (cdsBatch->First(); !cdsBatch->Eof(); cdsBatch->Next()) {
        cdsBatch->Edit();
        cdsBatch->FieldByName(kBatchSelectSelected).SetValue(value);
        cdsBatch->Post();
    }
    if (cdsBatch->BookmarkValid(focused))
        cdsBatch->GotoBookmark(focused);
}

void TfmGoodsBatchSelect::actSelectAllExecute()
{
    setAll(1);
}

void TfmGoodsBatchSelect::actSelectNoneExecute()
{
    setAll(0);
}

// Checks the input, looks for an equal batch, then appends the new one as already chosen. It is
// added to cdsBatch with an id from Framework()->GetId() and a stock quantity of 0.
void TfmGoodsBatchSelect::actAddBatchExecute()
{
    const QString code = edBatchCode->text().trimmed();
    const QString area = edArea->text().trimmed();
    const qint64 factoryId = edFactory->EditValue().toLongLong();
    const QDate made = edMadeDate->Date();
    const QDate over = edOverDate->Date();
    const double price = edCostPrice->EditValue().toDouble();
    // The question comes up only when all six inputs are empty or zero. Declining it goes back to
    // the batch code, while confirming adds an empty batch.
    if (code.isEmpty() && area.isEmpty() && factoryId == 0 && !made.isValid() && !over.isValid() && price == 0
        && !AskWithCancel(kBatchSelectEmptyBatch)) {
        edBatchCode->setFocus();
        return;
    }
    // Returns the focus to the batch code on the remaining exits, including success, ready for the
    // next entry. The date checks dismiss the guard because they send the focus to the date at
    // fault instead.
    auto backToCode = qScopeGuard([this] { edBatchCode->setFocus(); });
    // Production and expiry date must be given together or not at all. After this check and the
    // next one, made.isValid() therefore speaks for both dates.
    if (over.isValid() && !made.isValid()) {
        ShowTip(kBatchSelectNoMadeDate);
        backToCode.dismiss();
        edMadeDate->setFocus();
        return;
    }
    if (made.isValid() && !over.isValid()) {
        ShowTip(kBatchSelectNoOverDate);
        backToCode.dismiss();
        edOverDate->setFocus();
        return;
    }
    // Equal dates pass; only an expiry before the production date is refused.
    if (made.isValid() && over < made) {
        ShowTip(kBatchSelectDatesReversed);
        backToCode.dismiss();
        edMadeDate->setFocus();
        return;
    }
    for (int record = 0; record < cdsBatch->RecordCount(); ++record) {
        const QDate rowMade = batchDateValue(RowFieldValue(*cdsBatch, record, QStringLiteral("Made_Date")));
        // A batch with a production date cannot equal one without, so the dates are compared below
        // only when both sides have them.
        if (made.isValid() != rowMade.isValid())
            continue;
        // Equal means the same code, factory, area, price and dates. A missing factory reads as 0
        // on both sides, and the price tolerance absorbs rounding in the doubles: 12.5 matches
        // 12.5 but not 12.51.
        const bool same = RowFieldValue(*cdsBatch, record, QStringLiteral("Batch_Code")).toString() == code
            && RowFieldValue(*cdsBatch, record, QStringLiteral("FactoryId")).toLongLong() == factoryId
            && RowFieldValue(*cdsBatch, record, QStringLiteral("Area")).toString() == area
            && std::fabs(RowFieldValue(*cdsBatch, record, QStringLiteral("CostPrice")).toDouble() - price) < 1e-9
            && (!made.isValid()
                || (rowMade == made
                    && batchDateValue(RowFieldValue(*cdsBatch, record, QStringLiteral("Over_Date"))) == over));
        if (same) {
            ShowTip(kBatchSelectBatchExists);
            return;
        }
    }
    cdsBatch->Append();
    // Goods and store house come from the Selector, not from the panel. LoadSequence needs both,
    // together with Id_, for its query.
    cdsBatch->FieldByName(QStringLiteral("GoodsId")).SetValue(Selector->GoodsInfo->id);
    cdsBatch->FieldByName(QStringLiteral("StoreHouse_Id")).SetValue(Selector->StoreHouseId);
    cdsBatch->FieldByName(QStringLiteral("Batch_Code")).SetValue(code);
    cdsBatch->FieldByName(QStringLiteral("Area")).SetValue(area);
    cdsBatch->FieldByName(QStringLiteral("FactoryId")).SetValue(edFactory->EditValue());
    // Dates are stored at midnight. Without a date the field is not written at all, so it is not
    // filled with an invalid value.
    if (made.isValid())
        cdsBatch->FieldByName(QStringLiteral("Made_Date")).SetValue(QDateTime(made, QTime(0, 0)));
    if (over.isValid())
        cdsBatch->FieldByName(QStringLiteral("Over_Date")).SetValue(QDateTime(over, QTime(0, 0)));
    cdsBatch->FieldByName(QStringLiteral("CostPrice")).SetValue(price);
    // Marks the new batch as chosen, so pressing OK afterwards finds a choice and does not fall
    // back on the focused row.
    cdsBatch->FieldByName(kBatchSelectSelected).SetValue(1);
    cdsBatch->FieldByName(QStringLiteral("Id_")).SetValue(Framework()->GetId());
    cdsBatch->FieldByName(QStringLiteral("CostEcc")).SetValue(CostEcc);
    cdsBatch->FieldByName(QStringLiteral("Qty")).SetValue(0);
    cdsBatch->Post();
    // After Post the grid selection is brought to the new record, and the serial number list then
    // follows it.
    TqzGridUtils::SelectGridFocusedRecord(cvBatch);
    LoadSequence();
}

// Copies the current batch into the add panel as a template for a similar one. At least one value
// normally has to be changed, since an unchanged copy runs into the duplicate check of
// actAddBatchExecute.
void TfmGoodsBatchSelect::cvBatchCellClick()
{
    if (!Selector->CanAddBatch || !cdsBatch->Active() || cdsBatch->IsEmpty())
        return;
    edBatchCode->setText(cdsBatch->FieldByName(QStringLiteral("Batch_Code")).AsString());
    edCostPrice->SetEditValue(cdsBatch->FieldByName(QStringLiteral("CostPrice")).Value());
    edArea->setText(cdsBatch->FieldByName(QStringLiteral("Area")).AsString());
    edFactory->SetEditValue(cdsBatch->FieldByName(QStringLiteral("FactoryId")).Value());
    // A null date becomes an invalid QDate, which stands for no date in the checks of
    // actAddBatchExecute.
    const auto date = [this](const char *field) {
        const TDAField &value = cdsBatch->FieldByName(QString::fromLatin1(field));
        return value.IsNull() ? QDate() : value.AsDateTime().date();
    };
    edMadeDate->SetDate(date("Made_Date"));
    edOverDate->SetDate(date("Over_Date"));
}

void TfmGoodsBatchSelect::actGridCustomizeExecute()
{
    GridColumnController->Execute();
}

// Tells FormKeyDown whether the user is working in the add panel. The add button counts too, so
// Enter on it does not confirm the dialog.
bool TfmGoodsBatchSelect::addBatchControlFocused() const
{
    const QWidget *focused = QApplication::focusWidget();
    for (const QWidget *control : std::initializer_list<const QWidget *>{
             edBatchCode, edCostPrice, edFactory, edArea, edMadeDate, edOverDate, btnAddBatch}) {
        // A composite editor may give the focus to an inner child widget, so descendants are
        // accepted as well as the control itself. With no focus widget the answer is false.
        if (focused && (focused == control || control->isAncestorOf(focused)))
            return true;
    }
    return false;
}

// Enter chooses unless a new batch is being typed.
bool TfmGoodsBatchSelect::FormKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Inside the add panel, Enter is left to the base class, so a half-typed batch does not close
    // the dialog.
    if (Selector->CanAddBatch && addBatchControlFocused())
        return TqzDialogActionForm::FormKeyDown(key);
    // Triggering the action leads to actOkExecute. The key counts as taken even when that refuses
    // the choice and the dialog stays open.
    actOk->trigger();
    return true;
}
