#pragma once
// The small query form of qzQueries.so: a date range, an optional class
// tree ("tlTree"), the banded result view in the grid "gdQuery" and a tool
// bar with the query, print, preview, print-style and column commands. The
// definition of its action's query (qzQueryDefinitions) says which dataset
// it asks for, its tree, bands and columns, and which conditions it sends;
// the form takes it when its action is bound. The form owns the result
// table, the tree's table, the header ("表头") and footer ("表尾") tables
// of the printout with their report datasets, and hands them to its
// action.

#include "Actions/qzTreeQueryAction.h"
#include "Printers/qzQueryPrinter.h"
#include "qzFormIntf.h"

#include "DADataTable.h"
#include "frxDBSet.h"

#include <QtWidgets/QWidget>

class QSplitter;
class QToolBar;
class TcxDateEdit;
class TcxDBTreeList;
class TcxGrid;
class TcxGridDBBandedTableView;
struct TqzQueryDefinition;

class TfmQuery : public QWidget, public IqzQueryForm, public IqzQueryHeaderFooter
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm IqzQueryForm IqzQueryHeaderFooter)
public:
    Q_INVOKABLE explicit TfmQuery(QWidget *parent = nullptr);
    ~TfmQuery() override;

    // The query of the bound action; nullptr before.
    const TqzQueryDefinition *Definition() const { return m_definition; }
    TqzQueryActionHandler *Action() const { return m_action; }
    TcxDateEdit *BeginDate() const { return m_begin; }
    TcxDateEdit *EndDate() const { return m_end; }
    TcxDBTreeList *Tree() const { return m_treeList; }
    TDADataTable *Result() { return &m_result; }
    TDADataTable *TreeTable() { return &m_tree; }
    TDADataTable *Header() { return &m_header; }
    TDADataTable *Footer() { return &m_footer; }

    // IqzQueryForm
    void BindParams() override;
    void InitReport(TfrxReport *report) override { Q_UNUSED(report) }
    TcxGridDBTableView *GetQueryView() override;
    void StartQuery() override { m_querying = true; }
    void EndQuery() override { m_querying = false; }
    bool GetIsQuerying() override { return m_querying; }

    // IqzQueryHeaderFooter: the date range (and the class chosen) in the
    // header, who printed it in the footer.
    void InitHeaderFooter(TqzQueryPagerFields *headerFields, TqzQueryPagerFields *footerFields) override;

    // IqzActionForm
    TqzActionHandler *GetActionObject() override;
    // Takes the action's query: its view, its tree, its date range.
    void SetActionObject(TqzActionHandler *action) override;
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }
    TdxBarManager *GetBarManager() override { return m_bars; }
    void SetBarManager(TdxBarManager *bars) override { m_bars = bars; }
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override;
    QObject *GetFormComponent(const QString &name) override;
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override;
    void SetControlFocus(const QString &name) override;
    TcxGrid *GetExportGrid() override { return m_grid; }
    TcxLookAndFeelKind GetUIStyle() override { return lfUltraFlat; }

private:
    QAction *addCommand(const char *name, const char *caption, std::function<void()> run);
    void buildView();
    void handPrinterDataSets(TqzQueryPrinter *printer);
    // The tree read again from its table, without running the query.
    void refreshTree();
    QString rangeText() const;
    QString focusedClassName() const;

    const TqzQueryDefinition *m_definition = nullptr;
    TDADataTable m_result;
    TDADataTable m_tree;
    TDADataTable m_header;
    TDADataTable m_footer;
    TfrxDBDataset m_headerReport;
    TfrxDBDataset m_footerReport;
    TfrxDBDataset m_queryReport;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_range = nullptr;
    QSplitter *m_splitter = nullptr;
    TcxDateEdit *m_begin = nullptr;
    TcxDateEdit *m_end = nullptr;
    TcxDBTreeList *m_treeList = nullptr;
    TcxGrid *m_grid = nullptr;
    TcxGridDBBandedTableView *m_view = nullptr;
    TqzQueryActionHandler *m_action = nullptr;
    TdxBarManager *m_bars = nullptr;
    bool m_querying = false;
    bool m_refreshingTree = false;
};
