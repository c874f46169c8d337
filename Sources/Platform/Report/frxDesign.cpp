/*
 * Builds the report design surface: a graphics scene drawn from the report's template, with page
 * tabs, trees, a property table, tool bars and named commands around it. Edits run through
 * change(), which takes the template's bytes before and after, pushes an undo step when they
 * differ and then calls Rebuild() to draw the page anew. Scene items last only until the next
 * Rebuild(), so they carry object names, and the selection is a list of names looked up in the
 * report when needed. Slots whose work would destroy the widget item that is still sending its
 * signal are queued, and m_rebuilding keeps programmatic refreshes from being taken for user
 * input.
 */
#include "frxDesign.h"

#include "frxDBSet.h"
#include "frxDesignDialogs.h"
#include "frxObjectInspector.h"
#include "frxPainter.h"

#include <QtCore/QHash>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSaveFile>
#include <QtGui/QAction>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtGui/QUndoCommand>
#include <QtGui/QUndoStack>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGraphicsLineItem>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Ties the data tree to the surface: DataTreeWidget writes this type and the view's drag handlers
// accept no other. The payload is the dataset name, a newline and the field name, in UTF-8.
const QString kFieldMime = QStringLiteral("application/x-qz-report-field");
const QString kTemplateFilter = QStringLiteral("报表格式文件(*.rpt *.fr3);;所有文件(*.*)");
// The strip above each band that names it, in engine units.
constexpr double kBandCaption = 16;
// Rulers along the view's top and left edges, in pixels.
constexpr int kRuler = 18;
// How near a guide pulls an object, in engine units.
constexpr double kGuidePull = 4;

// Null both for an unknown name and for a component of another kind, such as a band or a dialog
// control, so callers test a single pointer.
TfrxView *findView(TfrxReport *report, const QString &name)
{
    return dynamic_cast<TfrxView *>(report->FindComponent(name));
}

// Null when the name is gone or belongs to something else; paste() relies on this to fall back to
// the topmost band.
TfrxBand *findBand(TfrxReport *report, const QString &name)
{
    return dynamic_cast<TfrxBand *>(report->FindComponent(name));
}

// What can be selected: an object, a dialog page's control, a dialog page.
TfrxComponent *findSelectable(TfrxReport *report, const QString &name)
{
    // A band is found by name too, but it passes none of the casts below. Clicking one in the
    // report tree therefore leaves the selection as it is.
    TfrxComponent *component = report->FindComponent(name);
    if (dynamic_cast<TfrxView *>(component) || dynamic_cast<TfrxDialogControl *>(component)
        || dynamic_cast<TfrxDialogPage *>(component))
        return component;
    return nullptr;
}

// Every object of the page, band by band from the top.
std::vector<TfrxView *> viewsOf(const TfrxReportPage *page)
{
    std::vector<TfrxView *> views;
    // CurrentPage() is null while a dialog page is shown; the empty list lets Select All pass that
    // result straight in.
    if (!page)
        return views;
    // This order is also the order in which FindNext() visits objects.
    for (TfrxBand *band : page->BandsByTop()) {
        for (const auto &object : band->Objects())
            views.push_back(object.get());
    }
    return views;
}

// The text object's frame property, as the inspector reads and writes it.
TfrxProperty frameProperty(TfrxMemoView &memo)
{
    // The property comes back by value, yet its Get and Set work on the memo passed in:
    // askStyles() sets through it and then reads the memo's Frame. The memo must outlive the
    // property.
    for (TfrxProperty &p : frxPropertiesOf(&memo)) {
        if (p.Name == u"Frame")
            return p;
    }
    return {};
}

// One step of the report: its template before and after. The step is
// done when pushed, so the first redo does nothing.
class SnapshotCommand : public QUndoCommand
{
public:
    // Takes whole templates by value and moves them in. The restore function is called with one of
    // them on undo and redo.
    SnapshotCommand(std::function<void(const QByteArray &)> restore, QByteArray before, QByteArray after, const QString &text)
        : QUndoCommand(text), m_restore(std::move(restore)), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, when change() has already made the edit.
        // Loading the same bytes then would be wasted work; later calls follow an undo and do need
        // them.
        if (m_done)
            m_restore(m_after);
        m_done = true;
    }
    // Goes back by loading the former template as a whole, so an edit given to change() needs no
    // inverse of its own.
    void undo() override { m_restore(m_before); }

private:
    std::function<void(const QByteArray &)> m_restore;
    // Both hold the complete report, pictures it carries included, so the memory of one step grows
    // with the report and not with the size of the edit.
    QByteArray m_before;
    QByteArray m_after;
    bool m_done = false;
};

// A named thing on the design surface that the user moves: the move,
// snapped to the grid, ends in an undoable move of it (and of the others
// selected or grouped with it).
class MovableItem : public QGraphicsRectItem
{
public:
    MovableItem(TfrxDesigner *designer, const QString &name, double width, double height,
                std::function<QPointF(QPointF)> snap)
        : QGraphicsRectItem(0, 0, std::max(1.0, width), std::max(1.0, height)), m_designer(designer), m_name(name),
          m_snap(std::move(snap))
    {
        setFlags(ItemIsMovable | ItemIsSelectable);
        // Key 0 carries the object's name. The scene's selectionChanged slot reads it to turn
        // selected items back into names.
        setData(0, name);
    }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        // Moving rebuilds the surface, this item with it: after the event.
        const QPointF to = m_snap(pos());
        // Everything the call needs is copied, because this item may be gone by the time it runs.
        // The designer is the context object, so the call is dropped if the designer is destroyed
        // first.
        QMetaObject::invokeMethod(m_designer, [designer = m_designer, name = m_name, to] { designer->MoveObject(name, to); },
                                  Qt::QueuedConnection);
    }

private:
    TfrxDesigner *m_designer;
    QString m_name;
    // Takes the item's scene position and returns the place MoveObject() expects: counted from the
    // band's top, or from the inside of the dialog.
    std::function<QPointF(QPointF)> m_snap;
};

// One object on the design surface, drawn as its kind.
class ObjectItem : public MovableItem
{
public:
    ObjectItem(TfrxDesigner *designer, const TfrxView &view, double bandTop, std::function<QPointF(QPointF)> snap)
        : MovableItem(designer, view.Name, view.Width, view.Height, std::move(snap))
    {
        // An object's Top counts from its band, so the band's place in the scene is added: Top 10
        // in a band whose body starts at 132 puts the item at 142. The snap function takes the
        // band's top off again.
        setPos(view.Left, bandTop + view.Top);
        if (const auto *memo = dynamic_cast<const TfrxMemoView *>(&view)) {
            // Pen width 0 is a cosmetic pen, one pixel at any scale. A memo without frame sides
            // still gets a dotted grey outline so that it can be seen and grabbed; with one or
            // more sides set, the whole outline is drawn solid.
            setPen(QPen(memo->Frame ? Qt::black : Qt::lightGray, 0, memo->Frame ? Qt::SolidLine : Qt::DotLine));
            QString shown = memo->Text;
            // DropField() writes this same form into Text. The fallback is for a memo that has a
            // DataField but no text, which would otherwise look blank.
            if (shown.isEmpty() && !memo->DataField.isEmpty())
                shown = QStringLiteral("[%1.\"%2\"]").arg(memo->DataSetName, memo->DataField);
            // Child items move with this one and are deleted with it, so no pointer to them is
            // kept.
            auto *text = new QGraphicsSimpleTextItem(shown, this);
            text->setFont(frxFont(memo->FontName, memo->FontSize, memo->Bold));
            text->setPos(2, 2);
        } else if (const auto *line = dynamic_cast<const TfrxLineView *>(&view)) {
            setPen(QPen(Qt::NoPen));
            // The line runs from the corner to (Width, Height): 100 by 0 is level, 0 by 100
            // upright, and with both set it slants. The item's own rectangle is left undrawn but
            // still takes the mouse.
            auto *drawn = new QGraphicsLineItem(0, 0, line->Width, line->Height, this);
            // Lines thinner than half a unit are drawn at half a unit so that they do not fade
            // out; LineWidth itself stays.
            drawn->setPen(QPen(Qt::black, std::max(0.5, line->LineWidth)));
        } else if (const auto *picture = dynamic_cast<const TfrxPictureView *>(&view)) {
            setPen(QPen(Qt::gray, 0, Qt::DotLine));
            QPixmap pixmap;
            // Bytes that Qt cannot decode take the same path as no picture at all: the item then
            // names its field, or shows the word for a picture when it has none.
            if (!picture->Picture.isEmpty() && pixmap.loadFromData(picture->Picture)) {
                // Both sides are cut to whole numbers and held at 1 or more, since scaling to an
                // empty size gives a null pixmap: a width of 0.6 would become 0 and is raised to
                // 1. The aspect ratio is kept, so the image may fill only part of the frame.
                auto *image = new QGraphicsPixmapItem(
                    pixmap.scaled(std::max(1, int(view.Width)), std::max(1, int(view.Height)), Qt::KeepAspectRatio), this);
                // Children are painted over their parent by default; stacked behind it, the image
                // leaves the dotted outline visible.
                image->setFlag(ItemStacksBehindParent);
            } else {
                const QString shown = picture->DataField.isEmpty()
                                          ? QStringLiteral("图片")
                                          : QStringLiteral("[%1.\"%2\"]").arg(picture->DataSetName, picture->DataField);
                (new QGraphicsSimpleTextItem(shown, this))->setPos(2, 2);
            }
        } else if (const auto *code = dynamic_cast<const TfrxBarCodeView *>(&view)) {
            // The bars are not worked out on the surface; the expression is shown as text inside a
            // dashed outline.
            setPen(QPen(Qt::gray, 0, Qt::DashLine));
            (new QGraphicsSimpleTextItem(QStringLiteral("条码 ") + code->Expression, this))->setPos(2, 2);
        }
    }
};

