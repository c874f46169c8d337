/*
 * Runs a report's bands over their datasets and produces pages of positioned items ready to paint.
 * A pass goes through each report page, repeats its data bands row by row and hands every band to
 * place, which lays it out, breaks the page when it does not fit and moves the items to paper
 * coordinates. Expressions in the bands call back into the engine for fields, names, aggregates
 * and functions, and the answers depend on shared state: the current row of each dataset, the band
 * being evaluated and the rows printed so far. That state must therefore be set before a band is
 * placed. Faults in single objects become warnings and the run goes on.
 */
#include "frxEngine.h"

#include "DADataTable.h"
#include "DATypes.h"
#include "FormatDateTime.h"
#include "cxFormatFloat.h"
#include "frxBarCode.h"
#include "frxClass.h"
#include "frxDBSet.h"
#include "frxDialogForm.h"
#include "frxFunctionList.h"
#include "frxPainter.h"

#include <QtCore/QDateTime>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Text sits this far inside its box, as in the designer.
constexpr double gapX = 2;
constexpr double gapY = 1;

QFontMetricsF metricsFor(const QFont &font)
{
    // Measure at 96 dots to the inch, the engine's own unit.
    static QImage device = [] {
        // Qt wants dots per metre: 96 / 0.0254 is 3779.5, rounded to 3780. At that density a 12
        // point font is 16 units high. The image is built once and shared by later calls.
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(96 / 0.0254));
        image.setDotsPerMeterY(qRound(96 / 0.0254));
        return image;
    }();
    return QFontMetricsF(font, &device);
}

} // namespace

TfrxEngine::TfrxEngine(TfrxReport &report) : m_report(report)
{
}

namespace {

// Whether a text of the report names the page count.
bool namesTotalPages(const TfrxReport &report)
{
    // A plain substring search without regard to case, so it also matches TOTALPAGES# or the name
    // inside a longer word. A needless match costs a second pass and changes nothing else.
    for (const auto &page : report.Pages())
        for (const auto &band : page->Bands())
            for (const auto &view : band->Objects())
                if (const auto *memo = dynamic_cast<const TfrxMemoView *>(view.get());
                    memo && memo->Text.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
                    return true;
    return false;
}

} // namespace

TfrxPreparedPages TfrxEngine::Prepare()
{
    // The first of two passes counts the pages, so that the second can
    // print "第1页 共2页". A report that names the page count in a text
    // gets its two passes without asking: one pass would print "共0页".
    m_totalPages = 0;
    if (m_report.TwoPass || namesTotalPages(m_report)) {
        runPass();
        m_totalPages = m_out.Count();
    }
    runPass();
    // The pages are moved out, which leaves the engine without them; a further call starts clean
    // because runPass assigns a new result first.
    return std::move(m_out);
}

// Everything a pass gathers is reset here, warnings included, so two passes do not report a fault
// twice. The page total is left alone on purpose, as the second pass prints it. Page numbers start
// at 0 once per pass and so run on from one report page to the next.
void TfrxEngine::runPass()
{
    m_out = TfrxPreparedPages();
    m_warned.clear();
    m_pageNo = 0;
    m_reportRows.clear();
    m_row.clear();
    for (const auto &page : m_report.Pages())
        runPage(*page);
}

// Sorts the bands into sets first and prints afterwards: title and page header, the data bands
// from top to bottom, the summary, then the last page's footers. The summary is placed before
// endPage, so it can still push itself to a new page.
void TfrxEngine::runPage(const TfrxReportPage &page)
{
    m_page = &page;
    std::vector<TfrxBand *> bands = page.BandsByTop();
    // Hidden bands go before the sets are made. A hidden data band is thus no boundary, and the
    // search for headers and footers runs past its place to the next visible one.
    std::erase_if(bands, [](const TfrxBand *band) { return !band->Visible; });

    // Each data band with the header, groups and footers around it: those
    // above it back to the previous data band, those below up to the next.
    std::vector<DataBandSet> sets;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (!bands[i]->IsDataBand())
            continue;
        DataBandSet set;
        set.Data = bands[i];
        // Walks upwards, so the nearest header wins and each further group header found is an
        // outer one. Putting it in front leaves level 0 as the outermost: from G1, G2, data the
        // walk meets G2, then G1, and stores G1, G2.
        for (size_t j = i; j-- > 0 && !bands[j]->IsDataBand();) {
            if (bands[j]->Type() == TfrxBandType::Header && !set.Header)
                set.Header = bands[j];
            else if (bands[j]->Type() == TfrxBandType::GroupHeader)
                set.GroupHeaders.insert(set.GroupHeaders.begin(), bands[j]);
        }
        // Walks downwards, where the first group footer belongs to the innermost group. Putting
        // later ones in front gives the same order as the headers: data, F2, F1 is stored as F1,
        // F2, so equal indexes are the same level.
        for (size_t j = i + 1; j < bands.size() && !bands[j]->IsDataBand(); ++j) {
            if (bands[j]->Type() == TfrxBandType::Footer && !set.Footer)
                set.Footer = bands[j];
            else if (bands[j]->Type() == TfrxBandType::GroupFooter)
                set.GroupFooters.insert(set.GroupFooters.begin(), bands[j]);
        }
        sets.push_back(set);
    }

