/*
 * Prints, previews or designs a report of a query's result table. InitReportDataSets binds a
 * one-row header, the result rows and a one-row footer to the report, rebuilding all three on each
 * run. LoadStyleOrGridLayout supplies the page, either a stored style or a layout that the
 * template creator draws from the grid's columns. DoPrintAction then narrows and sorts the result
 * table, runs the report and puts the table back, because the grid shows the same table. Column
 * captions serve as field aliases, which tie datasets, memos and default layout together.
 */
#include "qzQueryPrinter.h"

#include "Actions/qzQueryActions.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFormAction.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"
#include "frxClass.h"
#include "frxDBSet.h"
#include "frxPainter.h"

#include <QtCore/QScopeGuard>

#include <algorithm>
#include <QtPrintSupport/QPrinter>

namespace {

const QString kObjectId = QStringLiteral("ObjectId");

// Raises instead of returning null, so callers can use the reference at once; the printer's
// constructor goes through here and fails without a query interface.
IqzClientQuery &queryInterface()
{
    IqzClientQuery *query = Framework()->GetQueryInterface();
    if (!query)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    return *query;
}

} // namespace

// --- header and footer fields -------------------------------------------------------------

TqzQueryPagerFields::TqzQueryPagerFields() = default;

TqzQueryPagerFields::~TqzQueryPagerFields() = default;

TqzQueryPagerField *TqzQueryPagerFields::FindField(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field->Name.compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TqzQueryPagerField *TqzQueryPagerFields::Add(const QString &name, const QString &caption, TDADataType fieldType,
                                             const QVariant &value, int size)
{
    // The first field of a name wins: a second call, even in other letter case, returns it with
    // caption, type, value and size unchanged.
    if (TqzQueryPagerField *same = FindField(name))
        return same;
    TqzQueryPagerField *field = Add();
    field->Name = name;
    field->Caption = caption;
    field->FieldType = fieldType;
    field->Value = value;
    field->Size = size;
    return field;
}

// Each field is its own heap object, so the returned pointer stays good while the vector grows; it
// ends with Clear().
TqzQueryPagerField *TqzQueryPagerFields::Add()
{
    m_fields.push_back(std::make_unique<TqzQueryPagerField>());
    return m_fields.back().get();
}

// Owns neither pointer. CreateHeaderFooter checks both for null first, because the other methods
// use them unchecked.
TqzQueryPager::TqzQueryPager(TDADataTable *dataSet, TfrxDBDataset *reportDataSet)
    : m_dataSet(dataSet), m_reportDataSet(reportDataSet)
{
    if (m_reportDataSet)
        m_reportDataSet->DataSet = m_dataSet;
}

void TqzQueryPager::SetUserFriendName(const QString &name)
{
    m_reportDataSet->UserName = name;
}

// Has to run before the fields are filled again: Build appends to the aliases, so without this a
// second print would list each caption twice. Rows go first, while the table is open; it is closed
// before its field definitions are dropped.
void TqzQueryPager::Clear()
{
    if (m_dataSet->Active()) {
        for (m_dataSet->Last(); !m_dataSet->IsEmpty(); m_dataSet->Last())
            m_dataSet->Delete();
    }
    m_dataSet->Close();
    m_dataSet->SetFieldDefs({});
    m_reportDataSet->FieldAliases.clear();
    m_fields.Clear();
}

namespace {

// Types whose field definition carries a length. A String field of Size 40 is defined with 40; for
// a type not listed Build passes 0 whatever Size says.
bool sized(TDADataType type)
{
    switch (type) {
    case TDADataType::String:
    case TDADataType::WideString:
    case TDADataType::Memo:
    case TDADataType::WideMemo:
    case TDADataType::Blob: return true;
    default: return false;
    }
}

} // namespace

// Turns the collected fields into a table with a single row. Values are set by position, so
// definitions and values must follow the same list order. Expects a table that Clear() has closed.
void TqzQueryPager::Build()
{
    QList<TDAFieldDef> defs;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TqzQueryPagerField *field = m_fields.Items(i);
        defs << TDAFieldDef(field->Name, field->FieldType, sized(field->FieldType) ? field->Size : 0);
    }
    m_dataSet->SetFieldDefs(defs);
    m_dataSet->Open();
    m_dataSet->Append();
    for (int i = 0; i < m_fields.Count(); ++i)
        m_dataSet->SetFieldValue(i, m_fields.Items(i)->Value);
    m_dataSet->Post();
    m_reportDataSet->DataSet = m_dataSet;
    for (int i = 0; i < m_fields.Count(); ++i)
        m_reportDataSet->FieldAliases << m_fields.Items(i)->Name + u'=' + m_fields.Items(i)->Caption;
}

