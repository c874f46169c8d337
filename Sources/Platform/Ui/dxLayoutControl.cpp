/*
 * Builds a form from nested groups, whose items each pair a caption and picture with an optional
 * control. The layout control holds one root group, puts it into a scroll area on request, and
 * supplies the images that items look up by climbing their parents. Groups and items follow a
 * shared look object through its LookChanged signal and apply it again on each change. Captions
 * and visibility can be stored in an ini section and restored by item name, but only when the
 * stored item count matches the present one.
 */
#include "dxLayoutControl.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSettings>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

TdxLayoutItem::TdxLayoutItem(QWidget *parent, const QString &name, const QString &caption, QWidget *control)
    : QWidget(parent), m_caption(new QLabel(caption, this)), m_control(control)
{
    setObjectName(name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made after the caption, which stays the item's first label; clicked,
    // the picture counts as its caption.
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("CaptionImage"));
    m_image->hide();
    m_image->installEventFilter(this);
    layout->addWidget(m_image);
    layout->addWidget(m_caption);
    m_caption->setVisible(!caption.isEmpty());
    m_caption->installEventFilter(this);
    // The control becomes the item's child and takes the spare width. As the caption's buddy it
    // gets the focus when the caption's shortcut key is pressed.
    if (control) {
        control->setParent(this);
        layout->addWidget(control, 1);
        m_caption->setBuddy(control);
    }
}

QString TdxLayoutItem::Caption() const
{
    return m_caption->text();
}

// The caption shows only when it is both switched on and not empty, so a new text does not bring
// back a caption that SetCaptionVisible turned off.
void TdxLayoutItem::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(m_captionVisible && !caption.isEmpty());
}

void TdxLayoutItem::SetCaptionVisible(bool visible)
{
    m_captionVisible = visible;
    m_caption->setVisible(visible && !m_caption->text().isEmpty());
}

void TdxLayoutItem::SetCaptionWordWrap(bool wrap)
{
    m_caption->setWordWrap(wrap);
    // The lines take the room beside the picture.
    if (!m_control)
        static_cast<QHBoxLayout *>(layout())->setStretchFactor(m_caption, wrap ? 1 : 0);
}

// The index is remembered even when no picture is found for it, so the picture can appear once the
// layout control gets its images.
void TdxLayoutItem::SetCaptionImageIndex(int index)
{
    m_imageIndex = index;
    m_caption->setProperty("ImageIndex", index);
    showImage();
}

QPixmap TdxLayoutItem::CaptionImage() const
{
    // Goes by the picture's own hidden flag, so an item inside a collapsed group still reports its
    // picture.
    return m_image->isHidden() ? QPixmap() : m_image->pixmap();
}

// The picture of the index among the images of the layout control the item
// is in (the nearest one up), at the size of the caption's line.
void TdxLayoutItem::showImage()
{
    const TdxLayoutControl *control = nullptr;
    // The climb also passes through the scroll area that SetScrollable puts between the root group
    // and the layout control.
    for (QWidget *up = parentWidget(); up && !control; up = up->parentWidget())
        control = qobject_cast<const TdxLayoutControl *>(up);
    const QIcon icon = control && m_imageIndex >= 0 ? control->Images().value(m_imageIndex) : QIcon();
    // No layout control above, a negative index and an index past the end of the images all end
    // here; hiding the label keeps it from taking room beside the caption.
    if (icon.isNull()) {
        m_image->clear();
        m_image->hide();
        return;
    }
    m_image->setPixmap(icon.pixmap(QSize(16, 16)));
    m_image->show();
}

// The old look is disconnected first, so its later changes no longer reach this item and setting
// the same look twice does not connect it twice. A null look brings back the default caption
// colour and the arrow cursor.
void TdxLayoutItem::SetLookAndFeel(TdxLayoutLookAndFeel *look)
{
    if (m_look)
        disconnect(m_look, nullptr, this, nullptr);
    m_look = look;
    if (look)
        connect(look, &TdxLayoutLookAndFeel::LookChanged, this, &TdxLayoutItem::applyLook);
    applyLook();
}