    const TfrxBand *title = page.FindBand(TfrxBandType::ReportTitle);
    startPage(title && title->Visible ? title : nullptr);
    for (const DataBandSet &set : sets)
        runDataBand(set);
    if (const TfrxBand *summary = page.FindBand(TfrxBandType::ReportSummary); summary && summary->Visible)
        place(summary);
    endPage();
}

// Prints the header once, then for each row the group footers and headers that a change of value
// calls for and the band itself, and at the end the blank rows, the open groups' footers and the
// footer. A band without a dataset, with an unknown one or with no rows prints nothing, not even
// its header.
void TfrxEngine::runDataBand(const DataBandSet &set)
{
    const TfrxBand *band = set.Data;
    if (band->DataSetName.isEmpty())
        return;
    TfrxDBDataset *dataSet = m_report.DataSets().Find(band->DataSetName);
    if (!dataSet) {
        warn(QStringLiteral("%1：找不到数据集 %2").arg(band->Name, band->DataSetName));
        return;
    }
    const int rows = dataSet->RecordCount();
    if (rows == 0)
        return;
    // Aggregates that name no band use this one, and keep using it after the loop, so a report
    // summary sums the data band that ran last.
    m_lastDataBand = band;
    if (set.Header)
        place(set.Header);

    // Group levels: a footer closes the level of the header it mirrors.
    const size_t levels = set.GroupHeaders.size();
    m_groupRows.assign(levels, {});
    m_groupFooters.assign(levels, nullptr);
    for (size_t level = 0; level < levels && level < set.GroupFooters.size(); ++level)
        m_groupFooters[level] = set.GroupFooters[level];
    std::vector<QString> groupValues(levels);
    // Closes from the innermost level out to the given one, so with three levels closeGroups(1)
    // prints the footers of levels 2 and 1. Levels without a footer are passed over.
    auto closeGroups = [&](size_t from) {
        for (size_t level = levels; level-- > from;) {
            if (m_groupFooters[level])
                place(m_groupFooters[level]);
        }
    };

    double rowTop = 0;
    double rowBottom = 0;
    for (int row = 0; row < rows; ++row) {
        m_row[dataSet] = row;
        m_line = row + 1;
        // Equal to levels means that no group has changed; otherwise it holds the outermost level
        // that did.
        size_t changed = levels;
        for (size_t level = 0; level < levels; ++level) {
            QString value;
            try {
                value = frxValueText(TfrxExpression::Parse(set.GroupHeaders[level]->Condition).Evaluate(*this));
            } catch (const EfrxError &e) {
                warn(QStringLiteral("%1：%2").arg(set.GroupHeaders[level]->Name, e.Message()));
            }
            // The first change wins and takes all inner levels with it. Going from (A, 1) to (B,
            // 1) sets 0, so the second group starts again too although its value is the same. The
            // first row opens every level, even when its values are empty.
            if ((row == 0 || value != groupValues[level]) && changed == levels)
                changed = level;
            // Stored for every level, also those below the change, so that the next row is
            // compared with this one. A condition that fails counts as an empty value.
            groupValues[level] = value;
        }
        if (changed < levels) {
            if (row > 0) {
                // The footers of the closing groups still read the previous
                // row.
                m_row[dataSet] = row - 1;
                closeGroups(changed);
                m_row[dataSet] = row;
            }
            for (size_t level = changed; level < levels; ++level) {
                // The level's rows are dropped after its footer has summed them and before the new
                // header prints. The current row joins the list later, once its band is placed.
                m_groupRows[level].clear();
                place(set.GroupHeaders[level]);
            }
        }
        if (band->Columns > 1) {
            // Across first: a row's first column may open a new page, the
            // others share its top, and the next row starts below the
            // tallest.
            const int column = row % band->Columns;
            // Traced with two columns: the first cell starts at 100 and is 20 high, so the bottom
            // is 120. The second goes back to 100, shifted by one column width, and is 35 high;
            // the larger bottom, 135, is where the next row starts.
            if (column == 0) {
                rowTop = place(band);
                rowBottom = m_y;
            } else {
                m_y = rowTop;
                place(band, false, column * band->ColumnWidth);
                rowBottom = std::max(rowBottom, m_y);
                m_y = rowBottom;
            }
        } else {
            place(band);
        }
        // Recorded after the band is placed, and the order matters: if placing it opened a new
        // page, the old page's footer was summed without this row and the new page's list was
        // emptied, so the row counts for the page it is printed on.
        const RowRef ref{dataSet, row, band};
        m_reportRows.push_back(ref);
        m_pageRows.push_back(ref);
        for (auto &groupRows : m_groupRows)
            groupRows.push_back(ref);
    }
    // The dataset stays on its last row after the loop, which is what the closing footers and
    // later bands such as the summary read from it.
    m_row[dataSet] = rows - 1;

    // Empty copies of the band fill the page while it holds one more row
    // and the footers below; never on an endless page.
    if (band->FillBlankRows && !m_page->EndlessHeight) {
        // The reserve is at least one row. With the limit at 1000, the position at 900, rows of 30
        // and a reserve of 50, blanks go in at 900 and 930; at 960 only 40 is left and the filling
        // stops. A band without height is excluded because it would never use up the space.
        const double reserve = std::max(band->BlankReserve, band->Height);
        while (band->Height > 0 && m_limit - m_y >= reserve)
            place(band, true);
    }
    closeGroups(0);
    if (set.Footer)
        place(set.Footer);
    m_groupRows.clear();
    m_groupFooters.clear();
}

