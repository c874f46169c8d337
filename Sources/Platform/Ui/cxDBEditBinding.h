#pragma once
// Binds an edit to a field of a data table, as the kit's data-aware edits
// are: the edit shows the field of the current row whenever the table
// changes, and a value the user enters is written to the field (the row put
// into edit state first).
//
//     auto *binding = new TcxDBEditBinding(edBillDate, &bill, "BILLDATE");
//
// The binding is a child of the edit; the table is not owned and may go
// first.

#include <QtCore/QObject>
#include <QtCore/QString>

class TDADataTable;
class TcxCustomEdit;

class TcxDBEditBinding : public QObject
{
    Q_OBJECT
public:
    TcxDBEditBinding(TcxCustomEdit *edit, TDADataTable *table, const QString &fieldName);
    ~TcxDBEditBinding() override;

    TDADataTable *DataTable() const { return m_table; }
    QString DataField() const { return m_field; }
    // Reads the field into the edit again.
    void Refresh();

private:
    void write();

    TcxCustomEdit *m_edit;
    TDADataTable *m_table;
    QString m_field;
    int m_listener = 0;
    bool m_busy = false;
};
