/*
 * Builds the query form in code and drives a query from its conditions to its results.
 * SetActionObject connects the query handler to the form's result table and printer datasets, and
 * InitForm then fills the fast dates and sets the starting range. A run goes through runQuery,
 * which commits pending edits, checks the dates and calls the handler's DoQuery; the grid displays
 * cdsQuery, the table the handler was given. m_querying is shared by the run, exit and
 * action-update code, so that a second run or a close is refused in the meantime. Opening a row
 * leads from the grid through OpenRowBill and RowBillId to the action controller.
 */
#include "fuQueryAction.h"

#include "fuQueryResultLocator.h"

#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzClientClock.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzServiceProxy.h"

#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzDateTime.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

namespace {

// FastDateRange knows no such text, so choosing this entry leaves both date edits as they are.
const QString kPeriodSeparator = QStringLiteral("---会计期---");
// Item data of edFastDate: the index of an accounting period, or -1.
constexpr int kPeriodRole = Qt::UserRole;

// The buddy link lets a mnemonic in the caption move the focus to the control.
QLabel *captionFor(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// A field-type name of the configuration file: "String", "ftString" and
// so on, in any case; a name no type has is the string type.
TDADataType fieldTypeOf(const QString &name)
{
    TDADataType type = TDADataTypeFromName(name);
    // The full name is tried first and the prefix is cut only after that fails, so "ftString" is
    // looked up a second time as "String".
    if (type == TDADataType::Unknown && name.startsWith(QStringLiteral("ft"), Qt::CaseInsensitive))
        type = TDADataTypeFromName(name.mid(2));
    return type == TDADataType::Unknown ? TDADataType::String : type;
}

} // namespace

// The report datasets are given the addresses of the form's own tables. The tables are declared
// before them in the class, so they are constructed earlier and destroyed later than the datasets
// that point to them.
TfmQueryAction::TfmQueryAction(QWidget *parent)
    : TqzActionForm(parent), fdsHeader(QStringLiteral("表头"), &mdsHeader), fdsFooter(QStringLiteral("表尾"), &mdsFooter),
      frdsQuery(QString(), &cdsQuery)
{
    setObjectName(QStringLiteral("fmQueryAction"));
    auto *layout = static_cast<QVBoxLayout *>(this->layout());

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(2, 2, 2, 2);
    gbQueryConditions = new QGroupBox(Panel1);
    gbQueryConditions->setObjectName(QStringLiteral("gbQueryConditions"));
    panel->addWidget(gbQueryConditions);
    auto *conditions = new QVBoxLayout(gbQueryConditions);
    lbCaption = new QLabel(gbQueryConditions);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QFont captionFont = lbCaption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(16);
    lbCaption->setFont(captionFont);
    conditions->addWidget(lbCaption);
    cxGroupBox1 = new QWidget(gbQueryConditions);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    m_conditions = new QGridLayout(cxGroupBox1);
    m_conditions->setContentsMargins(0, 0, 0, 0);
    conditions->addWidget(cxGroupBox1);

    plDateInput = new QWidget(gbQueryConditions);
    plDateInput->setObjectName(QStringLiteral("plDateInput"));
    auto *dates = new QHBoxLayout(plDateInput);
    dates->setContentsMargins(0, 0, 0, 0);
    edFastDate = new QComboBox(plDateInput);
    edFastDate->setObjectName(QStringLiteral("edFastDate"));
    edFastDate->setEditable(false);
    // The fixed entries carry -1, which sends ApplyFastDate to FastDateRange. That function
    // compares the item text, so a text changed here must be changed there as well. addItem stores
    // the value under Qt::UserRole, the role kPeriodRole reads.
    for (const char *item : {"今天", "昨天", "本周", "上一周", "本月", "上一月", "本年", "全部"})
        edFastDate->addItem(QString::fromUtf8(item), -1);
    edBeginDate = new TcxDateEdit(plDateInput);
    edBeginDate->setObjectName(QStringLiteral("edBeginDate"));
    edEndDate = new TcxDateEdit(plDateInput);
    edEndDate->setObjectName(QStringLiteral("edEndDate"));
    dates->addWidget(captionFor(QStringLiteral("日期选择"), edFastDate, plDateInput));
    dates->addWidget(edFastDate);
    dates->addWidget(captionFor(QStringLiteral("起始日期"), edBeginDate, plDateInput));
    dates->addWidget(edBeginDate);
    dates->addWidget(captionFor(QStringLiteral("结束日期"), edEndDate, plDateInput));
    dates->addWidget(edEndDate);
    dates->addStretch(1);
    conditions->addWidget(plDateInput);
    layout->addWidget(Panel1);

    gdQuery = new TcxGrid(this);
    gdQuery->setObjectName(QStringLiteral("gdQuery"));
    cvQuery = gdQuery->CreateView();
    cvQuery->setObjectName(QStringLiteral("cvQuery"));
    cvQuery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvQuery->setSelectionBehavior(QAbstractItemView::SelectRows);
    cvQuery->SetShowFooter(true);
    cvQuery->SetShowIndicator(true);
    cdsQuery.SetFilterCaseInsensitive(true);
    cdsQuery.SetReadOnly(true);
    cvQuery->SetDataTable(&cdsQuery);
    // Creates a column bound to a field but not shown. The locate dialog lists visible columns
    // only, so these appear there only once something makes them visible.
    auto hidden = [this](const char *name, const char *field, const char *caption) {
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(field), QString::fromUtf8(caption));
        column->setObjectName(QLatin1String(name));
        column->SetVisible(false);
        return column;
    };
    cvMutiUnitDescript = hidden("cvMutiUnitDescript", "MutiUnitDescript", "多单位");
    cvMutiUnitQty = hidden("cvMutiUnitQty", "MutiUnitQty", "多单位数量");
    cvExpProperty1 = hidden("cvExpProperty1", "ExpProperty1", "扩展属性一");
    cvExpProperty2 = hidden("cvExpProperty2", "ExpProperty2", "扩展属性二");
    cvExpProperty3 = hidden("cvExpProperty3", "ExpProperty3", "扩展属性三");
    cvExpProperty4 = hidden("cvExpProperty4", "ExpProperty4", "扩展属性四");
    layout->addWidget(gdQuery, 1);

