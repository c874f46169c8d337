/*
 * Edits and their properties objects share the work here: the edit holds the value and a line
 * edit, while the properties turn the value into text and typed text back into a value. Typing
 * only sets m_typing; when the edit is left, validateText lets the properties and then OnValidate
 * judge the text, stores the result with SetEditValue and runs OnChange. SetEditValue refreshes
 * the text and emits EditValueChanged, which data bindings listen to. Button clicks reach the
 * virtual DoButtonClick, where the derived edits open their pop-ups. CreateEditor gives each new
 * editor its own copy of the properties, because an edit owns and deletes the ones it holds.
 */
#include "cxEdit.h"

#include "cxDropDownEdit.h"
#include "GuardedApplication.h"
#include "cxFormatFloat.h"
#include "cxImageList.h"

#include <QtCore/QDateTime>
#include <QtCore/QDate>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace {

// Runs an event handler; what it raises goes to the application's handler
// instead of through Qt's event loop, which cannot carry exceptions.
template <class F>
void guarded(F &&f)
{
    // Only exceptions derived from std::exception are caught, so that is what handlers have to
    // raise.
    try {
        f();
    } catch (const std::exception &failure) {
        cxHandleEventException(failure);
    }
}

// The memo of a blob edit's pop-up: Ctrl+Enter closes it, Esc drops what
// was typed and closes it.
class BlobMemo : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Puts the original text back; it is set by the edit that opens the memo.
    std::function<void()> Drop;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            // setPlainText leaves the document unmodified, so this is true only after an edit in
            // the memo. Esc without typing therefore closes the pop-up and reports no change.
            const bool changed = document()->isModified();
            if (changed && Drop)
                Drop();
            window()->close();
            return;
        }
        // Key_Return is the main key and Key_Enter the one on the keypad. Without Ctrl they fall
        // through and start a new line.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & Qt::ControlModifier)) {
            window()->close();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

void cxSetEventExceptionHandler(std::function<void(const std::exception &)> handler)
{
    SetEventExceptionHandler(std::move(handler));
}

// The data bindings report a refused value through this function too, so they and the edits share
// one handler.
void cxHandleEventException(const std::exception &failure)
{
    HandleEventException(failure);
}

TcxCustomEditProperties::TcxCustomEditProperties(QObject *owner) : QObject(owner) {}

QString cxDefaultDisplayText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // A time of midnight is taken as "no time given" and shows the date alone; 08:30 adds "
        // 08:30:00".
        return dateTime.time() == QTime(0, 0) ? dateTime.toString(QStringLiteral("yyyy-MM-dd"))
                                              : dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return value.toString();
    }
}

QString TcxCustomEditProperties::DisplayText(const QVariant &value) const
{
    return cxDefaultDisplayText(value);
}

// The value is input and output at once: it arrives as the typed text, and an override replaces it
// with the converted value. Returning false refuses the text. This base version accepts the text
// as it is.
bool TcxCustomEditProperties::IsEditValueValid(QVariant &value) const
{
    return true;
}

// Overrides call this first and then copy their own members if the source is of their class, so
// assigning between different kinds still carries over the common settings. The QObject parent is
// not copied.
void TcxCustomEditProperties::Assign(const TcxCustomEditProperties &source)
{
    ReadOnly = source.ReadOnly;
    Buttons = source.Buttons;
    AlignmentHorz = source.AlignmentHorz;
    ImmediatePost = source.ImmediatePost;
    OnChange = source.OnChange;
}

