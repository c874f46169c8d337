/*
 * Shows a memo value as one line in a cell and holds the editor's text to a length limit, checked
 * after every reported text change and whenever properties are set.
 */
#include "cxMemo.h"

QString TcxMemoProperties::DisplayText(const QVariant &value) const
{
    return value.isNull() ? QString() : value.toString().section(u'\n', 0, 0);
}

void TcxMemoProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCustomEditProperties::Assign(source);
    if (auto *memo = qobject_cast<const TcxMemoProperties *>(&source))
        MaxLength = memo->MaxLength;
}

TcxMemo::TcxMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TcxMemo::limit);
}

void TcxMemo::SetProperties(const TcxMemoProperties &properties)
{
    m_maxLength = properties.MaxLength;
    setReadOnly(properties.ReadOnly);
    // Text already in the editor may exceed the new limit.
    limit();
}

// Text pasted or typed beyond the limit is cut off.
void TcxMemo::limit()
{
    if (m_maxLength <= 0)
        return;
    const QString text = toPlainText();
    if (text.size() <= m_maxLength)
        return;
    // Without the block, setPlainText would report a change and call limit again.
    const QSignalBlocker block(this);
    setPlainText(text.left(m_maxLength));
    // Setting the text puts the cursor at the start, so it is moved back for further typing.
    moveCursor(QTextCursor::End);
}
