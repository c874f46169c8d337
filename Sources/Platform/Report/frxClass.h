#pragma once
// The report model: a report holds datasets, variables, styles, a script
// text and pages; a page holds bands; a band holds objects (text, bar code).
// Positions and sizes of bands and objects are in engine units, 96 to the
// inch; paper sizes and margins in millimetres.
//
//     TfrxReport report;
//     report.LoadFromFile(path);            // EfrxError on a bad file
//     report.DataSets().Add(&detail);      // a TfrxDBDataset
//     report.PrepareReport();
//     frxExportToPdf(report.PreparedPages(), pdfPath);   // frxPainter.h

#include "frxPreparedPages.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TfrxDBDataset;
class TfrxDialogForm;
class TfrxReport;
class TfrxReportPage;
class TfrxBand;
struct TfrxStyle;

class EfrxError : public std::runtime_error
{
public:
    explicit EfrxError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// Frame sides, combined.
enum TfrxFrameSide { fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8, fsAll = 15 };
enum class TfrxHAlign { Left, Right, Center, Block };
enum class TfrxVAlign { Top, Bottom, Center };
enum class TfrxStretchMode { None, ActualHeight, MaxHeight };
enum class TfrxFormatKind { Text, Numeric, DateTime };

// Something on a page: a band, or an object on a band.
class TfrxComponent
{
public:
    virtual ~TfrxComponent();
    QString Name;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

class TfrxView : public TfrxComponent
{
public:
    TfrxBand *Band = nullptr;
    // Objects of one group (above 0) are selected and moved together in the
    // designer; 0: in no group.
    int GroupIndex = 0;
    // A copy of the object, on no band.
    virtual std::unique_ptr<TfrxView> Clone() const = 0;
};

// Clone() of a view class: a copy of the object, on no band.
template <class T> std::unique_ptr<TfrxView> frxCloneView(const T &view)
{
    auto copy = std::make_unique<T>(view);
    copy->Band = nullptr;
    return copy;
}

// A text object. Text holds literal text and [expressions]; a text object
// bound to a field (DataSetName, DataField) with no text shows the field.
// Style names the report style last applied to it (its font and frame were
// copied from the style then; empty: none).
class TfrxMemoView : public TfrxView
{
public:
    QString Text;
    QString Style;
    QString DataSetName;
    QString DataField;
    TfrxFormatKind FormatKind = TfrxFormatKind::Text;
    QString Format;
    TfrxHAlign HAlign = TfrxHAlign::Left;
    TfrxVAlign VAlign = TfrxVAlign::Top;
    int Frame = 0; // TfrxFrameSide bits
    double FrameWidth = 1;
    QString FontName = QStringLiteral("宋体");
    double FontSize = 9;
    bool Bold = false;
    int FontCharset = 1;
    bool WordWrap = true;
    TfrxStretchMode StretchMode = TfrxStretchMode::None;
    std::unique_ptr<TfrxView> Clone() const override { return frxCloneView(*this); }
    // Takes the style's font and frame, and its name.
    void ApplyStyle(const TfrxStyle &style);
};

// A bar code of the value of Expression ("<条码标签.\"条码\">"); a value
// its symbology refuses prints as text.
class TfrxBarCodeView : public TfrxView
{
public:
    QString Symbology = QStringLiteral("Auto"); // "Auto", "EAN13", "Code128"
    QString Expression;
    bool ShowText = true;
    std::unique_ptr<TfrxView> Clone() const override { return frxCloneView(*this); }
};

// A straight line from the box's top-left corner to its bottom-right one:
// a box of height 0 gives a horizontal line, of width 0 a vertical one.
class TfrxLineView : public TfrxView
{
public:
    double LineWidth = 1;
    std::unique_ptr<TfrxView> Clone() const override { return frxCloneView(*this); }
};

// A picture: the image stored in the template (the bytes of a PNG, JPEG,
// BMP ... file), or, bound to a field (DataSetName, DataField), the image
// in that field of the current row. Stretched: fitted to the box, keeping
// its proportions when KeepAspectRatio; otherwise at its own size. Center:
// in the middle of the box rather than at its top-left corner.
class TfrxPictureView : public TfrxView
{
public:
    QByteArray Picture;
    QString DataSetName;
    QString DataField;
    bool Stretched = true;
    bool KeepAspectRatio = true;
    bool Center = true;
    std::unique_ptr<TfrxView> Clone() const override { return frxCloneView(*this); }
};

enum class TfrxBandType {
    ReportTitle, PageHeader, Header, GroupHeader, MasterData, DetailData,
    GroupFooter, Footer, ColumnFooter, PageFooter, ReportSummary
};

class TfrxBand : public TfrxComponent
{
public:
    explicit TfrxBand(TfrxBandType type) : m_type(type) {}
    TfrxBandType Type() const { return m_type; }