// A control of a dialog page on the design surface, drawn as the dialog
// shows it.
class ControlItem : public MovableItem
{
public:
    ControlItem(TfrxDesigner *designer, const TfrxDialogControl &control, double top, std::function<QPointF(QPointF)> snap)
        : MovableItem(designer, control.Name, control.Width, control.Height, std::move(snap))
    {
        // Control positions count from the dialog's inside. Rebuild() passes kBandCaption as top,
        // so a control at Top 10 is drawn at 26, below the title strip.
        setPos(control.Left, top + control.Top);
        QString shown;
        switch (control.Kind) {
        case TfrxDialogControlKind::Label:
            setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
            shown = control.Caption;
            break;
        case TfrxDialogControlKind::Button:
            setPen(QPen(Qt::darkGray, 0));
            setBrush(QColor(0xE4, 0xE4, 0xE4));
            shown = control.Caption;
            break;
        case TfrxDialogControlKind::CheckBox:
            setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
            shown = (control.Checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + control.Caption;
            break;
        case TfrxDialogControlKind::ComboBox:
            setPen(QPen(Qt::darkGray, 0));
            setBrush(Qt::white);
            shown = control.Text + QStringLiteral(" ▼");
            break;
        // Edit, Memo and DateEdit end up here, as would a kind added later: a white box with the
        // control's Text.
        default:
            setPen(QPen(Qt::darkGray, 0));
            setBrush(Qt::white);
            shown = control.Text;
            break;
        }
        auto *text = new QGraphicsSimpleTextItem(shown, this);
        text->setPos(2, 2);
    }
};

// The data tree: datasets and their fields; a field drags its names.
class DataTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // A top-level item is a dataset and has no field to name. Returning null keeps the drag
        // from starting.
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto *data = new QMimeData;
        // dropEvent() splits on the newline and wants exactly two parts, so dataset first and
        // field second is a contract between the two methods.
        data->setData(kFieldMime, (items.first()->parent()->text(0) + u'\n' + items.first()->text(0)).toUtf8());
        return data;
    }
    QStringList mimeTypes() const override { return {kFieldMime}; }
};

} // namespace

// The surface: takes fields dragged from the data tree, draws the grid and
// the guides, and shows rulers along its top and left edges.
class TfrxDesigner::View : public QGraphicsView
{
public:
    View(TfrxDesigner *designer, QGraphicsScene *scene);
    void SetRulers(bool on);
    bool Rulers() const { return m_rulers; }
    bool ShowGuides = false;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // The base class is not called, as it would pass the drag on to the scene's items. A field
        // is accepted anywhere over the view, and dropEvent() decides whether there is a band
        // under it.
        if (event->mimeData()->hasFormat(kFieldMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // Without this the base class would hand each move to the scene, where no item accepts
        // drops, and the drag would be refused after entering.
        if (event->mimeData()->hasFormat(kFieldMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const QStringList field = QString::fromUtf8(event->mimeData()->data(kFieldMime)).split(u'\n');
        QPointF at;
        // Turns the drop point into a band and a place within it. There is no band on a caption
        // strip, below the last band or on a dialog page, and the drop is then ignored.
        TfrxBand *band = m_designer->bandAt(mapToScene(event->position().toPoint()), at);
        if (band && field.size() == 2) {
            m_designer->DropField(field.at(0), field.at(1), band, at);
            event->acceptProposedAction();
        }
    }
    void drawBackground(QPainter *painter, const QRectF &rect) override
    {
        QGraphicsView::drawBackground(painter, rect);
        const double step = m_designer->GridSize();
        // A step below 2 would paint almost every pixel, and a step of 0 would keep the loops
        // below from ending. Snapping does not depend on this test.
        if (!m_designer->ShowGrid() || step < 2)
            return;
        painter->setPen(QPen(QColor(0xC8, 0xC8, 0xD8), 0));
        // The rectangle is just the part being repainted, so the start is rounded down to a
        // multiple of the step. With step 8 and a left edge at 13 the dots begin at 8, which keeps
        // them in place whichever part is redrawn.
        for (double x = std::floor(rect.left() / step) * step; x < rect.right(); x += step) {
            for (double y = std::floor(rect.top() / step) * step; y < rect.bottom(); y += step)
                painter->drawPoint(QPointF(x, y));
        }
    }
    void drawForeground(QPainter *painter, const QRectF &rect) override
    {
        if (!ShowGuides)
            return;
        painter->setPen(QPen(Qt::blue, 0, Qt::DashLine));
        for (double x : m_designer->Guides(Qt::Vertical))
            painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
        // Guides are kept in scene units. A horizontal one therefore counts the caption strips
        // above it too, which is why snapY() adds the band's top before comparing.
        for (double y : m_designer->Guides(Qt::Horizontal))
            painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
    void resizeEvent(QResizeEvent *event) override;
    // The rulers lie outside the viewport and do not scroll with it. They paint from the current
    // scene origin, so they have to be repainted whenever the contents move.
    void scrollContentsBy(int dx, int dy) override
    {
        QGraphicsView::scrollContentsBy(dx, dy);
        for (QWidget *ruler : m_ruler)
            ruler->update();
    }

private:
    // A ruler in engine units (one to a pixel): ticks every 10, numbers
    // every 50; a click adds a guide there. The vertical one marks x.
    class Ruler : public QWidget
    {
    public:
        Ruler(View *view, Qt::Orientation orientation) : QWidget(view), m_view(view), m_orientation(orientation) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
            painter.setPen(Qt::darkGray);
            // The orientation is that of the guides this ruler adds, not of the strip itself: the
            // Vertical one lies along the top edge.
            const bool across = m_orientation == Qt::Vertical;
            // The scene point under the viewport's top left corner, so the scale follows the
            // scroll position.
            const QPointF origin = m_view->mapToScene(QPoint(0, 0));
            const double start = across ? origin.x() : origin.y();
            const int length = across ? width() : height();
            // Starts at the multiple of 10 at or before the edge. With start 37 the first tick is
            // 30, drawn at -7 and so out of sight, and the next is 40 at 3. floor() rather than a
            // plain cast keeps this right below zero, where -3 must give -10 and not 0.
            for (int u = int(std::floor(start / 10)) * 10; u < start + length; u += 10) {
                const int at = int(u - start);
                // Multiples of 50 get the long tick: 60 is drawn 4 pixels long and 100 is drawn 9.
                const int tick = u % 50 ? 4 : 9;
                if (across) {
                    painter.drawLine(at, height() - tick, at, height());
                    if (u % 50 == 0)
                        painter.drawText(at + 2, 10, QString::number(u));
                } else {
                    painter.drawLine(width() - tick, at, width(), at);
                }
            }
        }
        void mousePressEvent(QMouseEvent *event) override
        {
            const QPoint at = event->position().toPoint();
            const bool across = m_orientation == Qt::Vertical;
            // resizeEvent() gives the ruler the viewport's extent along its axis, so an offset on
            // the ruler is the same offset in the viewport. The other coordinate is not used and
            // stays 0.
            const QPointF scene = m_view->mapToScene(across ? QPoint(at.x(), 0) : QPoint(0, at.y()));
            // This call need not be queued: AddGuide() ends in a rebuild of the scene's items,
            // while the rulers stay.
            m_view->m_designer->AddGuide(m_orientation, across ? scene.x() : scene.y());
        }

    private:
        View *m_view;
        Qt::Orientation m_orientation;
    };

    TfrxDesigner *m_designer;
    bool m_rulers = false;
    // Element 0 lies along the top and adds vertical guides, element 1 along the left and adds
    // horizontal ones. Both are children of the view, which deletes them.
    Ruler *m_ruler[2];
};

TfrxDesigner::View::View(TfrxDesigner *designer, QGraphicsScene *scene) : QGraphicsView(scene, designer), m_designer(designer)
{
    setAcceptDrops(true);
    // A scene smaller than the view would otherwise be centred, and the page would shift whenever
    // the view is resized.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ruler[0] = new Ruler(this, Qt::Vertical);
    m_ruler[1] = new Ruler(this, Qt::Horizontal);
    // Object names go by how the strip lies, so the ruler made with Qt::Vertical is the one called
    // HorizontalRuler.
    m_ruler[0]->setObjectName(QStringLiteral("HorizontalRuler"));
    m_ruler[1]->setObjectName(QStringLiteral("VerticalRuler"));
    for (QWidget *ruler : m_ruler)
        ruler->hide();
}

void TfrxDesigner::View::SetRulers(bool on)
{
    m_rulers = on;
    // The margins push the viewport aside and free the strips the rulers are laid in; with rulers
    // off they go back to 0.
    setViewportMargins(on ? kRuler : 0, on ? kRuler : 0, 0, 0);
    for (QWidget *ruler : m_ruler)
        ruler->setVisible(on);
    // Lays out the rulers at once. The null event marks a call that does not come from Qt, and
    // resizeEvent() then leaves out the base class.
    resizeEvent(nullptr);
}

void TfrxDesigner::View::resizeEvent(QResizeEvent *event)
{
    if (event)
        QGraphicsView::resizeEvent(event);
    // In the margins beside the viewport.
    const QRect area = viewport()->geometry();
    // With the viewport at (18, 18) the top ruler goes to (18, 0) and the left one to (0, 18),
    // leaving the corner between them free. The geometry is set while they are hidden too, which
    // does no harm because SetRulers() lays them out again.
    m_ruler[0]->setGeometry(area.left(), area.top() - kRuler, area.width(), kRuler);
    m_ruler[1]->setGeometry(area.left() - kRuler, area.top(), kRuler, area.height());
}

// The order of the steps matters. Widgets come first, since the toggle commands read their state;
// then the commands, which addToolBars() looks up by name; then the tool bars, which Rebuild()
// reaches into for the style list and the dialog controls.
TfrxDesigner::TfrxDesigner(TfrxReport *report, QWidget *parent)
    : QWidget(parent), m_report(report), m_undo(std::make_unique<QUndoStack>())
{
    setObjectName(QStringLiteral("frxDesigner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bars = new QHBoxLayout;
    bars->setSpacing(0);
    layout->addLayout(bars);
    m_pageTabs = new QTabBar(this);
    m_pageTabs->setObjectName(QStringLiteral("PageTabs"));
    layout->addWidget(m_pageTabs);
    auto *splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);

    m_reportTree = new QTreeWidget(splitter);
    m_reportTree->setObjectName(QStringLiteral("ReportTree"));
    m_reportTree->setHeaderLabel(QStringLiteral("报表树"));
    m_reportTree->hide();
    m_scene = new QGraphicsScene(this);
    m_view = new View(this, m_scene);
    splitter->addWidget(m_reportTree);
    splitter->addWidget(m_view);
    auto *side = new QSplitter(Qt::Vertical, splitter);
    m_inspector = new QTableWidget(0, 2, side);
    m_inspector->setObjectName(QStringLiteral("ObjectInspector"));
    m_inspector->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_inspector->horizontalHeader()->setStretchLastSection(true);
    m_inspector->verticalHeader()->hide();
    m_inspector->hide();
    m_dataTree = new DataTreeWidget(side);
    m_dataTree->setObjectName(QStringLiteral("DataTree"));
    m_dataTree->setHeaderLabel(QStringLiteral("数据"));
    m_dataTree->setDragEnabled(true);
    splitter->setStretchFactor(1, 1);

    // The scene's own selection: the items stay (a click is under way); the
    // members of a chosen group join it.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // The setSelected() calls below, and those in Rebuild(), send this signal again. Without
        // the test the slot would re-enter itself.
        if (m_rebuilding)
            return;
        QStringList names;
        for (QGraphicsItem *item : m_scene->selectedItems())
            names << item->data(0).toString();
        // The scene drags the items it holds as selected, so the group's other members are marked
        // in the scene below and not just added to the list.
        m_selection = withGroups(names);
        m_rebuilding = true;
        for (QGraphicsItem *item : m_scene->items()) {
            if (m_selection.contains(item->data(0).toString()))
                item->setSelected(true);
        }
        m_rebuilding = false;
        fillInspector();
    });
    // Tabs and tree items are rebuilt by what they start: after their
    // signals.
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar reports -1 when its last tab goes, which is no page to switch to.
        if (!m_rebuilding && index >= 0)
            QMetaObject::invokeMethod(this, [this, index] { SetPageIndex(index); }, Qt::QueuedConnection);
    });
    connect(m_reportTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QString name = item->data(0, Qt::UserRole).toString();
        if (findSelectable(m_report, name))
            QMetaObject::invokeMethod(this, [this, name] { Select({name}); }, Qt::QueuedConnection);
    });
    connect(m_inspector, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // fillInspector() sets the cells under m_rebuilding, and that sends itemChanged as well.
        // Just the value column can be edited, so changes in column 0 are not input.
        if (m_rebuilding || item->column() != 1)
            return;
        const QString property = m_inspector->item(item->row(), 0)->text();
        const QString value = item->text();
        // After the signal: the change fills the table again.
        QMetaObject::invokeMethod(this, [this, property, value] {
            // After a refusal the typed text would stay in the cell, so the table is filled again
            // from the object's real values. When the change is accepted, Rebuild() has already
            // done that.
            if (!SetProperty(property, value))
                fillInspector();
        }, Qt::QueuedConnection);
    });

    // 文件
    addCommand(QStringLiteral("Open..."), [this] { askOpen(); });
    addCommand(QStringLiteral("Save"), [this] { Save(); })->setShortcut(QKeySequence::Save);
    addCommand(QStringLiteral("Save as..."), [this] { askSaveAs(); });
    addCommand(QStringLiteral("Page settings..."), [this] { askPageSettings(); });
    // 编辑
    addCommand(QStringLiteral("Undo"), [this] { m_undo->undo(); })->setShortcut(QKeySequence::Undo);
    addCommand(QStringLiteral("Redo"), [this] { m_undo->redo(); })->setShortcut(QKeySequence::Redo);
    addCommand(QStringLiteral("Cut"), [this] { copySelection(true); });
    addCommand(QStringLiteral("Copy"), [this] { copySelection(false); });
    addCommand(QStringLiteral("Paste"), [this] { paste(); });
    addCommand(QStringLiteral("Delete"), [this] { deleteSelection(); })->setShortcut(QKeySequence::Delete);
    addCommand(QStringLiteral("Delete Page"), [this] { DeletePage(); });
    addCommand(QStringLiteral("Select All"), [this] {
        QStringList names;
        for (TfrxView *view : viewsOf(CurrentPage()))
            names << view->Name;
        if (const TfrxDialogPage *dialog = CurrentDialogPage()) {
            for (const auto &control : dialog->Controls())
                names << control->Name;
        }
        Select(names);
    });
    addCommand(QStringLiteral("Group"), [this] { GroupSelection(); });
    addCommand(QStringLiteral("Ungroup"), [this] { UngroupSelection(); });
    addCommand(QStringLiteral("Edit"), [this] { editSelection(); });
    addCommand(QStringLiteral("Find"), [this] { askFind(); });
    addCommand(QStringLiteral("Replace"), [this] { askReplace(); });
    addCommand(QStringLiteral("Find Next"), [this] {
        if (!FindNext())
            QMessageBox::information(this, QStringLiteral("查找"), QStringLiteral("找不到“%1”").arg(m_findText));
    });
    addCommand(QStringLiteral("Bring to Front"), [this] { reorderSelection(true); });
    addCommand(QStringLiteral("Send to Back"), [this] { reorderSelection(false); });
    // 报表
    addCommand(QStringLiteral("Data..."), [this] { askData(); });
    addCommand(QStringLiteral("Variables..."), [this] { askVariables(); });
    addCommand(QStringLiteral("Styles..."), [this] { askStyles(); });
    addCommand(QStringLiteral("Report Options..."), [this] { askReportOptions(); });
    // 视图
    auto toggle = [this](const QString &name, QWidget *widget) {
        // The command itself runs nothing. The work hangs on toggled, which is also sent when code
        // calls setChecked(), as AddGuide() does for the Guides command.
        QAction *action = addCommand(name, [] {}, true);
        // isHidden() is asked because nothing is visible yet while the designer is being built. It
        // tells the two widgets hidden above from the data tree, so the check marks start out
        // right.
        action->setChecked(!widget->isHidden());
        connect(action, &QAction::toggled, widget, &QWidget::setVisible);
    };
    toggle(QStringLiteral("Object Inspector"), m_inspector);
    toggle(QStringLiteral("Data Tree"), m_dataTree);
    toggle(QStringLiteral("Report Tree"), m_reportTree);
    QAction *rulers = addCommand(QStringLiteral("Rulers"), [] {}, true);
    connect(rulers, &QAction::toggled, this, [this](bool on) { m_view->SetRulers(on); });
    QAction *guides = addCommand(QStringLiteral("Guides"), [] {}, true);
    connect(guides, &QAction::toggled, this, [this](bool on) {
        m_view->ShowGuides = on;
        m_scene->update();
    });
    addCommand(QStringLiteral("Delete Guides"), [this] { DeleteGuides(); });
    addCommand(QStringLiteral("Options..."), [this] { askOptions(); });
    addCommand(QStringLiteral("Insert Text"), [this] {
        if (TfrxBand *band = targetBand())
            Select({InsertObject(QStringLiteral("Text"), band, QPointF(0, 0))});
    });
    addCommand(QStringLiteral("Insert Line"), [this] {
        if (TfrxBand *band = targetBand())
            Select({InsertObject(QStringLiteral("Line"), band, QPointF(0, 0))});
    });
    addCommand(QStringLiteral("Insert Picture"), [this] {
        TfrxBand *band = targetBand();
        if (!band)
            return;
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                          QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp *.gif);;所有文件(*.*)"),
                                                          nullptr, QFileDialog::DontUseNativeDialog);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            Select({InsertObject(QStringLiteral("Picture"), band, QPointF(0, 0), file.readAll())});
    });
    addToolBars();
    for (const QString &name : {QStringLiteral("Standard"), QStringLiteral("Text"), QStringLiteral("Frame"),
                                QStringLiteral("Alignment Palette")}) {
        QToolBar *bar = m_toolBars.value(name);
        bars->addWidget(bar);
        // The same name keys the bar in m_toolBars and its show command in m_commands.
        QAction *action = addCommand(name, [] {}, true);
        action->setChecked(true);
        connect(action, &QAction::toggled, bar, &QWidget::setVisible);
    }
    // This bar gets no show command: Rebuild() shows and hides it according to whether a dialog
    // page is open.
    bars->addWidget(m_toolBars.value(QStringLiteral("Dialog Controls")));
    bars->addStretch();
    // Rebuild() refills the report tree but not the data tree, so the data tree needs a call of
    // its own.
    fillDataTree();
    Rebuild();
    // Guides saved with the report show (and pull) from the start.
    for (const auto &page : m_report->Pages()) {
        if (!page->VGuides.isEmpty() || !page->HGuides.isEmpty())
            guides->setChecked(true);
    }
}