void TdxLayoutItem::applyLook()
{
    QPalette palette = m_caption->palette();
    // Without a valid colour in the look the application's default palette is used, not the
    // label's present one, which may still hold the colour of an earlier look.
    const QColor color = m_look && m_look->ItemCaptionColor.isValid() ? m_look->ItemCaptionColor
                                                                       : QPalette().color(QPalette::WindowText);
    palette.setColor(QPalette::WindowText, color);
    m_caption->setPalette(palette);
    m_caption->setCursor(m_look && m_look->HotTrack ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A release of the left button over the caption is a click of the caption.
bool TdxLayoutItem::eventFilter(QObject *watched, QEvent *event)
{
    const auto *label = qobject_cast<QLabel *>(watched);
    // The check of the watched object comes first because label is null for anything that is not a
    // QLabel. The position test drops a press on the caption that is dragged off it before
    // release.
    if ((watched == m_caption || watched == m_image) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        emit CaptionClicked();
        return true;
    }
    // Hot tracking underlines the caption while the pointer is over it. The event is not consumed,
    // so it still reaches the label.
    if (watched == m_caption && m_look && m_look->HotTrack &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QFont font = m_caption->font();
        font.setUnderline(event->type() == QEvent::Enter);
        m_caption->setFont(font);
    }
    return QWidget::eventFilter(watched, event);
}

// The group is a header above a body; the body holds the items and is what
// collapsing hides, so that the items keep their own visibility.
TdxLayoutGroup::TdxLayoutGroup(QWidget *parent, const QString &name, Qt::Orientation orientation) : QWidget(parent)
{
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(4, 2, 4, 2);
    m_arrow = new QToolButton(m_header);
    m_arrow->setAutoRaise(true);
    m_arrow->setArrowType(Qt::DownArrow);
    m_caption = new QLabel(m_header);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_button = new QToolButton(m_header);
    m_button->setAutoRaise(true);
    m_button->setText(QStringLiteral("…"));
    m_button->hide();
    header->addWidget(m_arrow);
    header->addWidget(m_caption, 1);
    header->addWidget(m_button);
    // The header stays hidden until SetCaption gives it a text, so a group without a caption shows
    // its body alone.
    m_header->hide();
    outer->addWidget(m_header);
    // ExpandedChanged is emitted for a click on the arrow only; calling SetExpanded from code does
    // not emit it.
    connect(m_arrow, &QToolButton::clicked, this, [this] {
        SetExpanded(!m_expanded);
        emit ExpandedChanged(m_expanded);
    });
    connect(m_button, &QToolButton::clicked, this, &TdxLayoutGroup::ButtonClicked);

    m_body = new QWidget(this);
    m_layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_body);
    m_layout->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(m_body, 1);
}

TdxLayoutItem *TdxLayoutGroup::AddItem(const QString &name, const QString &caption, QWidget *control)
{
    auto *item = new TdxLayoutItem(m_body, name, caption, control);
    m_layout->addWidget(item);
    return item;
}

TdxLayoutGroup *TdxLayoutGroup::AddGroup(const QString &name, Qt::Orientation orientation, int stretch)
{
    auto *group = new TdxLayoutGroup(m_body, name, orientation);
    m_layout->addWidget(group, stretch);
    // The new group is the last page, so its index is the page count less one: with page 0
    // current, a third page gets index 2 and starts hidden.
    if (m_paged)
        group->setVisible(Groups().size() - 1 == m_itemIndex);
    return group;
}

void TdxLayoutGroup::AddControl(QWidget *control, Qt::Alignment alignment)
{
    control->setParent(m_body);
    // A stretch ahead of the first control pushes it, and the controls added after it, to the far
    // end. In a layout that already holds something the alignment has no effect.
    if (alignment & Qt::AlignRight && m_layout->count() == 0)
        m_layout->addStretch(1);
    m_layout->addWidget(control);
}

void TdxLayoutGroup::AddStretch()
{
    m_layout->addStretch(1);
}

QString TdxLayoutGroup::Caption() const
{
    return m_caption->text();
}

// An empty caption hides the whole header, and with it the arrow and the extra button.
void TdxLayoutGroup::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_header->setVisible(!caption.isEmpty());
}

void TdxLayoutGroup::SetCaptionWordWrap(bool wrap)
{
    m_caption->setWordWrap(wrap);
}

// The button sits in the header, so it is seen only while the group has a caption.
void TdxLayoutGroup::ShowButton(const QString &hint)
{
    m_button->setToolTip(hint);
    m_button->show();
}

void TdxLayoutGroup::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    m_arrow->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
}

void TdxLayoutGroup::SetLookAndFeel(TdxLayoutLookAndFeel *look)
{
    if (m_look)
        disconnect(m_look, nullptr, this, nullptr);
    m_look = look;
    if (look)
        connect(look, &TdxLayoutLookAndFeel::LookChanged, this, &TdxLayoutGroup::applyLook);
    applyLook();
}

// The items' offset is the space between them; the items-area offset the
// margin left and right of them. A negative offset lays out as none.
void TdxLayoutGroup::applyLook()
{
    // Taking the look away keeps the margins and spacing it last set.
    if (!m_look)
        return;
    // An offset of -1 gives a margin of 0, an offset of 10 a margin of 10; the margins above and
    // below stay 4.
    const int horizontal = qMax(0, m_look->ItemsAreaOffsetHorz);
    m_layout->setContentsMargins(horizontal, 4, horizontal, 4);
    m_layout->setSpacing(qMax(0, m_look->ItemOffset));
}

// The flag is set before SetItemIndex, which changes the pages' visibility only in a paged group.
// On leaving paged mode that call therefore hides nothing, and the loop shows the pages again.
void TdxLayoutGroup::SetPaged(bool paged)
{
    m_paged = paged;
    SetItemIndex(paged ? 0 : -1);
    if (!paged)
        for (TdxLayoutGroup *group : Groups())
            group->show();
}

// The index counts the direct sub-groups, not the entries of the layout. One out of range becomes
// -1, which in a paged group hides them all: with three pages, index 3 leaves none showing.
void TdxLayoutGroup::SetItemIndex(int index)
{
    const QList<TdxLayoutGroup *> pages = Groups();
    m_itemIndex = index >= 0 && index < pages.size() ? index : -1;
    if (!m_paged)
        return;
    for (int i = 0; i < pages.size(); ++i)
        pages[i]->setVisible(i == m_itemIndex);
}