// The report's title heads the first page, above the page header.
void TfrxEngine::startPage(const TfrxBand *title)
{
    // Starts with an empty row list and position 0, which is the top margin, not the paper's edge.
    // The limit must be set before the title and header are placed, because place compares against
    // it.
    ++m_pageNo;
    m_out.Pages.emplace_back();
    m_current = &m_out.Pages.back();
    m_current->PaperWidth = m_page->PaperWidth;
    m_current->PaperHeight = m_page->PaperHeight;
    m_current->Landscape = m_page->Landscape;
    m_y = 0;
    m_pageRows.clear();
    m_pageHasRows = false;
    double reserved = 0;
    for (const TfrxBandType type : {TfrxBandType::PageFooter, TfrxBandType::ColumnFooter}) {
        if (const TfrxBand *b = m_page->FindBand(type); b && b->Visible)
            reserved += b->Height;
    }
    // Footer space is taken off beforehand, so rows stop where the footers begin: a printable
    // height of 1000 with footers of 40 and 20 gives 940. Infinity on an endless page means that
    // no band ever exceeds it.
    m_limit = m_page->EndlessHeight ? std::numeric_limits<double>::infinity() : m_page->PrintableHeight() - reserved;
    if (title)
        place(title);
    if (const TfrxBand *header = m_page->FindBand(TfrxBandType::PageHeader); header && header->Visible) {
        // Marks bands that belong to the page itself. They are placed without a test for space and
        // do not count as content of the page.
        m_inPageFrame = true;
        place(header);
        m_inPageFrame = false;
    }
}

// The column footer follows the last row directly, while the page footer is set at the bottom of
// the printable area. On an endless page it follows the content, since there is no fixed bottom.
void TfrxEngine::endPage()
{
    m_inPageFrame = true;
    if (const TfrxBand *footer = m_page->FindBand(TfrxBandType::ColumnFooter); footer && footer->Visible)
        place(footer);
    if (const TfrxBand *footer = m_page->FindBand(TfrxBandType::PageFooter); footer && footer->Visible) {
        if (!m_page->EndlessHeight)
            m_y = m_page->PrintableHeight() - footer->Height;
        place(footer);
    }
    m_inPageFrame = false;
    if (m_page->EndlessHeight) {
        // The page grows to hold everything, and no less than its paper.
        const double used = m_y / frxUnitsPerMM + m_page->TopMargin + m_page->BottomMargin;
        const double paper = m_page->Landscape ? m_page->PaperWidth : m_page->PaperHeight;
        const double height = std::max(paper, used);
        (m_page->Landscape ? m_current->PaperWidth : m_current->PaperHeight) = height;
    }
}