TcxCustomEdit::TcxCustomEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : QWidget(parent), m_properties(properties ? properties : new TcxCustomEditProperties())
{
    // The edit becomes the owner, so one properties object must not be given to two edits.
    m_properties->setParent(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_inner = new QLineEdit(this);
    m_layout->addWidget(m_inner);
    setFocusProxy(m_inner);
    setFocusPolicy(Qt::StrongFocus);
    m_inner->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText, so a text refreshed by the
    // program is not mistaken for input.
    connect(m_inner, &QLineEdit::textEdited, this, [this] { m_typing = true; });
    connect(m_inner, &QLineEdit::editingFinished, this, &TcxCustomEdit::validateText);
    rebuildButtons();
}

TcxCustomEdit::~TcxCustomEdit() = default;

void TcxCustomEdit::SetProperties(TcxCustomEditProperties *properties)
{
    // Setting the same object again must stop here, or the delete below would destroy the
    // properties still in use. Unlike in the constructor, null is not accepted. The value stays
    // and is shown anew through the new properties.
    if (properties == m_properties)
        return;
    properties->setParent(this);
    delete m_properties;
    m_properties = properties;
    rebuildButtons();
    RefreshText();
}

void TcxCustomEdit::rebuildButtons()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Hidden buttons are created as well, so that an index means the same entry in Buttons, in
    // m_buttons and in DoButtonClick.
    for (int i = 0; i < m_properties->Buttons.size(); ++i) {
        const TcxEditButton &b = m_properties->Buttons.at(i);
        auto *button = new QToolButton(this);
        // A click leaves the focus in the line edit, so typed text has not been read yet when the
        // click handler runs.
        button->setFocusPolicy(Qt::NoFocus);
        if (b.Kind == TcxEditButtonKind::DropDown)
            button->setArrowType(Qt::DownArrow);
        else
            button->setText(QStringLiteral("…"));
        button->setVisible(b.Visible);
        connect(button, &QToolButton::clicked, this, [this, i] { guarded([&] { DoButtonClick(i); }); });
        m_layout->addWidget(button);
        m_buttons << button;
    }
}

QToolButton *TcxCustomEdit::Button(int index) const
{
    // An index out of range gives nullptr.
    return m_buttons.value(index);
}

void TcxCustomEdit::SetEditValue(const QVariant &value)
{
    // Two variants can compare equal although only one of them is null, such as a null string and
    // an empty one, so nullness is compared separately.
    const bool changed = value != m_value || value.isNull() != m_value.isNull();
    m_value = value;
    m_typing = false;
    // The text is refreshed even when the value is the same: "007" typed over 7 has to show as 7
    // again. Value, typing flag and text are all settled before the signal goes out, so listeners
    // see a consistent edit.
    RefreshText();
    if (changed)
        emit EditValueChanged();
}

QString TcxCustomEdit::Text() const
{
    return m_inner->text();
}

void TcxCustomEdit::SetText(const QString &text)
{
    m_inner->setText(text);
    // setText does not emit textEdited, so the flag is set by hand; the text then counts as typed
    // and waits for validation.
    m_typing = true;
}

QString TcxCustomEdit::DisplayValue() const
{
    return m_properties->DisplayText(m_value);
}

void TcxCustomEdit::RefreshText()
{
    const QString text = DisplayValue();
    // Setting an equal text would still move the cursor to the end and drop the selection and the
    // undo history.
    if (m_inner->text() != text)
        m_inner->setText(text);
}

bool TcxCustomEdit::Focused() const
{
    return m_inner->hasFocus();
}

// Reads the shown text at once, typed or not, without OnValidate and OnChange. Refused text stays
// in the box and the value remains as it was.
bool TcxCustomEdit::PostEditValue()
{
    QVariant value = m_inner->text();
    if (!m_properties->IsEditValueValid(value))
        return false;
    SetEditValue(value);
    return true;
}

void TcxCustomEdit::ValidateEdit()
{
    if (m_typing)
        validateText();
}

