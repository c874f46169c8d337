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
};
