#pragma once
// The kit's data-aware tree list: the rows of a dataset as a tree, each
// row under the row whose key its parent field holds.

#include "cxLookAndFeels.h"

#include <QtWidgets/QTreeWidget>

class TDAAbstractDataset;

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
    TcxLookAndFeel LookAndFeel;

    // Reads the dataset again (opening it when closed).
    void Refresh();
    // The key of the focused node (null when none).
    QVariant FocusedKey() const;
};