    actQuery = NewAction(QStringLiteral("actQuery"), QStringLiteral("查询"), QKeySequence(Qt::Key_F5),
                         [this] { runQuery(); });
    actPrintPreview = NewAction(QStringLiteral("actPrintPreview"), QStringLiteral("打印预览"),
                                QKeySequence(Qt::CTRL | Qt::Key_W), [this] { QueryHandler()->PrintPreview(); });
    actPrint = NewAction(QStringLiteral("actPrint"), QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P),
                         [this] { QueryHandler()->Print(); });
    actExport = NewAction(QStringLiteral("actExport"), QStringLiteral("导出"), {}, [this] {
        if (TqzQueryActionHandler *handler = QueryHandler())
            handler->ExportToExcel();
    });
    actExport->setVisible(false);
    actPrintStyles = NewAction(QStringLiteral("actPrintStyles"), QStringLiteral("打印样式"), {}, [this] {
        // The printer is requested before it is used and tested afterwards, because the member may
        // still be empty after CreatePrinter.
        TqzQueryActionHandler *handler = QueryHandler();
        handler->CreatePrinter(false);
        if (handler->Printer)
            handler->Printer->SelectStyle();
    });
    actLocate = NewAction(QStringLiteral("actLocate"), QStringLiteral("定位"), {}, [this] {
        TfmQueryResultLocator locator(this);
        locator.exec();
    });
    actSequence = NewAction(QStringLiteral("actSequence"), QStringLiteral("序列号"), QKeySequence(Qt::Key_F12));
    // While a query runs the tab stays: 退出 (and Esc) are ignored.
    SetOnExecute(actExit, [this] { runExit(); });

    GridPopupMenu->addAction(actQuery);
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({actPrint, actPrintPreview, actPrintStyles, actExport});
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({actGridColumnCustomize, actLocate});
    cvQuery->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cvQuery, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(cvQuery->viewport()->mapToGlobal(at)); });

    // activated is emitted for a choice made by the user, even when the same entry is picked
    // again, and not for setCurrentIndex. Picking 本月 twice therefore runs the query twice.
    connect(edFastDate, &QComboBox::activated, this, [this] {
        ApplyFastDate();
        // Closing the drop-down runs the query.
        if (!m_filling)
            Run(actQuery);
    });
    // A double click that arrives while the right button is held down opens nothing.
    cvQuery->OnCellDblClick = [this](TcxGridDBTableView *) {
        if (!(QApplication::mouseButtons() & Qt::RightButton))
            OpenRowBill();
    };
    cvQuery->OnKeyDown = [this](QObject *, int &key) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return;
        // The component is looked up by name at each key press, so a descendant may add
        // actShowDetail after this constructor. Without such an action the key is left unchanged.
        if (QAction *detail = qobject_cast<QAction *>(GetFormComponent(QStringLiteral("actShowDetail")))) {
            key = 0;
            Run(detail);
        }
    };
}