TfrxDesigner::~TfrxDesigner()
{
    // The scene lets go of its selected items as it goes, after the
    // inspector went: nothing is to hear of it.
    m_rebuilding = true;
    // Child widgets and the scene are deleted by the base classes, after this class's members are
    // gone. A late selectionChanged would run the slot on a destroyed m_selection.
    disconnect(m_scene, nullptr, this, nullptr);
}

namespace {

// The captions the commands show; each command keeps its name (the object
// name) by which menus, tool bars and callers find it.
QString commandCaption(const QString &name)
{
    // Built on the first call and kept from then on, so later lookups cost one hash access.
    static const QHash<QString, QString> captions = [] {
        const std::pair<const char *, const char *> table[] = {
            {"Open...", "打开..."},
            {"Save", "保存"},
            {"Save as...", "另存为..."},
            {"Page settings...", "页面设置..."},
            {"Undo", "撤销"},
            {"Redo", "重做"},
            {"Cut", "剪切"},
            {"Copy", "复制"},
            {"Paste", "粘贴"},
            {"Delete", "删除"},
            {"Delete Page", "删除页"},
            {"Select All", "全选"},
            {"Group", "组合"},
            {"Ungroup", "取消组合"},
            {"Edit", "编辑..."},
            {"Find", "查找..."},
            {"Replace", "替换..."},
            {"Find Next", "查找下一个"},
            {"Bring to Front", "置于顶层"},
            {"Send to Back", "置于底层"},
            {"Data...", "数据..."},
            {"Variables...", "变量..."},
            {"Styles...", "样式..."},
            {"Report Options...", "报表选项..."},
            {"Standard", "标准工具栏"},
            {"Text", "文本工具栏"},
            {"Frame", "边框工具栏"},
            {"Alignment Palette", "对齐工具栏"},
            {"Object Inspector", "对象检查器"},
            {"Data Tree", "数据树"},
            {"Report Tree", "报表树"},
            {"Rulers", "标尺"},
            {"Guides", "参考线"},
            {"Delete Guides", "删除参考线"},
            {"Options...", "设计器选项..."},
            {"Insert Text", "插入文本"},
            {"Insert Line", "插入直线"},
            {"Insert Picture", "插入图片"},
        };
        QHash<QString, QString> out;
        // The names are plain ASCII while the captions hold Chinese text, so the captions need the
        // UTF-8 conversion and the source must be compiled as UTF-8.
        for (const auto &[name, caption] : table)
            out.insert(QString::fromLatin1(name), QString::fromUtf8(caption));
        return out;
    }();
    // A name without an entry serves as its own caption, so a command missing from the table still
    // shows something readable.
    return captions.value(name, name);
}

} // namespace

QString TfrxDesigner::CommandCaption(const QString &name)
{
    return commandCaption(name);
}