// Leaving typed text: the validation handler may take the text back, else
// the properties read it; text they refuse shows the value again.
void TcxCustomEdit::validateText()
{
    // Leaving the edit can lead here twice, from the focus-out event and from editingFinished. The
    // first run clears m_typing, so the second one does nothing.
    if (!m_typing)
        return;
    QVariant display = m_inner->displayText();
    QVariant value = m_inner->text();
    // The handler starts from the properties' verdict and may turn it either way. If it clears the
    // error for "abc" in a number edit, the text itself becomes the value, since the properties
    // left it unconverted. Of what the handler may set, only the error flag is used afterwards.
    bool error = !m_properties->IsEditValueValid(value);
    QString errorText;
    if (OnValidate) {
        OnValidate(this, display, errorText, error);
        if (error) {
            m_typing = false;
            RefreshText();
            return;
        }
    }
    if (error) {
        m_typing = false;
        RefreshText();
        return;
    }
    // A bound field is written during this call through EditValueChanged, so OnChange finds it up
    // to date. OnChange also runs when the typed text gives the same value as before.
    SetEditValue(value);
    if (m_properties->OnChange)
        m_properties->OnChange(this);
}

void TcxCustomEdit::DoButtonClick(int index)
{
    if (OnButtonClick)
        OnButtonClick(this, index);
}

void TcxCustomEdit::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TcxCustomEdit::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

// The filter only watches: its result lets the line edit handle the event afterwards. Each handler
// runs guarded because Qt calls this from its event loop.
bool TcxCustomEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inner) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            guarded([&] { DoDblClick(); });
            break;
        case QEvent::FocusIn:
            guarded([&] { DoEnter(); });
            break;
        case QEvent::FocusOut:
            // Typed text is read when the edit is left: a masked text box
            // that is not filled (an emptied date) reports no end of editing.
            if (m_typing)
                guarded([&] { validateText(); });
            else
                RefreshText();
            break;
        // By the release of a key the line edit has already taken it into its text.
        case QEvent::KeyRelease:
            guarded([&] { DoKeyUp(static_cast<QKeyEvent *>(event)->key()); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TcxButtonEditProperties::TcxButtonEditProperties(QObject *owner) : TcxCustomEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::Ellipsis, true, true};
}

TcxButtonEdit::TcxButtonEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxButtonEditProperties())
{
}

void TcxButtonEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *buttons = qobject_cast<const TcxButtonEditProperties *>(&source))
        OnButtonClick = buttons->OnButtonClick;
}

TcxCustomEdit *TcxButtonEditProperties::CreateEditor(QWidget *parent) const
{
    auto *properties = new TcxButtonEditProperties();
    properties->Assign(*this);
    auto *edit = new TcxButtonEdit(parent, properties);
    // The base DoButtonClick calls only the edit's own handler, so the one kept in the properties
    // has to be handed over here.
    edit->OnButtonClick = OnButtonClick;
    return edit;
}

QString TcxSpinEditProperties::DisplayText(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that is not a number is shown as its plain text instead of 0.
    if (!ok)
        return value.toString();
    return DisplayFormat.isEmpty() ? QString::number(number, 'g', 15) : cxFormatFloat(DisplayFormat, number);
}

bool TcxSpinEditProperties::IsEditValueValid(QVariant &value) const
{
    // Blank text means "no value", which is kept apart from 0.
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        value = QVariant();
        return true;
    }
    bool ok = false;
    // The text is read with a decimal point whatever the user's locale, so "12.50" becomes the
    // double 12.5. On failure the value keeps the typed text.
    const double number = value.toString().trimmed().toDouble(&ok);
    if (ok)
        value = number;
    return ok;
}

TcxSpinEdit::TcxSpinEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxSpinEditProperties())
{
}

TcxCalcEditProperties::TcxCalcEditProperties(QObject *owner) : TcxSpinEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::DropDown, true, true};
}

TcxCalcEdit::TcxCalcEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxCalcEditProperties())
{
}

double TcxCalcEdit::Value() const
{
    // A null value reads as 0; where empty and zero must differ, EditValue() tells them apart.
    return EditValue().toDouble();
}

TcxDateEditProperties::TcxDateEditProperties(QObject *owner) : TcxCustomEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::DropDown, true, true};
}

