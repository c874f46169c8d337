#pragma once
// Serial numbers on the lines of a bill. On bill types that support them,
// each line of serial-managed goods keeps its own list of serial numbers in
// the bill's serial-detail table, and the line's quantity is the count of
// that list. The bill handler makes one processor (its class
// SequenceProcessorClass, which a plug-in may replace) and asks it to:
// fit the quantity column (double click opens the serial-number dialog),
// load the numbers in stock for out-going lines, take numbers from a fast
// input, and check counts and duplicates before a save.
//
// Every operation needs a bill handler: without one it raises
// "不是单据功能类！".

#include "qzConsts.h"

#include <QtCore/QObject>

#include <map>
#include <memory>

class TDADataTable;
class TcxCustomEditProperties;
class TcxGridDBColumn;
class TqzBillActionHandler;
class TqzGoodsInfo;

class TqzBillSequenceProcessor : public QObject
{
    Q_OBJECT
public:
    explicit TqzBillSequenceProcessor(TqzBillActionHandler *actionHandler);
    ~TqzBillSequenceProcessor() override;

    // Execute does nothing while false.
    bool Enabled = true;
    // Handed to the dialog: the check and remark columns in selection
    // mode, and whether OK leaves the bill's rows alone (a subclass reads
    // the dialog's rows in DoAfterSequenceCodeEdited).
    bool ShowSelectedColumn = true;
    bool SelectOnly = false;
    bool ShowRemarkColumn = true;
    // The batch and goods of the line the dialog opens for (goods not
    // owned), set before Execute.
    qint64 BatchId = 0;
    TqzGoodsInfo *GoodsInfo = nullptr;
    // Per line id: the store house its serial numbers were chosen in.
    std::map<qint64, qint64> BillOutStockList;

    // The numbers in stock that the current line may take.
    TDADataTable *StocksDataSet() const { return m_stocks.get(); }
    TqzBillActionHandler *ActionHandler() const;

    // The line's store house: the source one on splits, moves and repair
    // conversions, the destination one on every other bill.
    virtual qint64 GetStoreHouseId();
    // A double click on the quantity cell: the dialog for the current line.
    virtual void OnQtyDblClick(QObject *sender);
    virtual void AddQtyColumnEventHandler(TcxGridDBColumn *column);
    virtual void ClearQtyColumnEventHandler(TcxGridDBColumn *column);
    virtual void SetQtyColumnReadOnly(TcxGridDBColumn *column, bool readOnly);
    // The count check of the current line: a serial-managed line whose
    // whole quantity differs from its number of serial rows is refused
    // with a tip and a silent abort.
    virtual void CheckSequenceBeforeSave();
    // The quantity columns take the calculator and the serial-number hook.
    virtual void InitQtyColumns(const QList<TcxGridDBColumn *> &columns);
    // The serial-number dialog for the current line.
    virtual void Execute();
    // The serial-detail table shows the current line's rows only.
    virtual void FilterSequenceDataSet();
    // The numbers in stock for the current line, less those it holds.
    virtual void FillStocksDataSet();
    // After the dialog closed with OK; the line's quantity follows its rows.
    virtual void DoAfterSequenceCodeEdited(TDADataTable *dataSet);
    // True (line focused, tip shown) when one goods has the same serial
    // number twice in the bill; numbers are compared exactly.
    virtual bool CheckDuplicated();

    // The line's support type: the bill type's; on dynamic bills the
    // line's direction decides.
    TqzSequenceSupportType GetSupportType();
    qint64 GetGoodsId();
    qint64 GetBillId();
    qint64 GetBillDetailId();

    // The quantity column's editor hook, each time a cell is edited.
    void GetPropertiesForEdit(TcxGridDBColumn *column, TcxCustomEditProperties *&properties);
    void OnQtyButonClick(QObject *sender, int buttonIndex);
    // The line's quantity := its number of serial rows (left unposted).
    void RefreshDetailQty();
    // Serial rows for the current line from a fast input (fields
    // SEQUENCECODE and Remark), with one block of ids: reserved here, or,
    // from a caller that reserved the ids of several lines at once, the
    // ids from firstId on.
    void AddSequenceCodeFast(TDADataTable &dataSet, qint64 firstId = 0);
    void AddOutStockList(qint64 detailId, qint64 storeHouseId);
    void ClearBillOutStockList();
    // Every line with its store house, from the lines on screen.
    void RefreshBillOutStockList();

protected:
    // The dialog is modal; a subclass may show another.
    virtual int ShowDialog(QWidget *dialog);

private:
    TqzBillActionHandler *m_handler;
    std::unique_ptr<TDADataTable> m_stocks;
};