// The name is the action's object name and its key in m_commands, so it has to be unique: a second
// command of the same name would replace the first in the map. The returned action lets the caller
// add a shortcut or a toggled connection.
QAction *TfrxDesigner::addCommand(const QString &name, std::function<void()> run, bool checkable)
{
    auto *action = new QAction(commandCaption(name), this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    // triggered comes from a click, a shortcut or trigger(), but not from setChecked(). Checkable
    // commands therefore connect to toggled as well.
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Adding the action to the widget makes its shortcut work even if it sits in no menu or bar.
    addAction(action);
    m_commands.insert(name, action);
    return action;
}

void TfrxDesigner::addToolBars()
{
    auto bar = [this](const QString &name, const QString &caption) {
        auto *toolBar = new QToolBar(caption, this);
        toolBar->setObjectName(name);
        m_toolBars.insert(name, toolBar);
        return toolBar;
    };
    QToolBar *standard = bar(QStringLiteral("Standard"), QStringLiteral("标准"));
    // The bar shares the actions made in the constructor, so a button and its shortcut run the
    // same command. This is why the commands must exist first.
    for (const char *name : {"Save", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Insert Text", "Insert Line", "Insert Picture"})
        standard->addAction(Command(QString::fromLatin1(name)));

    // Runs a change on the selected text objects as one undo step labelled with the given text;
    // other kinds pass through untouched. The slots below capture this helper by value because it
    // is a local that is gone when they run. If no text object is selected, change() finds equal
    // bytes and pushes nothing.
    auto memos = [this](const QString &text, std::function<void(TfrxMemoView &)> change) {
        ChangeSelection(text, [change = std::move(change)](TfrxView &view) {
            if (auto *memo = dynamic_cast<TfrxMemoView *>(&view))
                change(*memo);
        });
    };
    QToolBar *text = bar(QStringLiteral("Text"), QStringLiteral("文本"));
    auto *font = new QComboBox(text);
    font->setObjectName(QStringLiteral("FontName"));
    font->setEditable(true);
    font->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("仿宋"),
                    QStringLiteral("微软雅黑")});
    connect(font, &QComboBox::textActivated, this, [memos](const QString &name) {
        memos(QStringLiteral("Font"), [name](TfrxMemoView &m) { m.FontName = name; });
    });
    text->addWidget(font);
    auto *size = new QDoubleSpinBox(text);
    size->setObjectName(QStringLiteral("FontSize"));
    size->setRange(4, 96);
    size->setDecimals(0);
    size->setValue(9);
    // The value is taken when editing ends, so typing 12 makes one step and not one for 1 and
    // another for 12.
    connect(size, &QDoubleSpinBox::editingFinished, this, [memos, size] {
        memos(QStringLiteral("Font size"), [value = size->value()](TfrxMemoView &m) { m.FontSize = value; });
    });
    text->addWidget(size);
    auto *style = new QComboBox(text);
    style->setObjectName(QStringLiteral("Style"));
    style->setToolTip(QStringLiteral("样式"));
    connect(style, &QComboBox::textActivated, this, [this](const QString &name) {
        // After the signal: applying rebuilds the list.
        QMetaObject::invokeMethod(this, [this, name] { ApplyStyle(name == QStringLiteral("(无样式)") ? QString() : name); },
                                  Qt::QueuedConnection);
    });
    text->addWidget(style);
    // Each selected text object flips its own state, so a mixed selection stays mixed with the
    // roles swapped.
    text->addAction(QStringLiteral("粗体"), this, [memos] { memos(QStringLiteral("Bold"), [](TfrxMemoView &m) { m.Bold = !m.Bold; }); })
        ->setObjectName(QStringLiteral("Bold"));
    const std::pair<const char *, TfrxHAlign> aligns[] = {
        {"左对齐", TfrxHAlign::Left}, {"居中", TfrxHAlign::Center}, {"右对齐", TfrxHAlign::Right}};
    for (const auto &entry : aligns) {
        const TfrxHAlign align = entry.second;
        text->addAction(QString::fromUtf8(entry.first), this, [memos, align] {
            memos(QStringLiteral("Align"), [align](TfrxMemoView &m) { m.HAlign = align; });
        });
    }

    QToolBar *frame = bar(QStringLiteral("Frame"), QStringLiteral("边框"));
    const std::pair<const char *, int> sides[] = {{"左边框", fsLeft}, {"上边框", fsTop}, {"右边框", fsRight}, {"下边框", fsBottom}};
    for (const auto &entry : sides) {
        const int side = entry.second;
        frame->addAction(QString::fromUtf8(entry.first), this, [memos, side] {
            // The sides are bits, and the exclusive or flips one while the others stay: with left
            // and top set, the left button leaves top alone and a second press brings left back.
            memos(QStringLiteral("Frame"), [side](TfrxMemoView &m) { m.Frame ^= side; });
        });
    }
    frame->addAction(QStringLiteral("全部边框"), this, [memos] { memos(QStringLiteral("Frame"), [](TfrxMemoView &m) { m.Frame = fsAll; }); })
        ->setObjectName(QStringLiteral("FrameAll"));
    frame->addAction(QStringLiteral("无边框"), this, [memos] { memos(QStringLiteral("Frame"), [](TfrxMemoView &m) { m.Frame = 0; }); })
        ->setObjectName(QStringLiteral("FrameNone"));
    auto *width = new QDoubleSpinBox(frame);
    width->setObjectName(QStringLiteral("FrameWidth"));
    width->setRange(0.1, 10);
    width->setValue(1);
    connect(width, &QDoubleSpinBox::editingFinished, this, [this, width] {
        // One box serves two kinds: for a text object it sets the frame's width, for a line the
        // width of the line. Other kinds keep what they have.
        ChangeSelection(QStringLiteral("Frame width"), [value = width->value()](TfrxView &view) {
            if (auto *memo = dynamic_cast<TfrxMemoView *>(&view))
                memo->FrameWidth = value;
            else if (auto *line = dynamic_cast<TfrxLineView *>(&view))
                line->LineWidth = value;
        });
    });
    frame->addWidget(width);

    // Shown with a dialog page (Rebuild).
    QToolBar *controls = bar(QStringLiteral("Dialog Controls"), QStringLiteral("对话框控件"));
    const std::pair<TfrxDialogControlKind, const char *> kinds[] = {
        {TfrxDialogControlKind::Label, "标签"},       {TfrxDialogControlKind::Edit, "编辑框"},
        {TfrxDialogControlKind::Memo, "多行编辑框"},  {TfrxDialogControlKind::Button, "按钮"},
        {TfrxDialogControlKind::CheckBox, "复选框"},  {TfrxDialogControlKind::ComboBox, "下拉框"},
        {TfrxDialogControlKind::DateEdit, "日期框"},
    };
    for (const auto &[kind, caption] : kinds) {
        // A plain copy, because structured bindings could not be captured by a lambda before
        // C++20.
        const TfrxDialogControlKind k = kind;
        controls->addAction(QString::fromUtf8(caption), this, [this, k] {
            // New controls go one grid step in from the dialog's corner. The name is empty when no
            // dialog page is open, and nothing is selected then.
            const QString name = InsertControl(k, QPointF(GridSize(), GridSize()));
            if (!name.isEmpty())
                Select({name});
        })->setObjectName(QStringLiteral("Insert") + frxDialogControlKindName(kind));
    }

    QToolBar *align = bar(QStringLiteral("Alignment Palette"), QStringLiteral("对齐"));
    const std::pair<const char *, const char *> palette[] = {
        {"左对齐", "Align Left"},   {"右对齐", "Align Right"},       {"顶端对齐", "Align Top"},       {"底端对齐", "Align Bottom"},
        {"水平居中", "Center Horizontally"}, {"垂直居中", "Center Vertically"}, {"同宽", "Same Width"}, {"同高", "Same Height"}};
    for (const auto &entry : palette) {
        // This text does three jobs: it is the action's object name, the undo step's label and the
        // word alignSelection() compares with. Changing one here without changing it there leaves
        // a button that does nothing.
        const QString how = QString::fromLatin1(entry.second);
        align->addAction(QString::fromUtf8(entry.first), this, [this, how] { alignSelection(how); })->setObjectName(how);
    }
}

QToolBar *TfrxDesigner::ToolBar(const QString &name) const
{
    return m_toolBars.value(name);
}

// The undo stack is the one record of this. Undoing back to the saved state makes the report count
// as unmodified again.
bool TfrxDesigner::Modified() const
{
    return !m_undo->isClean();
}

void TfrxDesigner::SetModified(bool modified)
{
    // resetClean() leaves the stack without a clean state, so no amount of undoing brings it back
    // to unmodified until setClean() is called again.
    if (modified)
        m_undo->resetClean();
    else
        m_undo->setClean();
}

// One index runs over the report pages and then the dialog pages. With two pages and one dialog,
// index 2 gives null here and dialog 0 from CurrentDialogPage(); the two are not both set at the
// same time.
TfrxReportPage *TfrxDesigner::CurrentPage() const
{
    const auto &pages = m_report->Pages();
    if (pages.empty() || (m_pageIndex >= int(pages.size()) && !m_report->DialogPages().empty()))
        return nullptr;
    // Without dialog pages, an index past the end gives the last page. That covers the moment
    // between removing a page and Rebuild() correcting the index.
    return pages.at(size_t(std::clamp(m_pageIndex, 0, int(pages.size()) - 1))).get();
}

// The report pages are taken off the index first: a negative rest means a report page is shown,
// and a rest past the end means no dialog is there.
TfrxDialogPage *TfrxDesigner::CurrentDialogPage() const
{
    const int index = m_pageIndex - int(m_report->Pages().size());
    const auto &dialogs = m_report->DialogPages();
    return index >= 0 && index < int(dialogs.size()) ? dialogs.at(size_t(index)).get() : nullptr;
}

void TfrxDesigner::SetPageIndex(int index)
{
    const int count = int(m_report->Pages().size() + m_report->DialogPages().size());
    // With no pages the upper bound would be -1, below the lower one, and std::clamp is undefined
    // for that.
    m_pageIndex = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    m_selection.clear();
    Rebuild();
}

// The way in for edits of the template. The edit runs right here, before this returns, so lambdas
// may capture locals by reference. It must not call change() itself, since the inner call would
// push a step of its own and rebuild in the middle of the outer one.
void TfrxDesigner::change(const QString &text, const std::function<void()> &edit)
{
    const QByteArray before = m_report->SaveToBytes();
    edit();
    const QByteArray after = m_report->SaveToBytes();
    // Whole templates are compared, so an edit that changes nothing leaves no undo step and does
    // not mark the report as modified.
    if (before != after)
        m_undo->push(new SnapshotCommand([this](const QByteArray &bytes) { restore(bytes); }, before, after, text));
    // Done even when the bytes are equal. Callers set the selection or the page index beforehand
    // and count on this to show it.
    Rebuild();
}

void TfrxDesigner::restore(const QByteArray &bytes)
{
    // The report's own bytes: they always read.
    m_report->LoadFromBytes(bytes);
    // A step may take objects away: undoing an insert removes the new object, and its name must
    // leave the selection while the other names stay selected.
    QStringList kept;
    for (const QString &name : m_selection) {
        if (findSelectable(m_report, name))
            kept << name;
    }
    m_selection = kept;
    Rebuild();
}

void TfrxDesigner::fillDataTree()
{
    m_dataTree->clear();
    for (int i = 0; i < m_report->DataSets().Count(); ++i) {
        const TfrxDBDataset *dataSet = m_report->DataSets().Item(i);
        // Datasets at the top and fields beneath: DataTreeWidget::mimeData() takes the parent's
        // text as the dataset name. FieldNames() gives aliases where there are some, so a dragged
        // field carries its alias.
        auto *item = new QTreeWidgetItem(m_dataTree, {dataSet->UserName});
        for (const QString &field : dataSet->FieldNames())
            new QTreeWidgetItem(item, {field});
    }
    m_dataTree->expandAll();
}

void TfrxDesigner::fillReportTree()
{
    m_reportTree->clear();
    auto *root = new QTreeWidgetItem(m_reportTree, {QStringLiteral("报表")});
    for (const auto &page : m_report->Pages()) {
        auto *pageItem = new QTreeWidgetItem(root, {page->Name});
        // The click slot reads the name from this role and not from the shown text. The root item
        // above is given none.
        pageItem->setData(0, Qt::UserRole, page->Name);
        for (TfrxBand *band : page->BandsByTop()) {
            auto *bandItem = new QTreeWidgetItem(pageItem, {band->Name});
            bandItem->setData(0, Qt::UserRole, band->Name);
            for (const auto &object : band->Objects()) {
                auto *objectItem = new QTreeWidgetItem(bandItem, {object->Name});
                objectItem->setData(0, Qt::UserRole, object->Name);
                objectItem->setSelected(m_selection.contains(object->Name));
            }
        }
    }
    for (const auto &page : m_report->DialogPages()) {
        auto *pageItem = new QTreeWidgetItem(root, {page->Name});
        pageItem->setData(0, Qt::UserRole, page->Name);
        for (const auto &control : page->Controls()) {
            auto *controlItem = new QTreeWidgetItem(pageItem, {control->Name});
            controlItem->setData(0, Qt::UserRole, control->Name);
            controlItem->setSelected(m_selection.contains(control->Name));
        }
    }
    m_reportTree->expandAll();
}

void TfrxDesigner::fillInspector()
{
    // Put back at the end rather than set to false, because Rebuild() calls this in the middle of
    // its own work and its remaining steps still need the guard.
    const bool rebuilding = m_rebuilding;
    m_rebuilding = true;
    m_inspector->setRowCount(0);
    // With none or several selected the table stays empty: it shows the properties of one
    // component.
    if (m_selection.size() == 1) {
        const std::vector<TfrxProperty> properties = frxPropertiesOf(findSelectable(m_report, m_selection.first()));
        m_inspector->setRowCount(int(properties.size()));
        for (size_t i = 0; i < properties.size(); ++i) {
            auto *name = new QTableWidgetItem(properties[i].Name);
            // Enabled but not editable, so the property names in column 0 cannot be typed over.
            name->setFlags(Qt::ItemIsEnabled);
            m_inspector->setItem(int(i), 0, name);
            m_inspector->setItem(int(i), 1, new QTableWidgetItem(properties[i].Get()));
        }
    }
    m_rebuilding = rebuilding;
}

// Draws everything again from the report: tabs, scene, report tree, inspector and style list. The
// old scene items are deleted on the way, so nothing may hold a pointer to one across this call,
// and it must not run inside an item's own event.
void TfrxDesigner::Rebuild()
{
    m_rebuilding = true;
    // Taking tabs out and putting them back moves the current index several times; none of that is
    // the user changing the page.
    m_pageTabs->blockSignals(true);
    while (m_pageTabs->count() > 0)
        m_pageTabs->removeTab(0);
    for (const auto &page : m_report->Pages())
        m_pageTabs->addTab(page->Name.isEmpty() ? QStringLiteral("页") : page->Name);
    // Dialog tabs follow those of the report pages. CurrentPage() and CurrentDialogPage() divide
    // m_pageIndex by this order.
    for (const auto &page : m_report->DialogPages())
        m_pageTabs->addTab(page->Name.isEmpty() ? QStringLiteral("对话框") : page->Name);
    const int pageCount = int(m_report->Pages().size() + m_report->DialogPages().size());
    // An edit, an undo or an opened file may have left fewer pages than the index assumes.
    m_pageIndex = pageCount == 0 ? 0 : std::clamp(m_pageIndex, 0, pageCount - 1);
    m_pageTabs->setCurrentIndex(m_pageIndex);
    m_pageTabs->setVisible(pageCount > 1);
    m_pageTabs->blockSignals(false);

    m_scene->clear();
    // The keys are band pointers, which may not outlive a reload of the template, so the map is
    // emptied and filled again on each rebuild.
    m_bandTops.clear();
    double y = 0;
    const TfrxReportPage *page = CurrentPage();
    const double width = page ? page->PrintableWidth() : 700;
    if (page) {
        // As the engine runs them: from the top of the page down.
        for (TfrxBand *band : page->BandsByTop()) {
            auto *caption = m_scene->addRect(0, y, width, kBandCaption, QPen(Qt::NoPen), QBrush(QColor(0xE8, 0xE8, 0xF0)));
            auto *label = new QGraphicsSimpleTextItem(band->Name + QStringLiteral(": ") + frxBandTypeName(band->Type()), caption);
            // The strip's rectangle is drawn at y, but the item's own position is still the
            // scene's origin. Its child label therefore needs y as well.
            label->setPos(2, y + 1);
            y += kBandCaption;
            m_scene->addRect(0, y, width, band->Height, QPen(Qt::gray, 0, Qt::DashLine));
            // Records where the band's body starts, below its caption. With bands 100 and 50 high,
            // the first caption takes 0 to 16 and the body 16 to 116; the second caption ends at
            // 132, so the recorded tops are 16 and 132.
            m_bandTops.insert(band, y);
            const double top = y;
            for (const auto &object : band->Objects()) {
                // The band's top is copied into the lambda because y moves on to the next band.
                // For a band at 132 and a grid of 8, an item let go at y 151 is 19 into the band
                // and snaps to 16.
                auto *item = new ObjectItem(this, *object, y, [this, top](QPointF at) {
                    return QPointF(snapX(at.x()), snapY(at.y() - top, top));
                });
                m_scene->addItem(item);
                // Runs under m_rebuilding, so the selectionChanged slot ignores it and m_selection
                // keeps names that have no item on this page.
                item->setSelected(m_selection.contains(object->Name));
            }
            y += band->Height;
        }
    }
    double sceneWidth = width;
    m_toolBars.value(QStringLiteral("Dialog Controls"))->setVisible(CurrentDialogPage() != nullptr);
    if (const TfrxDialogPage *dialog = CurrentDialogPage()) {
        // The window: its title strip, then its inside with the controls.
        auto *title = m_scene->addRect(0, 0, dialog->Width, kBandCaption, QPen(Qt::NoPen), QBrush(QColor(0xC8, 0xD4, 0xE8)));
        (new QGraphicsSimpleTextItem(dialog->Caption.isEmpty() ? dialog->Name : dialog->Caption, title))->setPos(2, 1);
        m_scene->addRect(0, kBandCaption, dialog->Width, dialog->Height, QPen(Qt::gray, 0), QBrush(QColor(0xF0, 0xF0, 0xF0)));
        for (const auto &control : dialog->Controls()) {
            // Like the bands' snap function, with the title strip in place of the band's top: an
            // item let go at 42 lies 26 into the dialog.
            auto *item = new ControlItem(this, *control, kBandCaption, [this](QPointF at) {
                return QPointF(snapX(at.x()), snapY(at.y() - kBandCaption, kBandCaption));
            });
            m_scene->addItem(item);
            item->setSelected(m_selection.contains(control->Name));
        }
        y = kBandCaption + dialog->Height;
        sceneWidth = dialog->Width;
    }
    // A fixed scene rectangle replaces the one Qt would grow from the items and not shrink again,
    // so the scroll range fits the page shown, with 20 units to spare at the bottom.
    m_scene->setSceneRect(0, 0, sceneWidth, y + 20);
    fillReportTree();
    fillInspector();
    fillStyles();
    m_rebuilding = false;
}

// The styles of the report in the text tool bar's list, the first selected
// text object's shown.
void TfrxDesigner::fillStyles()
{
    // Found by the object names given in addToolBars(); renaming the bar or the box there would
    // leave the list unfilled.
    auto *list = m_toolBars.value(QStringLiteral("Text"))->findChild<QComboBox *>(QStringLiteral("Style"));
    if (!list)
        return;
    list->blockSignals(true);
    list->clear();
    list->addItem(QStringLiteral("(无样式)"));
    for (const TfrxStyle &style : m_report->Styles)
        list->addItem(style.Name);
    int shown = 0;
    for (const QString &name : m_selection) {
        if (const auto *memo = dynamic_cast<const TfrxMemoView *>(findView(m_report, name))) {
            const TfrxStyle *style = m_report->FindStyle(memo->Style);
            // Entry 0 means no style, and it is also shown when the report has no style of the
            // memo's name. The loop stops at the first text object, so a mixed selection shows
            // that one's style.
            shown = style ? list->findText(style->Name) : 0;
            break;
        }
    }
    // findText() gives -1 when nothing matches, which would leave the box blank; entry 0 is shown
    // instead.
    list->setCurrentIndex(std::max(shown, 0));
    list->blockSignals(false);
}

// Each band covers its top edge but not its bottom one: a body from 16 to 116 takes y 16 and
// leaves 116 to the next caption. x is not tested, so a point beside the page still finds the band
// level with it. bandPoint is written just when a band is found.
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

// Picks where the insert commands put a new object: the band of the first selected object on this
// page, else the topmost band. Null on a dialog page or a page without bands, and the commands
// then do nothing.
TfrxBand *TfrxDesigner::targetBand() const
{
    for (const QString &name : m_selection) {
        // The page is compared because a name in the selection may belong to another page, where
        // the new object would not be seen.
        if (TfrxView *view = findView(m_report, name); view && view->Band && view->Band->Page == CurrentPage())
            return view->Band;
    }
    const TfrxReportPage *page = CurrentPage();
    // Also keeps front() below from being called on an empty list.
    if (!page || page->Bands().empty())
        return nullptr;
    return page->BandsByTop().front();
}

// Guides go before the grid, and the first one within kGuidePull wins. With a guide at 101 and a
// grid of 8, x 98 becomes 101; without the guide it would become 96.
double TfrxDesigner::snapX(double x) const
{
    if (m_view->ShowGuides) {
        for (double guide : Guides(Qt::Vertical)) {
            if (std::fabs(x - guide) <= kGuidePull)
                return guide;
        }
    }
    const double step = GridSize();
    // The test of the step keeps a grid size of 0 from dividing by zero; x then stays as it is.
    return SnapToGrid() && step > 0 ? std::round(x / step) * step : x;
}

// y counts from the band while guides are in scene units, so the band's top is added for the
// comparison and taken off the result. In a band at 132, y 50 lies at 182; a guide at 180 pulls it
// there, and 48 is returned.
double TfrxDesigner::snapY(double y, double bandTop) const
{
    if (m_view->ShowGuides) {
        for (double guide : Guides(Qt::Horizontal)) {
            if (std::fabs(bandTop + y - guide) <= kGuidePull)
                return guide - bandTop;
        }
    }
    const double step = GridSize();
    return SnapToGrid() && step > 0 ? std::round(y / step) * step : y;
}

// Counts up from 1 and takes the first free number, so gaps are filled: with Memo1 and Memo3
// present the next is Memo2. The taken list holds names already handed out in the same operation.
QString TfrxDesigner::uniqueObjectName(const QString &prefix, const QStringList &taken) const
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_report->FindComponent(name) && !taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

// The place is given within the band and snapped here. The memo is owned by the band after Add(),
// so the returned pointer is looked up by name and belongs to the report.
TfrxMemoView *TfrxDesigner::DropField(const QString &dataSetName, const QString &fieldName, TfrxBand *band, QPointF at)
{
    const QString name = uniqueObjectName(QStringLiteral("Memo"));
    const double top = m_bandTops.value(band);
    change(QStringLiteral("Insert"), [&] {
        auto memo = std::make_unique<TfrxMemoView>();
        memo->Name = name;
        memo->Left = snapX(at.x());
        memo->Top = snapY(at.y(), top);
        memo->Width = 100;
        // At most 18.9 and no higher than the band: a band 100 high gives 18.9, one of 10 gives
        // 10, and one of height 0 counts as 18.9 so that the memo does not come out flat.
        memo->Height = std::min(band->Height > 0 ? band->Height : 18.9, 18.9);
        memo->DataSetName = dataSetName;
        memo->DataField = fieldName;
        memo->Text = QStringLiteral("[%1.\"%2\"]").arg(dataSetName, fieldName);
        band->Add(std::move(memo));
    });
    return dynamic_cast<TfrxMemoView *>(m_report->FindComponent(name));
}

// Kinds other than "Line" and "Picture" give a text object. The result is the new object's name,
// because callers select by name.
QString TfrxDesigner::InsertObject(const QString &kind, TfrxBand *band, QPointF at, const QByteArray &picture)
{
    std::unique_ptr<TfrxView> view;
    if (kind == u"Line") {
        auto line = std::make_unique<TfrxLineView>();
        line->Width = 100;
        view = std::move(line);
    } else if (kind == u"Picture") {
        auto image = std::make_unique<TfrxPictureView>();
        image->Width = 80;
        image->Height = 80;
        image->Picture = picture;
        view = std::move(image);
    } else {
        auto memo = std::make_unique<TfrxMemoView>();
        memo->Width = 100;
        memo->Height = std::min(band->Height > 0 ? band->Height : 18.9, 18.9);
        view = std::move(memo);
    }
    // "Text" objects are numbered as Memo1, Memo2 and so on, like dropped fields; the other kinds
    // use their own name as the prefix.
    view->Name = uniqueObjectName(kind == u"Text" ? QStringLiteral("Memo") : kind);
    view->Left = snapX(at.x());
    view->Top = snapY(at.y(), m_bandTops.value(band));
    // Copied now, because the view is moved into the band below and the pointer here is empty
    // afterwards.
    const QString name = view->Name;
    // The pointer is captured by reference: std::function needs a copyable callable, and a lambda
    // that owned a unique_ptr would not be one. It works because change() runs the edit once,
    // before returning.
    change(QStringLiteral("Insert"), [&] { band->Add(std::move(view)); });
    return name;
}

// Returns an empty name when no dialog page is open. Like InsertObject(), it sets up the control
// first, so that the undoable step is just the Add().
QString TfrxDesigner::InsertControl(TfrxDialogControlKind kind, QPointF at)
{
    TfrxDialogPage *dialog = CurrentDialogPage();
    if (!dialog)
        return QString();
    auto control = std::make_unique<TfrxDialogControl>();
    control->Kind = kind;
    control->Name = uniqueObjectName(frxDialogControlKindName(kind));
    control->Left = snapX(at.x());
    // Guides() is empty on a dialog page, so the grid alone applies here and the band top of 0 has
    // no effect.
    control->Top = snapY(at.y(), 0);
    const bool tall = kind == TfrxDialogControlKind::Memo;
    control->Width = kind == TfrxDialogControlKind::Button ? 75 : 120;
    control->Height = tall ? 60 : 21;
    // These three kinds are drawn with their Caption, so it starts out as the name and the new
    // control can be told apart; the others show Text.
    if (kind == TfrxDialogControlKind::Label || kind == TfrxDialogControlKind::Button
        || kind == TfrxDialogControlKind::CheckBox)
        control->Caption = control->Name;
    const QString name = control->Name;
    change(QStringLiteral("Insert"), [&] { dialog->Add(std::move(control)); });
    return name;
}

// The place is relative to the object's band or dialog, as the items' snap functions return it.
// Controls and views are handled apart, because controls move within their own dialog page while
// views may be spread over bands.
void TfrxDesigner::MoveObject(const QString &name, QPointF to)
{
    if (auto *control = dynamic_cast<TfrxDialogControl *>(findSelectable(m_report, name))) {
        // A click without a drag arrives here too; when the snapped place equals the present one
        // there is nothing to record.
        if (control->Left == to.x() && control->Top == to.y())
            return;
        // Just the dragged control is snapped and the others follow by the same distance, which
        // keeps their spacing: if it goes from 10 to 16, one at 30 goes to 36.
        const QPointF delta(to.x() - control->Left, to.y() - control->Top);
        // With the other controls selected, when it is one of them.
        const QStringList names = m_selection.contains(name) ? m_selection : QStringList{name};
        change(QStringLiteral("Move"), [&] {
            for (const auto &other : control->Page->Controls()) {
                if (names.contains(other->Name)) {
                    other->Left += delta.x();
                    other->Top += delta.y();
                }
            }
        });
        return;
    }
    TfrxView *view = findView(m_report, name);
    if (!view || (view->Left == to.x() && view->Top == to.y()))
        return;
    const QPointF delta(to.x() - view->Left, to.y() - view->Top);
    // The object moves with the others selected (when it is one of them)
    // and those of its group.
    QStringList names{name};
    if (m_selection.contains(name))
        names = m_selection;
    change(QStringLiteral("Move"), [&] {
        // Goes over the whole report because a selection or a group may reach across bands. Each
        // view is met once, so one that is both selected and grouped moves a single time.
        for (TfrxComponent *component : m_report->AllComponents()) {
            auto *other = dynamic_cast<TfrxView *>(component);
            if (!other)
                continue;
            // 0 means no group. Without the first test, dragging an ungrouped object would take
            // the other ungrouped ones along.
            const bool grouped = view->GroupIndex > 0 && other->GroupIndex == view->GroupIndex;
            if (grouped || names.contains(other->Name)) {
                other->Left += delta.x();
                other->Top += delta.y();
            }
        }
    });
}

// Drops unknown names, adds group members and redraws. Because of the redraw, slots of the trees
// and of the scene must queue this call and not make it directly.
void TfrxDesigner::Select(const QStringList &names)
{
    m_selection = withGroups(names);
    Rebuild();
}

QStringList TfrxDesigner::withGroups(const QStringList &names) const
{
    // A grouped object brings its group.
    QStringList all;
    for (const QString &name : names) {
        TfrxComponent *component = findSelectable(m_report, name);
        // Leaves out names that cannot be selected and those already brought in by an earlier
        // member of the same group, so the result has no duplicates.
        if (!component || all.contains(name))
            continue;
        // The order given is kept and mates follow their member, so the first name stays first;
        // alignSelection() measures the rest against it.
        all << name;
        auto *view = dynamic_cast<TfrxView *>(component);
        if (view && view->GroupIndex > 0) {
            for (TfrxComponent *component : m_report->AllComponents()) {
                auto *other = dynamic_cast<TfrxView *>(component);
                if (other && other->GroupIndex == view->GroupIndex && !all.contains(other->Name))
                    all << other->Name;
            }
        }
    }
    return all;
}

void TfrxDesigner::Save()
{
    m_report->SaveToFile(m_report->FileName);
    // The clean mark and the signal come after the write, so an exception from it would leave the
    // report marked as modified.
    m_undo->setClean();
    emit Saved();
}

// Writes a copy and leaves the report's FileName and the clean mark alone, so Save() still goes to
// the original file. Throws EfrxError on failure.
void TfrxDesigner::SaveCopyAs(const QString &path)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an existing file at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_report->SaveToBytes()) < 0 || !file.commit())
        throw EfrxError(QStringLiteral("无法保存报表文件 %1：%2").arg(path, file.errorString()));
}

