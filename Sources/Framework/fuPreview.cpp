/*
 * Shows the prepared pages of a report in a modal window, and prints, exports and searches them.
 * Actions on the tool bar and in the export menu call the public methods, which read the pages
 * from m_report whenever they need them. A change of page layout goes back into the report, which
 * is prepared again before the preview is refreshed. Permits come from the form action. Printing
 * and the Excel export both go through the printer object's BeforePrint, LogPrint and AfterPrint.
 */
#include "fuPreview.h"

#include "Printers/qzPrinter.h"
#include "qzFormAction.h"

#include "qzConsts.h"

#include "frxClass.h"
#include "frxExport.h"
#include "frxPainter.h"

#include "cxXlsWorkbook.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtCore/QEvent>
#include <QtCore/QScopeGuard>
#include <QtGui/QContextMenuEvent>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Both pointers refer to string literals, so the struct can be returned by value without owning
// anything.
struct ExportFilter
{
    const char *filter;
    const char *suffix;
};

ExportFilter filterOf(TfmPreview::TExportKind kind)
{
    switch (kind) {
    case TfmPreview::TExportKind::Pdf: return {"PDF文件(*.pdf)", ".pdf"};
    case TfmPreview::TExportKind::Html: return {"HTML文件(*.html)", ".html"};
    case TfmPreview::TExportKind::Rtf: return {"RTF文件(*.rtf)", ".rtf"};
    case TfmPreview::TExportKind::Excel: return {"Excel文件(*.xls)", ".xls"};
    }
    // Reached only by a value outside the enumeration; the empty strings then set neither a filter
    // nor a suffix.
    return {"", ""};
}

// The pages as one sheet of an Excel workbook (BIFF8, ".xls"), laid out as
// the Excel-XML export lays them out; widths in characters of 1/256.
void writeWorkbook(const QString &fileName, const TfrxPreparedPages &pages)
{
    const TfrxSheetLayout layout = frxLayOutSheet(pages);
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    // A layout width of 70 becomes 70 / 7 * 256 = 2560, which is ten characters. The lower bound
    // of 1 keeps a very narrow column from rounding to 0.
    for (int c = 0; c < layout.ColumnWidths.size(); ++c)
        sheet.SetColumnWidth(c, qMax(1, qRound(layout.ColumnWidths[c] / 7.0 * 256)));
    for (const TfrxSheetCell &cell : layout.Cells) {
        if (!cell.Value.isNull())
            sheet.SetCell(cell.Row, cell.Column, cell.Value);
        // Across and Down count the cells beyond the first. Row 2, column 1 with Across 2 and Down
        // 0 merges columns 1 to 3 of row 2. A cell without a value is not written but can still be
        // merged.
        if (cell.Across > 0 || cell.Down > 0)
            sheet.MergeCells(cell.Row, cell.Column, cell.Row + cell.Down, cell.Column + cell.Across);
    }
    book.SaveToFile(fileName);
}

} // namespace

TfmPreview::TfmPreview(TqzFormAction *handler, TqzPrinter *printer, QWidget *parent)
    : QDialog(parent), m_handler(handler), m_printer(printer)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(m_toolBar);
    // QPrinter is not a QObject and gets no parent to free it, so the destructor deletes it. It
    // serves the preview alone; paper output goes through m_printer.
    m_previewPrinter = new QPrinter(QPrinter::ScreenResolution);
    Preview = new QPrintPreviewWidget(m_previewPrinter, this);
    Preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    layout->addWidget(Preview, 1);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    // Creates an action owned by the dialog and ties it to the given slot. The captions are plain
    // literals and are therefore read as UTF-8.
    auto make = [this](const char *caption, auto slot) {
        auto *action = new QAction(QString::fromUtf8(caption), this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    actFirst = make("第一页", [this] { SetPageNumber(1); });
    actPrior = make("上一页", [this] {
        if (PageNumber() > 1)
            SetPageNumber(PageNumber() - 1);
    });
    actNext = make("下一页", [this] {
        if (PageNumber() < PageCount())
            SetPageNumber(PageNumber() + 1);
    });
    actLast = make("最后一页", [this] { SetPageNumber(PageCount()); });
    actPrint = make("打印", [this] { PrintReport(); });
    actPageSetup = make("页面设置", [this] { pageSetup(); });
    actExportExcel = make("导出为Excel", [this] { askExport(TExportKind::Excel); });
    actZoomIn = make("放大", [this] { Preview->setZoomFactor(Preview->zoomFactor() + 0.1); });
    // Zooming moves in steps of 0.1 and stops at 0.1, so the factor cannot reach zero or turn
    // negative.
    actZoomOut = make("缩小", [this] { Preview->setZoomFactor(qMax(0.1, Preview->zoomFactor() - 0.1)); });
    // The exclusive or flips just the full-screen bit, so a maximized window keeps that state when
    // it returns.
    actFullScreen = make("全屏显示", [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
    actExportPdf = make("导出为PDF", [this] { askExport(TExportKind::Pdf); });
    actExportHtml = make("导出为HTML", [this] { askExport(TExportKind::Html); });
    actExportRtf = make("导出为RTF", [this] { askExport(TExportKind::Rtf); });
    actFind = make("查找", [this] { askFind(); });
    actClose = make("关闭", [this] { close(); });

    ExportMenu = new QMenu(this);
    ExportMenu->addActions({actPrint, actZoomIn, actZoomOut, actFullScreen});
    ExportMenu->addSeparator();
    ExportMenu->addActions({actExportPdf, actExportHtml, actExportExcel, actExportRtf});
    ExportMenu->addSeparator();
    ExportMenu->addAction(actFind);
    // The same menu object serves as the drop-down of this action and as the context menu of the
    // preview.
    actExportExcel->setMenu(ExportMenu);

    m_toolBar->addActions({actFirst, actPrior, actNext, actLast});
    m_toolBar->addSeparator();
    m_toolBar->addActions({actPrint, actPageSetup, actExportExcel});
    m_toolBar->addSeparator();
    m_toolBar->addAction(actClose);

    // The preview widget asks for its pages through this signal each time it is updated. Nothing
    // is drawn while there is no report or no prepared page.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *device) {
        if (m_report && m_report->PreparedPages().Count() > 0)
            frxPaintPages(*device, m_report->PreparedPages());
    });
    connect(Preview, &QPrintPreviewWidget::previewChanged, this, &TfmPreview::updateStatus);
    // The preview's context menu is the export menu.
    Preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Preview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ExportMenu->popup(Preview->mapToGlobal(at)); });
    // Wheel events arrive at the widgets inside the preview, not at the preview itself, so the
    // filter has to sit on each child. Widgets added after this loop would not be covered.
    for (QWidget *child : Preview->findChildren<QWidget *>())
        child->installEventFilter(this);
}

