#pragma once
// Serial-number fast input on a bill form ("序列号快速录入", F11): each
// number typed or scanned puts the goods that carry it in the bill's store
// house on a new line with that number. A number in several stock entries
// opens the pick list. The dialog stays open for the next number, its text
// selected so that the next scan replaces it.

#include "fuDialogActionForm.h"

class QLineEdit;
class TDADataTable;
class TqzBillActionForm;
class TqzBillActionHandler;

class TfmSequenceFastInput : public TqzDialogActionForm
{
    Q_OBJECT
public:
    // The bill form owns the dialog.
    explicit TfmSequenceFastInput(TqzBillActionForm *billForm);

    // Shows the dialog for the bill form modally; it is freed when closed.
    static void Execute(TqzBillActionForm *billForm);
    // The stock entries of the number in the store house, from the
    // profile's P_GETSEQLIST_BYCODE with bound parameters.
    static void QueryStock(const QString &sequenceCode, qint64 storeHouseId, TDADataTable &rows);

    QLineEdit *edSequenceCode;
    // The store house of the last number (0 before one).
    qint64 StoreHouseId = 0;

    // OK: the number in the field, added.
    void InputSequence();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(int key) override;

private:
    // Lines for the rows, the first filling the current line.
    void addRows(TDADataTable &rows);

    TqzBillActionForm *m_billForm;
    TqzBillActionHandler *m_handler;
};