// --- the printer --------------------------------------------------------------------------

TqzQueryPrinter::TqzQueryPrinter(TqzQueryActionHandler *handler) : TqzPrinter(handler), m_handler(handler)
{
    TemplateCreatorClass = TemplateCreatorClassOf<TqzQueryTemplateCreator>();
    Report = queryInterface().GetReport();
    // The report outlives the printer: its event asks no printer that has
    // gone.
    Report->OnUserFunction = [self = QPointer<TqzQueryPrinter>(this)](const QString &name, const QVariantList &args,
                                                                     QVariant &result) {
        return self && self->ReportUserFunction(name, args, result);
    };
}

TqzQueryPrinter::~TqzQueryPrinter() = default;

void TqzQueryPrinter::InitDataSets()
{
    IqzClientQuery &query = queryInterface();
    DataAdapter = query.GetQueryDataAdapter();
    DataStreamer = query.GetQueryDataStreamer();
    Styles = Framework()->GetSystemInterface()->GetSystemDataTable(QStringLiteral("cdsStyles"));
}

TDADataTable *TqzQueryPrinter::GetQueryDataSet() const
{
    return m_handler->QueryDataTable;
}

TcxGridDBTableView *TqzQueryPrinter::GetQueryView() const
{
    IqzQueryForm *form = m_handler->GetFormIntf();
    return form ? form->GetQueryView() : nullptr;
}

TDADataTable *TqzQueryPrinter::GetSortDataSet()
{
    return GetQueryDataSet();
}

TcxGridDBTableView *TqzQueryPrinter::GetSortView()
{
    return GetQueryView();
}

// Remembers the table's order before the base class replaces it. The field list is read only when
// no index name is set, so at most one of the two is saved and RestoreSort can tell which to put
// back.
void TqzQueryPrinter::ProcessSort()
{
    if (TDADataTable *table = GetQueryDataSet()) {
        m_savedIndexName = table->IndexName();
        m_savedIndexFields = m_savedIndexName.isEmpty() ? table->IndexFieldNames() : QString();
    }
    TqzPrinter::ProcessSort();
}

void TqzQueryPrinter::RestoreSort()
{
    TDADataTable *table = GetQueryDataSet();
    if (!table)
        return;
    if (!m_savedIndexName.isEmpty())
        table->SetIndexName(m_savedIndexName);
    else
        table->SetIndexFieldNames(m_savedIndexFields);
}

void TqzQueryPrinter::GetCostPermitFields(QStringList &fields)
{
    m_handler->GetCostPermitFields(fields);
}

QString TqzQueryPrinter::GetCaptionByFieldName(const QString &fieldName, bool banded) const
{
    Q_UNUSED(banded) // one kind of column serves plain and banded views
    TcxGridDBTableView *view = GetQueryView();
    // A missing view or column falls back to the field name, which InitReportDataSets takes to
    // mean that no alias is needed.
    const TcxGridDBColumn *column = view ? view->GetColumnByFieldName(fieldName) : nullptr;
    return column ? column->Caption() : fieldName;
}

// Translates a table field name into the name the report knows. Everything after the first '=' is
// taken, so a caption may hold one itself: the entry Qty=A=B gives A=B for qty. A field without an
// entry keeps its name.
QString TqzQueryPrinter::GetAliasFieldName(const QString &fieldName)
{
    if (QueryReportDataSet) {
        for (const QString &entry : QueryReportDataSet->FieldAliases) {
            if (entry.section(u'=', 0, 0).compare(fieldName, Qt::CaseInsensitive) == 0)
                return entry.section(u'=', 1);
        }
    }
    return fieldName;
}

