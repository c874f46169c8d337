#pragma once
// The dialog "商品批次选择" of the goods-batch selector: the goods' batches
// with expiry colours, a check column in multi-select mode, the serial
// numbers of the focused batch for goods managed by serial numbers, and,
// for stock-count bills, a panel that adds a new batch.

#include "fuDialogActionForm.h"

#include <QtGui/QColor>

#include <memory>

class QLabel;
class QLineEdit;
class TDADataTable;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TcxSpinEdit;
class TdxLayoutGroup;
class TqzGoodsBatchSelector;
class TqzGoodsInfo;
class TqzGridColumnController;
class TybBaseInfoEdit;
struct TcxCustomDrawCellInfo;

class TfmGoodsBatchSelect : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmGoodsBatchSelect(TqzGoodsBatchSelector *selector, QWidget *parent = nullptr);
    ~TfmGoodsBatchSelect() override;

    // The goods' name, code, model (规格) and unit in the header, its
    // cost method kept.
    void SetGoods(const TqzGoodsInfo &goods);
    // Shows or hides the serial numbers.
    void SetSequence(bool isSequence);
    // Focuses the batch; false when it is not listed.
    bool FocusBatch(qint64 batchId);
    // The serial numbers of the focused batch.
    void LoadSequence();
    // The colour a batch row's text takes on the day (invalid: the view's).
    QColor ExpiryColor(int record, const QDate &today) const;

    // Handlers.
    void actOkExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actAddBatchExecute();
    void actGridCustomizeExecute();
    void actDefaultColorExecute();
    // A click on a batch row while batches may be added.
    void cvBatchCellClick();

    static QColor DefaultNearColor() { return QColor(0xFF, 0xB3, 0x66); } // 6730751
    static QColor DefaultExpiredColor() { return QColor(0xFF, 0, 0); }    // 255
    QColor NearColor = DefaultNearColor();
    QColor ExpiredColor = DefaultExpiredColor();
    void SetNearColor(const QColor &color);
    void SetExpiredColor(const QColor &color);

    TqzGoodsBatchSelector *Selector;
    bool IsSequence = false;
    int CostEcc = 0;

    std::unique_ptr<TDADataTable> cdsBatch;
    std::unique_ptr<TDADataTable> cdsSequence;
    QLabel *lblGoodsName;
    QLabel *lblGoodsCode;
    QLabel *lblSpecial;
    QLabel *lblUnit;
    QLabel *lblDate;
    TdxLayoutGroup *lcDateGroup;
    TcxGrid *cgBatch;
    TcxGridDBTableView *cvBatch;
    TcxGridDBColumn *cvBatchSelected;
    TcxGrid *cgSequence;
    TcxGridDBTableView *cvSequence;
    TdxLayoutGroup *lcSequenceGroup;
    TdxLayoutGroup *lcAddBatchGroup;
    QLineEdit *edBatchCode;
    TcxSpinEdit *edCostPrice;
    TybBaseInfoEdit *edFactory;
    QLineEdit *edArea;
    TcxDateEdit *edMadeDate;
    TcxDateEdit *edOverDate;
    QPushButton *btnAddBatch;
    QPushButton *btnNearColor;
    QPushButton *btnExpiredColor;
    QAction *actSelectAll;
    QAction *actSelectNone;
    QAction *actAddBatch;
    QAction *actGridCustomize;
    QAction *actDefaultColor;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    TqzGridColumnController *GridColumnController = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(int key) override;

private:
    void formShow();
    bool addBatchControlFocused() const;
    void setAll(int value);
    void showColors();
};
