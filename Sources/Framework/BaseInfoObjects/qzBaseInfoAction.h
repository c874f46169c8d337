#pragma once
// The form action behind every base-information list (goods, partners,
// store houses, employees and the other kinds): the rows of one class of
// the class tree or of a free search, with new, edit, delete, save, cancel,
// refresh and print commands. The list form owns the tables and the
// adapter and hands them to the action when it is bound (SetActionObject);
// single records are edited in the edit window of the editor registered
// for the kind (qzBaseInfoEdit).
//
// TqzGridSorter beside it keeps the manual order of a list by its position
// column ("posindex"): moves up and down and drops of one row on another.
//
//     class TGoodsAction : public TqzBaseInfoAction {
//         void DoInitConfig(TqzBaseInfoConfig &config) override {
//             TqzBaseInfoAction::DoInitConfig(config);
//             config.LogicalName = "Goods"; config.ClassLogicalName = "GoodsClass";
//             config.BaseInfoType = bitGoods; config.ClassIdFieldName = "GOODSCLASS_ID";
//             QueryFields = "CODE_;NAME_;PY_";
//         }
//     };

#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "qzFormAction.h"
#include "qzTypes.h"

#include <memory>

class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TqzBaseInfoEditor;
class TqzBaseInfoValidator;
class TqzGridColumnController;
struct TqzBaseInfoEditorClass;

// The operations a list form offers its action.
class IqzBaseInfoForm
{
public:
    virtual ~IqzBaseInfoForm() = default;
    // The list's grid view (nullptr when the form has none).
    virtual TcxGridDBTableView *GetBaseInfoGridView() = 0;
    // The id of the row after (before) the focused one, which becomes
    // focused; -1 when there is none.
    virtual qint64 GetNextRecordId() = 0;
    virtual qint64 GetPrevRecordId() = 0;
    // Focuses the first node of the class tree (the first row without one).
    virtual void FocusFirstNode() = 0;
};
Q_DECLARE_INTERFACE(IqzBaseInfoForm, "{6C3B2E71-4F0A-4E5D-9C8B-1A2D3E4F5B6C}")

// How a kind makes its validator (TqzBaseInfoValidator and kin).
using TqzBaseInfoValidatorClass = TqzBaseInfoValidator *(*)(TqzBaseInfoEditor *editor);

struct TqzBaseInfoConfig
{
    // The logical names on the server of the list table and of its class
    // table (empty: the kind has no class tree).
    QString LogicalName;
    QString ClassLogicalName;
    TqzBaseInfoType BaseInfoType = bitNone;
    // The list's field that holds the record's class.
    QString ClassIdFieldName;
    // nullptr: TqzBaseInfoValidator.
    TqzBaseInfoValidatorClass ValidatorClass = nullptr;

    bool HasTree() const { return !ClassLogicalName.trimmed().isEmpty(); }
};

// How the list was last filled.
enum TqzBaseInfoQueryType { biqtClass = 0, biqtAny = 1 };

class TqzBaseInfoAction : public TqzFormAction
{
    Q_OBJECT
public:
    explicit TqzBaseInfoAction(QObject *owner = nullptr);
    ~TqzBaseInfoAction() override;

    // Set by the list form when it is bound; not owned.
    TDARemoteDataAdapter *ListDataAdapter = nullptr;
    // Points the list form's adapter, whose updates save the list's rows
    // (deletions, moves to another class), at the server's save of the
    // kind: the employees' rows go through qzBaseInfoService.SaveEmployee,
    // which checks who changes whom; the other kinds through UpdateData.
    void PrepareListAdapter(TDARemoteDataAdapter &adapter) const;
    TDADataStreamer *ListDataStreamer = nullptr;
    TDADataTable *ListTable = nullptr;
    // Only for a kind with a class tree: the classes' rows, and the adapter
    // that reads them (opening the table reads them anew).
    TDADataTable *ClassTable = nullptr;
    TDARemoteDataAdapter *ClassDataAdapter = nullptr;
    // The class of the rows shown; -1 for none.
    qint64 CurrentClassId = -1;
    // The column settings of the list view; made with the form.
    TqzGridColumnController *GridColumnController = nullptr;
    // The kind's editor; nullptr when none is registered.
    const TqzBaseInfoEditorClass *EditorClass = nullptr;
    // Set by the list form: how the list was last filled, the class chosen
    // in the tree and the search text (trimmed, upper case).
    TqzBaseInfoQueryType QueryKind = biqtClass;
    qint64 QueryClassId = -1;
    QString QueryText;
    // The fields the free search looks in, separated by ";".
    QString QueryFields;
    TqzBaseInfoConfig Config;