    bool Visible = true;
    QString DataSetName;  // data bands
    QString Condition;    // group headers
    QString OnBeforePrint;
    QString OnAfterPrint;
    QString OnAfterCalcHeight;
    // Data bands: after the last row, empty framed copies of the band fill
    // the page while it still holds BlankReserve more (the band itself and
    // the footers below it).
    bool FillBlankRows = false;
    double BlankReserve = 0;
    // Data bands: rows side by side, this many across (labels), each
    // column ColumnWidth wide; 1 prints one row under the other.
    int Columns = 1;
    double ColumnWidth = 0;

    TfrxReportPage *Page = nullptr;
    const std::vector<std::unique_ptr<TfrxView>> &Objects() const { return m_objects; }
    // The object, now owned by the band.
    template <class T> T *Add(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        raw->Band = this;
        m_objects.push_back(std::move(object));
        return raw;
    }
    void Remove(TfrxView *object);
    bool IsDataBand() const { return m_type == TfrxBandType::MasterData || m_type == TfrxBandType::DetailData; }

private:
    TfrxBandType m_type;
    std::vector<std::unique_ptr<TfrxView>> m_objects;
};

// The band classes by their own names.
class TfrxReportTitle : public TfrxBand { public: TfrxReportTitle() : TfrxBand(TfrxBandType::ReportTitle) {} };
class TfrxPageHeader : public TfrxBand { public: TfrxPageHeader() : TfrxBand(TfrxBandType::PageHeader) {} };
class TfrxHeader : public TfrxBand { public: TfrxHeader() : TfrxBand(TfrxBandType::Header) {} };
class TfrxGroupHeader : public TfrxBand { public: TfrxGroupHeader() : TfrxBand(TfrxBandType::GroupHeader) {} };
class TfrxMasterData : public TfrxBand { public: TfrxMasterData() : TfrxBand(TfrxBandType::MasterData) {} };
class TfrxDetailData : public TfrxBand { public: TfrxDetailData() : TfrxBand(TfrxBandType::DetailData) {} };
class TfrxGroupFooter : public TfrxBand { public: TfrxGroupFooter() : TfrxBand(TfrxBandType::GroupFooter) {} };
class TfrxFooter : public TfrxBand { public: TfrxFooter() : TfrxBand(TfrxBandType::Footer) {} };
class TfrxColumnFooter : public TfrxBand { public: TfrxColumnFooter() : TfrxBand(TfrxBandType::ColumnFooter) {} };
class TfrxPageFooter : public TfrxBand { public: TfrxPageFooter() : TfrxBand(TfrxBandType::PageFooter) {} };
class TfrxReportSummary : public TfrxBand { public: TfrxReportSummary() : TfrxBand(TfrxBandType::ReportSummary) {} };

std::unique_ptr<TfrxBand> frxCreateBand(TfrxBandType type);
QString frxBandTypeName(TfrxBandType type);
// False when the name is no band type.
bool frxBandTypeFromName(const QString &name, TfrxBandType &type);

enum class TfrxDuplexMode { None, Vertical, Horizontal };

class TfrxReportPage : public TfrxComponent
{
public:
    int PaperSize = 9; // 9: A4
    double PaperWidth = 210;
    double PaperHeight = 297;
    bool Landscape = false;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 13;
    bool EndlessHeight = false;
    TfrxDuplexMode Duplex = TfrxDuplexMode::None;
    QString OnBeforePrint;
    QString OnAfterPrint;
    // The designer's guides: vertical ones at x, horizontal ones at y, in
    // engine units of the design surface.
    QList<double> VGuides;
    QList<double> HGuides;