// Builds the reference used in report expressions: with the dataset named Stock and Qty captioned
// Amount, the result is Stock."Amount".
QString TqzQueryPrinter::GetReportFieldName(const QString &fieldName)
{
    const QString userName = QueryReportDataSet ? QueryReportDataSet->UserName : QString();
    return userName + QStringLiteral(".\"") + GetAliasFieldName(fieldName) + u'"';
}

// Memos are matched by alias, so a table field name is translated first unless isAlias says it
// already is one. Letter case is ignored for the field but not for the dataset name, and the first
// hit wins.
TfrxMemoView *TqzQueryPrinter::GetMemoByFieldName(const QString &fieldName, bool isAlias)
{
    const QString key = isAlias ? fieldName : GetAliasFieldName(fieldName);
    const QString userName = QueryReportDataSet ? QueryReportDataSet->UserName : QString();
    for (TfrxComponent *component : Report->AllComponents()) {
        auto *memo = dynamic_cast<TfrxMemoView *>(component);
        if (memo && memo->DataField.compare(key, Qt::CaseInsensitive) == 0 && memo->DataSetName == userName)
            return memo;
    }
    return nullptr;
}

void TqzQueryPrinter::CreateHeaderFooter()
{
    if (!HeaderData || !FooterData || !HeaderReportDataSet || !FooterReportDataSet)
        throw EqzError(QStringLiteral("查询窗体没有提供表头和表尾数据集！"));
    HeaderPager = std::make_unique<TqzQueryPager>(HeaderData, HeaderReportDataSet);
    FooterPager = std::make_unique<TqzQueryPager>(FooterData, FooterReportDataSet);
}

// Fills both one-row datasets anew. The common fields go in before the form's, and since Add keeps
// the first field of a name, a form cannot replace a common one by adding it again. Build comes
// last because it turns the finished list into columns and a row.
void TqzQueryPrinter::InitHeaderFooter()
{
    if (!HeaderPager || !FooterPager)
        CreateHeaderFooter();
    HeaderPager->Clear();
    FooterPager->Clear();
    HeaderPager->SetUserFriendName(QStringLiteral("表头"));
    FooterPager->SetUserFriendName(QStringLiteral("表尾"));
    HeaderPager->Fields().AddCommonFields();
    FooterPager->Fields().AddCommonFields();
    if (auto *headerFooter = qobject_cast<IqzQueryHeaderFooter *>(m_handler->GetActionForm()))
        headerFooter->InitHeaderFooter(&HeaderPager->Fields(), &FooterPager->Fields());
    HeaderPager->Build();
    FooterPager->Build();
}

// Clears what it fills, so DoPrintAction can run it again after LoadStyleOrGridLayout has already
// done so for the grid layout.
void TqzQueryPrinter::InitReportDataSets()
{
    TDADataTable *result = GetQueryDataSet();
    if (!QueryReportDataSet || !result)
        throw EqzError(QStringLiteral("查询窗体没有提供查询打印数据集！"));
    Report->DataSets().Clear();
    QueryReportDataSet->FieldAliases.clear();
    QueryReportDataSet->DataSet = result;
    const bool banded = qobject_cast<TcxGridDBBandedTableView *>(GetQueryView()) != nullptr;
    QStringList aliases;
    for (int i = 0; i < result->Fields().Count(); ++i) {
        const QString name = result->Fields().Field(i).Name();
        if (name.compare(kObjectId, Qt::CaseInsensitive) == 0)
            continue;
        const QString caption = GetCaptionByFieldName(name, banded);
        // An alias equal to the field name adds nothing, because GetAliasFieldName returns the
        // name when it finds no entry.
        if (caption.compare(name, Qt::CaseInsensitive) != 0)
            aliases << name + u'=' + caption;
    }
    QueryReportDataSet->FieldAliases = aliases;
    InitHeaderFooter();
    // GetDetailDataSet later asks for the dataset by the action's name, so the two must agree.
    QueryReportDataSet->UserName = Handler->GetActionName();
    Report->DataSets().Add(HeaderReportDataSet);
    Report->DataSets().Add(QueryReportDataSet);
    Report->DataSets().Add(FooterReportDataSet);
}

