#pragma once
// The window of a report's dialog page: its controls as widgets, placed and
// sized as designed and showing their design values when made. A report
// makes one per dialog page when it is prepared (TfrxReport::DialogForm).
//
//     TfrxDialogForm form(*report.DialogPages().front());
//     if (form.Execute()) { QVariant text; form.Value("Edit1", "Text", text); }

#include <QtCore/QVariant>
#include <QtWidgets/QDialog>

class TfrxDialogPage;

class TfrxDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrxDialogForm(const TfrxDialogPage &page, QWidget *parent = nullptr);

    const TfrxDialogPage *Page() const { return m_page; }
    // Shows the window modally; true when a button whose modal result is
    // OK closed it.
    bool Execute();
    // A control's value as report texts read it: "Text" (edits, memo, combo
    // box; a date edit's date), "Caption", "Checked", "ItemIndex" (combo
    // box), "Date" (date edit); false for a control or a property the form
    // does not have. Names are matched without regard to case.
    bool Value(const QString &control, const QString &property, QVariant &value) const;

private:
    const TfrxDialogPage *m_page;
};