QString TcxDateEditProperties::DisplayText(const QVariant &value) const
{
    // Converting to a date drops the time of a date-time value; null or unreadable values give an
    // invalid date and so an empty text.
    const QDate date = value.toDate();
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool TcxDateEditProperties::IsEditValueValid(QVariant &value) const
{
    const QString text = value.toString();
    // The input mask's separators remain when no digit is filled in, so an emptied edit reports
    // "--" and not an empty text. Both mean no date.
    if (text.isEmpty() || text == u"--") {
        value = QVariant();
        return true;
    }
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A partly filled date and an impossible one, such as month 13, are refused alike.
    if (!date.isValid())
        return false;
    value = date;
    return true;
}

TcxDateEdit::TcxDateEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxDateEditProperties())
{
    // The blank after the semicolon stands in unfilled places and is left out of text(), which is
    // what leaves "--" for IsEditValueValid to recognise.
    InnerEdit()->setInputMask(QStringLiteral("9999-99-99; "));
}

void TcxDateEdit::DoButtonClick(int index)
{
    TcxCustomEdit::DoButtonClick(index);
    // The button handler above has run by now, so a read-only edit still reports the click but
    // opens no calendar.
    if (index != 0 || Properties()->ReadOnly)
        return;
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *calendar = new QCalendarWidget(popup);
    if (Date().isValid())
        calendar->setSelectedDate(Date());
    layout->addWidget(calendar);
    auto *today = new QPushButton(QStringLiteral("今天"), popup);
    layout->addWidget(today);
    // The value is set before OnChange runs, and the pop-up closes last. The lambda is copied into
    // both connections because it outlives this function; the pop-up as their context ends them
    // when it is deleted.
    auto choose = [this, popup](const QDate &date) {
        SetDate(date);
        if (Properties()->OnChange)
            Properties()->OnChange(this);
        popup->close();
    };
    connect(calendar, &QCalendarWidget::clicked, popup, choose);
    // The current date is asked for at the click, so a calendar left open past midnight still
    // gives the right day.
    connect(today, &QPushButton::clicked, popup, [choose] { choose(QDate::currentDate()); });
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

TcxPopupEditProperties::TcxPopupEditProperties(QObject *owner) : TcxCustomEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::DropDown, true, true};
}

TcxPopupEdit::TcxPopupEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxPopupEditProperties())
{
}

void TcxPopupEdit::DoButtonClick(int index)
{
    TcxCustomEdit::DoButtonClick(index);
    if (index == 0)
        DroppedDown() ? CloseUp() : DropDown();
}

void TcxPopupEdit::DropDown()
{
    // This hook runs before PopupControl is read, so a handler may still supply or exchange the
    // control.
    PopupWindowShowing();
    auto *properties = static_cast<TcxPopupEditProperties *>(Properties());
    QWidget *control = properties->PopupControl;
    if (!control)
        return;
    // The window is made once and only hidden between uses, unlike the calendar and memo pop-ups,
    // which are deleted on closing.
    if (!m_window) {
        m_window = new QWidget(this, Qt::Popup);
        auto *layout = new QHBoxLayout(m_window);
        layout->setContentsMargins(1, 1, 1, 1);
    }
    // Copied properties point to the same control, so each opening moves it into this edit's
    // window, which then owns it. Changing the parent hides a widget, hence the show() below.
    control->setParent(m_window);
    m_window->layout()->addWidget(control);
    control->show();
    m_window->resize(properties->PopupWidth > 0 ? properties->PopupWidth : width(), qMax(control->sizeHint().height(), 120));
    m_window->move(mapToGlobal(QPoint(0, height())));
    m_window->show();
}

void TcxPopupEdit::CloseUp()
{
    if (m_window)
        m_window->hide();
}

bool TcxPopupEdit::DroppedDown() const
{
    return m_window && m_window->isVisible();
}

bool TcxCheckBoxProperties::IsChecked(const QVariant &value) const
{
    if (value.isNull())
        return false;
    // The text comparison lets a field's value match when its type differs, such as the number 1
    // and a ValueChecked of "1". Null was ruled out before, so it is unchecked whatever
    // ValueChecked holds.
    return value == ValueChecked || value.toString() == ValueChecked.toString();
}

