#pragma once
// The selection dialog shared by every registered selector kind: a search
// field, the kind's class tree when it has one, and a grid showing the
// kind's view. Typing filters the rows, the arrow keys move through them,
// Enter or a double click chooses.

#include "fuDialogActionForm.h"

#include "qzTypes.h"

#include <QtCore/QVariant>

#include <map>

class QLabel;
class QLineEdit;
class QSplitter;
class TDADataSource;
class TcxDBTreeList;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TqzBaseInfoSelector;

class TfmSelect : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmSelect(QWidget *parent = nullptr);
    ~TfmSelect() override;

    // The current selector (not owned).
    void SetSelector(TqzBaseInfoSelector *selector) { Selector = selector; }
    // Shows the current kind: its class tree, its view, its multi-select
    // column.
    void SetupUI();
    // Fills the map with the view of every kind.
    void RegisterViews(std::map<TqzSelectType, TcxGridDBTableView *> &views);
    // Searches for the text; true, with CurrentKey the row's id, when
    // exactly one row passes.
    bool TestFuzzyQuery(const QString &text);
    // The focused row's id (-1 when no row is focused).
    QVariant GetCurrentKey();
    // The place of the view's id column (-1 when it has none).
    int GetIdIndex(TcxGridDBTableView *view) const;
    TcxGridDBTableView *GetActiveView() const;
    TqzSelectType GetSelectType() const;
    // The edit button shows when the user may run the kind's editing
    // function.
    void SetEditButtonStatus();
    // The "选中" column of a multiple choice, added on first use.
    void ShowSelectedColumn(bool show);
    TcxGridDBColumn *GetSelectedColumn() const;
    void FilterSelected() {}
    void SetTreeListDataSource(TDADataSource *source);
    static QString GetParentFieldName(TqzSelectType selectType);

    // Handlers.
    void edInputKeyUp(int key);
    void tlSelectClick();
    void actOkExecute();
    void actCancelExecute();
    void OnCellDblClick();
    void actExitUpdate();
    void actGridColumnCustomizeExecute();
    void actEditBaseInfoExecute();
    void actEditBaseInfoUpdate();

    QVariant CurrentKey;
    QString InitialText;
    bool MultiSelectShown = false;
    TqzBaseInfoSelector *Selector = nullptr;

    QLabel *lblHeader;
    QLineEdit *edInput;
    TcxDBTreeList *tlSelect;
    QSplitter *spSelect;
    TcxGrid *cgSelect;
    TcxGridDBTableView *cvUsers;
    TcxGridDBTableView *cvVendor;
    TcxGridDBTableView *cvCustomer;
    TcxGridDBTableView *cvShop;
    TcxGridDBTableView *cvPOS;
    TcxGridDBTableView *cvStoreHouse;
    TcxGridDBTableView *cvAccount;
    TcxGridDBTableView *cvGoodsType;
    TcxGridDBTableView *cvBillType;
    TcxGridDBTableView *cvPartner;
    TcxGridDBTableView *cvMaterialFlowCompany;
    TcxGridDBTableView *cvGoods;
    TcxGridDBTableView *cvFactory;
    QAction *actGridCustomize;
    QAction *actEditBaseInfo;
    QPushButton *btnGridCustomize;
    QPushButton *btnEdit;
    TdxLayoutItem *lcMainItem3;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(int key) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formShow();
    void applyFooterFormats();
    void createViews();
};
