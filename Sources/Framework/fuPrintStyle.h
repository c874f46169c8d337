#pragma once
// The print-style manager ("打印样式"): the printer's styles in a grid with
// their flags (continuous, blank rows, system default) and this computer's
// default, and the commands add, delete, copy, rename, design, preview,
// import and export. OK checks the flags and makes the defaults.

#include <QtWidgets/QDialog>

class QAction;
class QToolBar;
class QPushButton;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TqzPrinter;

class TfmPrintStyle : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPrintStyle(QWidget *parent = nullptr);
    ~TfmPrintStyle() override;

    // Binds the grid to the printer's styles; this computer's default, when
    // it is one of them, is focused and marked.
    void SetPrinterObject(TqzPrinter *printer);
    TqzPrinter *Printer() const { return m_printer; }

    // The "本机默认样式" cell of a style (by id): the grid's unbound check
    // column, kept by the style's id.
    bool IsLocalDefault(qint64 styleId) const;
    void SetLocalDefault(qint64 styleId, bool on);

    // Raises when a style is both continuous and filled with blank rows, or
    // when more than one style is marked a default of either kind.
    void CheckValid();
    void GetDefaultNames(QString &systemName, QString &localName);

    // The commands.
    void AddStyle();
    void DeleteStyle();
    virtual void CopyStyle();
    void RenameStyle();
    virtual void DesignStyle();
    virtual void PreviewStyle();
    void SelectStyle();
    void ImportStyle();
    void ExportStyle();

    TcxGridDBTableView *tvStyles;
    TcxGridDBColumn *clName;
    TcxGridDBColumn *clEndless;
    TcxGridDBColumn *clBlankLine;
    TcxGridDBColumn *clDefault;
    TcxGridDBColumn *clLocalDefault;
    QToolBar *tbDesign;
    QAction *actAdd;
    QAction *actDelete;
    QAction *actCopy;
    QAction *actRename;
    QAction *actDesign;
    QAction *actPreview;
    QAction *actImport;
    QAction *actExport;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    // Grid column indexes of ISENDLESS and PRINTBLANKLINE.
    int EndlessIndex = -1;
    int BlankLineIndex = -1;

protected:
    void updateActions();
    void run(void (TfmPrintStyle::*command)());
    QString focusedName() const;

private:
    // The grid row of the style (by id), -1 when it shows none.
    int rowOfStyle(qint64 styleId) const;
    // Whether the record's "本机默认样式" cell is ticked.
    bool recordIsLocalDefault(int record) const;

    TqzPrinter *m_printer = nullptr;
};