QString TcxCheckBoxProperties::DisplayText(const QVariant &value) const
{
    return IsChecked(value) ? QStringLiteral("√") : QString();
}

TcxBlobEdit::TcxBlobEdit(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxPopupEdit(parent, properties ? properties : new TcxBlobEditProperties())
{
}

void TcxBlobEdit::PopupWindowShowing()
{
    auto *properties = static_cast<TcxBlobEditProperties *>(Properties());
    if (properties->OnInitPopup)
        properties->OnInitPopup(this);
}

// Overrides look for their own names first and pass the rest up to here; an unknown name gives an
// invalid QVariant. Letter case does not matter.
QVariant TcxCustomEditProperties::GetPropertyValue(const QString &name) const
{
    if (name.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0)
        return ReadOnly;
    return QVariant();
}

QVariant TcxSpinEditProperties::GetPropertyValue(const QString &name) const
{
    if (name.compare(QLatin1String("DisplayFormat"), Qt::CaseInsensitive) == 0)
        return DisplayFormat;
    if (name.compare(QLatin1String("MinValue"), Qt::CaseInsensitive) == 0)
        return MinValue;
    if (name.compare(QLatin1String("MaxValue"), Qt::CaseInsensitive) == 0)
        return MaxValue;
    return TcxCustomEditProperties::GetPropertyValue(name);
}

// Compares as text, so the number 1 from a field finds an item whose value is "1". The first match
// wins, and null matches no item, not even one with an empty value. The pointer leads into Items
// and holds only until that list changes.
const TcxImageComboBoxItem *TcxImageComboBoxProperties::ItemOf(const QVariant &value) const
{
    if (value.isNull())
        return nullptr;
    for (const TcxImageComboBoxItem &item : Items) {
        if (item.Value.toString() == value.toString())
            return &item;
    }
    return nullptr;
}

QString TcxImageComboBoxProperties::DisplayText(const QVariant &value) const
{
    const TcxImageComboBoxItem *item = ItemOf(value);
    // A value outside the list is shown as it stands, so unexpected data remains visible.
    if (!item)
        return value.isNull() ? QString() : value.toString();
    return ShowDescriptions ? item->Description : QString();
}

QIcon TcxImageComboBoxProperties::Image(const QVariant &value) const
{
    const TcxImageComboBoxItem *item = ItemOf(value);
    // Without a matching item or an image list the icon is empty.
    return item && Images ? Images->Image(item->ImageIndex) : QIcon();
}

QString TcxRadioGroupProperties::DisplayText(const QVariant &value) const
{
    for (const TcxRadioGroupItem &item : Items) {
        // The same rule as for the image combo: compare as text, and show an unlisted value as it
        // is.
        if (!value.isNull() && item.Value.toString() == value.toString())
            return item.Caption;
    }
    return value.isNull() ? QString() : value.toString();
}

void TcxSpinEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    // The cast also accepts derived classes, so a calculator edit's properties pass on their
    // format and limits through here.
    if (auto *spin = qobject_cast<const TcxSpinEditProperties *>(&source)) {
        DisplayFormat = spin->DisplayFormat;
        MinValue = spin->MinValue;
        MaxValue = spin->MaxValue;
    }
}

TcxCustomEdit *TcxCalcEditProperties::CreateEditor(QWidget *parent) const
{
    auto *properties = new TcxCalcEditProperties();
    properties->Assign(*this);
    return new TcxCalcEdit(parent, properties);
}

void TcxDateEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *dates = qobject_cast<const TcxDateEditProperties *>(&source)) {
        ShowTime = dates->ShowTime;
        TodayButtonOnly = dates->TodayButtonOnly;
    }
}

