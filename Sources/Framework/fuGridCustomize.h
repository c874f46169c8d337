#pragma once
// The column dialog of one grid ("列配置"): a row per column of the grid
// column controller, with its caption, custom caption, width, visibility
// and alignment; up and down change the order. Apply saves the layout and
// keeps the dialog open, OK saves and closes, exit closes without saving
// what was not applied.
//
// TqzGridCustomizeEditor is the list of one controller's columns that both
// this dialog and the two-grid dialog show.

#include "fuDialogActionForm.h"

#include "cxGrid.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>

class QPushButton;
class TcxGrid;
class TcxGridDBTableView;
class TDADataTable;
class TqzGridColumnController;

class TqzGridCustomizeEditor : public QObject
{
    Q_OBJECT
public:
    // The table of the controller's properties in the order of their
    // positions, and the grid that shows it (a child of parent).
    TqzGridCustomizeEditor(TqzGridColumnController *controller, QWidget *parent, bool askReadOnly);
    ~TqzGridCustomizeEditor() override;

    TqzGridColumnController *Controller() const { return m_controller; }
    TDADataTable *Table() const { return m_table.get(); }
    TcxGrid *Grid() const { return m_grid; }
    TcxGridDBTableView *View() const { return m_view; }

    // Refills the table from the controller.
    void RefreshGrid();
    // Every row's Position becomes its place in the table (0 first).
    void RefreshOrder();
    // Moves the current row one place; false at the end of the table.
    bool MoveUp();
    bool MoveDown();
    // Sets the row's Visible as the user's check box would, with the
    // coupled columns and the read-only check.
    void SetRowVisible(int row, bool visible);
    // Gives each row's settings to its property and saves the layout; the
    // controller's OnChangeVisible runs for each when asked.
    void Apply(bool withVisibleEvent);

private:
    void visibleChanged();
    void swapRows(int a, int b);
    void snapshot();

    QPointer<TqzGridColumnController> m_controller;
    std::unique_ptr<TDADataTable> m_table;
    // The grid goes with the form's layout, which may go first.
    QPointer<TcxGrid> m_grid;
    QPointer<TcxGridDBTableView> m_view;
    bool m_askReadOnly;
    bool m_handling = false;
    int m_listener = 0;
    QHash<QString, bool> m_visible; // Visible by Name, as last seen
};

class TfmGridCustomize : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmGridCustomize(TqzGridColumnController *controller, QWidget *parent = nullptr);
    ~TfmGridCustomize() override;

    TqzGridCustomizeEditor *Editor() const { return m_editor; }
    QPushButton *btnUp;
    QPushButton *btnDown;
    QPushButton *btnApply;

    void RefreshGrid() { m_editor->RefreshGrid(); }
    void Apply();
    void Ok();

private:
    TqzGridCustomizeEditor *m_editor;
};