TfmPreview::~TfmPreview()
{
    delete m_previewPrinter;
}

// Excel follows the print permit and the other formats the export permit, the same split as in
// ExportTo; change both together. Without a handler all five actions are disabled.
void TfmPreview::updatePermits()
{
    const bool print = m_handler && m_handler->HasPermit(ptPrint);
    const bool exports = m_handler && m_handler->HasPermit(ptExport);
    actPrint->setEnabled(print);
    actExportExcel->setEnabled(print);
    actExportPdf->setEnabled(exports);
    actExportHtml->setEnabled(exports);
    actExportRtf->setEnabled(exports);
}

// The report is kept by pointer and not deleted here. It must stay alive as long as the dialog may
// repaint, since painting reads its prepared pages.
void TfmPreview::SetReport(TfrxReport *report)
{
    m_report = report;
    refreshPages();
}

// To be called after any change to the prepared pages: the permits, the drawn pages and the page
// count in the status line are all brought up to date.
void TfmPreview::refreshPages()
{
    updatePermits();
    Preview->updatePreview();
    updateStatus();
}

// Returns once the window is closed. With 1920 x 1040 available the window becomes 1728 x 936;
// without a primary screen it keeps its own size.
void TfmPreview::ShowReport()
{
    refreshPages();
    // The pages are to be read: the window takes most of the screen, not
    // the few pixels its tool bar asks for.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.9);
    exec();
}

void TfmPreview::SetBarStyle(int lookAndFeel)
{
    // The values 2 and 3 are kept and any other is stored as 0.
    m_barStyle = lookAndFeel == 2 || lookAndFeel == 3 ? lookAndFeel : 0;
}

int TfmPreview::PageCount() const
{
    return m_report ? m_report->PreparedPages().Count() : 0;
}

int TfmPreview::PageNumber() const
{
    return Preview->currentPage();
}

void TfmPreview::SetPageNumber(int page)
{
    Preview->setCurrentPage(page);
}

double TfmPreview::Zoom() const
{
    return Preview->zoomFactor();
}

QString TfmPreview::StatusText() const
{
    return m_status->text();
}

void TfmPreview::updateStatus()
{
    QString text = QStringLiteral("共") + QString::number(PageCount()) + QStringLiteral("页");
    // Just the first warning is shown after the page count, however many the report holds.
    if (m_report && !m_report->Warnings().isEmpty())
        text += QStringLiteral("  ") + m_report->Warnings().constFirst();
    m_status->setText(text);
}

void TfmPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    updateStatus();
}

bool TfmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel scrolls; it never zooms.
    if (event->type() == QEvent::Wheel && static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier)
        return true;
    return QDialog::eventFilter(watched, event);
}

