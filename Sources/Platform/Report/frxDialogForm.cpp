/*
 * Creates one Qt widget per control of a dialog page, runs the window modally and afterwards
 * answers questions about what the user entered. The control's name ties the two halves together:
 * the constructor stores it as the widget's object name and Value finds the widget by it. The
 * entries stay in the widgets, so they can be read after the window has closed, for as long as the
 * form exists. The page is kept by pointer and must outlive the form.
 */
#include "frxDialogForm.h"

#include "frxClass.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

// Widgets are children of the form, which places them at the designed pixels without a layout and
// deletes them with itself.
TfrxDialogForm::TfrxDialogForm(const TfrxDialogPage &page, QWidget *parent) : QDialog(parent), m_page(&page)
{
    setObjectName(page.Name);
    setWindowTitle(page.Caption);
    // Sizes are rounded to whole pixels and kept at 1 or more, so a page designed with no width or
    // height still gives a valid window.
    setFixedSize(std::max(1, qRound(page.Width)), std::max(1, qRound(page.Height)));
    for (const auto &control : page.Controls()) {
        QWidget *widget = nullptr;
        switch (control->Kind) {
        case TfrxDialogControlKind::Label:
            widget = new QLabel(control->Caption, this);
            break;
        case TfrxDialogControlKind::Edit:
            widget = new QLineEdit(control->Text, this);
            break;
        case TfrxDialogControlKind::Memo:
            widget = new QPlainTextEdit(control->Text, this);
            break;
        case TfrxDialogControlKind::Button: {
            auto *button = new QPushButton(control->Caption, this);
            // Qt makes push buttons in a dialog auto-default, so Enter could press whichever has
            // the focus. With that off, Enter goes to the button marked as default, the one whose
            // result is OK.
            button->setAutoDefault(false);
            button->setDefault(control->ModalResult == TfrxModalResult::OK);
            // The result is copied so that the click handler does not reach back into the page's
            // control. A button with neither OK nor Cancel leaves the window open.
            const TfrxModalResult result = control->ModalResult;
            connect(button, &QPushButton::clicked, this, [this, result] {
                if (result == TfrxModalResult::OK)
                    accept();
                else if (result == TfrxModalResult::Cancel)
                    reject();
            });
            widget = button;
            break;
        }
        case TfrxDialogControlKind::CheckBox: {
            auto *box = new QCheckBox(control->Caption, this);
            box->setChecked(control->Checked);
            widget = box;
            break;
        }
        case TfrxDialogControlKind::ComboBox: {
            auto *box = new QComboBox(this);
            // Editable comes before the text is set: a fixed list would ignore a designed text
            // that is not among its items.
            box->setEditable(true);
            box->addItems(control->Items);
            box->setCurrentText(control->Text);
            widget = box;
            break;
        }
        case TfrxDialogControlKind::DateEdit: {
            auto *date = new QDateEdit(this);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // The designed text is read as an ISO date such as 2024-03-15; an empty or unreadable
            // one opens on today.
            const QDate designed = QDate::fromString(control->Text, Qt::ISODate);
            date->setDate(designed.isValid() ? designed : QDate::currentDate());
            widget = date;
            break;
        }
        }
        widget->setObjectName(control->Name);
        widget->setGeometry(qRound(control->Left), qRound(control->Top), std::max(1, qRound(control->Width)),
                            std::max(1, qRound(control->Height)));
    }
}

// Cancel, Escape and closing the window all give false. The widgets keep their contents in either
// case.
bool TfrxDialogForm::Execute()
{
    return exec() == QDialog::Accepted;
}

// First finds the control in the page by name, then its widget, then tries the properties that fit
// the widget's class. The value is written just before returning true; on false it is left alone.
bool TfrxDialogForm::Value(const QString &control, const QString &property, QVariant &value) const
{
    const TfrxDialogControl *design = nullptr;
    for (const auto &c : m_page->Controls()) {
        if (c->Name.compare(control, Qt::CaseInsensitive) == 0)
            design = c.get();
    }
    // Qt compares object names with case, so the search uses the design's spelling: a text asking
    // for EDIT1 finds Edit1. Looking at direct children alone keeps out the inner widgets of combo
    // boxes and date edits.
    QWidget *widget = design ? findChild<QWidget *>(design->Name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!widget)
        return false;
    const auto is = [&property](const char *name) { return property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // Captions come from the design, since the user cannot change them in the window.
    if (is("Caption") && (design->Kind == TfrxDialogControlKind::Label || design->Kind == TfrxDialogControlKind::Button
                          || design->Kind == TfrxDialogControlKind::CheckBox)) {
        value = design->Caption;
        return true;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && is("Text")) {
        value = edit->text();
        return true;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget); memo && is("Text")) {
        value = memo->toPlainText();
        return true;
    }
    if (auto *box = qobject_cast<QCheckBox *>(widget); box && is("Checked")) {
        value = box->isChecked();
        return true;
    }
    if (auto *box = qobject_cast<QComboBox *>(widget)) {
        if (is("Text")) {
            value = box->currentText();
            return true;
        }
        // The index is looked up from the text, because in an editable box the user may type
        // something that is not chosen from the list. With items A, B, C the text B gives 1 and X
        // gives -1.
        if (is("ItemIndex")) {
            value = box->findText(box->currentText());
            return true;
        }
    }
    if (auto *date = qobject_cast<QDateEdit *>(widget); date && (is("Date") || is("Text"))) {
        // Both names give a date-time at midnight rather than a string, so a report text can
        // format it or compare it as a date.
        value = QDateTime(date->date(), QTime(0, 0));
        return true;
    }
    return false;
}