// The members, cdsQuery among them, are destroyed right after this body, while the child widgets
// live until the QWidget base destructor runs. The view must let go of the table first, or it
// would hold a dangling pointer in between.
TfmQueryAction::~TfmQueryAction()
{
    cvQuery->SetDataTable(nullptr);
    if (TqzQueryActionHandler *handler = QueryHandler()) {
        // The handler's pointer is cleared only if it still refers to this form's table; a table
        // set by someone else is left in place.
        if (handler->QueryDataTable == &cdsQuery)
            handler->QueryDataTable = nullptr;
        // The callback captures this form, so it must not stay behind in a handler that outlives
        // the form.
        handler->OnPrinterCreated = nullptr;
        // The printer holds the form's datasets.
        handler->Printer.reset();
    }
}

// Null when no action object is set or when it is not a query handler, which is why callers test
// the result. The const_cast is needed because the base getter is not const.
TqzQueryActionHandler *TfmQueryAction::QueryHandler() const
{
    return qobject_cast<TqzQueryActionHandler *>(const_cast<TfmQueryAction *>(this)->TqzActionForm::GetActionObject());
}

TcxGrid *TfmQueryAction::GetExportGrid()
{
    return gdQuery;
}

// Connects the handler to the form. With an action object that is no query handler only the base
// part takes effect; with a query handler but no query interface an exception is thrown before any
// of the handler's members are changed.
void TfmQueryAction::SetActionObject(TqzActionHandler *actionObject)
{
    TqzActionForm::SetActionObject(actionObject);
    TqzQueryActionHandler *handler = QueryHandler();
    if (!handler)
        return;
    IqzClientQuery *query = Framework() ? Framework()->GetQueryInterface() : nullptr;
    if (!query)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    handler->QueryDataAdapter = query->GetQueryDataAdapter();
    handler->QueryDataStreamer = query->GetQueryDataStreamer();
    handler->QueryDataTable = &cdsQuery;
    // A borrowed pointer: the handler keeps the ownership, so ParamObject() is valid only as long
    // as the handler holds that object.
    m_paramObject = handler->ParamObject.get();
    // Set before CreatePrinter below, so that a printer made there can already receive its tables
    // and report datasets. CreateHeaderFooter comes last in the callback because the printer
    // should have its data sources by then.
    handler->OnPrinterCreated = [this](TqzQueryPrinter *printer) {
        printer->HeaderData = &mdsHeader;
        printer->FooterData = &mdsFooter;
        printer->HeaderReportDataSet = &fdsHeader;
        printer->FooterReportDataSet = &fdsFooter;
        printer->QueryReportDataSet = &frdsQuery;
        printer->CreateHeaderFooter();
    };
    handler->CreatePrinter(false);
}

void TfmQueryAction::FormCreate()
{
    TqzActionForm::FormCreate();
    AddDataEditControls({edBeginDate, edEndDate});
}

// The setup is done once; later calls pass straight to the base class. The flag is set before the
// base call, so a nested call does not start the setup again.
void TfmQueryAction::InitForm()
{
    if (m_formInitialised) {
        TqzActionForm::InitForm();
        return;
    }
    m_formInitialised = true;
    TqzActionForm::InitForm();
    actPrint->setVisible(true);
    actPrintPreview->setVisible(true);
    // The descendant's hook runs before the periods are added and the starting range is applied,
    // so dates it puts into the two edits are overwritten by 本月 below.
    InitQueryForm();
    if (TqzQueryActionHandler *handler = QueryHandler())
        lbCaption->setText(handler->GetActionName());
    fillPeriods();
    // setCurrentIndex does not emit activated, so the range has to be applied by hand. The form
    // opens with the first day of the month up to today and no query is started here; m_filling
    // also keeps the activated handler from running one.
    m_filling = true;
    edFastDate->setCurrentIndex(edFastDate->findText(QStringLiteral("本月")));
    ApplyFastDate();
    m_filling = false;
}

