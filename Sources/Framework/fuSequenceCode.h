#pragma once
// The modal dialog of one bill line's serial numbers. In entry mode
// (stInput) numbers are typed, made in batches or read from a text file;
// in selection mode (every other type) the numbers in stock are listed to
// be ticked, and a typed number that is not in stock is added in red. The
// dialog works on its own table (cdsMain), filled from the line's rows and
// the stock; OK writes the ticked rows back into the bill's serial-detail
// table, with one block of ids.
//
// While cdsMain is read-only (an audited or red-worded bill) there is no
// OK, nothing can be added or deleted and the tip says why.

#include "fuDialogActionForm.h"

#include "qzConsts.h"

#include <QtCore/QHash>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TDADataSource;
class TDADataTable;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TfmSequenceCode : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmSequenceCode(TqzSequenceSupportType supportType, QWidget *parent = nullptr);
    ~TfmSequenceCode() override;

    TqzSequenceSupportType SupportType;
    // The keys written into every new row.
    qint64 GoodsId = 0, BillId = 0, BillDetailId = 0;
    qint64 StoreHouseId = 0, BatchId = 0;
    // The numbers in stock (selection mode; not owned).
    TDADataTable *StocksDataSet = nullptr;
    bool ShowSelectedColumn = true;
    bool SelectOnly = false;
    bool ShowRemarkColumn = true;

    // The bill's serial-detail table (filtered to the line); fills the
    // dialog. Its before-post handler is the dialog's until the dialog
    // goes.
    void SetDataSource(TDADataSource *dataSource);
    TDADataTable *DataSet() const;
    // The ticked rows into the serial-detail table, replacing the line's.
    void SaveToDataSet();
    // Adds the lines of a text file (blank lines and numbers already
    // listed skipped, lines over 100 characters refused with a tip).
    void LoadFromFile(const QString &fileName);
    bool EntryMode() const { return SupportType == qzConsts::stInput; }

    std::unique_ptr<TDADataTable> cdsMain;
    QLabel *lbGoodsName, *lbGoodsCode, *lbSpecail, *lbStockCheckDate;
    QWidget *lcStockCheckDate;
    TcxGrid *cgSequenceCodeList;
    TcxGridDBTableView *cvSequenceCodeList;
    TcxGridDBColumn *colSelected, *colSequenceCode, *colRemark, *colIsNew;
    QWidget *gbInput;
    QLineEdit *edFreecode;
    QPushButton *btnAdd;
    QLineEdit *edPrefix, *edPostfix;
    QSpinBox *edStartNumber, *edEndNumber, *edDigit;
    QPlainTextEdit *edRemark;
    QWidget *lcRemark;
    QLabel *lblTip;
    QAction *actDel, *actDelAll, *actBatchAdd, *actLoadFromFile;

    // Event handlers.
    void btnAddClick();
    void actBatchAddExecute();
    void actLoadFromFileExecute();
    void actDelExecute();
    void actDelAllExecute();
    void actOkExecute();
    // The state of OK, the delete actions, the input group and the tip.
    void RefreshUI();

protected:
    void showEvent(QShowEvent *event) override;
    // Enter in 手工录入 adds the number (a scanner ends each with Enter),
    // instead of moving to the next control.
    bool FormKeyDown(int key) override;

private:
    void copyDataSet();
    void appendCode(const QString &code);
    bool codeExists(const QString &code) const;
    void addCode(const QString &code);
    void deleteCode(const QString &code);
    bool locateExact(const QString &code);
    void focusGridRecord();
    void doBeforePost(TDADataTable &table);

    TDADataSource *m_dataSource = nullptr;
    std::function<void(TDADataTable &)> m_previousBeforePost;
    // Every number in cdsMain, letter case ignored, with how often.
    QHash<QString, int> m_codeList;
};
