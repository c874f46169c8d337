#pragma once
// The kit's bars: a manager owns named toolbars and the items they show.
// An item carries a tag, caption, hint, image, visibility, whether a group
// begins before it, and (a sub-item) the items of its drop-down. A list
// item shows a drop-down of texts and tells which one was clicked.
//
//     TdxBarManager bars(window);
//     TdxBar *bar = bars.AddBar("Tools", window);
//     TdxBarItem *item = bars.AddItem("biRecent", "最近使用");
//     bar->AddItem(item);

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QToolBar>

#include <functional>

class QMainWindow;
class QMenu;
class QToolBar;
class TdxBarManager;

class TdxBarItem : public QAction
{
    Q_OBJECT
public:
    explicit TdxBarItem(TdxBarManager *manager);
    TdxBarManager *BarManager() const;

    int Tag = 0;
    void SetCaption(const QString &caption) { setText(caption); }
    QString Caption() const { return text(); }
    void SetHint(const QString &hint);
    QString Hint() const { return toolTip(); }
    // The image of the manager's image list (-1: none).
    void SetImageIndex(int index);
    int ImageIndex() const { return m_imageIndex; }
    void SetBeginGroup(bool on);
    bool BeginGroup() const { return m_beginGroup; }
    // The image shown on a large button (-1: none).
    int LargeImageIndex = -1;
    // Whether a disabled image is greyed by the kit.
    bool AutoGrayScale = true;
    // A command the item runs in place of its own click (not owned).
    QPointer<QAction> Action;
    // Always or never shown (the kit's item visibility).
    void SetVisibleAlways(bool visible) { setVisible(visible); }
    bool VisibleAlways() const { return isVisible(); }

    // With a drop-down, a click runs the item and the arrow beside it opens
    // the drop-down; otherwise a click opens it.
    bool DropDownButton = false;

    // The items of the drop-down (a sub-item); they stay the manager's.
    void AddSubItem(TdxBarItem *item);
    void ClearSubItems();
    const QList<QPointer<TdxBarItem>> &SubItems() const { return m_subItems; }

signals:
    void Changed();

private:
    void rebuildMenu();

    int m_imageIndex = -1;
    bool m_beginGroup = false;
    QList<QPointer<TdxBarItem>> m_subItems;
    QMenu *m_menu = nullptr;
};

// A drop-down menu of items (the kit's sub-item).
class TdxBarSubItem : public TdxBarItem
{
    Q_OBJECT
public:
    using TdxBarItem::TdxBarItem;
};

// A drop-down list of texts; a click makes the text current and runs
// OnClick.
class TdxBarListItem : public TdxBarItem
{
    Q_OBJECT
public:
    explicit TdxBarListItem(TdxBarManager *manager);
    ~TdxBarListItem() override;

    const QStringList &Items() const { return m_items; }
    void AddItem(const QString &text);
    void DeleteItem(int index);
    void ClearItems();
    // -1 when no text is current.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    // The current text ("" when none).
    QString CurrentText() const { return m_items.value(m_itemIndex); }
    // As a click on the text at the index does.
    void Click(int index);
    std::function<void(TdxBarListItem *)> OnClick;

private:
    void fillMenu();

    QStringList m_items;
    int m_itemIndex = -1;
    QMenu *m_list;
};

class TdxBar : public QObject
{
    Q_OBJECT
public:
    TdxBar(TdxBarManager *manager, const QString &name, QToolBar *control);
    QToolBar *Control() const { return m_control; }
    QString Caption() const;
    void SetVisible(bool visible);
    bool Visible() const;

    // Shows the item at the end of the bar (or before another item).
    void AddItem(TdxBarItem *item, TdxBarItem *before = nullptr);
    // Shows the item at the position (at the end when beyond it).
    void InsertItem(int position, TdxBarItem *item);
    void RemoveItem(TdxBarItem *item);
    const QList<QPointer<TdxBarItem>> &ItemLinks() const { return m_items; }

private:
    void rebuild();

    QPointer<QToolBar> m_control;
    QList<QPointer<TdxBarItem>> m_items;
};

class TdxBarManager : public QObject
{
    Q_OBJECT
public:
    explicit TdxBarManager(QObject *owner = nullptr);

    // A new bar of that name; with a window, its toolbar is added to it.
    TdxBar *AddBar(const QString &name, QMainWindow *window = nullptr);
    // The bar of that name (letter case ignored), or nullptr.
    TdxBar *BarByName(const QString &name) const;
    QList<TdxBar *> Bars() const;

    // A new item owned by the manager.
    TdxBarItem *AddItem(const QString &name, const QString &caption = QString());
    TdxBarSubItem *AddSubItem(const QString &name, const QString &caption = QString());
    TdxBarListItem *AddListItem(const QString &name, const QString &caption = QString());
    TdxBarItem *ItemByName(const QString &name) const;

    // The images items refer to by index.
    void SetImages(const QList<QIcon> &images);
    QIcon Image(int index) const { return m_images.value(index); }

    // Updates of many items: bars repaint once at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updates > 0; }

    int Style = 0;
    TcxLookAndFeel LookAndFeel;

private:
    QList<QIcon> m_images;
    int m_updates = 0;
};
