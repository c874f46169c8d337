#include "cxTreeList.h"

#include "DAAbstractDataset.h"

TcxDBTreeList::TcxDBTreeList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
}

// A row whose parent is not among the rows is a root.
void TcxDBTreeList::Refresh()
{
    clear();
    if (!DataSet)
        return;
    if (!DataSet->Active())
        DataSet->Open();
    struct Node
    {
        QVariant key, parent;
        QString text;
    };
    QList<Node> nodes;
    TDAField *key = DataSet->FindField(KeyField);
    TDAField *parent = DataSet->FindField(ParentField);
    TDAField *text = DataSet->FindField(ListField);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        nodes << Node{key ? key->Value() : QVariant(), parent ? parent->Value() : QVariant(),
                      text ? text->AsString() : QString()};
    QHash<QString, QTreeWidgetItem *> items;
    for (const Node &n : nodes) {
        auto *item = new QTreeWidgetItem(QStringList(n.text));
        item->setData(0, Qt::UserRole, n.key);
        items.insert(n.key.toString(), item);
    }
    for (const Node &n : nodes) {
        QTreeWidgetItem *item = items.value(n.key.toString());
        QTreeWidgetItem *owner = n.parent.isNull() ? nullptr : items.value(n.parent.toString());
        if (owner && owner != item)
            owner->addChild(item);
        else
            addTopLevelItem(item);
    }
    expandAll();
}

QVariant TcxDBTreeList::FocusedKey() const
{
    return currentItem() ? currentItem()->data(0, Qt::UserRole) : QVariant();
}