bool TfrxDesigner::OpenFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开报表文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    try {
        // The bytes are first read into a scratch report. A file that cannot be read throws there,
        // and the open report, its selection and its undo history stay untouched.
        TfrxReport check;
        check.LoadFromBytes(bytes);
    } catch (const EfrxError &e) {
        if (error)
            *error = e.Message();
        return false;
    }
    // Cleared before change(), whose Rebuild() would otherwise use names and a page index from the
    // former template.
    m_selection.clear();
    m_pageIndex = 0;
    // Opening is a single undo step, so Undo brings the former template back.
    change(QStringLiteral("Open"), [&] { m_report->LoadFromBytes(bytes); });
    return true;
}

TfrxPageSettings TfrxDesigner::PageSettings() const
{
    // On a dialog page the defaults come back; askPageSettings() checks for a report page before
    // showing them.
    TfrxPageSettings settings;
    if (const TfrxReportPage *page = CurrentPage()) {
        settings.PaperSize = page->PaperSize;
        settings.PaperWidth = page->PaperWidth;
        settings.PaperHeight = page->PaperHeight;
        settings.Landscape = page->Landscape;
        settings.LeftMargin = page->LeftMargin;
        settings.TopMargin = page->TopMargin;
        settings.RightMargin = page->RightMargin;
        settings.BottomMargin = page->BottomMargin;
    }
    return settings;
}

