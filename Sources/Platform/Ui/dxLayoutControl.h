#pragma once
// The kit's layout control: groups of captioned items, each holding one
// control, stacked in a form.
//
//     TdxLayoutControl layout(form);
//     TdxLayoutItem *item = layout.Root()->AddItem("liName", "名称", edit);
//
// A group may have a header (caption, an expand arrow and a button); a group
// may show one of its sub-groups at a time, as pages whose tabs are hidden.
// An item's caption can be clicked (CaptionClicked) and can carry an image
// index of its layout control's images (the host's small image list), the
// picture shown before the caption.

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QToolButton;

// How the items of the groups that use it are drawn and spaced: the space
// between items, the space left and right of the items, the caption's
// colour and whether the caption is underlined under the mouse.
class TdxLayoutLookAndFeel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    TcxLookAndFeelKind Kind = lfOffice11;
    bool NativeStyle = false;
    int ItemOffset = 0;
    int ItemsAreaOffsetHorz = 0;
    QColor ItemCaptionColor;
    bool HotTrack = false;

    // Tells the groups and items that use it.
    void Changed() { emit LookChanged(); }

signals:
    void LookChanged();
};

class TdxLayoutItem : public QWidget
{
    Q_OBJECT
public:
    TdxLayoutItem(QWidget *parent, const QString &name, const QString &caption, QWidget *control);
    QString Caption() const;
    void SetCaption(const QString &caption);
    // A caption kept but not shown (its control shows it).
    void SetCaptionVisible(bool visible);
    // A caption longer than the item is wide goes on in further lines
    // instead of being cut.
    void SetCaptionWordWrap(bool wrap);
    QWidget *Control() const { return m_control; }

    // The image shown before the caption (-1: none): the picture of that
    // index among its layout control's images, none when it has no such.
    int CaptionImageIndex() const { return m_imageIndex; }
    void SetCaptionImageIndex(int index);
    // The picture shown before the caption (null: none).
    QPixmap CaptionImage() const;

    // The look of the caption (not owned; nullptr: plain text).
    TdxLayoutLookAndFeel *LookAndFeel() const { return m_look; }
    void SetLookAndFeel(TdxLayoutLookAndFeel *look);

signals:
    void CaptionClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TdxLayoutControl;
    void applyLook();
    void showImage();

    QLabel *m_caption;
    QLabel *m_image;
    QPointer<QWidget> m_control;
    QPointer<TdxLayoutLookAndFeel> m_look;
    int m_imageIndex = -1;
    bool m_captionVisible = true;
};

class TdxLayoutGroup : public QWidget
{
    Q_OBJECT
public:
    TdxLayoutGroup(QWidget *parent, const QString &name, Qt::Orientation orientation = Qt::Vertical);
    TdxLayoutItem *AddItem(const QString &name, const QString &caption, QWidget *control);
    TdxLayoutGroup *AddGroup(const QString &name, Qt::Orientation orientation = Qt::Vertical, int stretch = 0);
    // A control placed without caption, right-aligned in a horizontal group.
    void AddControl(QWidget *control, Qt::Alignment alignment = Qt::Alignment());
    // Space after the items (in the group's direction).
    void AddStretch();

    // The header: its caption, an arrow that expands and collapses the
    // group's content, and a button with a hint when one is asked for.
    // Groups without a caption show no header.
    QString Caption() const;
    void SetCaption(const QString &caption);
    // A caption longer than the group is wide goes on in further lines.
    void SetCaptionWordWrap(bool wrap);
    void ShowButton(const QString &hint);
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool expanded);

    // The spacing of the items (nullptr: the kit's own).
    TdxLayoutLookAndFeel *LookAndFeel() const { return m_look; }
    void SetLookAndFeel(TdxLayoutLookAndFeel *look);

    // Pages: the sub-groups shown one at a time (-1: none).
    void SetPaged(bool paged);
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    QList<TdxLayoutGroup *> Groups() const;
    // Every item of the group and of its sub-groups at any depth.
    QList<TdxLayoutItem *> AllItems() const;

signals:
    // The arrow changed the state (not SetExpanded).
    void ExpandedChanged(bool expanded);
    void ButtonClicked();

private:
    void applyLook();

    QWidget *m_header;
    QLabel *m_caption;
    QToolButton *m_arrow;
    QToolButton *m_button;
    QWidget *m_body;
    QBoxLayout *m_layout;
    QPointer<TdxLayoutLookAndFeel> m_look;
    bool m_expanded = true;
    bool m_paged = false;
    int m_itemIndex = -1;
};

class TdxLayoutControl : public QWidget
{
    Q_OBJECT
public:
    explicit TdxLayoutControl(QWidget *parent = nullptr);
    TdxLayoutGroup *Root() const { return m_root; }
    // Content taller than the control scrolls (a vertical scroll bar when
    // needed) instead of being squeezed over itself.
    void SetScrollable(bool scrollable);
    // The look of the layout (not owned; nullptr: the default).
    QPointer<TdxLayoutLookAndFeel> LayoutLookAndFeel;

    // Every item of the layout, at any depth, in the order they were made.
    QList<TdxLayoutItem *> Items() const { return m_root->AllItems(); }
    // The images the items' caption image indexes refer to (the host's
    // small images); the items show them at once.
    const QList<QIcon> &Images() const { return m_images; }
    void SetImages(const QList<QIcon> &images);
    // What the user may change of a layout (each item's caption and whether
    // it is shown) stored under a section of an ini file, with "ItemCount"
    // the number of items plus one (the layout's root counts as one).
    void StoreToIniFile(const QString &fileName, const QString &section) const;
    // Restores a stored layout when the file reads and its "ItemCount",
    // less one, is the number of items; otherwise the layout stays as it
    // is and the answer is false. Items are found by name.
    bool RestoreFromIniFile(const QString &fileName, const QString &section);
    // "ItemCount" of the section less one: -1 when the file or key is
    // missing.
    static int StoredItemCount(const QString &fileName, const QString &section);

private:
    TdxLayoutGroup *m_root;
    QList<QIcon> m_images;
};