// old is filled before the early return, so RestoreFilter has the right value even when the grid
// has no filter. Filtering is off while the text changes and on again afterwards.
void TqzQueryPrinter::ProcessFilter(QString &old)
{
    TDADataTable *table = GetQueryDataSet();
    old = table->Filter();
    if (ViewFilter.isEmpty())
        return;
    const QString combined = old.isEmpty() ? ViewFilter : old + QStringLiteral(" and (") + ViewFilter + u')';
    table->SetFiltered(false);
    table->SetFilter(combined);
    table->SetFiltered(true);
}

void TqzQueryPrinter::RestoreFilter(const QString &old)
{
    TDADataTable *table = GetQueryDataSet();
    table->SetFiltered(false);
    table->SetFilter(old);
    table->SetFiltered(true);
}

// The designer needs the fields of a query that has been run; a missing or closed table ends in a
// tip, not an exception.
bool TqzQueryPrinter::BeforeDesign()
{
    TDADataTable *table = GetQueryDataSet();
    if (!table || !table->Active()) {
        ShowTip(QStringLiteral("请先执行查询再设计格式！"));
        return false;
    }
    return true;
}

void TqzQueryPrinter::Design()
{
    InitReportDataSets();
    TqzPrinter::Design();
}

void TqzQueryPrinter::Print()
{
    DoPrintAction(false, -1);
}

void TqzQueryPrinter::PrintPreview()
{
    DoPrintAction(true, -1);
}

void TqzQueryPrinter::PrintPreviewStyle(qint64 styleId)
{
    DoPrintAction(true, styleId);
}

// The result table with the grid's filter added and its controls quiet for
// as long as a report is made of it; afterwards it has its own filter and
// the row it stood on back.
class TqzQueryPrinter::TqzFilteredRows
{
public:
    // Members are initialised in declaration order and m_bookmark needs m_table, so m_table has to
    // stay declared before it. The bookmark is taken before the filter changes, while the user's
    // row is still current.
    explicit TqzFilteredRows(TqzQueryPrinter &printer)
        : m_printer(printer), m_table(printer.GetQueryDataSet()), m_bookmark(m_table->GetBookmark())
    {
        m_table->DisableControls();
        // Read here as well as in ProcessFilter: if an override threw before setting its argument,
        // restore() would otherwise write back an empty filter.
        m_old = m_table->Filter();
        try {
            m_printer.ProcessFilter(m_old);
        } catch (...) {
            // A constructor that throws gets no destructor call, so filter and controls are put
            // back by hand.
            restore();
            throw;
        }
    }
    ~TqzFilteredRows() { restore(); }
    TqzFilteredRows(const TqzFilteredRows &) = delete;
    TqzFilteredRows &operator=(const TqzFilteredRows &) = delete;

private:
    // The filter goes first, since the bookmarked row may be hidden under the narrowed one.
    // Controls are enabled last, so the grid does not follow the moves. A bookmark that is no
    // longer valid is ignored.
    void restore()
    {
        m_printer.RestoreFilter(m_old);
        if (!m_table->IsEmpty() && m_table->BookmarkValid(m_bookmark))
            m_table->GotoBookmark(m_bookmark);
        m_table->EnableControls();
    }

    TqzQueryPrinter &m_printer;
    TDADataTable *m_table;
    const TDABookmark m_bookmark;
    QString m_old;
};

// A styleId of 0 or more asks for that style; -1 means the current one if its id is positive. With
// -1 and a current id of 0, the layout is drawn from the grid.
void TqzQueryPrinter::LoadStyleOrGridLayout(qint64 styleId)
{
    if (styleId >= 0 || GetCurrentStyleId() > 0) {
        LoadChosenStyle(styleId);
        return;
    }
    Report->Clear();
    // The datasets must be bound before the template is made: the creator looks them up by name
    // and matches the grid's columns through their aliases.
    InitReportDataSets();
    ProcessAlias();
    CreateTemplateReport();
}

