#pragma once
// Lays a report's pages out with its datasets' rows: title, page header,
// data headers, rows (one per record up to the dataset's range end), groups,
// footers, column footer, page footer and summary, page by page. A second
// pass, when the report asks for it, knows TotalPages.

#include "frxExpression.h"
#include "frxPreparedPages.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <vector>

class TfrxReport;
class TfrxReportPage;
class TfrxBand;
class TfrxDBDataset;
class TfrxBarCodeView;
class TfrxPictureView;

class TfrxEngine : private TfrxExpressionContext
{
public:
    explicit TfrxEngine(TfrxReport &report);
    TfrxPreparedPages Prepare();

private:
    struct RowRef
    {
        TfrxDBDataset *DataSet;
        int Row;
        const TfrxBand *Band;
    };
    struct DataBandSet
    {
        TfrxBand *Data = nullptr;
        TfrxBand *Header = nullptr;
        TfrxBand *Footer = nullptr;
        std::vector<TfrxBand *> GroupHeaders; // outer first
        std::vector<TfrxBand *> GroupFooters; // outer first
    };

    void runPass();
    void runPage(const TfrxReportPage &page);
    void runDataBand(const DataBandSet &set);
    void startPage(const TfrxBand *title = nullptr);
    void endPage();
    // Places the band at the current position, on a new page when it does
    // not fit. Blank: frames only (blank rows).
    // Places the band at the current height, moved right by x; answers the
    // top it was placed at (after a page break, the new page's).
    double place(const TfrxBand *band, bool blank = false, double x = 0);
    double layOut(const TfrxBand &band, bool blank, std::vector<TfrxPreparedItem> &items);
    TfrxPreparedItem layOutBarCode(const TfrxBarCodeView &code);
    TfrxPreparedItem layOutPicture(const TfrxPictureView &picture);
    void warn(const QString &message);

    bool FieldValue(const QString &dataSet, const QString &field, QVariant &value, QString &error) override;
    bool NameValue(const QString &name, QVariant &value) override;
    bool Aggregate(const QString &function, const std::function<QVariant()> &value, bool hasValue,
                   const QString &bandName, QVariant &result, QString &error) override;
    bool CallFunction(const QString &name, const QVariantList &args, QVariant &result) override;

    TfrxReport &m_report;
    TfrxPreparedPages m_out;
    const TfrxReportPage *m_page = nullptr;
    TfrxPreparedPage *m_current = nullptr;
    const TfrxBand *m_evaluating = nullptr; // the band whose objects are evaluated
    const TfrxBand *m_lastDataBand = nullptr;
    int m_pageNo = 0;
    int m_totalPages = 0;
    int m_line = 0;
    double m_y = 0;
    double m_limit = 0;
    bool m_pageHasRows = false;
    bool m_inPageFrame = false; // printing the page header or footer
    QHash<const TfrxDBDataset *, int> m_row;
    std::vector<RowRef> m_reportRows;
    std::vector<RowRef> m_pageRows;
    std::vector<std::vector<RowRef>> m_groupRows;
    std::vector<const TfrxBand *> m_groupFooters;
    QSet<QString> m_warned;
};
