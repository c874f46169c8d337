#pragma once
// Printing the result of a query action: the rows of the result table
// that pass the grid's filter, sorted like the grid, under the grid's
// column captions, with a one-row header ("表头") and footer ("表尾")
// dataset whose fields the query form supplies (IqzQueryHeaderFooter), for
// instance the date range of the query. Also the default layout of a query
// style (TqzQueryTemplateCreator).
//
// The query form owns the five datasets and hands them over once the
// action made the printer:
//     printer->HeaderData = &m_header;  printer->FooterData = &m_footer;
//     printer->HeaderReportDataSet = &m_headerReport;  printer->FooterReportDataSet = &m_footerReport;
//     printer->QueryReportDataSet = &m_queryReport;
//     printer->CreateHeaderFooter();

#include "qzPrinter.h"

#include "DATypes.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

class TDADataTable;
class TcxGridDBTableView;
class TfrxDBDataset;
class TqzQueryActionHandler;

// One field of the header or footer.
class TqzQueryPagerField
{
public:
    QString Name;
    QString Caption;
    TDADataType FieldType = TDADataType::String;
    // Characters of a string field.
    int Size = 0;
    QVariant Value;
};

// The fields of the header or footer, in order; found by name without
// regard to letter case.
class TqzQueryPagerFields
{
public:
    TqzQueryPagerFields();
    virtual ~TqzQueryPagerFields();

    // Adds the field unless one of that name is there; answers the field
    // of that name.
    TqzQueryPagerField *Add(const QString &name, const QString &caption, TDADataType fieldType,
                            const QVariant &value, int size = 0);
    // Appends an empty field.
    TqzQueryPagerField *Add();
    // The fields every header or footer has; none here.
    virtual void AddCommonFields() {}
    void Clear() { m_fields.clear(); }
    int Count() const { return int(m_fields.size()); }
    TqzQueryPagerField *Items(int index) const { return m_fields.at(size_t(index)).get(); }
    // nullptr when there is none.
    TqzQueryPagerField *FindField(const QString &name) const;

private:
    std::vector<std::unique_ptr<TqzQueryPagerField>> m_fields;
};

// The one-row dataset of a header or footer with its report dataset.
class TqzQueryPager
{
public:
    TqzQueryPager(TDADataTable *dataSet, TfrxDBDataset *reportDataSet);

    TDADataTable *DataSet() const { return m_dataSet; }
    TfrxDBDataset *ReportDataSet() const { return m_reportDataSet; }
    TqzQueryPagerFields &Fields() { return m_fields; }
    void SetUserFriendName(const QString &name);

    // Empties the dataset, its fields, the report dataset's aliases and the
    // field list.
    void Clear();
    // One field per listed field, one row of their values, and a caption
    // per field in the report dataset.
    void Build();

private:
    TDADataTable *m_dataSet;
    TfrxDBDataset *m_reportDataSet;
    TqzQueryPagerFields m_fields;
};

// Offered by a query form that adds fields to the header and footer.
class IqzQueryHeaderFooter
{
public:
    virtual ~IqzQueryHeaderFooter() = default;
    virtual void InitHeaderFooter(TqzQueryPagerFields *headerFields, TqzQueryPagerFields *footerFields) = 0;
};
Q_DECLARE_INTERFACE(IqzQueryHeaderFooter, "{C20EC658-EF34-45E8-A5A5-F5CB31F0B6ED}")

class TqzQueryPrinter : public TqzPrinter
{
    Q_OBJECT
public:
    // The report is the system module's query report (IqzClientQuery);
    // raises when the system module offers no query interface.
    explicit TqzQueryPrinter(TqzQueryActionHandler *handler);
    ~TqzQueryPrinter() override;

    std::unique_ptr<TqzQueryPager> HeaderPager;
    std::unique_ptr<TqzQueryPager> FooterPager;
    // Owned by the query form.
    TDADataTable *HeaderData = nullptr;
    TDADataTable *FooterData = nullptr;
    TfrxDBDataset *HeaderReportDataSet = nullptr;
    TfrxDBDataset *FooterReportDataSet = nullptr;
    TfrxDBDataset *QueryReportDataSet = nullptr;
    // The grid's filter the action handed over last.
    QString ViewFilter;

    // Adds ViewFilter to the result table's filter; old gets the filter it
    // had.
    virtual void ProcessFilter(QString &old);
    virtual void RestoreFilter(const QString &old);
    // Requires the five datasets.
    virtual void CreateHeaderFooter();
    virtual void InitHeaderFooter();

    void PrepareReport(qint64 styleId) override;
    void InitDataSets() override;
    void InitReportDataSets() override;
    void GetCostPermitFields(QStringList &fields) override;
    QString GetReportFieldName(const QString &fieldName) override;
    TfrxMemoView *GetMemoByFieldName(const QString &fieldName, bool isAlias) override;
    QString GetAliasFieldName(const QString &fieldName) override;
    TDADataTable *GetSortDataSet() override;
    TcxGridDBTableView *GetSortView() override;
    // Sorts the result table like the grid; RestoreSort gives it its own
    // order back.
    void ProcessSort() override;
    void RestoreSort() override;
    bool BeforeDesign() override;
    void Design() override;
    void Print() override;
    void PrintPreview() override;
    void PrintPreviewStyle(qint64 styleId) override;

    TqzQueryActionHandler *GetQueryAction() const { return m_handler; }
    TDADataTable *GetQueryDataSet() const;
    TcxGridDBTableView *GetQueryView() const;
    // The caption of the grid column bound to the field; the field name
    // when no column is.
    QString GetCaptionByFieldName(const QString &fieldName, bool banded) const;

protected:
    // Prints, or previews, in the style (-1: the current one).
    virtual void DoPrintAction(bool preview, qint64 styleId);
    // The style asked for, or the current one; a query without any prints
    // with the layout made of its grid.
    void LoadStyleOrGridLayout(qint64 styleId);

private:
    // The result table while a report is made of it (see the .cpp).
    class TqzFilteredRows;

    TqzQueryActionHandler *m_handler;
    // The result table's order before the print sorted it like the grid.
    QString m_savedIndexFields;
    QString m_savedIndexName;
};

// The layout of a query's style without template, and of a query that
// has no style: the table is the grid's shown columns in its order, each
// as wide as in the grid (on a landscape page when they are wider than a
// portrait one, narrowed to fit), numbers right-aligned in the column's
// format (money and prices in their decimals).
class TqzQueryTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    void InitPage() override;
    void CreateDataBands() override;
    void CreateDataHeader() override;
    // "表头"; "找不到表头数据集！" when there is none.
    TfrxDBDataset *GetHeaderDataSet() override;
    // Named like the action; "找不到查询数据集！" and the action's name when
    // there is none.
    TfrxDBDataset *GetDetailDataSet() override;
};
