#include "frxDesign.h"

#include "frxClass.h"
#include "frxDBSet.h"
#include "frxPainter.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QUndoCommand>
#include <QtGui/QUndoStack>
#include <QtGui/QAction>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kFieldMime = QStringLiteral("application/x-qz-report-field");
// The strip above each band that names it, in engine units.
constexpr double kBandCaption = 16;
// Objects snap to this grid.
constexpr double kGrid = 4;

double snap(double v)
{
    return std::round(v / kGrid) * kGrid;
}

TfrxMemoView *findMemo(TfrxReport *report, const QString &name)
{
    return dynamic_cast<TfrxMemoView *>(report->FindComponent(name));
}

TfrxBand *findBand(TfrxReport *report, const QString &name)
{
    return dynamic_cast<TfrxBand *>(report->FindComponent(name));
}

// Adds text objects to bands, or takes them away when undone.
class AddCommand : public QUndoCommand
{
public:
    AddCommand(TfrxDesigner *designer, QString band, QList<TfrxMemoView> objects, const QString &text)
        : QUndoCommand(text), m_designer(designer), m_band(std::move(band)), m_objects(std::move(objects))
    {
    }
    void redo() override
    {
        if (TfrxBand *band = findBand(m_designer->Report(), m_band)) {
            for (const TfrxMemoView &object : m_objects)
                band->Add(std::make_unique<TfrxMemoView>(object));
        }
        m_designer->Rebuild();
    }
    void undo() override
    {
        for (const TfrxMemoView &object : m_objects) {
            if (TfrxMemoView *memo = findMemo(m_designer->Report(), object.Name))
                memo->Band->Remove(memo);
        }
        m_designer->Rebuild();
    }

private:
    TfrxDesigner *m_designer;
    QString m_band;
    QList<TfrxMemoView> m_objects;
};

// Deletes text objects, or puts them back where they were.
class DeleteCommand : public QUndoCommand
{
public:
    DeleteCommand(TfrxDesigner *designer, const QStringList &names) : QUndoCommand(QStringLiteral("Delete")), m_designer(designer)
    {
        for (const QString &name : names) {
            if (TfrxMemoView *memo = findMemo(designer->Report(), name))
                m_objects.append({memo->Band->Name, *memo});
        }
    }
    void redo() override
    {
        for (const auto &entry : m_objects) {
            if (TfrxMemoView *memo = findMemo(m_designer->Report(), entry.second.Name))
                memo->Band->Remove(memo);
        }
        m_designer->Rebuild();
    }
    void undo() override
    {
        for (const auto &entry : m_objects) {
            if (TfrxBand *band = findBand(m_designer->Report(), entry.first))
                band->Add(std::make_unique<TfrxMemoView>(entry.second));
        }
        m_designer->Rebuild();
    }

private:
    TfrxDesigner *m_designer;
    QList<std::pair<QString, TfrxMemoView>> m_objects;
};

// Sets an object's position, text or place among its band's objects.
class ChangeCommand : public QUndoCommand
{
public:
    ChangeCommand(TfrxDesigner *designer, const QString &name, TfrxMemoView after, const QString &text)
        : QUndoCommand(text), m_designer(designer), m_name(name), m_after(std::move(after))
    {
        if (TfrxMemoView *memo = findMemo(designer->Report(), name))
            m_before = *memo;
    }
    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

private:
    void apply(const TfrxMemoView &state)
    {
        if (TfrxMemoView *memo = findMemo(m_designer->Report(), m_name)) {
            TfrxBand *band = memo->Band;
            *memo = state;
            memo->Band = band;
        }
        m_designer->Rebuild();
    }
    TfrxDesigner *m_designer;
    QString m_name;
    TfrxMemoView m_before;
    TfrxMemoView m_after;
};