    // The commands of the list form.
    void NewRecord() { DoNewRecord(); }
    void EditRecord() { DoEditRecord(); }
    // Asks, deletes the current row on the server and tells the others;
    // every failure shows "该信息已经在业务单据或其它基本信息中使用，不能删除！"
    // and aborts silently, the list as before.
    void DeleteCurrent();
    void CancelEditing() { DoCancelEditing(); }
    void Refresh() { DoRefresh(); }
    void LoadBaseInfoByClassId(qint64 classId) { DoLoadBaseInfoByClassId(classId); }
    void NotifyBaseInfoChanged(qint64 id) { DoNotifyBaseInfoChanged(id); }
    // The list as the grid shows it, printed in the current style or
    // previewed.
    void Print() { DoPrint(); }
    void PrintPreview() { DoPrintPreview(); }
    // Opens the class action of the kind on that class; nothing for a kind
    // without class tree.
    void EditClass(qint64 classId);
    // The form as IqzBaseInfoForm (nullptr without form or when it is none).
    IqzBaseInfoForm *GetFormIntf();
    TcxGridDBTableView *GetBaseInfoGridView();
    // Whether the text occurs in the current row's value of the field.
    bool TestFilterFieldValue(const QString &fieldName, const QString &text);

    // The printer, made on first use from GetPrinterClass; owned.
    virtual TqzBaseInfoPrinter *GetPrinter();
    virtual void DoPrintPreview();
    virtual void DoPrint();
    // TqzBaseInfoPrinter; a kind gives its own, which names its print table.
    virtual TqzBaseInfoPrinterClass GetPrinterClass();
    virtual void DoCancelEditing();
    virtual void DoDeleteCurrent();
    virtual void DoNewRecord();
    virtual void DoEditRecord();
    virtual void DoRefresh();
    virtual void DoSave();
    virtual void DoQueryAny();
    virtual void DoAfterQueryAny() {}
    virtual void DoOpenDataSet();
    virtual void DoRefreshCurrent(qint64 id);
    virtual void DoLoadBaseInfoByClassId(qint64 classId);
    // The defaults of TqzBaseInfoConfig; a kind calls it, then sets its
    // names, kind and QueryFields.
    virtual void DoInitConfig(TqzBaseInfoConfig &config);
    virtual void DoNotifyBaseInfoChanged(qint64 id);
    static void DoRegisterNewPermitTypes(TqzActionDescriptor &descriptor);
    static void DoRegisterPrintPermitTypes(TqzActionDescriptor &descriptor);
    static void DoRegisterEditPermitTypes(TqzActionDescriptor &descriptor);
    virtual void LoadPrintData(TqzBaseInfoPrinter *) {}
    virtual bool HasTree() { return ClassTable != nullptr; }
    virtual bool IsEditing();
    virtual TqzBaseInfoType BaseInfoType() { return Config.BaseInfoType; }
    // Posts the current row and saves the list's changes; a failure shows
    // the server's text and aborts silently, the changes kept.
    virtual void Save();
    virtual void QueryAny();
    virtual void OpenDataSet() { DoOpenDataSet(); }
    virtual void RefreshCurrent(qint64 id) { DoRefreshCurrent(id); }
    virtual qint64 GetNextRecordId();
    virtual qint64 GetPrevRecordId();
    // Whether the (upper-case) text occurs in the row's "Name_", "Code_"
    // or "PY_".
    virtual bool DoBaseInfoFilter(TDADataTable &table, const QString &text);
    virtual void BeforeApplyPrintFilter(QString &) {}
    // The list view's filter on the print dataset, or its filtering off.
    virtual void DoFilterPrintDatasets(TDADataTable &dataSet);

    void OnInit() override;
    bool Execute() override;
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor);
    QWidget *CreateActionForm() override;
    int GetActionImageIndex() override { return 287; }
    void DoGridCustomize() override;

private:
    void reopenClassTable();

    std::unique_ptr<TqzBaseInfoPrinter> m_printer;
};

// The manual order of a list by its position column. The view must have
// the columns "cvPosIndex" (bound to "posindex") and "cvID" (the record
// id); the table's id field is "id_". Rows are view rows.
class TqzGridSorter
{
public:
    explicit TqzGridSorter(TcxGridDBTableView *view);
    virtual ~TqzGridSorter() = default;

    TcxGridDBTableView *View = nullptr;
    TDADataTable *Table = nullptr;
    // Set by the list form.
    TDARemoteDataAdapter *DataAdapter = nullptr;
    QString TableName;
    // The row being dragged (-1: none) and its record.
    int DraggedRecord = -1;
    int DraggedRow = -1;
    bool IsSorting = false;

    // Sort mode: the rows by position, the user's sorting and filtering off.
    void BeginSort();
    // Leaves sort mode, saving what changed.
    void EndSort();
    // The focused row changes places with the row above (below), in sort
    // mode only; positions that are Null are not swapped.
    void MoveUp();
    void MoveDown();
    void BeginDrag(int record, int row);
    // The dragged row takes a position beside the target row's.
    void DragDrop(int targetRow);
    // Applies the table's changes and tells the other clients.
    virtual void Save();

private:
    TcxGridDBColumn *item(const char *name) const;
    QVariant position(int row) const;
    qint64 idOf(int row) const;
    void swapWith(int otherRow);
    // Sets the positions (by record id) with the table's controls off.
    void writePositions(const QList<QPair<qint64, qint64>> &positions);
    void setUserSorting(bool on);
};
