#pragma once
// The pick list of serial-number fast input ("序列号选择"): the stock
// entries that carry the typed number, with a check column. OK takes the
// checked rows, or the focused one when none is checked (the table is left
// filtered to them); an empty list closes as cancelled.

#include "fuDialogActionForm.h"

#include "DADataTable.h"

class TcxGrid;
class TcxGridDBTableView;
class TqzGridColumnController;

class TfmSequenceList : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmSequenceList(QWidget *parent = nullptr);
    ~TfmSequenceList() override;

    // A copy of the rows to choose from, with a "Selected" column.
    void SetRows(TDADataTable &rows);

    TDADataTable cdsMain;
    TcxGrid *gdSequenceList;
    TcxGridDBTableView *cvSequenceList;
    QAction *actGridCustomize;

    void InitForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void actOkExecute();

    TqzGridColumnController *m_columns = nullptr;
};
