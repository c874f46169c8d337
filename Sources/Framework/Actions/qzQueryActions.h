#pragma once
// The form action behind every query and report screen. The query form
// (IqzQueryForm) registers its condition editors in the action's
// ParamObject; DoQuery asks the server's query operation (MethodName) for
// the rows of the form's result table, tells the main window that a query
// runs (1132) and how long it took (1131), and the action arranges the
// bands of a banded result view, hands the cost-masked columns to its
// printer and prints or previews the result.
//
// The form sets, when it is bound to the action (SetActionObject):
//     action->QueryDataAdapter = query->GetQueryDataAdapter();   // IqzClientQuery
//     action->QueryDataStreamer = query->GetQueryDataStreamer();
//     action->QueryDataTable = &m_result;                        // its logical name is the dataset
// and names its grid "gdQuery". A stored-procedure report sets MethodName
// to "ExecuteQueryBySP" in its OnInit.

#include "qzFormAction.h"
#include "qzTypes.h"

#include <functional>
#include <memory>

class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxGridDBTableView;
class TqzGridColumnController;
class TqzQueryParamObject;
class TqzQueryPrinter;
class TqzQueryActionHandler;

// How an action makes its printer.
using TqzQueryPrinterClass = std::function<std::unique_ptr<TqzQueryPrinter>(TqzQueryActionHandler *)>;

class TqzQueryActionHandler : public TqzFormAction
{
    Q_OBJECT
public:
    explicit TqzQueryActionHandler(QObject *owner = nullptr);
    ~TqzQueryActionHandler() override;

    bool IsUpdating = false;
    // Made on first use by CreatePrinter; owned.
    std::unique_ptr<TqzQueryPrinter> Printer;
    TqzQueryPrinterClass PrinterClass;
    // Run once a printer was made: the query form hands it its datasets
    // here (TqzQueryPrinter).
    std::function<void(TqzQueryPrinter *)> OnPrinterCreated;
    QString MethodName;
    // Set by the query form; not owned.
    TDARemoteDataAdapter *QueryDataAdapter = nullptr;
    TDADataStreamer *QueryDataStreamer = nullptr;
    TDADataTable *QueryDataTable = nullptr;
    std::unique_ptr<TqzQueryParamObject> ParamObject;
    // The column settings of the result view, made with the form.
    TqzGridColumnController *GridColumnController = nullptr;
    // Milliseconds of a steady clock; the query time is the difference of
    // two readings. A test may give its own clock.
    std::function<qint64()> TickCount;

    // Virtual steps a query may change, in the order the form calls them.
    virtual void BeforeCreateGridColumnController();
    virtual void BandLayout();
    // The logical name of QueryDataTable; "查询数据集没有指定！" without a
    // table or name.
    virtual QString GetLogicalName();
    virtual void DoBindParams();
    virtual void DoQueryData();
    virtual void DoAfterQueryData();
    // The query operation must take "ADataSetName" (a string) and
    // "AParamList".
    virtual void CheckParams();
    virtual void DoPrint() {}
    virtual void DoPrintPreview() {}
    virtual void DoQuery();
    virtual bool NeedGridColumnConfig() { return true; }
    virtual bool CanMoveColumn() { return true; }
    virtual TqzGridColumnController *GetGridColumnController() { return GridColumnController; }
    virtual bool FillFastDateEditWithMonthBalanceHistory() { return false; }
    // The fields of the result view's columns shown as "***" (costs the
    // user may not see), in column order.
    virtual void GetCostPermitFields(QStringList &list);
    static TqzQueryType GetQueryType() { return qtSQL; }

    // TqzFormAction
    void OnInit() override;
    bool Execute() override;
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    QWidget *CreateActionForm() override;
    int GetActionImageIndex() override { return 252; }
    void DoGridCustomize() override;

    // The action's form as IqzQueryForm (nullptr without one).
    IqzQueryForm *GetFormIntf();
    void BeginUpdate() { IsUpdating = true; }
    void EndUpdate() { IsUpdating = false; }
    // With newOne the printer is made anew.
    void CreatePrinter(bool newOne);
    // Both show a tip and do nothing else while there is no result.
    // Each hands the printer the grid's current filter.
    void Print();
    void PrintPreview();

protected:
    // The result view: the active view of the form's "gdQuery" (nullptr
    // when the form has no such grid).
    TcxGridDBTableView *queryGridView();
    // The request of the query operation with its parameters checked and
    // set.
    void prepareRequest();
    // The grid's filter as the printer's ViewFilter.
    void passViewFilter();
};
