/*
 * Holds a ";"-separated list of keys as the edit's value and shows each key's mapped text, looked
 * up in lines of the form "key=value". Lookup, adding, replacing and removing share one search for
 * the key's line, so they agree on letter case. SplitKeys cuts a text into items for the display
 * as well as for the two list getters.
 */
#include "qzMultiEditList.h"

// The first line with the key wins, and letter case is ignored. A line without "=" counts as a key
// as a whole; -1 means no line.
qsizetype TqzMultiEditListProperties::lineOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_mapList.size(); ++i) {
        const QString &line = m_mapList.at(i);
        const qsizetype eq = line.indexOf(u'=');
        if ((eq < 0 ? line : line.left(eq)).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TqzMultiEditListProperties::AddKeyValue(const QString &key, const QString &value)
{
    const qsizetype line = lineOf(key);
    // A replaced line stays in its place but takes the key's letter case as given here: with
    // "ab=1" in the map, adding "AB" and "2" leaves "AB=2".
    if (line < 0)
        m_mapList << key + u'=' + value;
    else
        m_mapList[line] = key + u'=' + value;
}

void TqzMultiEditListProperties::AddKeyValue(qint64 id, const QString &value)
{
    AddKeyValue(QString::number(id), value);
}

void TqzMultiEditListProperties::SetValue(const QString &key, const QString &value)
{
    const qsizetype line = lineOf(key);
    // An empty value for a key without a line changes nothing.
    if (value.isEmpty()) {
        if (line >= 0)
            m_mapList.removeAt(line);
    } else {
        AddKeyValue(key, value);
    }
}

QString TqzMultiEditListProperties::GetValue(const QString &key) const
{
    const qsizetype line = lineOf(key);
    if (line < 0)
        return key;
    const QString &text = m_mapList.at(line);
    // For a line without "=" indexOf gives -1, so the text starts at 0 and the line itself is the
    // result.
    return text.mid(text.indexOf(u'=') + 1);
}

QString TqzMultiEditListProperties::DisplayText(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    QStringList shown;
    for (const QString &key : SplitKeys(value.toString()))
        shown << GetValue(key);
    return shown.join(u';');
}

// As a delimited text list reads it: blanks and control characters
// separate too, and "…" is one item ("" inside stands for one quote).
QStringList TqzMultiEditListProperties::SplitKeys(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    auto separator = [](QChar c) { return c == u';' || c <= u' '; };
    while (i < text.size()) {
        // Blanks before an item are skipped, so "1; 2" gives "1" and "2". An item that starts
        // right at a ";" is empty: "1;;2" gives "1", "" and "2".
        while (i < text.size() && text.at(i) <= u' ')
            ++i;
        if (i >= text.size())
            break;
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < text.size()) {
                if (text.at(i) == u'"') {
                    if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            // Text directly after the closing quote still belongs to the item: "a b"c gives the
            // one item a bc. A quote that is not closed runs to the end of the text.
            while (i < text.size() && !separator(text.at(i)))
                item += text.at(i++);
        } else {
            while (i < text.size() && !separator(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        while (i < text.size() && text.at(i) <= u' ')
            ++i;
        // At most one ";" is taken per item, so a second one starts an empty item. After blanks
        // alone the next item follows without a ";": "1 2" gives two items.
        if (i < text.size() && text.at(i) == u';') {
            ++i;
            // A trailing ";" still gives an empty last item.
            if (i >= text.size())
                items << QString();
        }
    }
    return items;
}

TqzMultiEditList::TqzMultiEditList(QWidget *parent) : TcxButtonEdit(parent, new TqzMultiEditListProperties()) {}

TqzMultiEditListProperties *TqzMultiEditList::Properties() const
{
    return static_cast<TqzMultiEditListProperties *>(TcxCustomEdit::Properties());
}

namespace {

void fillItems(const QString &text, TqzMultiEditValueList &values)
{
    const QStringList items = TqzMultiEditListProperties::SplitKeys(text);
    if (items.isEmpty())
        return;
    values.clear();
    for (const QString &item : items)
        values << item;
}

} // namespace

void TqzMultiEditList::GetDisplayValueList(TqzMultiEditValueList &values) const
{
    fillItems(DisplayValue(), values);
}

void TqzMultiEditList::GetEditValueList(TqzMultiEditValueList &values) const
{
    fillItems(EditValue().isNull() ? QString() : EditValue().toString(), values);
}
