#pragma once
// The dialog "商品选择" of the goods selector: the goods classes as a tree on
// the left, the goods of a class or of a search on the right. Enter in the
// keyword box searches; a class click shows the class. In multi-select mode
// a check column marks the goods, and the marks survive other classes and
// searches (the selector keeps the chosen ids).

#include "fuDialogActionForm.h"

#include "qzGoodsSelector.h"

#include <memory>

class QLineEdit;
class QSplitter;
class TDADataSource;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxDBTreeList;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TdxLayoutItem;

class TfmGoodsSelect : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmGoodsSelect(qzGoodsSelector::TqzGoodsSelector *selector, QWidget *parent = nullptr);
    ~TfmGoodsSelect() override;

    // The check column, "全 选" and "反 选" follow the flag.
    void SetCanMultiSelect(bool value);
    bool CanMultiSelect() const { return MultiSelect; }
    // The search of a typed text without the dialog: true when exactly one
    // goods came back (it is then marked and, single, the result).
    bool TestFuzzyQuery();
    // Shows the class and goods chosen last, when there are.
    void SelectLast();
    void ClearSort();
    void SetEditButtonStatus();
    TqzGridColumnController *GetColumnController() const { return Selector->GridColumnController; }

    // Handlers.
    void actQueryExecute();
    void tlGoodsClassClick();
    void actOkExecute();
    void actSelectAllExecute();
    void actReverseExecute();
    void actEditGoodsExecute();
    void actGridCustomizeExecute();
    void cvGoodsDblClick();
    // Enter and Space in the grid; true when taken.
    bool cvGoodsKeyDown(int key);
    void cdsGoodsBeforePost(TDADataTable &table);

    qzGoodsSelector::TqzGoodsSelector *Selector;
    bool MultiSelect = false;
    bool Silent = false;
    qint64 LastGoodsId = 0;
    qint64 LastClassId = 0;

    std::unique_ptr<TDADataTable> cdsGoodsClass;
    std::unique_ptr<TDADataTable> cdsGoods;
    std::unique_ptr<TDADataSource> dsGoods;
    std::unique_ptr<TDARemoteDataAdapter> ClassDataAdapter;
    std::unique_ptr<TDARemoteDataAdapter> GoodsDataAdapter;

    QLineEdit *edKeyword;
    QPushButton *btnQuery;
    QSplitter *spGoods;
    TcxDBTreeList *tlGoodsClass;
    TcxGrid *cgGoods;
    TcxGridDBTableView *cvGoods;
    TcxGridDBColumn *cvGoodsSelected;
    TcxGridDBColumn *cvGoodsStockQty;
    QAction *actQuery;
    QAction *actSelectAll;
    QAction *actReverse;
    QAction *actEditGoods;
    QAction *actGridCustomize;
    QPushButton *btnSelectAll;
    QPushButton *btnReverse;
    QPushButton *btnEdit;
    QPushButton *btnGridCustomize;
    TdxLayoutItem *lcEditItem;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool FormKeyDown(int key) override;

private:
    void formShow();
    // The data table's row of the view row's goods, made current.
    void rememberCurrent();
    void focusFirstRow();
    // Every row that passes the grid's filter gets the mark the rule gives.
    void markRows(const std::function<int(int current)> &mark);
};
