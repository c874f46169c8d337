#pragma once
// A table in memory: fields, rows and a current row, as the client holds
// the datasets it received and the server holds rows it built. Edits are
// logged: the table gives them as a delta to send, and takes the result
// back once the server applied it.
//
//     TDADataTable goods;
//     streamer.ReadDataset("Goods", goods);
//     goods.Edit();
//     goods.FieldByName("NAME_").SetValue(name);
//     goods.Post();
//     TDADelta delta = goods.GetDelta();

#include "DAAbstractDataset.h"
#include "DADelta.h"

#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>

class TDAFilterExpression;

// A row kept by its identity, valid while the row exists (not its place:
// sorting and filtering move rows).
struct TDABookmark
{
    int RecId = 0;
    bool IsValid() const { return RecId != 0; }
    friend bool operator==(const TDABookmark &a, const TDABookmark &b) { return a.RecId == b.RecId; }
};

enum class TDALocateOption { CaseInsensitive = 1, PartialKey = 2 };
enum class TDASortDirection { Ascending, Descending };
Q_DECLARE_FLAGS(TDALocateOptions, TDALocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDALocateOptions)

class TDADataTable : public TDAAbstractDataset
{
public:
    explicit TDADataTable(const QString &logicalName = QString());
    ~TDADataTable() override;

    // Fields are defined while the table holds no rows.
    TDAField &AddField(const TDAFieldDef &def);
    // Replaces the fields; the rows and the change log go.
    void SetFieldDefs(const QList<TDAFieldDef> &defs);

    // Open makes the table usable (rows may be added); Close empties it.
    void Open() override;
    void Close() override;
    bool Active() const override { return m_active; }
    TDADatasetState State() const override;

    // The rows the filter lets through, in the order of the sort.
    int RecordCount() const { return int(m_view.size()); }
    // The values of a posted row (0-based among those above), in field
    // order.
    const QList<QVariant> &RowValues(int index) const;
    bool IsEmpty() const { return m_view.empty(); }
    void First() override;
    void Next() override;
    void Prior();
    void Last();
    bool Eof() const override;
    bool Bof() const;
    int RecNo() const { return m_current + 1; } // 1 for the first row; 0 when empty
    void SetRecNo(int recNo);

    QVariant FieldValue(int index) const override;
    QVariant OldFieldValue(int index) const override;
    // Raises while the table is read-only, and for a calculated field
    // outside the calculation handler.
    void SetFieldValue(int index, const QVariant &value) override;

    // Editing, one row at a time: Append or Edit, set values, Post (or
    // Cancel). Delete removes the current row. A read-only table refuses
    // the first three and Delete.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // A field of the row being edited or inserted took a value since Edit
    // or Append.
    bool Modified() const { return m_modified; }

    // Refuses edits (loading rows still works).
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Events. A handler that raises cancels what it was called for and the
    // exception goes on to the caller: before-insert leaves the table as it
    // was; after-insert drops the new row; before-post leaves the row
    // unposted, still being edited. They run while controls are disabled.
    using TableEvent = std::function<void(TDADataTable &table)>;
    void SetBeforeInsert(TableEvent handler) { m_beforeInsert = std::move(handler); }
    void SetAfterInsert(TableEvent handler) { m_afterInsert = std::move(handler); }
    void SetBeforePost(TableEvent handler) { m_beforePost = std::move(handler); }
    const TableEvent &BeforeInsert() const { return m_beforeInsert; }
    const TableEvent &AfterInsert() const { return m_afterInsert; }
    const TableEvent &BeforePost() const { return m_beforePost; }
    // Fills the calculated fields of a row (the current one while it runs,
    // state CalcFields): for each row loaded or posted, and for the row
    // being edited after each change. Setting it calculates every row.
    void SetOnCalcFields(TableEvent handler);
    const TableEvent &OnCalcFields() const { return m_onCalcFields; }
    // Calculates every row again, the lookup fields from their sources as
    // they are now (TDAFieldDef::LookupSource) and the calculated ones by
    // the handler.
    void CalculateRows();

    // Bookmarks: a row found again after sorts, filters and edits of
    // others. Going to one whose row is gone, or is filtered out, raises.
    TDABookmark GetBookmark() const;
    bool BookmarkValid(const TDABookmark &bookmark) const;
    void GotoBookmark(const TDABookmark &bookmark);
    void FreeBookmark(TDABookmark &bookmark) { bookmark = TDABookmark(); }

    // Makes the first row (in sort order, through the filter) whose fields
    // (names separated by ';') hold the values current; false, the current
    // row kept, when none does. Values are compared in the field's type;
    // with CaseInsensitive texts ignore letter case, with PartialKey a text
    // needs only to begin with the value.
    bool Locate(const QString &keyFields, const QVariantList &values, TDALocateOptions options = {});
    // The place (0-based among the rows shown) of the row Locate would
    // make current, or -1; the current row and an edit stay as they are.
    int FindRow(const QString &keyFields, const QVariantList &values, TDALocateOptions options = {}) const;

