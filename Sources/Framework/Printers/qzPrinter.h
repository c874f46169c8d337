#pragma once
// The base of every printer (bill, query, bar-code label, base-information
// list): the action's print styles kept on the server, the local default
// style in "Config/qzClient.xml", the style operations (add, rename,
// delete, import, export, design), the steps that prepare a report (cost
// masking, row height, blank rows, minimum margin, sorting), printing,
// preview and the print log. Also the default layouts of styles that have
// no template yet (TqzTemplateCreator and the bill's creator).
//
//     auto printer = NewPrinter<TqzGoodsPrinter>(action);   // InitDataSets, LoadStyles
//     printer->Print();

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include "fuPreview.h"

#include <functional>
#include <memory>
#include <vector>

class QDomElement;
class QPrinter;
class QWidget;
class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxGridDBTableView;
class TfmPreview;
class TfrxBand;
class TfrxDBDataset;
class TfrxMemoView;
struct TfrxPreparedPages;
class TfrxReport;
class TfrxReportPage;
class TqzFormAction;
class TqzPrinter;
class TqzTemplateCreator;
enum class TfrxBandType;

// A dataset a plug-in adds to a printout, with its "FIELD=别名" lines and
// its user name in the report.
class TqzPlugInPrintDataObject
{
public:
    TqzPlugInPrintDataObject(TDADataTable *dataSet, QStringList fieldAliases, QString userName);
    TDADataTable *DataSet;
    QStringList FieldAliases;
    QString UserName;
};

using TqzTemplateCreatorClass = std::function<std::unique_ptr<TqzTemplateCreator>(TqzPrinter *)>;

template <class T>
TqzTemplateCreatorClass TemplateCreatorClassOf()
{
    return [](TqzPrinter *printer) { return std::make_unique<T>(printer); };
}

class TqzPrinter : public QObject
{
    Q_OBJECT
public:
    // A child sets Report (and its user-function event) in its constructor
    // when its InitDataSets needs it; Initialize then takes the datasets and
    // loads the styles. NewPrinter does both.
    explicit TqzPrinter(TqzFormAction *handler);
    ~TqzPrinter() override;
    void Initialize();

    TDARemoteDataAdapter *DataAdapter = nullptr;
    TDADataStreamer *DataStreamer = nullptr;
    qint64 LocalStyleId = -1;
    TDADataTable *Styles = nullptr;
    // Handed out by an outside module; never freed here.
    TfrxReport *Report = nullptr;
    TqzFormAction *Handler;
    bool DoublePass = true;
    std::vector<std::unique_ptr<TqzPlugInPrintDataObject>> PluginDataObjects;
    qint64 DefaultStyleId = 0;
    bool IsEndless = false;
    bool PrintBlankLine = false;
    TqzTemplateCreatorClass TemplateCreatorClass;

    // The steps a child's preparation uses.
    virtual void PrepareReport(qint64 styleId) { Q_UNUSED(styleId) }
    virtual void CreateReportScript();
    virtual void InitDataSets() = 0;
    virtual void InitReportDataSets() = 0;
    virtual void ProcessAlias() {}
    virtual void GetCostPermitFields(QStringList &fields) { Q_UNUSED(fields) }
    virtual void ProcessReportMargin();
    virtual void ProcessCostPermit();
    virtual void ProcessAutoHeight();
    virtual QString GetReportFieldName(const QString &fieldName) { Q_UNUSED(fieldName) return QString(); }
    virtual TfrxMemoView *GetMemoByFieldName(const QString &fieldName, bool isAlias);
    virtual QString GetAliasFieldName(const QString &fieldName) { return fieldName; }
    virtual void PrepareReportData() {}
    virtual void ProcessSort();
    virtual void RestoreSort() {}
    virtual TDADataTable *GetSortDataSet() { return nullptr; }
    virtual TcxGridDBTableView *GetSortView() { return nullptr; }
    virtual void DoLogPrint();