// Runs one print or preview. The two guards nest: the sort order returns at the end of the inner
// block, the filter, row and controls when rows goes out of scope, and both also on an exception.
void TqzQueryPrinter::DoPrintAction(bool preview, qint64 styleId)
{
    LoadStyleOrGridLayout(styleId);

    TqzFilteredRows rows(*this);

    bool printed = false;
    {
        ProcessSort();
        auto restoreSort = qScopeGuard([this] { RestoreSort(); });
        if (preview)
            PreparePreviewForm();
        // Run whichever way the layout came in, so a stored style gets the same three datasets as
        // the grid layout.
        InitReportDataSets();
        Report->TwoPass = DoublePass;
        // The form's own changes come before the steps below, which therefore work on the report
        // as the form leaves it.
        if (IqzQueryForm *form = m_handler->GetFormIntf())
            form->InitReport(Report);
        ProcessCostPermit();
        ProcessAutoHeight();
        CreateReportScript();
        ProcessReportMargin();
        TfrxReportPage *page = GetMainPage();
        // Written in both directions, so a page that a style made endless becomes a normal one
        // when IsEndless is false; PrepareReport leaves such a page endless.
        page->EndlessHeight = IsEndless;
        page->Duplex = TfrxDuplexMode::None;

        BeforePrint();
        bool prepared = false;
        {
            // AfterPrint runs as soon as the pages are made, before they are shown or printed, and
            // also when PrepareReport throws.
            auto after = qScopeGuard([this] { AfterPrint(); });
            prepared = Report->PrepareReport();
        }
        if (!prepared) {
            // A dialog page of the style was closed without going on.
        } else if (preview) {
            PreviewForm()->ShowReport();
        } else {
            if (PrintPages(Report->PreparedPages()))
                printed = true;
        }
    }
    // A preview, or a print for which PrintPages answers false, is not logged here.
    if (printed)
        LogPrint();
}

// Loads, binds and adjusts the report but does not run it: neither BeforePrint nor the report's
// own PrepareReport is called here.
void TqzQueryPrinter::PrepareReport(qint64 styleId)
{
    LoadStyleOrGridLayout(styleId);
    TqzFilteredRows rows(*this);
    PreparePreviewForm();
    InitReportDataSets();
    Report->TwoPass = DoublePass;
    if (IqzQueryForm *form = m_handler->GetFormIntf())
        form->InitReport(Report);
    ProcessAutoHeight();
    CreateReportScript();
    ProcessReportMargin();
    TfrxReportPage *page = GetMainPage();
    if (IsEndless)
        page->EndlessHeight = true;
    page->Duplex = TfrxDuplexMode::None;
}

// --- the default layout -------------------------------------------------------------------

TfrxDBDataset *TqzQueryTemplateCreator::GetHeaderDataSet()
{
    // InitHeaderFooter gives the header dataset this name, so it has to run first, and changing
    // one literal means changing both.
    TfrxDBDataset *dataSet = GetFrxDataSet(QStringLiteral("表头"));
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到表头数据集！"));
    return dataSet;
}

TfrxDBDataset *TqzQueryTemplateCreator::GetDetailDataSet()
{
    const QString name = GetHandler()->GetActionName();
    TfrxDBDataset *dataSet = GetFrxDataSet(name);
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到查询数据集！") + name);
    return dataSet;
}

namespace {

// The grid's shown columns bound to a field of the printed dataset.
QList<const TcxGridDBColumn *> printedColumns(TqzQueryPrinter &printer, const TfrxDBDataset &detail)
{
    QList<const TcxGridDBColumn *> columns;
    TcxGridDBTableView *view = printer.GetQueryView();
    if (!view)
        return columns;
    const QStringList fields = detail.FieldNames();
    for (int c = 0; c < view->ColumnCount(); ++c) {
        const TcxGridDBColumn *column = view->Column(c);
        // The column's field is translated before the lookup because the report dataset is
        // searched by alias. Hidden columns, unbound ones and those whose field the dataset lacks
        // are dropped.
        if (column->Visible() && !column->FieldName.isEmpty() &&
            fields.contains(printer.GetAliasFieldName(column->FieldName), Qt::CaseInsensitive))
            columns << column;
    }
    // CreateDataHeader calls this again and pairs cells with columns by position, so both calls
    // must give the same order.
    std::sort(columns.begin(), columns.end(),
              [](const TcxGridDBColumn *a, const TcxGridDBColumn *b) { return a->Index() < b->Index(); });
    return columns;
}

constexpr double kMargin = 20;

// Each column counts for at least 40, so widths of 25 and 100 give 140. CreateDataBands applies
// the same minimum; if the two differed, the scaled cells would no longer add up to the room.
double columnsWidth(const QList<const TcxGridDBColumn *> &columns)
{
    double wanted = 0;
    for (const TcxGridDBColumn *column : columns)
        wanted += std::max(column->Width(), 40);
    return wanted;
}

} // namespace