    // Sorting by fields (names separated by ';', ascending, texts by code
    // point); empty keeps the rows in the order they came. Setting it
    // leaves any named index.
    QString IndexFieldNames() const { return m_sortFields.join(u';'); }
    void SetIndexFieldNames(const QString &fields);
    // Sorts by the fields, each in its own direction (a field without one
    // ascending); raises for a field the table lacks. Like setting the
    // field names, it leaves any named index.
    void Sort(const QStringList &fields, const QList<TDASortDirection> &directions);
    // Named indexes: fields separated by ';', optionally ignoring letter
    // case and descending. Naming one sorts by it; empty: no sort.
    void AddIndex(const QString &name, const QString &fields, bool caseInsensitive = false, bool descending = false);
    QString IndexName() const { return m_indexName; }
    // Raises for a name that was not added.
    void SetIndexName(const QString &name);

    // The filter text (DAFilterExpression.h), used while Filtered is on:
    // only the rows that pass are counted, shown and reached. A text that
    // does not read raises when it would be used, and the filter stays as
    // it was.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool on);

    // Replaces the rows with every row of the dataset (opening it when it
    // is closed), and the fields with its fields when the table has none.
    // Loaded rows are not changes.
    void LoadFromDataset(TDAAbstractDataset &source, int maxRows = -1);
    // Adds a loaded row (values in field order, of the fields' types).
    void AddLoadedRow(QList<QVariant> values);
    void ClearRows();

    // Whether edits are logged (on by default).
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool on) { m_logChanges = on; }
    bool HasDelta() const;
    // The logged changes, in the order they were first made, over the
    // fields that are written back; named after the table.
    TDADelta GetDelta() const;
    // The changes were applied: the log is cleared. With the server's
    // answer, resolved inserts and updates take the values it sent back.
    void MergeDelta(const TDADelta *result = nullptr);
    // Undoes every logged change.
    void CancelUpdates();

    // The field-change handler: runs after a field of the row being edited
    // took a value (empty: none). A handler may set fields again.
    using FieldChangeHandler = std::function<void(TDADataTable &table, TDAField &field)>;
    const FieldChangeHandler &OnFieldChange() const { return m_onFieldChange; }
    void SetOnFieldChange(FieldChangeHandler handler) { m_onFieldChange = std::move(handler); }

    // The controls shown over the table (grids) hear of every change of its
    // rows, values, state or current row. While controls are disabled
    // (nested) they hear nothing; enabling them tells them once. A control
    // that may outlive the table gives what to do when the table goes; the
    // listener is gone then.
    int AddDataListener(std::function<void()> listener, std::function<void()> tableGone = nullptr);
    void RemoveDataListener(int id);
    // Controls are disabled in counts (nested); events still run.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }
    int DisableControlsCount() const { return m_controlsDisabled; }

private:
    struct Row
    {
        QList<QVariant> values;
        int recId = 0;
    };
    struct Logged
    {
        TDAChangeType type;
        QList<QVariant> original;
        int order;
    };

    struct Index
    {
        QStringList fields;
        bool caseInsensitive = false;
        bool descending = false;
    };

    void checkActive() const;
    void checkWritable() const;
    void changed();
    Row *rowByRecId(int recId);
    void log(const Row &before, TDAChangeType type);
    // The row at a place among those shown.
    Row &shown(int position) { return m_rows[size_t(m_view[size_t(position)])]; }
    const Row &shown(int position) const { return m_rows[size_t(m_view[size_t(position)])]; }
    int currentRecId() const;
    // Sorts and filters the rows again; the row of that id stays current
    // when it is still shown.
    void rebuildView(int keepRecId);
    void rebuildView() { rebuildView(currentRecId()); }
    bool filterInForce() const;
    bool passes(const Row &row) const;
    void sortRows();
    void calcRow(Row &row);
    QVariant lookedUp(const TDAField &field, const Row &row) const;

    std::vector<Row> m_rows; // every row, in sort order
    std::vector<int> m_view; // places in m_rows of the rows shown
    int m_current = -1;      // place in m_view
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    TDADatasetState m_state = TDADatasetState::Inactive;
    Row m_buffer;
    int m_nextRecId = 1;
    bool m_logChanges = true;
    QHash<int, Logged> m_log; // by record id
    int m_nextOrder = 0;
    FieldChangeHandler m_onFieldChange;
    struct Listener
    {
        std::function<void()> changed, gone;
    };
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    int m_controlsDisabled = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_bulkLoading = false;
    bool m_inBeforePost = false;
    TableEvent m_beforeInsert, m_afterInsert, m_beforePost, m_onCalcFields;
    Row *m_calcRow = nullptr; // the row being calculated
    TDADatasetState m_stateBeforeCalc = TDADatasetState::Browse;
    QStringList m_sortFields;
    bool m_sortCaseInsensitive = false;
    QList<bool> m_sortDescending; // per sort field
    QString m_indexName;
    QHash<QString, Index> m_indexes; // by upper-case name
    QString m_filterText;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    std::shared_ptr<const TDAFilterExpression> m_filter; // read from the text while filtered
};