// Returns the position the band was given, after any page break, so that the columns beside it can
// start at the same height. The x is added to the left margin and is 0 except for later columns.
double TfrxEngine::place(const TfrxBand *band, bool blank, double x)
{
    std::vector<TfrxPreparedItem> items;
    // The band being evaluated decides the scope of aggregates. It is put back after each layout
    // because endPage and startPage place further bands from inside this call.
    const TfrxBand *previous = m_evaluating;
    m_evaluating = band;
    double height = layOut(*band, blank, items);
    m_evaluating = previous;
    // A break needs content already on the page: a band taller than a whole page is printed on a
    // fresh one instead of asking for new pages without end. Page headers and footers are exempt,
    // as they are placed by the break itself. The small tolerance lets a band that fits exactly
    // stay despite rounding.
    if (!m_inPageFrame && m_y + height > m_limit + 1e-6 && m_pageHasRows) {
        endPage();
        startPage();
        // The page number and page aggregates of the new page.
        m_evaluating = band;
        // The first layout is thrown away and made again, since its texts were worked out for the
        // page just closed.
        items.clear();
        height = layOut(*band, blank, items);
        m_evaluating = previous;
    }
    const double left = m_page->LeftMargin * frxUnitsPerMM + x;
    const double placedAt = m_y;
    const double top = m_page->TopMargin * frxUnitsPerMM + m_y;
    for (TfrxPreparedItem &item : items) {
        // Items are laid out relative to their band; here they get the margins and the band's
        // position.
        item.Rect.translate(left, top);
        m_current->Items.push_back(std::move(item));
    }
    m_y += height;
    if (!m_inPageFrame)
        m_pageHasRows = true;
    return placedAt;
}