// Appends the accounting periods if the handler asks for them. Each item stores its index in
// m_periods: with the eight fixed entries at 0 to 7 and the separator at 8, the first period is
// item 9 with data 0. The item position must therefore not be used as an index into m_periods.
void TfmQueryAction::fillPeriods()
{
    TqzQueryActionHandler *handler = QueryHandler();
    if (!handler || !handler->FillFastDateEditWithMonthBalanceHistory())
        return;
    m_periods.clear();
    std::unique_ptr<MonthBalanceInfoArray> periods = ServiceProxy().GetFinanceService()->GetMonthBalanceInfo();
    edFastDate->addItem(kPeriodSeparator, -1);
    // A null result counts as an empty list and leaves just the separator.
    for (int i = 0; periods && i < periods->Count(); ++i) {
        const MonthBalanceInfo *period = periods->Items(i);
        m_periods.append({period->Name, period->BeginDate.date(), period->EndDate.date()});
        edFastDate->addItem(period->Name, int(m_periods.size() - 1));
    }
}

// For Wednesday 15 May 2024 the week starts on 13 May, so 上一周 gives 6 to 12 May and 上一月 gives 1 to
// 30 April. The current week, month and year end today, not on their last day. For an unknown text
// begin and end are not touched.
bool TfmQueryAction::FastDateRange(const QString &item, const QDate &today, QDate &begin, QDate &end)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Monday is moved by 0 days and a
    // Sunday back by 6.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    const QDate monthStart(today.year(), today.month(), 1);
    if (item == QStringLiteral("今天")) {
        begin = end = today;
    } else if (item == QStringLiteral("昨天")) {
        begin = end = today.addDays(-1);
    } else if (item == QStringLiteral("本周")) {
        begin = weekStart;
        end = today;
    } else if (item == QStringLiteral("上一周")) {
        begin = weekStart.addDays(-7);
        end = weekStart.addDays(-1);
    } else if (item == QStringLiteral("本月")) {
        begin = monthStart;
        end = today;
    } else if (item == QStringLiteral("上一月")) {
        // Working from the first of the month avoids any trouble with month lengths: in January it
        // yields 1 December of the year before, and the day before monthStart is the last day of
        // the previous month, whether that has 28 or 31 days.
        begin = monthStart.addMonths(-1);
        end = monthStart.addDays(-1);
    } else if (item == QStringLiteral("本年")) {
        begin = QDate(today.year(), 1, 1);
        end = today;
    } else if (item == QStringLiteral("全部")) {
        // The lower bound is the program's empty date, so both edits still hold a valid date and
        // runQuery's checks for missing dates are met.
        begin = DateTimeToQDateTime(TqzUtils::EmptyDateTime()).date();
        end = today;
    } else {
        return false;
    }
    return true;
}

// An index stored in the item selects a period; an item with -1 is resolved by its text. The edits
// are written only after a range was found, so they change together or not at all.
void TfmQueryAction::ApplyFastDate()
{
    const int index = edFastDate->currentIndex();
    if (index < 0)
        return;
    const int period = edFastDate->itemData(index, kPeriodRole).toInt();
    QDate begin;
    QDate end;
    if (period >= 0 && period < m_periods.size()) {
        begin = m_periods.at(period).begin;
        end = m_periods.at(period).end;
    } else if (!FastDateRange(edFastDate->itemText(index), qzClientToday(), begin, end)) {
        return; // the separator
    }
    edBeginDate->SetDate(begin);
    edEndDate->SetDate(end);
}

// Sets the busy state that runQuery, runExit and UpdateActions test. repaint draws at once instead
// of waiting for the event loop, which may not get a turn while the query runs.
void TfmQueryAction::StartQuery()
{
    m_querying = true;
    repaint();
}

void TfmQueryAction::EndQuery()
{
    m_querying = false;
}

// Query and exit depend only on the busy state and are set even without a handler. The print and
// export actions also need the handler's permits, and quick export needs an open result with at
// least one row.
void TfmQueryAction::UpdateActions()
{
    actQuery->setEnabled(!m_querying);
    actExit->setEnabled(!m_querying);
    TqzQueryActionHandler *handler = QueryHandler();
    if (!handler)
        return;
    actPrint->setEnabled(handler->HasPermit(ptPrint));
    actPrintPreview->setEnabled(handler->HasPermit(ptPrintPreview));
    actQuickExport->setEnabled(handler->HasPermit(ptExcel) && cdsQuery.Active() && !cdsQuery.IsEmpty());
}

