#pragma once
// A spin edit that reports double clicks and carries a hint, as an edit or
// as the editor of a grid column.

#include "cxEdit.h"

class TqzSpinEditProperties : public TcxSpinEditProperties
{
    Q_OBJECT
public:
    using TcxSpinEditProperties::TcxSpinEditProperties;
    // Runs after the edit's own double-click handling, with the edit.
    std::function<void(TcxCustomEdit *)> OnDblClick;
    // Becomes the edit's hint when it is entered.
    QString Hint;
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;
};

class TqzSpinEdit : public TcxSpinEdit
{
    Q_OBJECT
public:
    explicit TqzSpinEdit(QWidget *parent = nullptr);
    TqzSpinEditProperties *Properties() const;

protected:
    void DoDblClick() override;
    void DoEnter() override;
};
