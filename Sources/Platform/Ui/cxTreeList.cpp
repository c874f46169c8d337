/*
 * Shows a dataset's rows as a tree, linked by key and parent key. Refresh reads the rows and
 * builds the nodes anew; each node keeps its key in UserRole and its image index in the role after
 * it, and the other methods find nodes through that key. Focusing a node can move the data table's
 * cursor to its row. A drop changes the parent field in the table and then refreshes, so the tree
 * follows the data.
 */
#include "cxTreeList.h"

#include "cxImageList.h"

#include "DAAbstractDataset.h"

#include "DADataTable.h"

#include <QtCore/QSet>
#include <QtGui/QDropEvent>

TcxDBTreeList::TcxDBTreeList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    // Drops are the tree's own (DragOver, DragDrop), never the item view's
    // moves of items.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::IgnoreAction);
    setAcceptDrops(true);
    setDragEnabled(true);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { locateFocused(); });
}

void TcxDBTreeList::locateFocused()
{
    auto *table = dynamic_cast<TDADataTable *>(DataSet);
    // The key is null when no node is focused, as after clear(), and the cursor then stays where
    // it is.
    const QVariant key = FocusedKey();
    if (!LocateOnFocus || !table || !table->Active() || key.isNull())
        return;
    // A row being edited or inserted keeps the cursor, whatever node gets the focus.
    if (table->State() == TDADatasetState::Edit || table->State() == TDADatasetState::Insert)
        return;
    table->Locate(KeyField, {key}, TDALocateOption::CaseInsensitive);
}

bool TcxDBTreeList::DragOver(QObject *source, QTreeWidgetItem *node)
{
    // The tree's own rule comes first, and OnDragOver gets its answer along with the source and
    // node.
    bool accept = source == this && DragEnabled;
    if (OnDragOver)
        OnDragOver(source, node, accept);
    return accept;
}

void TcxDBTreeList::DragDrop(QObject *source, QTreeWidgetItem *node)
{
    // Asked once more at the drop itself, so OnDragOver must bear repeated calls.
    if (!DragOver(source, node))
        return;
    if (OnDragDrop) {
        OnDragDrop(source, node);
        return;
    }
    // Without a handler, a drop on empty space or on the dragged node itself changes nothing.
    if (source == this && node && currentItem() && currentItem() != node)
        MoveNode(FocusedKey(), node->data(0, Qt::UserRole));
}

bool TcxDBTreeList::IsSelfOrDescendant(const QVariant &key, const QVariant &other) const
{
    // Walks from other up to its root. With B under A, asking for key A and other B visits B, then
    // A, and answers true.
    QTreeWidgetItem *at = NodeByKey(other);
    for (; at; at = at->parent()) {
        if (at->data(0, Qt::UserRole).toString() == key.toString())
            return true;
    }
    return false;
}

bool TcxDBTreeList::MoveNode(const QVariant &key, const QVariant &parentKey)
{
    auto *table = dynamic_cast<TDADataTable *>(DataSet);
    // Moving a node under itself or its own descendant would close a loop in the parent links, so
    // it is refused before the table is touched.
    if (!table || !table->Active() || IsSelfOrDescendant(key, parentKey))
        return false;
    if (!table->Locate(KeyField, {key}, TDALocateOption::CaseInsensitive))
        return false;
    table->Edit();
    // A null parent key asks for the top level and is stored as -1; Refresh puts such a row at the
    // top as long as no row has the key -1.
    table->FieldByName(ParentField).SetValue(parentKey.isNull() ? QVariant(qint64(-1)) : parentKey);
    table->Post();
    Refresh();
    SetFocusedKey(key);
    return true;
}

namespace {
QObject *dragSource(QDropEvent *event)
{
    // Null when the drag began in another application.
    return event->source();
}
} // namespace

void TcxDBTreeList::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag may enter, since Qt sends no move events after a refused enter; dragMoveEvent
    // then decides node by node.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TcxDBTreeList::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    if (DragOver(dragSource(event), node)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TcxDBTreeList::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    QObject *source = dragSource(event);
    // The item view's own move of the items is never done: the data table
    // is what changes.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    DragDrop(source, node);
}

