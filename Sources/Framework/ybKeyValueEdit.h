#pragma once
// The base-information lookup edit: it shows the chosen record's name
// while its value is the record's id, and its button (a double click, or
// Enter on typed text in a dialog) opens the selector of its kind with the
// typed text as search. A plain edit (TybBaseInfoEdit), one bound to a
// field (TybDBBaseInfoEdit), and grid columns through the properties.
//
// Selectors come from the select controller (SelectController()); without
// one the edit shows no names and opens nothing. A refused choice (vetoed,
// cancelled, no record) ends the click with the silent abort.

#include "qzTypes.h"

#include "cxEdit.h"

#include <functional>

class TDADataTable;
class TybBaseInfoEdit;

class TybBaseInfoEditProperties : public TcxLookupComboBoxProperties
{
    Q_OBJECT
public:
    explicit TybBaseInfoEditProperties(QObject *owner = nullptr);

    TqzSelectType SelectType = stGoods;
    bool OnlyLeaf = false;
    QString ParentCodeList;
    QString DisplayField = QStringLiteral("NAME_");
    bool OnlyBaseGoods = false;
    // May veto the selector (grid columns): set the flag to false.
    std::function<void(bool &canSelect)> BeforeSelect;
    // Receives the chosen id.
    std::function<void(qint64 resultId)> AfterSelect;

    // The record's display field for a key. An empty key shows "<全 部>"
    // in a plain edit without the focus, and nothing elsewhere (edit null:
    // a grid column).
    QString GetDisplayValueFromKey(const QVariant &key, const TybBaseInfoEdit *edit = nullptr) const;
    QString DisplayText(const QVariant &value) const override;
    // Copies the kind, display field, only-leaf, parent codes and
    // only-base-goods flag (not the events).
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;

    static QString AllText() { return QStringLiteral("<全 部>"); }
};

class TybBaseInfoEdit : public TcxLookupComboBox
{
    Q_OBJECT
public:
    explicit TybBaseInfoEdit(QWidget *parent = nullptr);

    TybBaseInfoEditProperties *Properties() const;
    QString DisplayValue() const override;
    // Data-aware edits never show "<全 部>".
    virtual bool DataAware() const { return false; }

    // The selection: index 0 a click or double click, any other the
    // confirmation of typed text (which opens nothing when the text names
    // the current record). Raises EqzAbort when the choice is refused.
    void DoButtonClick(int index) override;
    // Empties the value when the text was cleared.
    virtual void ResetContents();
    QWidget *GetParentForm() const;

protected:
    void DoDblClick() override;
    void DoEnter() override;
    void DoKeyUp(int key) override;
    // The search text: the typed text unless it names the current record.
    QString SearchText() const;
    // Swaps the selector's only-base-goods flag for the edit's, and back.
    struct GoodsScope;
};

class TybDBBaseInfoEdit : public TybBaseInfoEdit
{
    Q_OBJECT
public:
    explicit TybDBBaseInfoEdit(QWidget *parent = nullptr);
    ~TybDBBaseInfoEdit() override;

    // The field the value is bound to (the table not owned).
    void SetDataBinding(TDADataTable *table, const QString &fieldName);
    TDADataTable *DataTable() const { return m_table; }
    QString DataField() const { return m_field; }
    bool BindingReadOnly = false;

    bool DataAware() const override { return true; }
    void DoButtonClick(int index) override;
    void ResetContents() override;

private:
    void readField();

    TDADataTable *m_table = nullptr;
    QString m_field;
    int m_listener = 0;
};