void TqzQueryTemplateCreator::InitPage()
{
    TqzTemplateCreator::InitPage();
    // The page is chosen before anything is missed: the datasets are
    // asked for by the steps that need them.
    auto *printer = qobject_cast<TqzQueryPrinter *>(Printer);
    TfrxDBDataset *detail = GetFrxDataSet(GetHandler()->GetActionName());
    // With a printable width of 700 the table has 660, so columns that want 661 turn the page and
    // columns that want 660 do not.
    if (printer && detail && columnsWidth(printedColumns(*printer, *detail)) > MainPage->PrintableWidth() - 2 * kMargin)
        MainPage->Landscape = true;
}

void TqzQueryTemplateCreator::CreateDataBands()
{
    auto *printer = qobject_cast<TqzQueryPrinter *>(Printer);
    Detail = GetDetailDataSet();
    const QList<const TcxGridDBColumn *> columns =
        printer && Detail ? printedColumns(*printer, *Detail) : QList<const TcxGridDBColumn *>();
    if (columns.isEmpty()) {
        TqzTemplateCreator::CreateDataBands();
        return;
    }
    constexpr double kRowHeight = 25.9;
    const double wanted = columnsWidth(columns);
    const double room = MainPage->PrintableWidth() - 2 * kMargin;
    // Columns are narrowed but not widened: with a room of 660 and a wanted width of 825 the
    // factor is 0.8 and a column of 100 becomes 80, while a table that fits keeps its widths.
    const double scale = wanted > room ? room / wanted : 1.0;
    MasterData = AddBand(TfrxBandType::MasterData, kRowHeight);
    MasterData->DataSetName = Detail->UserName;
    double left = kMargin;
    for (const TcxGridDBColumn *column : columns) {
        const double width = std::max(column->Width(), 40) * scale;
        TfrxMemoView *memo = AddMemo(MasterData, left, 0, width, kRowHeight);
        memo->DataSetName = Detail->UserName;
        memo->DataField = printer->GetAliasFieldName(column->FieldName);
        memo->Text = QStringLiteral("[%1.\"%2\"]").arg(Detail->UserName, memo->DataField);
        memo->StretchMode = TfrxStretchMode::ActualHeight;
        memo->WordWrap = true;
        memo->VAlign = TfrxVAlign::Center;
        memo->Frame = fsAll;
        const QString format = column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
        // A spin editor or a repository item marks a numeric column; the display format is passed
        // on only for these.
        if (qobject_cast<const TcxSpinEditProperties *>(column->Properties()) || column->RepositoryItem) {
            memo->HAlign = TfrxHAlign::Right;
            if (!format.isEmpty()) {
                memo->FormatKind = TfrxFormatKind::Numeric;
                memo->Format = format;
            }
        } else {
            memo->HAlign = TfrxHAlign::Left;
        }
        left += width;
    }
    // Comes last because the header copies position and size from the cells just made.
    CreateDataHeader();
}

void TqzQueryTemplateCreator::CreateDataHeader()
{
    auto *printer = qobject_cast<TqzQueryPrinter *>(Printer);
    const QList<const TcxGridDBColumn *> columns =
        printer && Detail ? printedColumns(*printer, *Detail) : QList<const TcxGridDBColumn *>();
    if (columns.isEmpty() || !MasterData) {
        TqzTemplateCreator::CreateDataHeader();
        return;
    }
    DataHeader = AddBand(TfrxBandType::Header, MasterData->Height);
    const auto &cells = MasterData->Objects();
    // The k-th cell belongs to the k-th column, since CreateDataBands adds one memo per column.
    // The second bound stops the loop if the band holds fewer cells.
    for (int k = 0; k < columns.size() && k < int(cells.size()); ++k) {
        const TfrxView *cell = cells.at(size_t(k)).get();
        TfrxMemoView *memo = AddMemo(DataHeader, cell->Left, cell->Top, cell->Width, cell->Height);
        memo->Text = columns.at(k)->Caption();
        memo->HAlign = TfrxHAlign::Center;
        memo->VAlign = TfrxVAlign::Center;
        memo->WordWrap = true;
        memo->Frame = fsAll;
    }
}