// Gives the band's items in its own coordinates and returns the height it needs, which is at least
// the designed one and grows with lines and texts that reach lower. Bar codes and pictures do not
// take part in the height. A blank copy keeps lines and text frames but has no texts, bar codes or
// pictures.
double TfrxEngine::layOut(const TfrxBand &band, bool blank, std::vector<TfrxPreparedItem> &items)
{
    double height = band.Height;
    std::vector<const TfrxMemoView *> memos;
    // For each text object, its index in items. The two lists differ because items also holds
    // lines, bar codes and pictures, and an index stays right while the vector grows.
    std::vector<size_t> memoItems;
    for (const auto &object : band.Objects()) {
        if (const auto *code = dynamic_cast<const TfrxBarCodeView *>(object.get())) {
            if (!blank)
                items.push_back(layOutBarCode(*code));
            continue;
        }
        if (const auto *line = dynamic_cast<const TfrxLineView *>(object.get())) {
            // Lines are drawing, not data: blank rows keep them.
            TfrxPreparedItem item;
            item.ObjectName = line->Name;
            item.Rect = QRectF(line->Left, line->Top, line->Width, line->Height);
            item.IsLine = true;
            item.FrameWidth = line->LineWidth;
            height = std::max(height, item.Rect.bottom());
            items.push_back(std::move(item));
            continue;
        }
        if (const auto *picture = dynamic_cast<const TfrxPictureView *>(object.get())) {
            if (!blank)
                items.push_back(layOutPicture(*picture));
            continue;
        }
        const auto *memo = dynamic_cast<const TfrxMemoView *>(object.get());
        if (!memo)
            continue;
        TfrxPreparedItem item;
        item.ObjectName = memo->Name;
        item.Rect = QRectF(memo->Left, memo->Top, memo->Width, memo->Height);
        item.FontName = memo->FontName;
        item.FontSize = memo->FontSize;
        item.Bold = memo->Bold;
        item.HAlign = int(memo->HAlign);
        item.VAlign = int(memo->VAlign);
        item.Frame = memo->Frame;
        item.FrameWidth = memo->FrameWidth;
        item.WordWrap = memo->WordWrap;
        if (!blank) {
            QVariant value;
            try {
                // An object with a field and no text prints the field's value directly; as soon as
                // it has a text, the text is expanded and the field is not read here.
                if (memo->Text.isEmpty() && !memo->DataField.isEmpty()) {
                    QString error;
                    if (!FieldValue(memo->DataSetName, memo->DataField, value, error))
                        throw EfrxError(error);
                    item.Text = frxValueText(value);
                } else {
                    item.Text = frxExpandText(memo->Text, *this, &value);
                }
                // The format replaces the text made above and needs a value to work on. For a null
                // value that text stays as it is.
                if (!TDAValue::IsNull(value) && !memo->Format.isEmpty()) {
                    if (memo->FormatKind == TfrxFormatKind::Numeric)
                        item.Text = cxFormatFloat(memo->Format, TDAValue::ToFloat(value));
                    else if (memo->FormatKind == TfrxFormatKind::DateTime)
                        item.Text = FormatDateTime(memo->Format, TDAValue::ToDateTime(value));
                }
                item.Value = value;
            } catch (const std::exception &e) {
                // Printed as written; the preview shows why.
                warn(QStringLiteral("%1：%2").arg(memo->Name, QString::fromUtf8(e.what())));
                item.Text = memo->Text;
            }
            // Measured after formatting, because the printed text decides the height. The width
            // leaves out the gap on both sides, and the test height of a million units stands for
            // no limit.
            if (memo->StretchMode == TfrxStretchMode::ActualHeight && !item.Text.isEmpty()) {
                const QFontMetricsF metrics = metricsFor(frxFont(memo->FontName, memo->FontSize, memo->Bold));
                const int flags = memo->WordWrap ? int(Qt::TextWordWrap) : 0;
                const QRectF needed = metrics.boundingRect(QRectF(0, 0, std::max(1.0, memo->Width - 2 * gapX), 1e6), flags, item.Text);
                // Grows but never shrinks: an object 18 high whose text needs 30.2 gets 30.2 + 2 =
                // 32.2, rounded up to 33.
                item.Rect.setHeight(std::max(memo->Height, std::ceil(needed.height() + 2 * gapY)));
            }
        }
        height = std::max(height, item.Rect.bottom());
        memos.push_back(memo);
        memoItems.push_back(items.size());
        items.push_back(std::move(item));
    }
    // Objects that stretch to the band's height follow it.
    for (size_t i = 0; i < memos.size(); ++i) {
        if (memos[i]->StretchMode == TfrxStretchMode::MaxHeight)
            items[memoItems[i]].Rect.setBottom(height);
    }
    return height;
}

// Evaluates the expression, fits the text under the bars and encodes the bars into the height that
// remains. When the expression or the encoding fails, the item comes back without bars and shows
// its text in the middle of the box.
TfrxPreparedItem TfrxEngine::layOutBarCode(const TfrxBarCodeView &code)
{
    TfrxPreparedItem item;
    item.ObjectName = code.Name;
    item.Rect = QRectF(code.Left, code.Top, code.Width, code.Height);
    item.FontName = QStringLiteral("宋体");
    item.HAlign = int(TfrxHAlign::Center);
    item.VAlign = int(TfrxVAlign::Bottom);
    item.ShowText = code.ShowText;
    try {
        const TfrxExpression e = TfrxExpression::Parse(code.Expression);
        item.Value = e.Evaluate(*this);
        item.Text = frxValueText(item.Value);
    } catch (const EfrxError &e) {
        warn(QStringLiteral("%1：%2").arg(code.Name, e.Message()));
        // The expression itself is shown in place of the value that could not be worked out.
        item.Text = code.Expression;
        item.VAlign = int(TfrxVAlign::Center);
        return item;
    }
    // The code's digits on one line, never broken: the font shrinks (down
    // to 5 points) until they fit the object's width.
    item.WordWrap = false;
    // Goes down in half points and stops at the limit even if the text is still too wide. The 4
    // units taken off the width leave room at the sides.
    while (item.FontSize > 5 &&
           metricsFor(frxFont(item.FontName, item.FontSize, false)).horizontalAdvance(item.Text) > code.Width - 4)
        item.FontSize -= 0.5;
    // The bars above a line of text, when the text shows.
    const double textHeight = code.ShowText ? std::ceil(metricsFor(frxFont(item.FontName, item.FontSize, false)).height()) + 2 : 0;
    // With a box 60 high and a text line of 13.2, the text takes 14 + 2 = 16 and the bars get 44.
    // The minimum of 1 keeps the size valid in a box lower than its text.
    const TfrxBarCodeBars bars = frxEncodeBarCode(code.Symbology, item.Text, QSizeF(code.Width, std::max(1.0, code.Height - textHeight)));
    if (!bars.Error.isEmpty()) {
        // Printed as text in its box.
        warn(QStringLiteral("%1：%2").arg(code.Name, bars.Error));
        item.VAlign = int(TfrxVAlign::Center);
        item.ShowText = true;
    } else {
        item.Bars = bars.Bars;
    }
    return item;
}