// One text object on the design surface; moving it ends in an undoable
// move of the object.
class MemoItem : public QGraphicsRectItem
{
public:
    MemoItem(TfrxDesigner *designer, const TfrxMemoView &memo, double bandTop)
        : QGraphicsRectItem(0, 0, memo.Width, memo.Height), m_designer(designer), m_name(memo.Name), m_bandTop(bandTop)
    {
        setPos(memo.Left, bandTop + memo.Top);
        setFlags(ItemIsMovable | ItemIsSelectable);
        setPen(QPen(memo.Frame ? Qt::black : Qt::lightGray, 0, memo.Frame ? Qt::SolidLine : Qt::DotLine));
        setData(0, memo.Name);
        QString shown = memo.Text;
        if (shown.isEmpty() && !memo.DataField.isEmpty())
            shown = QStringLiteral("[%1.\"%2\"]").arg(memo.DataSetName, memo.DataField);
        auto *text = new QGraphicsSimpleTextItem(shown, this);
        text->setFont(frxFont(memo.FontName, memo.FontSize, memo.Bold));
        text->setPos(2, 2);
    }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        // Moving rebuilds the surface, this item with it: after the event.
        const QPointF to(snap(pos().x()), snap(pos().y() - m_bandTop));
        QMetaObject::invokeMethod(m_designer, [designer = m_designer, name = m_name, to] { designer->MoveObject(name, to); },
                                  Qt::QueuedConnection);
    }

private:
    TfrxDesigner *m_designer;
    QString m_name;
    double m_bandTop;
};

} // namespace