void TfrxDesigner::SetPageSettings(const TfrxPageSettings &settings)
{
    TfrxReportPage *page = CurrentPage();
    if (!page)
        return;
    // The settings go in as one change(), so a single Undo takes them back together.
    change(QStringLiteral("Page settings"), [&] {
        page->PaperSize = settings.PaperSize;
        page->PaperWidth = settings.PaperWidth;
        page->PaperHeight = settings.PaperHeight;
        page->Landscape = settings.Landscape;
        page->LeftMargin = settings.LeftMargin;
        page->TopMargin = settings.TopMargin;
        page->RightMargin = settings.RightMargin;
        page->BottomMargin = settings.BottomMargin;
    });
}

void TfrxDesigner::DeletePage()
{
    // Dialog pages may be removed down to the last one; the minimum below holds for report pages.
    if (TfrxDialogPage *dialog = CurrentDialogPage()) {
        m_selection.clear();
        change(QStringLiteral("Delete Page"), [&] { m_report->RemoveDialogPage(dialog); });
        return;
    }
    // The report keeps at least one page.
    if (m_report->Pages().size() < 2)
        return;
    // The index is left for Rebuild() to correct: without dialog pages, deleting the last of three
    // pages at index 2 shows the one at index 1.
    TfrxReportPage *page = CurrentPage();
    m_selection.clear();
    change(QStringLiteral("Delete Page"), [&] { m_report->RemovePage(page); });
}