// The item is returned in every case, so a picture that is missing or unreadable still leaves its
// empty box at the designed place.
TfrxPreparedItem TfrxEngine::layOutPicture(const TfrxPictureView &picture)
{
    TfrxPreparedItem item;
    item.ObjectName = picture.Name;
    item.Rect = QRectF(picture.Left, picture.Top, picture.Width, picture.Height);
    item.Stretched = picture.Stretched;
    item.KeepAspectRatio = picture.KeepAspectRatio;
    item.Center = picture.Center;
    QByteArray bytes = picture.Picture;
    // A bound field takes precedence over the picture stored in the report, even when the field
    // turns out empty: the stored one is then not used as a substitute.
    if (!picture.DataField.isEmpty()) {
        QVariant value;
        QString error;
        if (!FieldValue(picture.DataSetName, picture.DataField, value, error)) {
            warn(QStringLiteral("%1：%2").arg(picture.Name, error));
            return item;
        }
        // An empty field is no picture, and no fault.
        if (TDAValue::IsNull(value))
            return item;
        bytes = value.toByteArray();
    }
    if (bytes.isEmpty())
        return item;
    if (!item.Picture.loadFromData(bytes))
        warn(QStringLiteral("%1：图片无法读取").arg(picture.Name));
    return item;
}

// Each message is kept once per pass, so a wrong field name in a band of 500 rows gives one
// warning instead of 500.
void TfrxEngine::warn(const QString &message)
{
    if (!m_warned.contains(message)) {
        m_warned.insert(message);
        m_out.Warnings << message;
    }
}

// Datasets are looked up first, so a dataset hides a dialog control of the same name. On false the
// error holds the reason, and the callers turn it into a warning.
bool TfrxEngine::FieldValue(const QString &dataSet, const QString &field, QVariant &value, QString &error)
{
    TfrxDBDataset *set = m_report.DataSets().Find(dataSet);
    if (!set) {
        // A control of a dialog page: what the user entered there.
        for (const auto &page : m_report.DialogPages()) {
            if (m_report.DialogForm(page.get())->Value(dataSet, field, value))
                return true;
        }
        error = QStringLiteral("找不到数据集 %1").arg(dataSet);
        return false;
    }
    const int index = set->FieldIndex(field);
    if (index < 0) {
        error = QStringLiteral("数据集 %1 中找不到字段 %2").arg(dataSet, field);
        return false;
    }
    const int rows = set->RecordCount();
    if (rows == 0) {
        // An empty dataset is no error: its fields read as null.
        value = QVariant();
        return true;
    }
    // A dataset that no data band runs (a bill's header) reads its current
    // row.
    const auto it = m_row.constFind(set);
    // A dataset that a band has run is read at the row kept here, not at its own cursor. For
    // others the record number counts from 1, so record 3 is row 2, and the clamp covers a cursor
    // that stands before the first or after the last record.
    const int row = it != m_row.constEnd() ? *it : std::clamp(set->DataSet->RecNo() - 1, 0, rows - 1);
    value = set->Value(std::clamp(row, 0, rows - 1), index);
    return true;
}

// Built-in names are tried before the report's variables, so a variable called Date is never
// reached. The page total reads 0 during a first pass, and the line number is the row within the
// data band, counted from 1.
bool TfrxEngine::NameValue(const QString &name, QVariant &value)
{
    const QString upper = name.toUpper();
    if (upper == u"PAGE" || upper == u"PAGE#") {
        value = m_pageNo;
    } else if (upper == u"TOTALPAGES" || upper == u"TOTALPAGES#") {
        value = m_totalPages;
    } else if (upper == u"LINE" || upper == u"LINE#") {
        value = m_line;
    } else if (upper == u"DATE") {
        value = QDate::currentDate();
    } else if (upper == u"TIME") {
        value = QTime::currentTime();
    } else {
        for (const TfrxVariable &variable : m_report.Variables) {
            if (variable.Name.compare(name, Qt::CaseInsensitive) == 0) {
                // A variable's expression is evaluated where it is used.
                value = TfrxExpression::Parse(variable.Expression).Evaluate(*this);
                return true;
            }
        }
        return false;
    }
    return true;
}