// The busy test is repeated here, so the exit does nothing during a query even if the action is
// triggered while enabled.
void TfmQueryAction::runExit()
{
    if (m_querying)
        return;
    if (TqzActionHandler *handler = TqzActionForm::GetActionObject())
        ActionController()->CloseAction(handler->Properties(), true);
}

// The typed text of the focused editor counts: the editor commits it
// first, and both date edits take what they show.
void TfmQueryAction::runQuery()
{
    if (m_querying)
        return;
    // The focus is expected in the inner widget of an editor, so the parent is cast. When nothing
    // has the focus, or the parent is no such editor, this step is skipped.
    QWidget *focused = QApplication::focusWidget();
    if (auto *edit = focused ? qobject_cast<TcxCustomEdit *>(focused->parentWidget()) : nullptr)
        edit->PostEditValue();
    edBeginDate->PostEditValue();
    edEndDate->PostEditValue();
    // isVisibleTo asks whether the edit would show if the form were shown, so a date hidden by a
    // descendant is not demanded, whereas one on a form not yet on screen is still checked.
    if (edBeginDate->isVisibleTo(this) && !edBeginDate->Date().isValid()) {
        edBeginDate->setFocus();
        TqzClientUtils::ShowTip(QStringLiteral("查询起始日期不能为空，请输入！"));
        return;
    }
    if (edEndDate->isVisibleTo(this) && !edEndDate->Date().isValid()) {
        edEndDate->setFocus();
        TqzClientUtils::ShowTip(QStringLiteral("查询结束日期不能为空，请输入！"));
        return;
    }
    SetToolBarCursor(Qt::WaitCursor);
    // From here on the form is busy. The guard below is created directly afterwards, so every way
    // out, be it the return for a wrong range or an exception from DoQuery, ends the busy state
    // and restores the cursor.
    StartQuery();
    auto done = qScopeGuard([this] {
        EndQuery();
        SetToolBarCursor(Qt::ArrowCursor);
        UpdateActions();
    });
    // Compared only when both dates are in use. Equal dates pass, as a one-day range such as 今天
    // needs.
    if (edBeginDate->isVisibleTo(this) && edEndDate->isVisibleTo(this) && edBeginDate->Date() > edEndDate->Date()) {
        edBeginDate->setFocus();
        TqzClientUtils::ShowTip(QStringLiteral("结束日期不能大于起始日期！"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    actExit->setEnabled(false);
    // Guards run in reverse order of creation: this one restores the application cursor and the
    // exit action first, then the outer one clears the busy flag and lets UpdateActions set the
    // final state. setOverrideCursor works as a stack, so each call needs exactly one restore.
    auto wait = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        actExit->setEnabled(true);
    });
    QueryHandler()->DoQuery();
    if (gdQuery->isVisible())
        cvQuery->setFocus();
}

// Takes a row number of the view, not of the table. A closed result or a row outside the view
// gives 0, which ShowBill treats as nothing to open.
qint64 TfmQueryAction::RowBillId(int row)
{
    if (!cdsQuery.Active() || row < 0 || row >= cvQuery->RecordCount())
        return 0;
    // The view's row order need not be the table's, so the row is translated before the values are
    // read from cdsQuery.
    const int record = cvQuery->RecordIndex(row);
    const QList<QVariant> &values = cdsQuery.RowValues(record);
    // A field the result lacks gives a null value, so the search for the special id below treats a
    // missing field and an empty one alike.
    auto valueOf = [&](const QString &name) -> QVariant {
        const int index = cdsQuery.Fields().IndexOf(name);
        return index < 0 ? QVariant() : values.value(index);
    };
    bool found = false;
    qint64 id = 0;
    // The presence of the field decides, not its value: with a BillId of 0 and a Y_ID of 7 the id
    // is 0 and Y_ID is not looked at.
    for (const char *name : {"BillId", "Bill_Id", "ABillId", "Id_", "Y_ID"}) {
        if (cdsQuery.Fields().IndexOf(QLatin1String(name)) >= 0) {
            id = valueOf(QLatin1String(name)).toLongLong();
            found = true;
            break;
        }
    }
    if (!found)
        return 0;
    // The special ids replace only an id field that was found. With BillId 15, SPECIAL_ID null and
    // ASPECIAL_ID 40 the result is 40; a non-null SPECIAL_ID would end the search before
    // ASPECIAL_ID.
    for (const char *name : {"SPECIAL_ID", "ASPECIAL_ID"}) {
        const QVariant special = valueOf(QLatin1String(name));
        if (!special.isNull()) {
            id = special.toLongLong();
            break;
        }
    }
    return id;
}

void TfmQueryAction::OpenRowBill()
{
    if (!cdsQuery.Active() || cdsQuery.IsEmpty() || cvQuery->FocusedRowIndex() < 0)
        return;
    // A form's own detail action takes precedence, but only while enabled; a disabled one falls
    // through to ShowBill.
    if (auto *detail = qobject_cast<QAction *>(GetFormComponent(QStringLiteral("actShowDetail")));
        detail && detail->isEnabled()) {
        detail->trigger();
        return;
    }
    ShowBill();
}

void TfmQueryAction::ShowBill()
{
    const qint64 id = RowBillId(cvQuery->FocusedRowIndex());
    if (id != 0)
        ActionController()->OpenBill(id);
}

void TfmQueryAction::AdjustForSmallScreen()
{
    TqzActionForm::AdjustForSmallScreen();
    plDateInput->move(plDateInput->x() - 217, plDateInput->y());
    plDateInput->setProperty("qzShiftedLeft", 217);
}

// The running count gives the cell: even counts take grid columns 0 and 1, odd ones 2 and 3. The
// third control, with count 2, goes to row 1, columns 0 and 1, and the fourth to row 1, columns 2
// and 3.
void TfmQueryAction::AddCondition(const QString &caption, QWidget *control)
{
    control->setParent(cxGroupBox1);
    const int row = m_conditionCount / 2;
    const int column = (m_conditionCount % 2) * 2;
    m_conditions->addWidget(captionFor(caption, control, cxGroupBox1), row, column);
    m_conditions->addWidget(control, row, column + 1);
    ++m_conditionCount;
}

// Reads a control by kind. For the form's own editors valueProperty decides between the shown text
// and the edit value; combo boxes and labels give their text whatever it says; anything else is
// read through its Qt property "text" or "value". An unknown control name throws, so a wrong name
// in the configuration is reported rather than skipped.
QVariant TfmQueryAction::controlValue(const QString &controlName, const QString &valueProperty)
{
    QObject *component = GetFormComponent(controlName);
    if (!component)
        throw EqzError(QStringLiteral("找不到控件<%1> ！").arg(controlName));
    auto *edit = qobject_cast<TcxCustomEdit *>(component);
    const bool text = valueProperty.compare(QStringLiteral("Text"), Qt::CaseInsensitive) == 0;
    if (edit)
        return text ? QVariant(edit->Text()) : edit->EditValue();
    if (auto *combo = qobject_cast<QComboBox *>(component))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(component))
        return label->text();
    return component->property(text ? "text" : "value");
}

