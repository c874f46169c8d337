#pragma once
// Memo cells and controls: several lines of text. A grid column whose
// properties are TcxMemoProperties edits its cells in a TcxMemo; the text
// goes into the field when the editor closes.

#include "cxEdit.h"

#include <QtWidgets/QPlainTextEdit>

class TcxMemoProperties : public TcxCustomEditProperties
{
    Q_OBJECT
public:
    using TcxCustomEditProperties::TcxCustomEditProperties;
    // At most this many characters (0: no limit).
    int MaxLength = 0;
    // The first line of the text, as a cell shows it.
    QString DisplayText(const QVariant &value) const override;
    void Assign(const TcxCustomEditProperties &source) override;
};

class TcxMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TcxMemo(QWidget *parent = nullptr);
    // The properties' limits and read-only flag (copied).
    void SetProperties(const TcxMemoProperties &properties);
    QString Text() const { return toPlainText(); }
    void SetText(const QString &text) { setPlainText(text); }

private:
    void limit();
    int m_maxLength = 0;
};