// Goes through the rows already printed in the scope and evaluates the value again for each. The
// function name is compared in capitals as given. Any name other than SUM, COUNT and AVG returns
// the extreme, which is the smallest for MIN and the largest otherwise.
bool TfrxEngine::Aggregate(const QString &function, const std::function<QVariant()> &value, bool hasValue,
                           const QString &bandName, QVariant &result, QString &error)
{
    const TfrxBand *band = m_lastDataBand;
    if (!bandName.isEmpty()) {
        band = dynamic_cast<const TfrxBand *>(m_report.FindComponent(bandName));
        if (!band || !band->IsDataBand()) {
            error = QStringLiteral("%1 不是数据带").arg(bandName);
            return false;
        }
    }
    // The scope follows the band the aggregate is printed on: a group
    // footer sums its group, the page frame its page, the rest the report.
    const std::vector<RowRef> *rows = &m_reportRows;
    // Outside any band, and on bands other than those named below, the list of the whole report
    // stays chosen.
    if (m_evaluating) {
        if (m_evaluating->Type() == TfrxBandType::PageFooter || m_evaluating->Type() == TfrxBandType::ColumnFooter
            || m_evaluating->Type() == TfrxBandType::PageHeader) {
            rows = &m_pageRows;
        } else if (m_evaluating->Type() == TfrxBandType::GroupFooter
                   || m_evaluating->Type() == TfrxBandType::GroupHeader) {
            for (size_t level = 0; level < m_groupFooters.size(); ++level) {
                if (m_groupFooters[level] == m_evaluating)
                    rows = &m_groupRows[level];
            }
        }
    }
    double sum = 0;
    int count = 0;
    QVariant extreme;
    for (const RowRef &ref : *rows) {
        // One list can hold rows of several data bands; those of other bands are left out, so
        // their fields are not mixed into the sum.
        if (band && ref.Band != band)
            continue;
        // Without a value the rows themselves are counted, nulls or not.
        if (!hasValue) {
            ++count;
            continue;
        }
        // The value reads its fields through the current row, so that row is moved for the
        // evaluation and put back afterwards, also when it throws; otherwise the rest of the band
        // would print from the wrong row.
        const int saved = m_row.value(ref.DataSet, -1);
        m_row[ref.DataSet] = ref.Row;
        QVariant v;
        try {
            v = value();
        } catch (...) {
            m_row[ref.DataSet] = saved;
            throw;
        }
        m_row[ref.DataSet] = saved;
        // Nulls count neither in the sum nor in the number: 3, null, 5 gives SUM 8, COUNT 2 and
        // AVG 4, with MIN 3 and MAX 5. With no values at all, each result is 0.
        if (TDAValue::IsNull(v))
            continue;
        ++count;
        const double d = TDAValue::ToFloat(v);
        sum += d;
        if (!extreme.isValid() || (function == u"MIN" ? d < extreme.toDouble() : d > extreme.toDouble()))
            extreme = d;
    }
    if (function == u"SUM")
        result = sum;
    else if (function == u"COUNT")
        result = count;
    else if (function == u"AVG")
        result = count ? sum / count : 0.0;
    else
        result = extreme.isValid() ? extreme : QVariant(0.0);
    return true;
}

// Tries the two format functions, then the function list, then the report's own handler; the first
// that knows the name answers. A format call with a number of arguments other than two falls
// through to the later ones. False means that nobody knew the function.
bool TfrxEngine::CallFunction(const QString &name, const QVariantList &args, QVariant &result)
{
    const QString upper = name.toUpper();
    if (upper == u"FORMATFLOAT" && args.size() == 2) {
        result = cxFormatFloat(TDAValue::ToString(args[0]), TDAValue::ToFloat(args[1]));
        return true;
    }
    if (upper == u"FORMATDATETIME" && args.size() == 2) {
        result = FormatDateTime(TDAValue::ToString(args[0]), TDAValue::ToDateTime(args[1]));
        return true;
    }
    if (TfrxFunction function; frxFindFunction(name, function)) {
        result = function.Call(args);
        return true;
    }
    return m_report.OnUserFunction && m_report.OnUserFunction(name, args, result);
}