// The surface: takes fields dragged from the data tree.
class TfrxDesigner::View : public QGraphicsView
{
public:
    View(TfrxDesigner *designer, QGraphicsScene *scene) : QGraphicsView(scene, designer), m_designer(designer)
    {
        setAcceptDrops(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(kFieldMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasFormat(kFieldMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const QStringList field = QString::fromUtf8(event->mimeData()->data(kFieldMime)).split(u'\n');
        QPointF at;
        TfrxBand *band = m_designer->bandAt(mapToScene(event->position().toPoint()), at);
        if (band && field.size() == 2) {
            m_designer->DropField(field.at(0), field.at(1), band, at);
            event->acceptProposedAction();
        }
    }

private:
    TfrxDesigner *m_designer;
};

namespace {

// The data tree: datasets and their fields; a field drags its names.
class DataTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(kFieldMime, (items.first()->parent()->text(0) + u'\n' + items.first()->text(0)).toUtf8());
        return data;
    }
    QStringList mimeTypes() const override { return {kFieldMime}; }
};

} // namespace

TfrxDesigner::TfrxDesigner(TfrxReport *report, QWidget *parent)
    : QWidget(parent), m_report(report), m_undo(std::make_unique<QUndoStack>())
{
    setObjectName(QStringLiteral("frxDesigner"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(this);
    layout->addWidget(splitter);
    m_scene = new QGraphicsScene(this);
    m_view = new View(this, m_scene);
    m_dataTree = new DataTreeWidget(splitter);
    m_dataTree->setObjectName(QStringLiteral("DataTree"));
    m_dataTree->setHeaderLabel(QStringLiteral("数据"));
    m_dataTree->setDragEnabled(true);
    splitter->addWidget(m_view);
    splitter->addWidget(m_dataTree);
    splitter->setStretchFactor(0, 1);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        m_selection.clear();
        for (QGraphicsItem *item : m_scene->selectedItems())
            m_selection << item->data(0).toString();
    });

    addCommand(QStringLiteral("Save"), [this] { Save(); });
    addCommand(QStringLiteral("Undo"), [this] { m_undo->undo(); });
    addCommand(QStringLiteral("Redo"), [this] { m_undo->redo(); });
    addCommand(QStringLiteral("Cut"), [this] { copySelection(true); });
    addCommand(QStringLiteral("Copy"), [this] { copySelection(false); });
    addCommand(QStringLiteral("Paste"), [this] { paste(); });
    addCommand(QStringLiteral("Delete"), [this] { deleteSelection(); });
    addCommand(QStringLiteral("Select All"), [this] {
        QStringList names;
        for (TfrxComponent *component : m_report->AllComponents()) {
            if (dynamic_cast<TfrxMemoView *>(component))
                names << component->Name;
        }
        Select(names);
    });
    addCommand(QStringLiteral("Edit"), [this] { editSelection(); });
    addCommand(QStringLiteral("Bring to Front"), [this] { reorderSelection(true); });
    addCommand(QStringLiteral("Send to Back"), [this] { reorderSelection(false); });
    addCommand(QStringLiteral("Data Tree"), [this] { m_dataTree->setVisible(!m_dataTree->isVisible()); });
    m_commands.value(QStringLiteral("Undo"))->setShortcut(QKeySequence::Undo);
    m_commands.value(QStringLiteral("Redo"))->setShortcut(QKeySequence::Redo);
    m_commands.value(QStringLiteral("Delete"))->setShortcut(QKeySequence::Delete);
    m_commands.value(QStringLiteral("Save"))->setShortcut(QKeySequence::Save);
    fillDataTree();
    Rebuild();
}

TfrxDesigner::~TfrxDesigner() = default;

void TfrxDesigner::addCommand(const QString &name, std::function<void()> run)
{
    auto *action = new QAction(name, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    addAction(action);
    m_commands.insert(name, action);
}

bool TfrxDesigner::Modified() const
{
    return !m_undo->isClean();
}

void TfrxDesigner::SetModified(bool modified)
{
    if (modified)
        m_undo->resetClean();
    else
        m_undo->setClean();
}

void TfrxDesigner::fillDataTree()
{
    m_dataTree->clear();
    for (int i = 0; i < m_report->DataSets().Count(); ++i) {
        const TfrxDBDataset *dataSet = m_report->DataSets().Item(i);
        auto *item = new QTreeWidgetItem(m_dataTree, {dataSet->UserName});
        for (const QString &field : dataSet->FieldNames())
            new QTreeWidgetItem(item, {field});
    }
    m_dataTree->expandAll();
}

void TfrxDesigner::Rebuild()
{
    m_rebuilding = true;
    m_scene->clear();
    m_bandTops.clear();
    double y = 0;
    const double width = m_report->Pages().empty() ? 700 : m_report->Pages().front()->PrintableWidth();
    if (!m_report->Pages().empty()) {
        // As the engine runs them: from the top of the page down.
        for (TfrxBand *band : m_report->Pages().front()->BandsByTop()) {
            auto *caption = m_scene->addRect(0, y, width, kBandCaption, QPen(Qt::NoPen), QBrush(QColor(0xE8, 0xE8, 0xF0)));
            auto *label = new QGraphicsSimpleTextItem(band->Name + QStringLiteral(": ") + frxBandTypeName(band->Type()), caption);
            label->setPos(2, y + 1);
            y += kBandCaption;
            m_scene->addRect(0, y, width, band->Height, QPen(Qt::gray, 0, Qt::DashLine));
            m_bandTops.insert(band, y);
            for (const auto &object : band->Objects()) {
                if (const auto *memo = dynamic_cast<const TfrxMemoView *>(object.get())) {
                    auto *item = new MemoItem(this, *memo, y);
                    m_scene->addItem(item);
                    item->setSelected(m_selection.contains(memo->Name));
                }
            }
            y += band->Height;
        }
    }
    m_scene->setSceneRect(0, 0, width, y + 20);
    m_rebuilding = false;
}

TfrxBand *TfrxDesigner::bandAt(QPointF scenePoint, QPointF &bandPoint) const
{
    for (auto it = m_bandTops.cbegin(); it != m_bandTops.cend(); ++it) {
        TfrxBand *band = it.key();
        if (scenePoint.y() >= it.value() && scenePoint.y() < it.value() + band->Height) {
            bandPoint = QPointF(scenePoint.x(), scenePoint.y() - it.value());
            return band;
        }
    }
    return nullptr;
}

TfrxMemoView *TfrxDesigner::DropField(const QString &dataSetName, const QString &fieldName, TfrxBand *band, QPointF at)
{
    TfrxMemoView memo;
    memo.Name = m_report->UniqueName(QStringLiteral("Memo"));
    memo.Left = snap(at.x());
    memo.Top = snap(at.y());
    memo.Width = 100;
    memo.Height = qMin(band->Height > 0 ? band->Height : 18.9, 18.9);
    memo.DataSetName = dataSetName;
    memo.DataField = fieldName;
    memo.Text = QStringLiteral("[%1.\"%2\"]").arg(dataSetName, fieldName);
    m_undo->push(new AddCommand(this, band->Name, {memo}, QStringLiteral("Insert")));
    return findMemo(m_report, memo.Name);
}

void TfrxDesigner::MoveObject(const QString &name, QPointF to)
{
    TfrxMemoView *memo = findMemo(m_report, name);
    if (!memo || (memo->Left == to.x() && memo->Top == to.y()))
        return;
    TfrxMemoView after = *memo;
    after.Left = to.x();
    after.Top = to.y();
    m_undo->push(new ChangeCommand(this, name, after, QStringLiteral("Move")));
}

void TfrxDesigner::Select(const QStringList &names)
{
    m_selection = names;
    Rebuild();
}

void TfrxDesigner::Save()
{
    m_report->SaveToFile(m_report->FileName);
    m_undo->setClean();
    emit Saved();
}

void TfrxDesigner::deleteSelection()
{
    if (!m_selection.isEmpty())
        m_undo->push(new DeleteCommand(this, m_selection));
    m_selection.clear();
}

void TfrxDesigner::editSelection()
{
    if (m_selection.size() != 1)
        return;
    TfrxMemoView *memo = findMemo(m_report, m_selection.first());
    if (!memo)
        return;
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(this, QStringLiteral("文本"), memo->Name, memo->Text, &ok);
    if (!ok || text == memo->Text)
        return;
    TfrxMemoView after = *memo;
    after.Text = text;
    m_undo->push(new ChangeCommand(this, memo->Name, after, QStringLiteral("Edit")));
}

void TfrxDesigner::copySelection(bool cut)
{
    m_clipboard.clear();
    for (const QString &name : m_selection) {
        if (TfrxMemoView *memo = findMemo(m_report, name))
            m_clipboard << *memo;
    }
    if (cut)
        deleteSelection();
}

void TfrxDesigner::paste()
{
    if (m_clipboard.isEmpty() || m_report->Pages().empty() || m_report->Pages().front()->Bands().empty())
        return;
    // Into the band the first copied object came from, when it is still
    // there, else the first band; each copy takes a name of its own.
    TfrxBand *band = m_clipboard.first().Band && findBand(m_report, m_clipboard.first().Band->Name)
                         ? m_clipboard.first().Band
                         : m_report->Pages().front()->Bands().front().get();
    QList<TfrxMemoView> copies;
    QStringList names;
    for (TfrxMemoView copy : m_clipboard) {
        QString name;
        for (int n = 1;; ++n) {
            name = QStringLiteral("Memo") + QString::number(n);
            if (!m_report->FindComponent(name) && !names.contains(name))
                break;
        }
        copy.Name = name;
        copy.Left += kGrid * 2;
        copy.Top += kGrid * 2;
        names << name;
        copies << copy;
    }
    m_undo->push(new AddCommand(this, band->Name, copies, QStringLiteral("Paste")));
    Select(names);
}

void TfrxDesigner::reorderSelection(bool front)
{
    // Objects print in their band's order: the last is on top. The move is
    // a delete and an add, as one undoable step.
    for (const QString &name : m_selection) {
        TfrxMemoView *memo = findMemo(m_report, name);
        if (!memo)
            continue;
        TfrxBand *band = memo->Band;
        m_undo->beginMacro(front ? QStringLiteral("Bring to Front") : QStringLiteral("Send to Back"));
        const TfrxMemoView copy = *memo;
        m_undo->push(new DeleteCommand(this, {name}));
        if (front) {
            m_undo->push(new AddCommand(this, band->Name, {copy}, QString()));
        } else {
            // To the back: the others are added again after it.
            QList<TfrxMemoView> others;
            QStringList otherNames;
            for (const auto &object : band->Objects()) {
                if (const auto *m = dynamic_cast<const TfrxMemoView *>(object.get())) {
                    others << *m;
                    otherNames << m->Name;
                }
            }
            if (!otherNames.isEmpty())
                m_undo->push(new DeleteCommand(this, otherNames));
            others.prepend(copy);
            m_undo->push(new AddCommand(this, band->Name, others, QString()));
        }
        m_undo->endMacro();
    }
}