// Nodes are made first and hung under their parents after, so rows may
// come in any order.
void TcxDBTreeList::Refresh()
{
    // The focus and the open nodes are remembered by key, because clear() deletes the items
    // themselves.
    const QVariant focused = FocusedKey();
    const bool first = topLevelItemCount() == 0;
    QSet<QString> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert((*it)->data(0, Qt::UserRole).toString());
    }
    clear();
    if (!DataSet)
        return;
    if (!DataSet->Active())
        DataSet->Open();
    struct Node
    {
        // A copy of what one row gives, so that the nodes can be linked after the dataset's cursor
        // has moved on.
        QVariant key, parent;
        QStringList texts;
        int image;
    };
    QList<Node> nodes;
    TDAField *key = DataSet->FindField(KeyField);
    TDAField *parent = DataSet->FindField(ParentField);
    TDAField *text = DataSet->FindField(ListField);
    TDAField *image = ImageIndexField.isEmpty() ? nullptr : DataSet->FindField(ImageIndexField);
    QList<TDAField *> shown;
    // Stays parallel to Columns: a field that is not found keeps its place as nullptr and gives an
    // empty value below.
    for (const Column &column : Columns)
        shown << DataSet->FindField(column.FieldName);
    setHeaderHidden(Columns.isEmpty());
    if (!Columns.isEmpty()) {
        QStringList captions;
        for (const Column &column : Columns)
            captions << column.Caption;
        setColumnCount(int(Columns.size()));
        setHeaderLabels(captions);
    }
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        QStringList texts;
        if (Columns.isEmpty())
            texts << (text ? text->AsString() : QString());
        for (qsizetype i = 0; i < Columns.size(); ++i) {
            const QVariant value = shown.at(i) ? shown.at(i)->Value() : QVariant();
            texts << (Columns.at(i).Display ? Columns.at(i).Display(value) : value.toString());
        }
        nodes << Node{key ? key->Value() : QVariant(), parent ? parent->Value() : QVariant(), texts,
                      image && !image->IsNull() ? image->AsInteger() : -1};
    }
    QHash<QString, QTreeWidgetItem *> items;
    QHash<QString, QString> parentOf;
    for (const Node &n : nodes) {
        auto *item = new QTreeWidgetItem(n.texts);
        item->setData(0, Qt::UserRole, n.key);
        int index = n.image;
        if (OnGetNodeImageIndex)
            OnGetNodeImageIndex(n.key, index);
        // Stored even without Images, since NodeImageIndex reads it from here.
        item->setData(0, Qt::UserRole + 1, index);
        if (Images && index >= 0)
            item->setIcon(0, Images->Image(index));
        // Keys are matched as text, so the number 5 and the string "5" mean the same node.
        items.insert(n.key.toString(), item);
        if (!n.parent.isNull())
            parentOf.insert(n.key.toString(), n.parent.toString());
    }
    // Tells whether the parent links lead from start back to start. If 1 has parent 2 and 2 has
    // parent 1, both answer true and go to the top level. A row 3 under 1 runs round that loop
    // without meeting itself, so the step limit ends the search and 3 still hangs under 1.
    auto loops = [&](const QString &start) {
        QString at = parentOf.value(start);
        for (qsizetype steps = 0; items.contains(at) && steps <= nodes.size(); ++steps) {
            if (at == start)
                return true;
            at = parentOf.value(at);
        }
        return false;
    };
    for (const Node &n : nodes) {
        QTreeWidgetItem *item = items.value(n.key.toString());
        QTreeWidgetItem *owner = n.parent.isNull() ? nullptr : items.value(n.parent.toString());
        // A row whose parent is null, unknown, itself or part of its own loop becomes a top-level
        // node, so it still shows.
        if (owner && owner != item && !loops(n.key.toString()))
            owner->addChild(item);
        else
            addTopLevelItem(item);
    }
    // A tree that was empty opens fully; later, rows that are new come in closed. This must follow
    // the linking, as an item outside the tree cannot be expanded.
    if (first) {
        expandAll();
    } else {
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            (*it)->setExpanded(expanded.contains((*it)->data(0, Qt::UserRole).toString()));
    }
    // Reading left the cursor at the end of the dataset; focusing the node again also brings it
    // back when LocateOnFocus is on. A key that is gone leaves the focus alone.
    if (!focused.isNull())
        SetFocusedKey(focused);
}

QVariant TcxDBTreeList::FocusedKey() const
{
    return currentItem() ? currentItem()->data(0, Qt::UserRole) : QVariant();
}

QTreeWidgetItem *TcxDBTreeList::NodeByKey(const QVariant &key) const
{
    // Searches the whole tree node by node; the iterator wants a non-const tree, hence the cast.
    for (QTreeWidgetItemIterator it(const_cast<TcxDBTreeList *>(this)); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == key.toString())
            return *it;
    }
    return nullptr;
}

bool TcxDBTreeList::SetFocusedKey(const QVariant &key)
{
    QTreeWidgetItem *item = NodeByKey(key);
    if (item)
        setCurrentItem(item);
    return item;
}

int TcxDBTreeList::NodeImageIndex(const QVariant &key) const
{
    QTreeWidgetItem *item = NodeByKey(key);
    return item ? item->data(0, Qt::UserRole + 1).toInt() : -1;
}

void TcxDBTreeList::startDrag(Qt::DropActions actions)
{
    // Checked as each drag starts, so DragEnabled may change at run time.
    if (DragEnabled)
        QTreeWidget::startDrag(actions);
}