    // The styles.
    virtual void LoadStyles();
    virtual void LoadPrintStyle(qint64 styleId);
    virtual bool LoadCurrentStyle();
    virtual void SaveStyle();
    virtual void ImportStyle();
    virtual void ExportStyle();
    virtual void DeleteStyle();
    virtual void AddStyle();
    virtual void RenameStyle();
    virtual void CreateTemplateReport();
    virtual bool BeforeDesign() { return true; }
    virtual void Design();
    virtual bool SelectStyle();

    // Printing.
    virtual void BeforePrint() {}
    virtual void Print();
    virtual void AfterPrint() {}
    virtual void PrintPreview();
    virtual void PrintPreviewStyle(qint64 styleId);

    qint64 GetCurrentStyleId() const { return LocalStyleId > 0 ? LocalStyleId : DefaultStyleId; }
    // This computer's default style of the action, followed by name when
    // the server gave it a new id; -1 when none.
    qint64 GetLocalStyleId();
    void SetAsDefault(const QString &systemName, const QString &localName);
    bool StyleExists(const QString &name) const;
    // The name dialog; false when cancelled or for a standard style.
    bool GetStyleName(QString &name);
    void LogPrint() { DoLogPrint(); }
    // "MoneyToChinese" (any case) in Chinese words; no result for others.
    bool ReportUserFunction(const QString &methodName, const QVariantList &params, QVariant &result);
    TqzPlugInPrintDataObject *RegisterPluginPrintDataObject(TDADataTable *dataSet, const QStringList &fieldAliases,
                                                            const QString &userName);
    void PreparePreviewForm();
    void SetPreviewFormStyle();
    void FreePreviewForm();
    TfmPreview *PreviewForm() const { return m_previewForm; }
    // The printer prints go to; a test points it at a PDF file.
    QPrinter &PrintDevice();
    // The prepared pages onto the print device as the user prints them:
    // the print dialog first when the settings ask for it
    // ("PromptWhenPrinting"), and also when the device is a printer the
    // machine does not have (no printer at all) or one that does not start
    // ("无法开始打印", told first): Qt's dialog offers every printer and
    // printing to a PDF file. Without AskForPrinter (a till's receipts,
    // which ask no one at each sale) such a print fails with the reason
    // instead. False when the user cancelled the dialog.
    bool PrintPages(const TfrxPreparedPages &pages, QWidget *parent = nullptr);
    bool AskForPrinter = true;
    // The name of the printer last printed on (a file's name when printing
    // to a file).
    QString GetLastprinterName();
    TDARemoteDataAdapter *GetSystemAdapter();

    TfrxReportPage *GetMainPage();
    TfrxBand *GetBandByType(TfrxBandType type);
    TfrxBand *GetHeader();
    TfrxBand *GetMasterBand();
    TfrxBand *GetDetailBand();
    TfrxBand *GetColumnFooter();
    TfrxBand *GetFooter();
    TfrxBand *GetGroupFooter();
    TfrxBand *GetPageFooter();
    TfrxBand *GetSummary();

    // The standard styles that come with every profile.
    static bool IsStandardStyle(const QString &name);
    // The temporary folder of report files ("temp/" of the home folder).
    static QString TempFolder();

protected:
    // Loads the style of that id, or the current style for an id below 0;
    // without one the print is refused with "没有指定打印格式！".
    void LoadChosenStyle(qint64 styleId);
    // Loads the template bytes into the report; a file that is no template
    // of ours is refused naming the style, and the report stays unchanged.
    void LoadReportBytes(const QByteArray &bytes, const QString &styleName);
    // Loads the style row the method answers (the table of that logical
    // name, "AStyleId") into the report, with the tips of a style missing
    // or without template.
    void LoadStyleFrom(const QString &logicalName, const QString &method, qint64 styleId);
    // The designer window, modal; a test may answer it.
    virtual void ShowDesigner();
    // Sorts the sort data set as the sort view is sorted: each sorted
    // column's field, as printFieldOf names it in the data set, in the
    // column's own direction, in the order the columns were sorted.
    void SortLikeTheGrid(const std::function<QString(const QString &)> &printFieldOf);
    // What a field the user may not see prints as: "***", bound to nothing.
    static void MaskMemo(TfrxMemoView *memo);
    // The child of the action's element of "PrintFormats" that keeps this
    // computer's default; empty: the action's element itself.
    virtual QString LocalStyleChild() const { return QString(); }

private:
    // The PDF file the user last chose in the print dialog.
    QString m_chosenFile;
    void removeLocalStyle(QDomElement &formats, QDomElement &action);
    bool locateStyle(const QString &field, const QVariant &value);
    void writeReportIntoStyle(const QString &file);

