#pragma once
// The kit's editors: a text box with an edit value, its display text and
// buttons, whose behaviour lives in a properties object that grid columns
// share. Kinds used by the client: button edit, spin, calculator, date,
// pop-up, lookup combo, check box, blob (memo) edit.
//
// The edit value is a QVariant (null when empty). The display text is what
// the properties make of it; the text box holds it while the edit is not
// being typed into.

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <exception>
#include <functional>

// QLabel's header has moc include QTextCursor's header in the meta-object
// code of every class that sees it. moc is not given Qt's include folders
// (it would read them all for each header), so the line is named here.
Q_MOC_INCLUDE(<QtGui/qtextcursor.h>)

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class TcxCustomEdit;

// How an edit is drawn: the kind, borders and buttons by number as the kit
// numbers them, the edges drawn, the colour while focused.
struct TcxEditStyle
{
    TcxLookAndFeel LookAndFeel;
    int BorderStyle = 0;
    int ButtonStyle = 0;
    enum Edge { bLeft = 1, bTop = 2, bRight = 4, bBottom = 8, bAll = 15 };
    int Edges = bAll;
    int ButtonTransparency = 0;
    Qt::Alignment TextAlignment = Qt::AlignLeft;
    QColor FocusedColor;
};

enum class TcxEditButtonKind { Ellipsis, DropDown, Glyph };

struct TcxEditButton
{
    TcxEditButtonKind Kind = TcxEditButtonKind::Ellipsis;
    bool Visible = true;
    bool Default = false;
};

// Where a failure raised by an event handler of an edit (a button click,
// a double click) goes: the application's handler of failures, the one of
// GuardedApplication.h. By default it is written to the log.
void cxSetEventExceptionHandler(std::function<void(const std::exception &)> handler);
void cxHandleEventException(const std::exception &failure);

// A value as a cell or an edit shows it when nothing says how: a date as
// "yyyy-MM-dd", a date-time as "yyyy-MM-dd HH:mm:ss" (a date-time at
// midnight as its date), a time as "HH:mm:ss", null as nothing, anything
// else as its text.
QString cxDefaultDisplayText(const QVariant &value);

class TcxCustomEditProperties : public QObject
{
    Q_OBJECT
public:
    explicit TcxCustomEditProperties(QObject *owner = nullptr);

    bool ReadOnly = false;
    TcxAlignmentHorz AlignmentHorz = TcxAlignmentHorz::Left;
    QList<TcxEditButton> Buttons;
    // A grid cell's editor writes each value the user chooses or enters to
    // the field at once (before OnChange runs), not when the cell is left.
    bool ImmediatePost = false;
    // Runs after the user changed the value.
    std::function<void(TcxCustomEdit *)> OnChange;

    // The display text of an edit value.
    virtual QString DisplayText(const QVariant &value) const;
    // Whether the typed text is a value, and that value.
    virtual bool IsEditValueValid(QVariant &value) const;
    // Copies the settings of another properties object of its class.
    virtual void Assign(const TcxCustomEditProperties &source);
    // An in-place editor for a grid cell (nullptr: the grid's own).
    virtual TcxCustomEdit *CreateEditor(QWidget *parent) const { return nullptr; }
    // A setting by name ("ReadOnly", "DisplayFormat" ...); null when the
    // properties have none of that name.
    virtual QVariant GetPropertyValue(const QString &name) const;
};

class TcxCustomEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TcxCustomEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
    ~TcxCustomEdit() override;

    TcxCustomEditProperties *Properties() const { return m_properties; }
    QLineEdit *InnerEdit() const { return m_inner; }
    TcxEditStyle Style;

    QVariant EditValue() const { return m_value; }
    virtual void SetEditValue(const QVariant &value);
    QString Text() const;
    void SetText(const QString &text);
    // The display text of the value, as the properties give it.
    virtual QString DisplayValue() const;
    // Shows the display text of the value again.
    void RefreshText();
    // Reads the typed text into the value; false (value unchanged) when the
    // properties refuse it.
    bool PostEditValue();
    // Takes typed text as leaving the edit does: validated (OnValidate),
    // read into the value, and the properties' OnChange told; nothing when
    // no text was typed.
    void ValidateEdit();
    // Whether text was typed since the value was set.
    bool EditModified() const { return m_typing; }

    bool Focused() const;
    // The button widgets, one per properties button.
    QToolButton *Button(int index) const;

    // Events of the edit, set by its owner.
    std::function<void(TcxCustomEdit *, int buttonIndex)> OnButtonClick;
    std::function<void(TcxCustomEdit *)> OnDblClick;
    std::function<void(TcxCustomEdit *)> OnEnter;
    // Validation of the typed text: display value, error text, error flag.
    std::function<void(TcxCustomEdit *, QVariant &, QString &, bool &)> OnValidate;

signals:
    void EditValueChanged();

protected:
    // A button was pressed (index 0 the first).
    virtual void DoButtonClick(int index);
    virtual void DoDblClick();
    virtual void DoEnter();
    // After each key release in the text box.
    virtual void DoKeyUp(int key) {}
    // Replaces the properties (taking them), rebuilding the buttons.
    void SetProperties(TcxCustomEditProperties *properties);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void rebuildButtons();

private:
    void validateText();

    TcxCustomEditProperties *m_properties;
    QLineEdit *m_inner;
    QHBoxLayout *m_layout;
    QList<QToolButton *> m_buttons;
    QVariant m_value;
    bool m_typing = false;
};

