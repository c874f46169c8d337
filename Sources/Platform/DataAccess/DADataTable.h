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

#include <functional>
#include <map>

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

    int RecordCount() const { return int(m_rows.size()); }
    // The values of a posted row (0-based), in field order.
    const QList<QVariant> &RowValues(int index) const;
    bool IsEmpty() const { return m_rows.empty(); }
    void First() override;
    void Next() override;
    void Prior();
    void Last();
    bool Eof() const override;
    bool Bof() const;
    int RecNo() const { return m_current + 1; } // 1 for the first row; 0 when empty
    void SetRecNo(int recNo);

    QVariant FieldValue(int index) const override;
    void SetFieldValue(int index, const QVariant &value) override;

    // Editing, one row at a time: Append or Edit, set values, Post (or
    // Cancel). Delete removes the current row.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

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
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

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

    void checkActive() const;
    void changed();
    Row *rowByRecId(int recId);
    void log(const Row &before, TDAChangeType type);

    std::vector<Row> m_rows;
    int m_current = -1;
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
};
