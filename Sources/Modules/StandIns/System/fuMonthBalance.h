#pragma once
// "月结存" and "反月结存": the shop's closings and reopenings, newest
// last, above the closing to make (its name, the last day it holds, a
// remark). 月结存 closes the period up to that day (the server's
// MonthBalance), 反月结存 reopens the latest closing (UnMonthBalance);
// each button is there for the user with that function's permit, which
// the server checks again, and each asks first. The server refuses while
// another client works on the profile; its word is shown and the dialog
// stays.

#include <QtWidgets/QDialog>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class TDADataTable;
class TcxGridDBTableView;

class TfmMonthBalance : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMonthBalance(QWidget *parent = nullptr);
    ~TfmMonthBalance() override;

    QLineEdit *edName;
    QDateEdit *edEndDate;
    QLineEdit *edRemark;
    QPushButton *btnBalance;
    QPushButton *btnUnBalance;
    TcxGridDBTableView *cvHistory;

    // The history as the server keeps it.
    TDADataTable *History() const { return m_history.get(); }
    // Reads the history again and proposes the next closing.
    void Refresh();

    static bool Execute(QWidget *parent = nullptr);

private:
    void balance();
    void unBalance();
    // The latest closing not reopened yet; 0 for none.
    qint64 lastClosing() const;

    std::unique_ptr<TDADataTable> m_history;
    bool m_changed = false;
};