QList<TdxLayoutGroup *> TdxLayoutGroup::Groups() const
{
    QList<TdxLayoutGroup *> groups;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *group = qobject_cast<TdxLayoutGroup *>(m_layout->itemAt(i)->widget()))
            groups << group;
    return groups;
}

// The search is recursive, so items of nested groups are included, unlike Groups, which stays at
// one level.
QList<TdxLayoutItem *> TdxLayoutGroup::AllItems() const
{
    return m_body->findChildren<TdxLayoutItem *>();
}

TdxLayoutControl::TdxLayoutControl(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new TdxLayoutGroup(this, QStringLiteral("Root"));
    layout->addWidget(m_root);
}

// Whether the control is scrollable is not stored: the presence of the scroll area, found by its
// name among the direct children, is the state. Renaming it would break the switch back.
void TdxLayoutControl::SetScrollable(bool scrollable)
{
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("ScrollBox"), Qt::FindDirectChildrenOnly);
    if (scrollable == (scroll != nullptr))
        return;
    if (scrollable) {
        scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("ScrollBox"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout()->removeWidget(m_root);
        // The scroll area becomes the owner of the root group here.
        scroll->setWidget(m_root);
        layout()->addWidget(scroll);
    } else {
        layout()->removeWidget(scroll);
        // The root group must be taken out before the scroll area is deleted, or it would be
        // deleted with it. Changing its parent hides it, hence the show() below.
        m_root = static_cast<TdxLayoutGroup *>(scroll->takeWidget());
        m_root->setParent(this);
        layout()->addWidget(m_root);
        m_root->show();
        delete scroll;
    }
}

void TdxLayoutControl::SetImages(const QList<QIcon> &images)
{
    m_images = images;
    for (TdxLayoutItem *item : Items())
        item->showImage();
}

// Items are written as "Item<n>Name", "Item<n>Caption" and "Item<n>Visible"
// so that the section stays flat (a "/" in a key would open a sub-group).
void TdxLayoutControl::StoreToIniFile(const QString &fileName, const QString &section) const
{
    QSettings ini(fileName, QSettings::IniFormat);
    ini.beginGroup(section);
    // An empty key removes everything in the section, so entries left by an earlier, longer layout
    // do not linger.
    ini.remove(QString());
    const QList<TdxLayoutItem *> items = Items();
    // The count is written one higher than the number of items, and StoredItemCount takes the one
    // off again: five items are stored as 6 and read back as 5.
    ini.setValue(QStringLiteral("ItemCount"), int(items.size()) + 1);
    for (int i = 0; i < items.size(); ++i) {
        const QString key = QStringLiteral("Item%1").arg(i);
        ini.setValue(key + QStringLiteral("Name"), items.at(i)->objectName());
        ini.setValue(key + QStringLiteral("Caption"), items.at(i)->Caption());
        // The item's own hidden flag is stored, so an item in a collapsed group or on a page not
        // showing is still written as visible.
        ini.setValue(key + QStringLiteral("Visible"), !items.at(i)->isHidden());
    }
    ini.endGroup();
    ini.sync();
}

bool TdxLayoutControl::RestoreFromIniFile(const QString &fileName, const QString &section)
{
    const QList<TdxLayoutItem *> items = Items();
    // A missing or unreadable file counts as -1, which matches no number of items, so in that case
    // too nothing is changed.
    if (StoredItemCount(fileName, section) != items.size())
        return false;
    QSettings ini(fileName, QSettings::IniFormat);
    ini.beginGroup(section);
    // Stored entries are matched by name, so items may have changed their order since. When two
    // items share a name, the later one receives the entry.
    QHash<QString, TdxLayoutItem *> byName;
    for (TdxLayoutItem *item : items)
        byName.insert(item->objectName(), item);
    for (int i = 0; i < items.size(); ++i) {
        const QString key = QStringLiteral("Item%1").arg(i);
        TdxLayoutItem *item = byName.value(ini.value(key + QStringLiteral("Name")).toString());
        // An entry whose name no item bears is passed over, and the result is still true.
        if (!item)
            continue;
        // A key that is not in the file leaves the item's present value as it is.
        if (ini.contains(key + QStringLiteral("Caption")))
            item->SetCaption(ini.value(key + QStringLiteral("Caption")).toString());
        if (ini.contains(key + QStringLiteral("Visible")))
            item->setVisible(ini.value(key + QStringLiteral("Visible")).toBool());
    }
    return true;
}

int TdxLayoutControl::StoredItemCount(const QString &fileName, const QString &section)
{
    if (!QFileInfo::exists(fileName))
        return -1;
    QSettings ini(fileName, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return -1;
    // The flag tells a missing or non-numeric count from a stored number; without it either would
    // read as 0.
    bool ok = false;
    const int count = ini.value(section + QStringLiteral("/ItemCount")).toInt(&ok);
    return ok ? count - 1 : -1;
}
