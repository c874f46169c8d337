#pragma once
// The list form of a base-information action of a plug-in module: a tab
// with the class tree and the free search on the left, the list grid that
// a descendant supplies on the right, and a tool bar for new, modify,
// delete, refresh, print and export. The form holds no rules of its own:
// every record operation goes to the owning TqzBaseInfoAction, which
// loads, edits, saves and deletes through the base-information service.
// Rows dragged from the grid onto a class move to that class.

#include "fuActionForm.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"

#include "DADataSource.h"
#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;
class TcxDBTreeList;
class TcxGridDBColumn;
class TcxPageControl;
class TcxTabSheet;

class TfmBaseInfoForm : public TqzActionForm, public IqzBaseInfoForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm IqzBaseInfoForm)
public:
    Q_INVOKABLE explicit TfmBaseInfoForm(QWidget *parent = nullptr);
    ~TfmBaseInfoForm() override;

    TcxPageControl *pcIndexMode = nullptr;
    TcxTabSheet *cxTabSheet1 = nullptr;
    TcxTabSheet *cxTabSheet2 = nullptr;
    QSplitter *Spliter = nullptr;
    TcxDBTreeList *ClassTree = nullptr;
    QLabel *lblQueryAny = nullptr;
    QLineEdit *edQueryAny = nullptr;
    QPushButton *btnQueryAny = nullptr;
    QLabel *lblHint1 = nullptr;
    QLabel *lblHint2 = nullptr;
    QLabel *Image1 = nullptr;
    QMenu *TreePopupMenu = nullptr;
    // The right side, where descendants put their grid or edit panel.
    QWidget *ClientPanel = nullptr;

    QAction *aiNew = nullptr;
    QAction *aiModify = nullptr;
    QAction *aiDelete = nullptr;
    QAction *aiRefresh = nullptr;
    QAction *aiSave = nullptr;
    QAction *aiCancel = nullptr;
    QAction *actQueryAny = nullptr;
    QAction *actPrint = nullptr;
    QAction *actPrintPreview = nullptr;
    QAction *actStyles = nullptr;
    QAction *actClass = nullptr;

    TDADataTable cdsMain;
    TDADataSource dsMain{&cdsMain};
    TDARemoteDataAdapter DataAdapter;
    TDADataTable cdsClassTree;
    TDADataSource dsClassTree{&cdsClassTree};
    TDARemoteDataAdapter TreeDataAdapter;
    TDADataStreamer DataStreamer;

    // The owning action (nullptr before it is bound).
    TqzBaseInfoAction *BaseInfoAction() const;

    // IqzBaseForm / IqzActionForm
    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    void InitToolBar() override;
    void AdjustForSmallScreen() override;
    void UpdateActions() override;

    // IqzBaseInfoForm
    TcxGridDBTableView *GetBaseInfoGridView() override { return nullptr; }
    void FocusFirstNode() override;
    // The row below (above) the focused one becomes focused and the only
    // one selected; its id, or -1 at the end of the list (the focus stays).
    qint64 GetNextRecordId() override;
    qint64 GetPrevRecordId() override;

    // The form's own virtual steps.
    virtual void GridDblClick();
    // Enter over a record edits it; the key is cleared then.
    virtual void GridKeyDown(int &key);
    virtual void ValidateInput() {}
    // Moves the rows selected in the grid to the class, after asking.
    virtual void ChangeClass(QTreeWidgetItem *node, const QString &className, qint64 classId);
    virtual void UpdateControlsState() {}
    virtual void AddOutputButtons();
    virtual void AddRecordButtons();
    virtual void AddCloseButtons();
    virtual void AfterFormCreate() {}
    virtual void InitListLookups() {}
    virtual void RefreshExtendedProperties();

    // Handlers a descendant may replace.
    virtual void ClassTreeClick();
    virtual void ClassTreeDragOver(QObject *source, QTreeWidgetItem *node, bool &accept);
    virtual void ClassTreeDragDrop(QObject *source, QTreeWidgetItem *node);
    virtual void aiNewExecute();
    virtual void aiModifyExecute();
    virtual void aiDeleteExecute();
    virtual void aiRefreshExecute();
    virtual void aiSaveExecute();
    virtual void aiCancelExecute();
    virtual void actQueryAnyExecute();
    virtual void actExitExecute();

    // The grid's id column (the first whose field is "Id_", any case).
    TcxGridDBColumn *IdColumn();
    // The tree's node under the last mouse press (nullptr: none), as a
    // press of the mouse sets it.
    QTreeWidgetItem *PressedNode() const { return m_pressedNode; }
    void PressNode(QTreeWidgetItem *node);

protected:
    void FormCreate() override;
    // Loads the class of the node as a click on it does.
    void LoadClassOf(QTreeWidgetItem *node);
    // Notes the tree's presses; Enter and Esc keep their meaning inside
    // memos.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void SetClientWidget(QWidget *widget);
    // Runs a command of the grid: the silent abort ends it quietly, another
    // failure is told as a tip.
    static void ExecuteGridCommand(const std::function<void()> &command);

private:
    qint64 moveFocus(int step);

    QTreeWidgetItem *m_pressedNode = nullptr;
    bool m_pressedOnNode = false;
    TcxGridDBColumn *m_idColumn = nullptr;
    int m_listListener = 0;
    bool m_initialised = false;
};
