#pragma once
// Edits that offer a list below them: a combo box of texts (free text may
// be typed too, extra buttons after its arrow report their clicks) and the
// in-place editor of an image combo (one of its items, chosen from the
// list or typed as its description). The list opens with the arrow, F4 or
// Alt+Down; a click or Enter on an entry takes it, Esc closes it.
//
//     auto *batches = new TcxComboBoxProperties();
//     batches->Items = {"A001", "A002"};
//     column->SetProperties(batches);

#include "cxEdit.h"

#include <QtCore/QStringList>

class QListWidget;

// Texts to choose from; any typed text is a value too.
class TcxComboBoxProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    explicit TcxComboBoxProperties(QObject *owner = nullptr);
    QStringList Items;
    // Filled or changed before the list shows (the list shows Items).
    std::function<void(TcxCustomEdit *)> OnInitPopup;
    // A button after the arrow was pressed (its index among Buttons).
    std::function<void(TcxCustomEdit *, int buttonIndex)> OnButtonClick;
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TcxComboBox : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxComboBox(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);

protected:
    void DoButtonClick(int index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dropDown();
};

// The in-place editor of an image combo's properties: the value is an
// item's value; typed text names an item by its description (letter case
// ignored) or is refused.
class TcxImageComboBox : public TcxCustomEdit
{
    Q_OBJECT
public:
    explicit TcxImageComboBox(QWidget *parent = nullptr, TcxCustomEditProperties *properties = nullptr);

protected:
    void DoButtonClick(int index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dropDown();
};

// The list an edit of this unit shows below itself while it is open
// (nullptr when none is).
QListWidget *cxDropDownListOf(const TcxCustomEdit *edit);