// Buttons beside the text; the first is an ellipsis.
class TcxButtonEditProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    explicit TcxButtonEditProperties(QObject *owner = nullptr);
    // A button of an editor made from these properties was pressed (grid
    // columns: their in-place editors).
    std::function<void(TcxCustomEdit *, int buttonIndex)> OnButtonClick;
    void Assign(const TcxCustomEditProperties &source) override;
    // A button edit with a copy of these properties whose buttons run
    // OnButtonClick.
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TcxButtonEdit : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxButtonEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
};

// Numbers: the typed text must read as a number.
class TcxSpinEditProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    QString DisplayFormat;
    double MinValue = 0;
    double MaxValue = 0; // with MinValue 0 too: no range
    QString DisplayText(const QVariant &value) const override;
    bool IsEditValueValid(QVariant &value) const override;
    QVariant GetPropertyValue(const QString &name) const override;
    void Assign(const TcxCustomEditProperties &source) override;
};

class TcxSpinEdit : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxSpinEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
};

class TcxCalcEditProperties : public TcxSpinEditProperties
{
    Q_OBJECT
public:
    explicit TcxCalcEditProperties(QObject *owner = nullptr);
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TcxCalcEdit : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxCalcEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
    double Value() const;
};

// Dates typed through the mask "9999-99-99"; the empty mask reads
// "    -  -  ". The value is a QDate.
class TcxDateEditProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    explicit TcxDateEditProperties(QObject *owner = nullptr);
    static QString EmptyMask() { return QStringLiteral("    -  -  "); }
    QString DisplayText(const QVariant &value) const override;
    bool IsEditValueValid(QVariant &value) const override;
    bool ShowTime = false;
    bool TodayButtonOnly = false;
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TcxDateEdit : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
    QDate Date() const { return EditValue().toDate(); }
    void SetDate(const QDate &date) { SetEditValue(date.isValid() ? QVariant(date) : QVariant()); }

protected:
    // The drop-down: a calendar, with a button for today.
    void DoButtonClick(int index) override;
};

// A pop-up edit: its button shows the pop-up control below the edit.
class TcxPopupEditProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    explicit TcxPopupEditProperties(QObject *owner = nullptr);
    QPointer<QWidget> PopupControl;
    bool ImmediateDropDown = true;
    bool ImmediatePopup = true;
    bool PopupSizeable = true;
    int PopupWidth = 0;
};

class TcxPopupEdit : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxPopupEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);
    void DropDown();
    void CloseUp();
    bool DroppedDown() const;

protected:
    // Before the pop-up shows.
    virtual void PopupWindowShowing() {}
    void DoButtonClick(int index) override;

private:
    QPointer<QWidget> m_window;
};

// A lookup combo: a pop-up edit whose value is a key.
class TcxLookupComboBoxProperties : public TcxPopupEditProperties
{
    Q_OBJECT
public:
    using TcxPopupEditProperties::TcxPopupEditProperties;
    // Typed text is a search, never a value: leaving it shows the value's
    // text again.
    bool IsEditValueValid(QVariant &value) const override { return false; }
};

class TcxLookupComboBox : public TcxPopupEdit
{
    Q_OBJECT
public:
    using TcxPopupEdit::TcxPopupEdit;
};

// Check boxes store a checked and an unchecked value.
class TcxCheckBoxProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;
    bool NullShownUnchecked = false;
    bool IsChecked(const QVariant &value) const;
    QString DisplayText(const QVariant &value) const override;
};

// A value shown as an item's description and image.
struct TcxImageComboBoxItem
{
    QVariant Value;
    QString Description;
    int ImageIndex = -1;
};

class TcxImageList;

class TcxImageComboBoxProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    QList<TcxImageComboBoxItem> Items;
    TcxImageList *Images = nullptr; // not owned
    bool ShowDescriptions = true;
    // The item of the value (compared as text), or nullptr.
    const TcxImageComboBoxItem *ItemOf(const QVariant &value) const;
    QString DisplayText(const QVariant &value) const override;
    // The item's image (empty when none).
    QIcon Image(const QVariant &value) const;
    // Typed text names an item by its description (letter case ignored);
    // empty text is no value; other text is refused.
    bool IsEditValueValid(QVariant &value) const override;
    void Assign(const TcxCustomEditProperties &source) override;
    // A TcxImageComboBox (unit cxDropDownEdit) listing the items.
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

// One of a few values, chosen by caption.
struct TcxRadioGroupItem
{
    QString Caption;
    QVariant Value;
};

class TcxRadioGroupProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    QList<TcxRadioGroupItem> Items;
    int Columns = 1;
    QString DisplayText(const QVariant &value) const override;
};

// Memo text shown in a pop-up.
class TcxBlobEditProperties : public TcxPopupEditProperties
{
    Q_OBJECT
public:
    using TcxPopupEditProperties::TcxPopupEditProperties;
    enum TcxBlobEditKind { bekAuto, bekMemo, bekPict };
    enum TcxBlobPaintStyle { bpsDefault, bpsIcon, bpsText };
    TcxBlobEditKind BlobEditKind = bekAuto;
    TcxBlobPaintStyle BlobPaintStyle = bpsDefault;
    // Before the pop-up shows.
    std::function<void(TcxCustomEdit *)> OnInitPopup;
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TcxBlobEdit : public TcxPopupEdit
{
    Q_OBJECT
public:
    explicit TcxBlobEdit(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);

protected:
    void PopupWindowShowing() override;
    // Without a pop-up control of its own, a memo kind edits the text in a
    // pop-up memo: Ctrl+Enter or leaving it takes the text, Esc drops it.
    void DoButtonClick(int index) override;
};

// The kit's label with a style of its own.
class TcxLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    TcxEditStyle Style;
    bool Transparent = false;
};
