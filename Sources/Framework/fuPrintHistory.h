#pragma once
// The print history of a bill ("打印历史"): the PRINTLOG rows of the bill,
// read-only, with the number of prints under the first column.

#include "fuDialogActionForm.h"

#include <memory>

class TDADataTable;
class TcxGridDBTableView;

class TfmPrintHistory : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmPrintHistory(QObject *actionObject = nullptr, QWidget *parent = nullptr);
    ~TfmPrintHistory() override;

    void LoadPrintHistory(qint64 billId);

    TcxGridDBTableView *tvHistory;
    TDADataTable *cdsHistory() const { return m_history.get(); }

private:
    std::unique_ptr<TDADataTable> m_history;
};
