#pragma once
// The report designer: the main page's bands one below the other with
// their objects, which the user moves, adds from the data tree (a field
// dropped on a band becomes a text object bound to it), edits and deletes,
// with undo and redo. Its commands are actions found by name ("Save",
// "Undo", "Delete" ...), which the designer window's menu binds one to one.
// Saving writes the report to its file name.

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QGraphicsScene;
class QGraphicsView;
class QTreeWidget;
class QUndoStack;
class TfrxBand;
class TfrxMemoView;
class TfrxReport;

class TfrxDesigner : public QWidget
{
    Q_OBJECT
public:
    explicit TfrxDesigner(TfrxReport *report, QWidget *parent = nullptr);
    ~TfrxDesigner() override;

    TfrxReport *Report() const { return m_report; }
    // The command of that name (the menu's English captions); nullptr for
    // a name the designer does not have.
    QAction *Command(const QString &name) const { return m_commands.value(name); }
    QStringList CommandNames() const { return m_commands.keys(); }

    bool Modified() const;
    void SetModified(bool modified);

    // A text object bound to the dataset's field, placed on the band at the
    // point (band coordinates): what a drop from the data tree does.
    TfrxMemoView *DropField(const QString &dataSetName, const QString &fieldName, TfrxBand *band, QPointF at);
    // Moves the object (undoable).
    void MoveObject(const QString &name, QPointF to);
    // Selected objects by name.
    void Select(const QStringList &names);
    QStringList Selection() const { return m_selection; }
    // Writes the report to its file name.
    void Save();
    QUndoStack *UndoStack() const { return m_undo.get(); }
    QTreeWidget *DataTree() const { return m_dataTree; }
    // Shows the report again after a change.
    void Rebuild();

signals:
    void Saved();

private:
    class View;
    friend class View;
    void addCommand(const QString &name, std::function<void()> run);
    void deleteSelection();
    void editSelection();
    void copySelection(bool cut);
    void paste();
    void reorderSelection(bool front);
    void fillDataTree();
    TfrxBand *bandAt(QPointF scenePoint, QPointF &bandPoint) const;
    void moved(const QString &name, QPointF to);

    TfrxReport *m_report;
    std::unique_ptr<QUndoStack> m_undo;
    QGraphicsScene *m_scene;
    View *m_view;
    QTreeWidget *m_dataTree;
    QHash<QString, QAction *> m_commands;
    QStringList m_selection;
    QHash<TfrxBand *, double> m_bandTops;
    // Copied objects, as texts of templates.
    QList<TfrxMemoView> m_clipboard;
    bool m_rebuilding = false;
};