    QPointer<TfmPreview> m_previewForm;
    std::unique_ptr<QPrinter> m_device;
};

// A printer made and initialised (InitDataSets, LoadStyles).
template <class T, class... Args>
std::unique_ptr<T> NewPrinter(Args &&...args)
{
    auto printer = std::make_unique<T>(std::forward<Args>(args)...);
    printer->Initialize();
    return printer;
}

// The default layout of a style without template: a title with the
// action's name, a page header of caption and value pairs of the header
// dataset, a table of the detail dataset under a column header row, page
// numbers in the page footer and an empty summary.
class TqzTemplateCreator
{
public:
    explicit TqzTemplateCreator(TqzPrinter *printer);
    virtual ~TqzTemplateCreator();

    virtual TfrxReportPage *GetMainPage();
    virtual TqzFormAction *GetHandler();
    virtual void InitPage();
    virtual void CreateReportTitle();
    virtual void CreatePageHeader();
    virtual void CreateDataHeader();
    virtual void CreateDataBands();
    virtual void CreatePageFooter();
    virtual void CreateReportSummary();
    virtual TfrxDBDataset *GetHeaderDataSet() { return nullptr; }
    virtual TfrxDBDataset *GetDetailDataSet() { return nullptr; }
    // The report's dataset of that user name; none when absent.
    virtual TfrxDBDataset *GetFrxDataSet(const QString &userName);
    virtual void Execute();
    TfrxReport *GetReport() const;
    // The bands made, one below the other in the order they print.
    void ArrangeBands();

protected:
    TqzPrinter *Printer;
    TfrxReportPage *MainPage = nullptr;
    TfrxBand *ReportTitle = nullptr;
    TfrxBand *DataHeader = nullptr;
    TfrxBand *MasterData = nullptr;
    TfrxBand *PageHeader = nullptr;
    TfrxBand *PageFooter = nullptr;
    TfrxBand *ReportSummary = nullptr;
    // The detail dataset the data bands were made of.
    TfrxDBDataset *Detail = nullptr;
    // A named text object of font size 9 on the band.
    TfrxMemoView *AddMemo(TfrxBand *band, double left, double top, double width, double height);
    // A band of the type on the main page, of that height.
    TfrxBand *AddBand(TfrxBandType type, double height);
};

class TqzBillTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    TfrxDBDataset *GetHeaderDataSet() override;
    TfrxDBDataset *GetDetailDataSet() override;
};

class TqzBillActionHandler;

// The field aliases of a bill's four report datasets: the header and the
// lines (refilled from the captions before every printout), the partner and
// the extra fields, first read from "Config/BillFields.txt",
// "BillDetailFields.txt", "BillPartnerFields.txt" and "BillExtraFields.txt"
// (GBK, one "FIELD=别名" a line) of the home folder's Config/, or of the
// program folder's Config/, where the program ships them, when the home has
// none. Field names match without regard to case.
class TqzBillFieldAliases
{
public:
    // Reads the four files; one missing in both folders raises naming it.
    TqzBillFieldAliases(TfrxDBDataset *master, TfrxDBDataset *extra, TfrxDBDataset *partner, TfrxDBDataset *detail);

