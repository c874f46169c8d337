#pragma once
// Data-aware controls of the plug-in forms beside the kit's bound edits:
// a memo bound to a text field, and a look-up combo that shows the list
// field of a look-up table and writes the chosen row's key into a field.
// Each follows the table's current row; the tables are not owned and may
// go first.

#include "cxMemo.h"

#include <QtCore/QVariant>
#include <QtWidgets/QComboBox>

class TDADataSource;
class TDADataTable;
class TcxCustomEdit;
class TcxDBEditBinding;

// A text edit bound to the field (the binding is the edit's child).
TcxCustomEdit *NewDBTextEdit(QWidget *parent, const QString &name, TDADataTable *table, const QString &fieldName);
// The binding of an edit made by NewDBTextEdit (nullptr when none).
TcxDBEditBinding *DBBindingOf(const TcxCustomEdit *edit);

class TqzDBMemo : public TcxMemo
{
    Q_OBJECT
public:
    TqzDBMemo(QWidget *parent, TDADataTable *table, const QString &fieldName);
    ~TqzDBMemo() override;
    QString DataField() const { return m_field; }
    void Refresh();

private:
    void write();

    TDADataTable *m_table;
    QString m_field;
    int m_listener = 0;
    bool m_busy = false;
};

class TqzDBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    TqzDBLookupComboBox(QWidget *parent, TDADataTable *table, const QString &fieldName);
    ~TqzDBLookupComboBox() override;

    QString DataField() const { return m_field; }
    QString KeyField = QStringLiteral("ID_");
    QString ListField = QStringLiteral("NAME_");
    // The rows to choose from (not owned); the items are read again from
    // it by Refresh. Setting it reads them.
    void SetListSource(TDADataSource *source);
    TDADataSource *ListSource() const { return m_source; }
    // Items from the list source, then the field's value shown.
    void Refresh();
    // The key shown (null when none); choosing writes it into the field.
    QVariant Key() const;
    void SetKey(const QVariant &key);

private:
    void showField();
    void write();

    TDADataTable *m_table;
    QString m_field;
    TDADataSource *m_source = nullptr;
    int m_listener = 0;
    bool m_busy = false;
};