    TfrxReport *Report = nullptr;
    // The printable width and height (paper less margins) in engine units.
    double PrintableWidth() const;
    double PrintableHeight() const;

    const std::vector<std::unique_ptr<TfrxBand>> &Bands() const { return m_bands; }
    // The bands from the top of the page down (by Top; equal tops in the
    // order they were added), the order in which the engine runs them.
    std::vector<TfrxBand *> BandsByTop() const;
    template <class T> T *Add(std::unique_ptr<T> band)
    {
        T *raw = band.get();
        raw->Page = this;
        m_bands.push_back(std::move(band));
        return raw;
    }
    void Remove(TfrxBand *band);
    // The first band of the type, or none.
    TfrxBand *FindBand(TfrxBandType type) const;

private:
    std::vector<std::unique_ptr<TfrxBand>> m_bands;
};

// A control of a dialog page: a label, a one-line edit, a memo, a button
// that closes the dialog with its ModalResult, a check box, a combo box
// offering Items, a date edit (Text "yyyy-MM-dd", empty: today). Its place
// and size are in pixels of the dialog.
enum class TfrxDialogControlKind { Label, Edit, Memo, Button, CheckBox, ComboBox, DateEdit };
enum class TfrxModalResult { None, OK, Cancel };

class TfrxDialogPage;

class TfrxDialogControl : public TfrxComponent
{
public:
    TfrxDialogControlKind Kind = TfrxDialogControlKind::Label;
    QString Caption;    // label, button, check box
    QString Text;       // edit, memo, combo box, date edit: the value first shown
    QStringList Items;  // combo box
    bool Checked = false;
    TfrxModalResult ModalResult = TfrxModalResult::None; // button
    TfrxDialogPage *Page = nullptr;
};

// A window of controls that asks the user before the report's pages are
// prepared: a button whose ModalResult is OK goes on, any other way of
// closing it stops the preparation. Width and Height are its inside in
// pixels; texts read what was entered as [Edit1.Text], [CheckBox1.Checked].
class TfrxDialogPage : public TfrxComponent
{
public:
    QString Caption;
    TfrxReport *Report = nullptr;

    const std::vector<std::unique_ptr<TfrxDialogControl>> &Controls() const { return m_controls; }
    TfrxDialogControl *Add(std::unique_ptr<TfrxDialogControl> control);
    void Remove(TfrxDialogControl *control);

private:
    std::vector<std::unique_ptr<TfrxDialogControl>> m_controls;
};

QString frxDialogControlKindName(TfrxDialogControlKind kind);
// False when the name is no control kind.
bool frxDialogControlKindFromName(const QString &name, TfrxDialogControlKind &kind);

struct TfrxVariable
{
    QString Name;
    QString Expression;
};

struct TfrxStyle
{
    QString Name;
    QString FontName;
    double FontSize = 9;
    bool Bold = false;
    int Frame = 0;
};

// The report's datasets, found by user name.
class TfrxDataSetList
{
public:
    void Add(TfrxDBDataset *dataSet);
    void Remove(TfrxDBDataset *dataSet);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TfrxDBDataset *Item(int index) const { return m_items.at(index); }
    TfrxDBDataset *Find(const QString &userName) const;

private:
    std::vector<TfrxDBDataset *> m_items;
};

// Called for a function the engine does not know: set the result and
// answer true, or answer false (the expression then fails).
using TfrxUserFunctionEvent = std::function<bool(const QString &name, const QVariantList &args, QVariant &result)>;

class TfrxReport
{
public:
    TfrxReport();
    ~TfrxReport();
    TfrxReport(const TfrxReport &) = delete;
    TfrxReport &operator=(const TfrxReport &) = delete;

