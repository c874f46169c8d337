#pragma once
// The preview of a prepared report ("打印预览"): page by page, with
// printing, exports (PDF, HTML, RTF, Excel: a BIFF8 ".xls" workbook), zoom, find, full screen
// and page set-up copied to every page. Printing and the Excel export need
// the action's print permit, the other exports its export permit.

#include <QtGui/QPageLayout>
#include <QtWidgets/QDialog>

class QAction;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class TfrxReport;
class TqzFormAction;
class TqzPrinter;

class TfmPreview : public QDialog
{
    Q_OBJECT
public:
    TfmPreview(TqzFormAction *handler, TqzPrinter *printer, QWidget *parent = nullptr);
    ~TfmPreview() override;

    // The report whose prepared pages the window shows.
    void SetReport(TfrxReport *report);
    TfrxReport *Report() const { return m_report; }
    // Shows the pages and the window, modally.
    void ShowReport();
    // 2: flat bars, 3: Office 2003 bars, else the enhanced style.
    void SetBarStyle(int lookAndFeel);
    int BarStyle() const { return m_barStyle; }

    int PageCount() const;
    // 1-based.
    int PageNumber() const;
    void SetPageNumber(int page);
    double Zoom() const;
    QString StatusText() const;

    // Exports with the filter of the kind to the file; the Excel export
    // counts as a print. False when the user's permits refuse it.
    enum class TExportKind { Pdf, Html, Rtf, Excel };
    bool ExportTo(TExportKind kind, const QString &fileName);
    // Prints the prepared report on the printer's device (its dialog first
    // when the configuration asks); false when refused or cancelled.
    bool PrintReport();
    // The page set-up copied to every report page, then prepared again.
    void ApplyPageLayout(const QPageLayout &layout);
    // Texts of the prepared pages holding the text, page by page (1-based
    // page numbers); the first found becomes the current page.
    QList<int> Find(const QString &text);

    QAction *actFirst;
    QAction *actPrior;
    QAction *actNext;
    QAction *actLast;
    QAction *actPrint;
    QAction *actPageSetup;
    QAction *actExportExcel;
    QAction *actZoomIn;
    QAction *actZoomOut;
    QAction *actFullScreen;
    QAction *actExportPdf;
    QAction *actExportHtml;
    QAction *actExportRtf;
    QAction *actFind;
    QAction *actClose;
    QMenu *ExportMenu;
    QPrintPreviewWidget *Preview;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshPages();
    void updateStatus();
    void askExport(TExportKind kind);
    void pageSetup();
    void askFind();
    void updatePermits();

    TqzFormAction *m_handler;
    TqzPrinter *m_printer;
    TfrxReport *m_report = nullptr;
    QPrinter *m_previewPrinter;
    QLabel *m_status;
    QToolBar *m_toolBar;
    int m_barStyle = 0;
};
