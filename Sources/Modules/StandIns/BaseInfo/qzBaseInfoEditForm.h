#pragma once
// The edit window of one goods, store house, employee, partner or VIP card
// record, and the editors the module registers for these kinds. The window
// shows a text box per field of its kind (a card its class and the day it
// is valid up to as a choice and a date), bound to its one-row table; a record
// another user edits shows that user's name and stays read-only. Its
// buttons are the editor's commands; "确定" saves and closes.

#include "BaseInfoObjects/qzBaseInfoEdit.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

#include <QtWidgets/QDialog>

#include <map>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;

class TfmListEdit : public QDialog, public IqzBaseInfoEditForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseInfoEditForm)
public:
    Q_INVOKABLE explicit TfmListEdit(QWidget *parent = nullptr);
    ~TfmListEdit() override;

    // IqzBaseInfoEditForm
    TDADataTable *GetDataTable() override { return &m_table; }
    TDARemoteDataAdapter *GetDataAdapter() override { return &m_adapter; }
    TDADataSource *GetDataSource() override { return &m_source; }
    // Takes the editor's kind: its fields and caption.
    void SetEditor(TqzBaseInfoEditor *editor) override;
    // The name must be given.
    bool CheckFormInput() override;

    TqzBaseInfoEditor *Editor() const { return m_editor; }
    // The text box of a field (nullptr when the kind has none).
    QLineEdit *Edit(const QString &fieldName) const;
    // The line naming who holds the record.
    QLabel *LockedLabel() const { return m_locked; }
    // Runs the command as the window's buttons do: a failure shows its
    // text and the window stays.
    bool Run(const std::function<void()> &command);

private:
    void showRecord();
    void fieldEdited(const QString &fieldName, const QString &text);
    void fieldChosen(const QString &fieldName, const QVariant &value);
    void addCardFields(QFormLayout &form);
    void showCardFields(bool readOnly);

    TDADataTable m_table;
    TDARemoteDataAdapter m_adapter;
    TDADataSource m_source{&m_table};
    TqzBaseInfoEditor *m_editor = nullptr;
    std::map<QString, QLineEdit *> m_edits;
    QLabel *m_locked = nullptr;
    QComboBox *m_cardClass = nullptr;
    QDateEdit *m_validity = nullptr;
    int m_listener = 0;
    bool m_showing = false;
};

// The editors of the four kinds: the permits of their list actions count.
class TqzListEditor : public TqzBaseInfoEditor
{
public:
    using TqzBaseInfoEditor::TqzBaseInfoEditor;
    qint64 GetBaseInfoActionId() override;
    const QMetaObject *GetEditFormClass() override { return &TfmListEdit::staticMetaObject; }
    // New records take the list's class.
    void DoNewRecord() override;
    // The checks of the base class, then the record's changes to the server.
    void DoSave() override;
};

// A card is issued valid for a year at the session's shop; it is saved
// with its number, unique among the cards ("卡号“…”已经存在！"), and a
// class ("请选择会员卡类型！").
class TqzVipCardEditor : public TqzListEditor
{
public:
    using TqzListEditor::TqzListEditor;
    void DoNewRecord() override;
    void DoSave() override;
};

// A partner is saved only while its receivable and payable in the session's
// shop are what they were when it was opened.
class TqzPartnerEditor : public TqzListEditor
{
public:
    using TqzListEditor::TqzListEditor;
    void AfterLoadRecord() override;

private:
    TDADataTable m_financial{QStringLiteral("PARTNERFINACIAL")};
};
