#pragma once
// The kit's data-aware tree list: the rows of a dataset as a tree, each
// row under the row whose key its parent field holds. A row whose parent
// is no row's key (the classes' root value -1, a blank) is a top node; so
// is a row whose parents loop back to it. When a row with the key -1
// exists (a query tree's "所有类别"), the top classes hang under it.

#include "cxLookAndFeels.h"

#include <QtWidgets/QTreeWidget>

#include <functional>

class TDAAbstractDataset;
class TcxImageList;

class TcxDBTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TcxDBTreeList(QWidget *parent = nullptr);

    // The dataset shown (not owned).
    TDAAbstractDataset *DataSet = nullptr;
    QString KeyField = QStringLiteral("ID_");
    QString ParentField = QStringLiteral("PARENTID");
    QString ListField = QStringLiteral("NAME_");
    // Node images: the index read from the field (none: no image), or
    // given per node by OnGetNodeImageIndex (which sees the field's index).
    TcxImageList *Images = nullptr; // not owned
    QString ImageIndexField;
    std::function<void(const QVariant &key, int &imageIndex)> OnGetNodeImageIndex;
    TcxLookAndFeel LookAndFeel;
    // Columns with a header: each shows a field, as Display writes its
    // value (unset: the value as text). None: one column of ListField and
    // no header.
    struct Column
    {
        QString FieldName;
        QString Caption;
        std::function<QString(const QVariant &value)> Display;
    };
    QList<Column> Columns;

    // Reads the dataset again (opening it when closed); the focused key
    // and the expanded nodes are kept where they still exist.
    void Refresh();
    // The key of the focused node (null when none).
    QVariant FocusedKey() const;
    // Focuses the node of the key; false when there is none.
    bool SetFocusedKey(const QVariant &key);
    // The node of a key (nullptr when none), its image index (-1 none).
    QTreeWidgetItem *NodeByKey(const QVariant &key) const;
    int NodeImageIndex(const QVariant &key) const;
    void FullExpand() { expandAll(); }
    void FullCollapse() { collapseAll(); }

    // With a data table: focusing a node makes its row the table's current
    // one, so edits bound to the table follow the tree.
    bool LocateOnFocus = false;

    // Drags. With DragEnabled a node may be dragged (inside the tree);
    // rows of a grid whose drag is on may be dropped on nodes. A drop is
    // offered to OnDragOver (source: the widget the drag began in; node:
    // the node under the pointer, nullptr over the empty area), which
    // accepts it; unset, only drags begun in the tree itself are accepted.
    // OnDragDrop then does the drop; unset, a node dropped on another one
    // is moved under it (its row's parent field takes the target's key,
    // its row is posted).
    bool DragEnabled = false;
    std::function<void(QObject *source, QTreeWidgetItem *node, bool &accept)> OnDragOver;
    std::function<void(QObject *source, QTreeWidgetItem *node)> OnDragDrop;
    // The steps of a drop as the tree takes them from the mouse: whether
    // it is accepted, and the drop itself (nothing when not accepted).
    bool DragOver(QObject *source, QTreeWidgetItem *node);
    void DragDrop(QObject *source, QTreeWidgetItem *node);
    // Puts the node's row under the parent (the root value -1 for a top
    // node) in the data table, refreshes, and keeps the node focused.
    // False when the move would put the node under itself or below it.
    bool MoveNode(const QVariant &key, const QVariant &parentKey);
    // Whether the second key is the first one or lies below it.
    bool IsSelfOrDescendant(const QVariant &key, const QVariant &other) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    void locateFocused();
};