// Asks for the permit again, so a direct call is held to the same rules as the actions. False
// means no report, no permit or an unknown kind; a write that throws passes its exception on to
// the caller.
bool TfmPreview::ExportTo(TExportKind kind, const QString &fileName)
{
    if (!m_report)
        return false;
    const TfrxPreparedPages &pages = m_report->PreparedPages();
    switch (kind) {
    case TExportKind::Pdf:
        if (!m_handler->HasPermit(ptExport))
            return false;
        frxExportToPdf(pages, fileName);
        return true;
    case TExportKind::Html:
        if (!m_handler->HasPermit(ptExport))
            return false;
        frxWriteExportFile(fileName, frxExportToHtml(pages));
        return true;
    case TExportKind::Rtf:
        if (!m_handler->HasPermit(ptExport))
            return false;
        frxWriteExportFile(fileName, frxExportToRtf(pages));
        return true;
    case TExportKind::Excel: {
        if (!m_handler->HasPermit(ptPrint))
            return false;
        m_printer->BeforePrint();
        // The guard runs AfterPrint on every way out, also when writing throws. It is set up after
        // BeforePrint, so a BeforePrint that throws is not followed by AfterPrint. On success
        // LogPrint comes first and AfterPrint last.
        auto after = qScopeGuard([this] { m_printer->AfterPrint(); });
        writeWorkbook(fileName, pages);
        // Only a file written counts against the reprints.
        m_printer->LogPrint();
        return true;
    }
    }
    return false;
}

void TfmPreview::askExport(TExportKind kind)
{
    const ExportFilter filter = filterOf(kind);
    QFileDialog dialog(this, QString(), QString(), QString::fromUtf8(filter.filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The table holds ".pdf", while the dialog is given "pdf". A name typed as "report" is then
    // returned as "report.pdf".
    dialog.setDefaultSuffix(QString::fromLatin1(filter.suffix).mid(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportTo(kind, dialog.selectedFiles().constFirst());
}

bool TfmPreview::PrintReport()
{
    if (!m_report || !m_handler->HasPermit(ptPrint))
        return false;
    m_printer->BeforePrint();
    auto after = qScopeGuard([this] { m_printer->AfterPrint(); });
    // Pages that were not printed return here without being logged, but the guard still calls
    // AfterPrint.
    if (!m_printer->PrintPages(m_report->PreparedPages(), this))
        return false;
    m_printer->LogPrint();
    return true;
}

void TfmPreview::ApplyPageLayout(const QPageLayout &layout)
{
    if (!m_report)
        return;
    // QPageSize gives the paper upright whatever the orientation. A4 landscape therefore stores
    // 210 x 297 with Landscape set, not swapped sides.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    for (const auto &page : m_report->Pages()) {
        page->Landscape = layout.orientation() == QPageLayout::Landscape;
        page->PaperWidth = paper.width();
        page->PaperHeight = paper.height();
        page->PaperSize = layout.pageSize().id() == QPageSize::A4 ? 9 : 256;
        page->LeftMargin = margins.left();
        page->RightMargin = margins.right();
        page->TopMargin = margins.top();
        page->BottomMargin = margins.bottom();
    }
    // The prepared pages were laid out for the old paper. They must be built again before the
    // refresh, or the preview would show the former layout and page count.
    m_report->PrepareReport();
    refreshPages();
}

void TfmPreview::pageSetup()
{
    if (!m_report || m_report->PreparedPages().Count() == 0)
        return;
    // The check above guarantees at least one page, so the bounded number is valid: page 3 becomes
    // index 2.
    const int index = qBound(1, PageNumber(), PageCount()) - 1;
    const TfrxPreparedPage &page = m_report->PreparedPages().Pages.at(size_t(index));
    // A temporary printer that only carries the settings into the dialog and back. Size and
    // orientation come from the page on view and the margins from the report's first page, yet the
    // result is applied to all pages of the report.
    QPrinter settings;
    TfrxReportPage *source = m_report->Pages().empty() ? nullptr : m_report->Pages().front().get();
    settings.setPageLayout(QPageLayout(QPageSize(QSizeF(page.PaperWidth, page.PaperHeight), QPageSize::Millimeter),
                                       page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       source ? QMarginsF(source->LeftMargin, source->TopMargin, source->RightMargin,
                                                          source->BottomMargin)
                                              : QMarginsF(),
                                       QPageLayout::Millimeter));
    QPageSetupDialog dialog(&settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyPageLayout(settings.pageLayout());
}

// Returns the numbers of the pages with a hit, counted from 1, and moves the preview to the first.
// Hits on the first and third page give 1 and 3. Each item is searched by itself, so a phrase
// spread over two items is not found.
QList<int> TfmPreview::Find(const QString &text)
{
    QList<int> pages;
    // Every string contains the empty text, so without this check an empty search would list each
    // page that has an item.
    if (!m_report || text.isEmpty())
        return pages;
    const auto &prepared = m_report->PreparedPages().Pages;
    for (size_t i = 0; i < prepared.size(); ++i) {
        for (const TfrxPreparedItem &item : prepared[i].Items) {
            if (item.Text.contains(text, Qt::CaseInsensitive)) {
                pages << int(i) + 1;
                // One hit is enough; leaving the loop keeps a page from being listed twice.
                break;
            }
        }
    }
    if (!pages.isEmpty())
        SetPageNumber(pages.constFirst());
    return pages;
}

void TfmPreview::askFind()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："),
                                               QLineEdit::Normal, QString(), &ok);
    // The flag tells a cancelled dialog from a confirmed one, which the returned text alone cannot
    // do.
    if (ok)
        Find(text);
}
