#pragma once
// The dialog "支付方式": one amount per payment type in use, for the
// payment rows of a bill. On "确定" it gives the summary ("现金 100;银行转账
// 50.5"), the exact total, and writes the amounts back into the bill's
// payment rows: an amount above 0 edits or appends the row of its type, any
// other deletes it. Types no longer in use are not offered, and their rows
// stay as they are.
//
//     TfmPaymentTypeEditor &dialog = TfmPaymentTypeEditor::Instance();
//     dialog.SetDataSource(payments); dialog.SetListSource(types); ...
//     if (dialog.exec() == QDialog::Accepted && dialog.CanEdit())
//         dialog.SaveToBillPaymentDataSet();
//     TfmPaymentTypeEditor::Free();

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QAction;
class TDADataSource;
class TDADataTable;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

// Gives the id of a new payment row.
using TGetIdEvent = std::function<void(qint64 &id)>;

class TfmPaymentTypeEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPaymentTypeEditor(QWidget *parent = nullptr);
    ~TfmPaymentTypeEditor() override;

    // The one dialog of the program, made when first asked for and freed at
    // the end of each use.
    static TfmPaymentTypeEditor &Instance();
    static bool Exists();
    static void Free();

    bool CanEdit() const { return m_canEdit; }
    // Amounts are typed only while the payment table may be changed.
    void SetCanEdit(bool value);
    void SetDataSource(TDADataSource *source) { m_dataSource = source; }
    void SetListSource(TDADataSource *source) { m_listSource = source; }
    TDADataSource *DataSource() const { return m_dataSource; }
    TDADataSource *ListSource() const { return m_listSource; }

    QString Summary;
    double Total = 0;
    qint64 BillId = 0;
    // Amounts below zero are money paid back (a bill whose amount may be
    // negative); otherwise they are refused.
    bool AllowNegative = false;
    TGetIdEvent OnGetNewId;

    // A row per payment type in use, its amount 0.
    void InitMemDataSet();
    // The amounts of the bill's payment rows.
    void LoadFromBillPaymentDataSet();
    // The amounts into the bill's payment rows.
    void SaveToBillPaymentDataSet();
    // Summary and Total of the amounts above 0.
    void BuildReturnValue();
    // Whether a memory row counts: its amount a number above 0.
    bool DoFilterRecord(TDADataTable &table) const;
    // A new payment row: its id, times, bill and amount 0.
    void DoNewRecord(TDADataTable &table);
    // A payment row needs a type and an amount of at least 0.
    void DoBeforePost(TDADataTable &table);

    // The amounts: "PaymentTypeId", "PaymentTypeName", "Total".
    TDADataTable &mdPaymentType() const { return *m_amounts; }
    TcxGridDBTableView *View() const { return m_view; }
    TcxGridDBColumn *AmountColumn() const { return m_amountColumn; }
    QAction *actOk;
    QAction *actCancel;

    void actOkExecute();
    void actCancelExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    TDADataTable *payments() const;
    TDADataTable *types() const;

    TDADataSource *m_dataSource = nullptr;
    TDADataSource *m_listSource = nullptr;
    bool m_canEdit = true;
    std::unique_ptr<TDADataTable> m_amounts;
    TcxGrid *m_grid;
    TcxGridDBTableView *m_view;
    TcxGridDBColumn *m_amountColumn;
};
