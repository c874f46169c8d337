#pragma once
// The store places (货位) of one goods: where it lies and how much, how
// often it went in and out there, the goods' stock over all store houses and
// the part not yet assigned to a place, and what else lies in the current
// place. Places are added, deleted and changed here; GetStorePlace shows the
// dialog for a bill line to pick a place. All quantities are in the goods'
// base unit.

#include "fuDialogActionForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class TDADataSource;
class TDADataTable;
class TDARemoteDataAdapter;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TcxSpinEdit;
class TdxLayoutGroup;
class TdxLayoutItem;
class TqzGridColumnController;
class TybBaseInfoEdit;

class TfmStorePlaceManage : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmStorePlaceManage(QWidget *parent = nullptr);
    ~TfmStorePlaceManage() override;

    void InitForm() override;
    // Only the current row of the place grid stays selected, and the grid
    // has the focus.
    void FocuseGrid();
    // The sum of the places' quantities (the grid's footer); 0 when none.
    double GetAssignedQty() const;
    void RefreshCanAssignQty();
    void RefreshStockInfo(qint64 goodsId);
    // The summary and the goods of the current place.
    void LoadGoodsByPlace();

    // Handlers.
    void actQueryExecute();
    void actSelectExecute();
    void actAddExecute();
    void actDeleteExecute();
    void actSaveExecute();
    void actSaveUpdate();
    void actGridCustomizeExecute();
    void actOkExecute();
    void cdsGoodsStorePlaceBeforePost(TDADataTable &table);
    void cvStorePlaceCellDblClick();
    void cvStorePlaceQtyPropertiesEditValueChanged();
    void cvStorePlaceSelectionChanged();
    void lcMainGroup9Expanded();
    void edGoodsPropertiesAfterSelect();

    // The place OK chose.
    QString ChosenPlace;
    bool Initialized = false;

    std::unique_ptr<TDARemoteDataAdapter> DataAdapter;
    std::unique_ptr<TDADataTable> cdsGoodsStorePlace;
    std::unique_ptr<TDADataTable> cdsStockInfo;
    std::unique_ptr<TDADataTable> cdsStorePlaceInfo;
    std::unique_ptr<TDADataTable> cdsGoods;

    TybBaseInfoEdit *edGoods;
    TcxSpinEdit *edStockQty;
    TcxSpinEdit *edCanAssignQty;
    QLineEdit *edStorePlaceName;
    QLineEdit *edLastGoods;
    TcxDateEdit *edLastDate;
    TcxSpinEdit *edTotalQty;
    TcxSpinEdit *edClassCount;
    TcxGrid *StorePlaceGrid;
    TcxGridDBTableView *cvStorePlace;
    TcxGridDBColumn *cvStorePlaceName;
    TcxGridDBColumn *cvStorePlaceQty;
    TcxGridDBColumn *cvStorePlaceInTimes;
    TcxGridDBColumn *cvStorePlaceOutTimes;
    TcxGrid *GoodsInfo;
    TcxGridDBTableView *cvGoodsInfo;
    TcxGridDBColumn *cvGoodsInfoQty;
    TdxLayoutItem *lcMainItem4;
    TdxLayoutGroup *lcMainGroup9;
    QAction *actQuery;
    QAction *actSelect;
    QAction *actAdd;
    QAction *actDelete;
    QAction *actSave;
    QAction *actGridCustomize;
    QPushButton *btnQuery;
    QPushButton *btnSelect;
    QPushButton *btnGridCustomize;
    TqzGridColumnController *GridColumnController = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 goodsId() const;
    bool m_showing = false;
    // The fields of a new row are being set: no post yet.
    bool m_filling = false;
};

// Shows the store places of the goods and answers the place chosen with
// OK (empty: closed otherwise). Without ACanSelect there is no "选择货位" and
// a double click does not choose. The first query's errors reach the caller.
QString GetStorePlace(qint64 goodsId, bool canSelect);