void TfrxDesigner::GroupSelection()
{
    if (m_selection.size() < 2)
        return;
    // The new number is one above the highest in the whole report, other pages included, so it
    // cannot join an existing group: with groups 1 and 3 in use the new one is 4.
    int group = 0;
    for (TfrxComponent *component : m_report->AllComponents()) {
        if (auto *view = dynamic_cast<TfrxView *>(component))
            group = std::max(group, view->GroupIndex);
    }
    ChangeSelection(QStringLiteral("Group"), [group](TfrxView &view) { view.GroupIndex = group + 1; });
}

// Selecting a member has already brought in its mates, so the whole group is dissolved and no
// member is left behind with the old number.
void TfrxDesigner::UngroupSelection()
{
    ChangeSelection(QStringLiteral("Ungroup"), [](TfrxView &view) { view.GroupIndex = 0; });
}

bool TfrxDesigner::FindText(const QString &text)
{
    m_findText = text;
    // With no last find FindNext() starts from the first page, so asking for the same text again
    // begins anew.
    m_lastFound.clear();
    return FindNext();
}

// The search does not wrap: past the last match it returns false, and FindText() is the way to
// begin again. Only text objects are searched, without regard to case.
bool TfrxDesigner::FindNext()
{
    if (m_findText.isEmpty())
        return false;
    // Page by page, band by band from the top; after the one found last.
    bool after = m_lastFound.isEmpty();
    for (size_t p = 0; p < m_report->Pages().size(); ++p) {
        for (TfrxView *view : viewsOf(m_report->Pages()[p].get())) {
            // Skips up to and including the object found last; it still matches, and without this
            // a repeat would stop on it again.
            if (!after) {
                after = view->Name == m_lastFound;
                continue;
            }
            const auto *memo = dynamic_cast<const TfrxMemoView *>(view);
            if (memo && memo->Text.contains(m_findText, Qt::CaseInsensitive)) {
                m_lastFound = memo->Name;
                // Set before Select(), whose rebuild then draws the page the object is on. Report
                // pages come first in the index, so p can be used as it is.
                m_pageIndex = int(p);
                Select({memo->Name});
                return true;
            }
        }
    }
    return false;
}

// Works on the whole report as one undo step and ignores case. The count is of text objects, not
// of hits: replacing "a" in "Aa" changes both letters and counts 1.
int TfrxDesigner::ReplaceText(const QString &find, const QString &replace)
{
    if (find.isEmpty())
        return 0;
    int count = 0;
    change(QStringLiteral("Replace"), [&] {
        for (TfrxComponent *component : m_report->AllComponents()) {
            auto *memo = dynamic_cast<TfrxMemoView *>(component);
            if (memo && memo->Text.contains(find, Qt::CaseInsensitive)) {
                memo->Text.replace(find, replace, Qt::CaseInsensitive);
                ++count;
            }
        }
    });
    return count;
}

void TfrxDesigner::SetDataSetNames(const QStringList &names)
{
    change(QStringLiteral("Data"), [&] { m_report->DataSetNames = names; });
}

void TfrxDesigner::SetVariables(const std::vector<TfrxVariable> &variables)
{
    change(QStringLiteral("Variables"), [&] { m_report->Variables = variables; });
}

void TfrxDesigner::SetStyles(const std::vector<TfrxStyle> &styles)
{
    change(QStringLiteral("Styles"), [&] { m_report->SetStyles(styles); });
}

// An empty name takes the style off; an unknown one is refused with false before anything is
// changed.
bool TfrxDesigner::ApplyStyle(const QString &name)
{
    const TfrxStyle *found = name.isEmpty() ? nullptr : m_report->FindStyle(name);
    if (!name.isEmpty() && !found)
        return false;
    // A copy, so the edit does not hold a pointer into the report's own list of styles.
    const std::optional<TfrxStyle> style = found ? std::optional<TfrxStyle>(*found) : std::nullopt;
    ChangeSelection(QStringLiteral("Style"), [&style](TfrxView &view) {
        auto *memo = dynamic_cast<TfrxMemoView *>(&view);
        if (!memo)
            return;
        // Taking a style off clears the name alone; the font and frame the memo has at that point
        // stay.
        if (style)
            memo->ApplyStyle(*style);
        else
            memo->Style.clear();
    });
    return true;
}

void TfrxDesigner::SetReportOptions(bool twoPass, const QString &description)
{
    change(QStringLiteral("Options"), [&] {
        m_report->TwoPass = twoPass;
        m_report->Description = description;
    });
}

// Passes just the views on, so dialog controls in the selection are left alone. If there are no
// views, the template's bytes stay equal and no undo step arises.
void TfrxDesigner::ChangeSelection(const QString &text, const std::function<void(TfrxView &)> &edit)
{
    changeComponents(text, [&edit](TfrxComponent &component) {
        if (auto *view = dynamic_cast<TfrxView *>(&component))
            edit(*view);
    });
}

void TfrxDesigner::changeComponents(const QString &text, const std::function<void(TfrxComponent &)> &edit)
{
    if (m_selection.isEmpty())
        return;
    change(text, [&] {
        for (const QString &name : m_selection) {
            // Each name is looked up anew, and one that is gone is passed over. A dialog page can
            // be selected but is left out: callers here move, size or style things that lie on a
            // page.
            TfrxComponent *component = findSelectable(m_report, name);
            if (component && !dynamic_cast<TfrxDialogPage *>(component))
                edit(*component);
        }
    });
}

// Returns false when the value is refused, when there is no such property or when the selection is
// not exactly one component. The inspector then puts the old value back.
bool TfrxDesigner::SetProperty(const QString &property, const QString &value)
{
    if (m_selection.size() != 1)
        return false;
    TfrxComponent *view = findSelectable(m_report, m_selection.first());
    if (!view)
        return false;
    if (property == u"Name") {
        // Names find objects: one taken or empty is refused.
        const QString name = value.trimmed();
        if (name.isEmpty() || (m_report->FindComponent(name) && m_report->FindComponent(name) != view))
            return false;
        // The selection goes by name, so it must follow the rename before change() rebuilds;
        // otherwise the object would no longer be found under it.
        m_selection = {name};
    }
    bool ok = false;
    change(QStringLiteral("Property"), [&] {
        for (const TfrxProperty &p : frxPropertiesOf(view)) {
            if (p.Name == property)
                ok = p.Set(value);
        }
    });
    return ok;
}

void TfrxDesigner::SetGridOptions(double size, bool snap, bool show)
{
    change(QStringLiteral("Options"), [&] {
        // Held at 1 or more, so a size of 0 typed in becomes 1.
        m_report->GridSize = std::max(1.0, size);
        m_report->SnapToGrid = snap;
        m_report->ShowGrid = show;
    });
    // The dots are painted by the view's background and belong to no item, so the surface is told
    // to repaint.
    m_scene->update();
    m_view->viewport()->update();
}

// The place is in scene units, as the rulers give it. On a dialog page nothing happens, since
// guides belong to report pages.
void TfrxDesigner::AddGuide(Qt::Orientation orientation, double at)
{
    TfrxReportPage *page = CurrentPage();
    if (!page)
        return;
    change(QStringLiteral("Guide"), [&] { (orientation == Qt::Vertical ? page->VGuides : page->HGuides) << at; });
    // A guide added while guides are hidden would not be seen. Checking the command sends toggled,
    // which turns their display on, and with it their pull on moved objects.
    if (!m_commands.value(QStringLiteral("Guides"))->isChecked())
        m_commands.value(QStringLiteral("Guides"))->setChecked(true);
    m_scene->update();
}

// A copy of the page's list, empty on a dialog page, so painting and snapping there simply find no
// guides.
QList<double> TfrxDesigner::Guides(Qt::Orientation orientation) const
{
    const TfrxReportPage *page = CurrentPage();
    if (!page)
        return {};
    return orientation == Qt::Vertical ? page->VGuides : page->HGuides;
}

void TfrxDesigner::DeleteGuides()
{
    // Clears both directions on the page shown; other pages keep theirs.
    if (TfrxReportPage *page = CurrentPage()) {
        change(QStringLiteral("Delete Guides"), [&] {
            page->VGuides.clear();
            page->HGuides.clear();
        });
    }
    m_scene->update();
}

bool TfrxDesigner::RulersShown() const
{
    return m_view->Rulers();
}

void TfrxDesigner::deleteSelection()
{
    if (m_selection.isEmpty())
        return;
    // The names are copied and the selection emptied first, so that the rebuild at the end of
    // change() does not look for objects that have just gone.
    const QStringList names = m_selection;
    m_selection.clear();
    change(QStringLiteral("Delete"), [&] {
        for (const QString &name : names) {
            // Views are removed through their band and controls through their dialog page. A
            // selected dialog page matches neither branch and stays; DeletePage() is for that.
            if (TfrxView *view = findView(m_report, name))
                view->Band->Remove(view);
            else if (auto *control = dynamic_cast<TfrxDialogControl *>(findSelectable(m_report, name)))
                control->Page->Remove(control);
        }
    });
}

