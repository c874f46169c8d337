/*
 * Both combo boxes here build their list of texts and hand it to one shared pop-up, which calls
 * back with the row taken. The list is opened by button 0 through DoButtonClick or by a key caught
 * in eventFilter, and read-only properties block both ways. The callback stores the chosen value
 * with SetEditValue first and runs the properties' OnChange after it, so the handler already sees
 * the new value.
 */
#include "cxDropDownEdit.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// showList gives the list this object name and cxDropDownListOf searches for it, so both must use
// the same constant.
constexpr const char *kListName = "DropDownList";

bool opensList(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
}

// Shows the texts in a pop-up list under the edit, the current one
// selected; chosen(row) runs for the entry taken.
void showList(TcxCustomEdit *edit, const QStringList &texts, int current, std::function<void(int)> chosen)
{
    // The pop-up is a direct child of the edit, which is how cxDropDownListOf finds it, and it
    // deletes itself once closed.
    auto *popup = new QWidget(edit, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *list = new QListWidget(popup);
    list->setObjectName(QString::fromLatin1(kListName));
    list->addItems(texts);
    // Without a current entry the first row is highlighted, but nothing is chosen until an entry
    // is taken.
    list->setCurrentRow(current >= 0 ? current : 0);
    layout->addWidget(list);
    auto take = [popup, chosen = std::move(chosen)](QListWidgetItem *item) {
        // The row is read while the list still stands, and the pop-up is closed before chosen
        // runs, so a handler that opens a window does not meet an open pop-up. Deletion on close
        // is deferred by Qt, which keeps this lambda's captures alive until it returns.
        const int row = item ? item->listWidget()->row(item) : -1;
        popup->close();
        if (row >= 0)
            chosen(row);
    };
    QObject::connect(list, &QListWidget::itemClicked, popup, take);
    QObject::connect(list, &QListWidget::itemActivated, popup, take);
    // The height fits one to eight rows: 20 texts give 8 rows and a scroll bar, an empty list
    // still gives 1.
    const int rows = qBound(1, int(texts.size()), 8);
    popup->resize(qMax(edit->width(), 80), rows * list->fontMetrics().height() + 12);
    popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
    popup->show();
    list->setFocus();
}

} // namespace

QListWidget *cxDropDownListOf(const TcxCustomEdit *edit)
{
    for (QWidget *popup : edit->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isWindow() passes over the line edit and the buttons, which are direct children too;
        // isVisible() passes over a closed pop-up still waiting for its deletion.
        if (popup->isWindow() && popup->isVisible())
            if (auto *list = popup->findChild<QListWidget *>(QString::fromLatin1(kListName)))
                return list;
    }
    return nullptr;
}

TcxComboBoxProperties::TcxComboBoxProperties(QObject *owner) : TcxCustomEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::DropDown, true, true};
}

void TcxComboBoxProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *combo = qobject_cast<const TcxComboBoxProperties *>(&source)) {
        Items = combo->Items;
        OnInitPopup = combo->OnInitPopup;
        OnButtonClick = combo->OnButtonClick;
    }
}

TcxCustomEdit *TcxComboBoxProperties::CreateEditor(QWidget *parent) const
{
    // The editor takes ownership of its properties, so it gets a copy; handing over this object
    // would tie it to the editor's lifetime.
    auto *properties = new TcxComboBoxProperties();
    properties->Assign(*this);
    return new TcxComboBox(parent, properties);
}

TcxComboBox::TcxComboBox(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxComboBoxProperties())
{
}

void TcxComboBox::DoButtonClick(int index)
{
    // The edit's own OnButtonClick hears a press first, even when the properties are read-only.
    TcxCustomEdit::DoButtonClick(index);
    auto *properties = qobject_cast<TcxComboBoxProperties *>(Properties());
    if (!properties)
        return;
    if (index != 0) {
        if (properties->OnButtonClick)
            properties->OnButtonClick(this, index);
        return;
    }
    if (!properties->ReadOnly)
        dropDown();
}

void TcxComboBox::dropDown()
{
    auto *properties = static_cast<TcxComboBoxProperties *>(Properties());
    if (properties->OnInitPopup)
        properties->OnInitPopup(this);
    // Taken after OnInitPopup, which may fill Items, and kept as a copy so that a row still means
    // the same text if Items changes while the list is open. A typed text that is not in the list
    // gives index -1.
    const QStringList items = properties->Items;
    showList(this, items, int(items.indexOf(EditValue().toString())), [this, items](int row) {
        SetEditValue(items.at(row));
        if (Properties()->OnChange)
            Properties()->OnChange(this);
    });
}

bool TcxComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == InnerEdit() && opensList(event) && !Properties()->ReadOnly) {
        dropDown();
        // Returning true consumes the key, so the line edit does not handle it as well.
        return true;
    }
    return TcxCustomEdit::eventFilter(watched, event);
}

TcxImageComboBox::TcxImageComboBox(QWidget *parent, TcxCustomEditProperties *properties)
    : TcxCustomEdit(parent, properties ? properties : new TcxImageComboBoxProperties())
{
    // The base constructor has already built the buttons from the properties, so an arrow added
    // now needs a rebuild to appear.
    if (Properties()->Buttons.isEmpty()) {
        Properties()->Buttons << TcxEditButton{TcxEditButtonKind::DropDown, true, true};
        rebuildButtons();
    }
}

void TcxImageComboBox::DoButtonClick(int index)
{
    TcxCustomEdit::DoButtonClick(index);
    if (index == 0 && !Properties()->ReadOnly)
        dropDown();
}

void TcxImageComboBox::dropDown()
{
    auto *properties = static_cast<TcxImageComboBoxProperties *>(Properties());
    QStringList texts;
    int current = -1;
    for (const TcxImageComboBoxItem &item : properties->Items) {
        // ItemOf returns a pointer into the same Items, so comparing addresses works only while
        // the loop goes by reference. When two items share a value, the first is the current one.
        if (properties->ItemOf(EditValue()) == &item)
            current = int(texts.size());
        texts << item.Description;
    }
    showList(this, texts, current, [this](int row) {
        auto *properties = static_cast<TcxImageComboBoxProperties *>(Properties());
        // Items is read again when an entry is taken and may have become shorter since the list
        // opened.
        if (row >= properties->Items.size())
            return;
        const QVariant value = properties->Items.at(row).Value;
        // Values are compared as text. A null value and an item whose value is "" look alike that
        // way, so leaving null counts as a change by itself.
        const bool changed = value.toString() != EditValue().toString() || EditValue().isNull();
        SetEditValue(value);
        if (changed && Properties()->OnChange)
            Properties()->OnChange(this);
    });
}

bool TcxImageComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == InnerEdit() && opensList(event) && !Properties()->ReadOnly) {
        dropDown();
        return true;
    }
    return TcxCustomEdit::eventFilter(watched, event);
}
