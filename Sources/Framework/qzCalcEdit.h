#pragma once
// A calculator edit that reports double clicks, carries a hint and keeps
// its value in a range: below MinValue it becomes MinValue, above MaxValue
// (when that is not 0) MaxValue; null and empty text become 0.

#include "cxEdit.h"

class TqzCalcEdit;

class TqzCalcEditProperties : public TcxCalcEditProperties
{
    Q_OBJECT
public:
    explicit TqzCalcEditProperties(QObject *owner = nullptr);

    std::function<void(TcxCustomEdit *)> OnDblClick;
    // A click on one of the edit's buttons (index 0 the first).
    std::function<void(TcxCustomEdit *, int buttonIndex)> OnButtonClick;
    QString Hint;

    double MinValue() const { return m_minValue; }
    double MaxValue() const { return m_maxValue; }
    // A new limit moves the value of the edit owning these properties into
    // the range.
    void SetMinValue(double value);
    void SetMaxValue(double value);

    // The value inside the range.
    double Clamp(const QVariant &value) const;
    // Numbers, null, empty text and text that reads as a number are valid
    // (and come back clamped); other text is not.
    bool IsEditValueValid(QVariant &value) const override;
    // Copies the double-click handler and the hint (not the limits).
    void Assign(const TcxCustomEditProperties &source) override;
    TcxCustomEdit *CreateEditor(QWidget *parent) const override;

private:
    TqzCalcEdit *owningEdit() const;

    double m_minValue = 0;
    double m_maxValue = 0;
};

class TqzCalcEdit : public TcxCalcEdit
{
    Q_OBJECT
public:
    explicit TqzCalcEdit(QWidget *parent = nullptr);
    TqzCalcEditProperties *Properties() const;
    // Sets the value clamped.
    void SetEditValue(const QVariant &value) override;
    // The value from the text: 0 for an empty text, else clamped.
    QVariant PrepareEditValue(const QString &text) const;

protected:
    void DoDblClick() override;
    void DoEnter() override;
};