TcxCustomEdit *TcxDateEditProperties::CreateEditor(QWidget *parent) const
{
    auto *properties = new TcxDateEditProperties();
    properties->Assign(*this);
    return new TcxDateEdit(parent, properties);
}

// The way back from DisplayText: the typed description is looked up without regard to case or
// outer blanks, and the item's value replaces it. With equal descriptions the first item is taken,
// and empty text means null.
bool TcxImageComboBoxProperties::IsEditValueValid(QVariant &value) const
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        value = QVariant();
        return true;
    }
    for (const TcxImageComboBoxItem &item : Items) {
        if (item.Description.compare(text, Qt::CaseInsensitive) == 0) {
            value = item.Value;
            return true;
        }
    }
    return false;
}

void TcxImageComboBoxProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *images = qobject_cast<const TcxImageComboBoxProperties *>(&source)) {
        Items = images->Items;
        Images = images->Images;
        ShowDescriptions = images->ShowDescriptions;
    }
}

TcxCustomEdit *TcxImageComboBoxProperties::CreateEditor(QWidget *parent) const
{
    auto *properties = new TcxImageComboBoxProperties();
    properties->Assign(*this);
    return new TcxImageComboBox(parent, properties);
}

void TcxBlobEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *blob = qobject_cast<const TcxBlobEditProperties *>(&source)) {
        BlobEditKind = blob->BlobEditKind;
        BlobPaintStyle = blob->BlobPaintStyle;
        OnInitPopup = blob->OnInitPopup;
        // The pointer is copied, not the widget, so all editors made from these properties share
        // one control.
        PopupControl = blob->PopupControl;
        PopupWidth = blob->PopupWidth;
    }
}

TcxCustomEdit *TcxBlobEditProperties::CreateEditor(QWidget *parent) const
{
    auto *properties = new TcxBlobEditProperties();
    properties->Assign(*this);
    return new TcxBlobEdit(parent, properties);
}

void TcxBlobEdit::DoButtonClick(int index)
{
    auto *properties = static_cast<TcxBlobEditProperties *>(Properties());
    // A control of its own or a picture goes through the general pop-up path. Buttons other than
    // the first go there too, where they are only reported. What remains is text, which gets the
    // memo built below.
    if (index != 0 || properties->PopupControl || properties->BlobEditKind == TcxBlobEditProperties::bekPict) {
        TcxPopupEdit::DoButtonClick(index);
        return;
    }
    // TcxPopupEdit's version is bypassed because it would open its own window; that is why
    // PopupWindowShowing has to be called here.
    TcxCustomEdit::DoButtonClick(index);
    PopupWindowShowing();
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *memo = new BlobMemo(popup);
    memo->setObjectName(QStringLiteral("BlobMemo"));
    // The text is filled in before textChanged is connected, so opening the memo does not count as
    // a change.
    memo->setPlainText(EditValue().toString());
    memo->moveCursor(QTextCursor::End);
    // A read-only edit still opens the memo, so that a long text can be read.
    memo->setReadOnly(properties->ReadOnly);
    layout->addWidget(memo);
    // The value follows the text as it is typed, as a text edit's does.
    auto set = [this](const QString &text) {
        // An emptied memo stores null, not an empty string. Value and OnChange follow at every
        // change of the text, so closing the pop-up has nothing left to store.
        SetEditValue(text.isEmpty() ? QVariant() : QVariant(text));
        if (Properties()->OnChange)
            Properties()->OnChange(this);
    };
    connect(memo, &QPlainTextEdit::textChanged, this, [memo, set] { set(memo->toPlainText()); });
    // The text is remembered as it was on opening. Esc restores it through the same path, so
    // listeners are told of the return as well; an original null comes back as null by way of the
    // empty text.
    memo->Drop = [set, original = EditValue().toString()] { set(original); };
    // The widest of PopupWidth, the edit's width and 200 is used: an edit 90 wide with no
    // PopupWidth gets 200.
    popup->resize(qMax(properties->PopupWidth, qMax(width(), 200)), 120);
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    memo->setFocus();
}
