#pragma once
// The bill module's choice of a reference bill: the server's bills of the
// kind, newest first, above the lines of the focused one with a check
// column ("Checked"); "确定" takes the focused bill and its ticked lines.
// The caption names the kind by its name in the bill types (the code when
// they lack it).

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class TDADataTable;
class TcxGridDBTableView;

class TfmRefBillSelect : public QDialog
{
    Q_OBJECT
public:
    // loadLines answers the lines of a bill by its id.
    TfmRefBillSelect(const QString &refBillTypeCode, std::unique_ptr<TDADataTable> bills,
                     std::function<std::unique_ptr<TDADataTable>(qint64)> loadLines, QWidget *parent = nullptr);
    ~TfmRefBillSelect() override;

    // The focused bill and its lines (each line's "Checked" 1 or 0).
    TDADataTable *Bills() const { return m_bills.get(); }
    TDADataTable *Lines() const { return m_lines.get(); }
    TcxGridDBTableView *BillView() const { return m_billView; }
    TcxGridDBTableView *LineView() const { return m_lineView; }
    // Focuses the bill of the row and shows its lines.
    void ChooseBill(int row);
    // Ticks every line, or none.
    void CheckAllLines(bool checked);

private:
    void showLines();

    std::unique_ptr<TDADataTable> m_bills;
    std::unique_ptr<TDADataTable> m_lines;
    std::function<std::unique_ptr<TDADataTable>(qint64)> m_loadLines;
    TcxGridDBTableView *m_billView;
    TcxGridDBTableView *m_lineView;
    qint64 m_shownBill = -1;
};