    TfrxDBDataset *Master;
    TfrxDBDataset *Extra;
    TfrxDBDataset *Partner;
    TfrxDBDataset *Detail;

    void LoadFieldAliases();
    // Empties the header's and the lines' lists (partner and extra stay).
    void Clear();
    void AddBillAlias(const QString &field, const QString &alias);
    void AddDetailAlias(const QString &field, const QString &alias);
    // Replaces the field's alias or appends field=alias; an empty alias
    // removes the field's entry.
    void SetBillAlias(const QString &field, const QString &alias);
    void SetDetailAlias(const QString &field, const QString &alias);
    void SetPartnerAlias(const QString &field, const QString &alias);
    // Empty when the field has none.
    QString GetBillAlias(const QString &field) const;
    QString GetDetailAlias(const QString &field) const;
    QString GetPartnerAlias(const QString &field) const;
    void RemoveBillAlias(const QString &field);
    void RemoveBillAlias(const QStringList &fields);
    void RemoveDetailAlias(const QString &field);
    void RemoveDetailAlias(const QStringList &fields);
    static void DeleteString(QStringList &list, const QString &field);
    // The field of the first line entry whose alias is the caption
    // (letter case ignored); empty when none.
    QString GetDetailFieldNameByCaption(const QString &caption) const;
};

// Prints one saved bill: its print data from the server into the system
// module's four print tables, the fields named by their captions, the
// fields the user may not see as "***", the lines in the order of the
// bill's line grid, and a question (or a refusal) before a bill is printed
// again once the profile's count is reached. That limit is a convenience of
// the client, not a control: another client prints regardless, and the
// server's print log records every print.
class TqzBillPrinter : public TqzPrinter
{
    Q_OBJECT
public:
    explicit TqzBillPrinter(TqzBillActionHandler *handler);
    ~TqzBillPrinter() override;

    TDADataTable *BillTable = nullptr;
    TDADataTable *DetailTable = nullptr;
    TDADataTable *PartnerTable = nullptr;
    TDADataTable *ExtraTable = nullptr;
    // Made at the first printout (which reads the alias files).
    std::unique_ptr<TqzBillFieldAliases> Aliases;
    TfrxDBDataset *MasterDataSet = nullptr;
    TfrxDBDataset *DetailDataSet = nullptr;
    TfrxDBDataset *PartnerDataSet = nullptr;
    TfrxDBDataset *ExtraDataSet = nullptr;
    TDADataTable *MasterAliasSet = nullptr;
    TDADataTable *DetailAliasSet = nullptr;

    TqzBillActionHandler *BillHandler() const { return m_bill; }
    TqzBillFieldAliases *GetAliases();
    void FilterAlias();
    virtual void DoDetailOnCalcFields(TDADataTable &table) { Q_UNUSED(table) }
    void DetailOnCalcFields(TDADataTable &table) { DoDetailOnCalcFields(table); }
    virtual void LoadBillData();
    virtual QString GetReportBillFieldName(const QString &fieldName);

    void PrepareReport(qint64 styleId) override;
    void InitDataSets() override;
    void InitReportDataSets() override;
    void ProcessAlias() override;
    void GetCostPermitFields(QStringList &fields) override;
    void ProcessCostPermit() override;
    QString GetReportFieldName(const QString &fieldName) override;
    void PrepareReportData() override { LoadBillData(); }
    void ProcessSort() override;
    TDADataTable *GetSortDataSet() override { return DetailTable; }
    TcxGridDBTableView *GetSortView() override;
    void BeforePrint() override;
    void Print() override;
    void AfterPrint() override;

private:
    void clearUnregisteredSets();

    TqzBillActionHandler *m_bill;
    // Report datasets of the plug-ins' print data, one per item.
    std::vector<std::unique_ptr<TfrxDBDataset>> m_pluginSets;
};