// The values are read from the controls at the time of the call, so later changes to a condition
// do not reach fields already added. A file that can't be opened or parsed, or one with no entry
// for the handler's class, adds no fields and raises no error.
void TfmQueryAction::InitHeaderFooter(TqzQueryPagerFields *headerFields, TqzQueryPagerFields *footerFields)
{
    Q_UNUSED(footerFields)
    TqzQueryActionHandler *handler = QueryHandler();
    QFile file(HomeFilePath(QStringLiteral("Config/qzQueryHeaderFooter.xml")));
    if (!handler || !file.open(QIODevice::ReadOnly))
        return;
    QDomDocument document;
    if (!document.setContent(&file))
        return;
    // The meta object gives the run-time class of the handler, so each handler class with its own
    // Q_OBJECT can have an entry of its own. The first entry whose name matches, in any case, is
    // used.
    const QString className = QString::fromLatin1(handler->metaObject()->className());
    QDomElement entry;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.attribute(QStringLiteral("name")).compare(className, Qt::CaseInsensitive) == 0) {
            entry = child;
            break;
        }
    }
    if (entry.isNull())
        return;
    const QDomElement header = qzXml::ChildElementNoCase(entry, QStringLiteral("Header"));
    for (QDomElement field = header.firstChildElement(); !field.isNull(); field = field.nextSiblingElement()) {
        const QVariant value = controlValue(field.attribute(QStringLiteral("ControlName")),
                                            field.attribute(QStringLiteral("ValueProperties")));
        // A missing Size attribute reads as an empty text, which toInt turns into 0.
        headerFields->Add(field.attribute(QStringLiteral("name")), field.attribute(QStringLiteral("Caption")),
                          fieldTypeOf(field.attribute(QStringLiteral("DataType"))), value,
                          field.attribute(QStringLiteral("Size")).toInt());
    }
}