void TfrxDesigner::editSelection()
{
    if (m_selection.size() != 1)
        return;
    TfrxView *view = findView(m_report, m_selection.first());
    if (auto *memo = dynamic_cast<TfrxMemoView *>(view)) {
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(this, QStringLiteral("文本"), memo->Name, memo->Text, &ok);
        // Goes through SetProperty(), the path the inspector uses. Cancelling or leaving the text
        // as it was makes no change.
        if (ok && text != memo->Text)
            SetProperty(QStringLiteral("Text"), text);
    } else if (auto *code = dynamic_cast<TfrxBarCodeView *>(view)) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("条码"), code->Name, QLineEdit::Normal, code->Expression, &ok);
        if (ok)
            SetProperty(QStringLiteral("Expression"), text);
    } else if (dynamic_cast<TfrxPictureView *>(view)) {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("图片"), QString(),
                                                          QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp *.gif);;所有文件(*.*)"),
                                                          nullptr, QFileDialog::DontUseNativeDialog);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // SetProperty() takes text, so the picture's bytes are set on the object directly,
            // still as one undo step.
            ChangeSelection(QStringLiteral("Picture"), [&bytes](TfrxView &v) {
                if (auto *p = dynamic_cast<TfrxPictureView *>(&v))
                    p->Picture = bytes;
            });
        }
    }
}

void TfrxDesigner::copySelection(bool cut)
{
    m_clipboard.clear();
    for (const QString &name : m_selection) {
        // Clones are kept, so later edits or the deletion of the original do not reach the
        // clipboard. The band is remembered by name, because its pointer may not last until the
        // paste.
        if (TfrxView *view = findView(m_report, name))
            m_clipboard.emplace_back(view->Band->Name, std::shared_ptr<TfrxView>(view->Clone()));
    }
    if (cut)
        deleteSelection();
}

void TfrxDesigner::paste()
{
    if (m_clipboard.empty() || !CurrentPage() || CurrentPage()->Bands().empty())
        return;
    // Into the band each copy came from, when it is on the page shown,
    // else the first band; each copy takes a name of its own and no group.
    QStringList names;
    change(QStringLiteral("Paste"), [&] {
        for (const auto &[bandName, original] : m_clipboard) {
            TfrxBand *band = findBand(m_report, bandName);
            if (!band || band->Page != CurrentPage())
                band = CurrentPage()->BandsByTop().front();
            // Cloned again, so the clipboard keeps its own objects and can be pasted more than
            // once.
            std::unique_ptr<TfrxView> copy = original->Clone();
            QString prefix = copy->Name;
            // Strips the trailing number so that a copy of Memo12 is numbered as Memo and the
            // first free number, not Memo121. A name made of digits alone leaves nothing, and
            // "Object" is used.
            while (!prefix.isEmpty() && prefix.back().isDigit())
                prefix.chop(1);
            copy->Name = uniqueObjectName(prefix.isEmpty() ? QStringLiteral("Object") : prefix, names);
            // Two grid steps aside, so the copy does not cover its original exactly: with a grid
            // of 8 it lies 16 further right and down.
            copy->Left += GridSize() * 2;
            copy->Top += GridSize() * 2;
            copy->GroupIndex = 0;
            names << copy->Name;
            band->Add(std::move(copy));
        }
    });
    // The names were collected inside the edit, so the copies become the selection once they are
    // in the report.
    Select(names);
}

void TfrxDesigner::reorderSelection(bool front)
{
    // Objects print in their band's order: the last is on top.
    change(front ? QStringLiteral("Bring to Front") : QStringLiteral("Send to Back"), [&] {
        for (const QString &name : m_selection) {
            TfrxView *view = findView(m_report, name);
            if (!view)
                continue;
            TfrxBand *band = view->Band;
            // The clone is made before Remove(), after which the view may no longer be used; the
            // band was fetched beforehand for the same reason. The clone keeps its name, so the
            // selection still finds it.
            std::unique_ptr<TfrxView> moved = view->Clone();
            band->Remove(view);
            if (front) {
                band->Add(std::move(moved));
                continue;
            }
            // Add() appends, so getting to the front of the list means emptying the band and
            // filling it again: sending C back in A, B, C gives C, A, B.
            std::vector<std::unique_ptr<TfrxView>> others;
            while (!band->Objects().empty()) {
                others.push_back(band->Objects().front()->Clone());
                band->Remove(band->Objects().front().get());
            }
            band->Add(std::move(moved));
            for (auto &other : others)
                band->Add(std::move(other));
        }
    });
}

void TfrxDesigner::alignSelection(const QString &how)
{
    if (m_selection.size() < 2)
        return;
    const TfrxComponent *first = findSelectable(m_report, m_selection.first());
    // A dialog page may be selected, but it is nothing to align to.
    if (!first || dynamic_cast<const TfrxDialogPage *>(first))
        return;
    // The first selected object is the one the others follow.
    const double left = first->Left, top = first->Top, right = first->Left + first->Width,
                 bottom = first->Top + first->Height, width = first->Width, height = first->Height;
    // The measures were copied beforehand, so the first object, which is edited like the rest,
    // ends up where it was. With the first at Left 10 and 100 wide, an object 40 wide goes to 70
    // for right alignment and to 40 for centring. Tops count from each object's own band.
    changeComponents(how, [&](TfrxComponent &view) {
        if (how == u"Align Left")
            view.Left = left;
        else if (how == u"Align Right")
            view.Left = right - view.Width;
        else if (how == u"Align Top")
            view.Top = top;
        else if (how == u"Align Bottom")
            view.Top = bottom - view.Height;
        else if (how == u"Center Horizontally")
            view.Left = left + (width - view.Width) / 2;
        else if (how == u"Center Vertically")
            view.Top = top + (height - view.Height) / 2;
        else if (how == u"Same Width")
            view.Width = width;
        else if (how == u"Same Height")
            view.Height = height;
    });
}

void TfrxDesigner::askOpen()
{
    QFileDialog dialog(this, QStringLiteral("打开报表"), QString(), kTemplateFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (!OpenFile(dialog.selectedFiles().constFirst(), &error))
        QMessageBox::warning(this, QStringLiteral("打开报表"), error);
}

void TfrxDesigner::askSaveAs()
{
    QFileDialog dialog(this, QStringLiteral("另存为"), QString(), kTemplateFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix, so "a" is saved as "a.rpt".
    dialog.setDefaultSuffix(QStringLiteral("rpt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // SaveCopyAs() reports failure by an exception, which must not leave a Qt slot; it is turned
    // into a message here.
    try {
        SaveCopyAs(dialog.selectedFiles().constFirst());
    } catch (const EfrxError &e) {
        QMessageBox::warning(this, QStringLiteral("另存为"), e.Message());
    }
}

void TfrxDesigner::askPageSettings()
{
    TfrxPageSettings settings = PageSettings();
    // The page is tested first, so the dialog does not open while a dialog page is shown.
    if (CurrentPage() && frxAskPageSettings(this, settings))
        SetPageSettings(settings);
}

void TfrxDesigner::askFind()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容"), QLineEdit::Normal, m_findText, &ok);
    if (ok && !text.isEmpty() && !FindText(text))
        QMessageBox::information(this, QStringLiteral("查找"), QStringLiteral("找不到“%1”").arg(text));
}

void TfrxDesigner::askReplace()
{
    QString find = m_findText;
    QString replace;
    if (frxAskReplace(this, find, replace)) {
        // Kept so that Find and Find Next offer and use the same text afterwards.
        m_findText = find;
        ReplaceText(find, replace);
    }
}

void TfrxDesigner::askData()
{
    QStringList items;
    for (int i = 0; i < m_report->DataSets().Count(); ++i)
        items << m_report->DataSets().Item(i)->UserName;
    // Names the report holds without a dataset at hand are listed too, so they stay visible and
    // can be kept or unticked.
    for (const QString &name : m_report->DataSetNames) {
        if (!items.contains(name))
            items << name;
    }
    QStringList checked = m_report->DataSetNames;
    if (frxAskChecks(this, QStringLiteral("选择报表数据集"), items, checked))
        SetDataSetNames(checked);
}

void TfrxDesigner::askVariables()
{
    QList<QStringList> rows;
    for (const TfrxVariable &v : m_report->Variables)
        rows << QStringList{v.Name, v.Expression};
    if (!frxAskTable(this, QStringLiteral("变量"), {QStringLiteral("名称"), QStringLiteral("表达式")}, rows))
        return;
    std::vector<TfrxVariable> variables;
    // value() gives an empty string for a missing cell, so a short row is no error. The name is
    // trimmed, the expression is taken as typed.
    for (const QStringList &row : rows)
        variables.push_back({row.value(0).trimmed(), row.value(1)});
    SetVariables(variables);
}

void TfrxDesigner::askStyles()
{
    QList<QStringList> rows;
    for (const TfrxStyle &s : m_report->Styles) {
        // A scratch memo turns the frame's bits into text through the inspector's own Frame
        // property, so both places write frames alike; the way back below uses another one.
        TfrxMemoView frame;
        frame.Frame = s.Frame;
        rows << QStringList{s.Name, s.FontName, QString::number(s.FontSize), s.Bold ? QStringLiteral("True") : QStringLiteral("False"),
                            frameProperty(frame).Get()};
    }
    if (!frxAskTable(this, QStringLiteral("样式"),
                     {QStringLiteral("名称"), QStringLiteral("字体"), QStringLiteral("字号"), QStringLiteral("粗体"), QStringLiteral("边框")}, rows))
        return;
    std::vector<TfrxStyle> styles;
    for (const QStringList &row : rows) {
        TfrxStyle style;
        style.Name = row.value(0).trimmed();
        style.FontName = row.value(1).trimmed();
        bool ok = false;
        const double size = row.value(2).toDouble(&ok);
        // Text that is no number, or a size of 0 or less, becomes 9.
        style.FontSize = ok && size > 0 ? size : 9;
        // "true" in any case switches bold on; other text, an empty cell included, means off.
        style.Bold = row.value(3).trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
        // The frame as the inspector reads it ("Left,Top"); unreadable: none.
        TfrxMemoView frame;
        frameProperty(frame).Set(row.value(4));
        style.Frame = frame.Frame;
        styles.push_back(style);
    }
    // The table replaces the whole list of styles, so a row taken out there is a style removed.
    SetStyles(styles);
}

void TfrxDesigner::askReportOptions()
{
    // The dialog works on copies, so cancelling it leaves the report as it was.
    bool twoPass = m_report->TwoPass;
    QString description = m_report->Description;
    if (frxAskReportOptions(this, twoPass, description))
        SetReportOptions(twoPass, description);
}

void TfrxDesigner::askOptions()
{
    // Copies again: the grid is changed through SetGridOptions() once the dialog is confirmed.
    double size = GridSize();
    bool snap = SnapToGrid();
    bool show = ShowGrid();
    if (frxAskDesignerOptions(this, size, snap, show))
        SetGridOptions(size, snap, show);
}