    bool TwoPass = false;
    QString Description;
    QString ScriptLanguage = QStringLiteral("PascalScript");
    // Kept and saved; the engine runs no script.
    QString ScriptText;
    // Names of the datasets the template was designed with (saved in the
    // file); the datasets themselves are given by the caller.
    QStringList DataSetNames;
    std::vector<TfrxVariable> Variables;
    std::vector<TfrxStyle> Styles;
    // The designer's grid, kept with the template: its step in engine
    // units, whether objects snap to it, whether it shows.
    double GridSize = 4;
    bool SnapToGrid = true;
    bool ShowGrid = false;
    // The file the report was loaded from or saved to last.
    QString FileName;
    // The windows made for the dialog pages go when a preparation ends;
    // kept (false), the next preparation shows them with what was entered
    // last, until the report is cleared or loaded again.
    bool DestroyForms = true;

    TfrxDataSetList &DataSets() { return m_dataSets; }
    const TfrxDataSetList &DataSets() const { return m_dataSets; }

    const std::vector<std::unique_ptr<TfrxReportPage>> &Pages() const { return m_pages; }
    // The style of that name (letter case ignored), or none.
    const TfrxStyle *FindStyle(const QString &name) const;
    // The styles replaced; each text object naming one of the new styles
    // takes its look again.
    void SetStyles(std::vector<TfrxStyle> styles);
    TfrxReportPage *AddPage(std::unique_ptr<TfrxReportPage> page);
    void RemovePage(TfrxReportPage *page);
    // The dialog pages, shown in this order before the pages are prepared.
    const std::vector<std::unique_ptr<TfrxDialogPage>> &DialogPages() const { return m_dialogPages; }
    TfrxDialogPage *AddDialogPage(std::unique_ptr<TfrxDialogPage> page);
    void RemoveDialogPage(TfrxDialogPage *page);
    void Clear();

    // A name no component of the report has yet: the prefix and the first
    // free number ("Memo1", "Memo2", ...).
    QString UniqueName(const QString &prefix) const;
    // Every page with its bands and objects, in order, then every dialog
    // page with its controls.
    std::vector<TfrxComponent *> AllComponents() const;
    TfrxComponent *FindComponent(const QString &name) const;

    // Template bytes (UTF-8 XML). Loading refuses anything that is not a
    // template of ours with EfrxError, and leaves the report unchanged then.
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray SaveToBytes() const;
    void LoadFromFile(const QString &path);
    void SaveToFile(const QString &path);

    TfrxUserFunctionEvent OnUserFunction;

    // Shows the dialog pages, then lays the pages out with the datasets'
    // rows. False, with no pages, when a dialog was closed without its OK
    // button. Never stops on a bad expression: see Warnings().
    bool PrepareReport();
    // The window of a dialog page: made when first asked for, dropped with
    // the page or when forms are destroyed.
    TfrxDialogForm *DialogForm(TfrxDialogPage *page);
    void DestroyDialogForms();
    const TfrxPreparedPages &PreparedPages() const { return m_prepared; }
    TfrxPreparedPages &PreparedPages() { return m_prepared; }
    // What preparation could not do (expressions that did not evaluate,
    // fields not found), one line each.
    const QStringList &Warnings() const { return m_prepared.Warnings; }

private:
    TfrxDataSetList m_dataSets;
    std::vector<std::unique_ptr<TfrxReportPage>> m_pages;
    std::vector<std::unique_ptr<TfrxDialogPage>> m_dialogPages;
    std::vector<std::unique_ptr<TfrxDialogForm>> m_dialogForms;
    TfrxPreparedPages m_prepared;
};
