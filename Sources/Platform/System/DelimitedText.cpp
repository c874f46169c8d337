#include "DelimitedText.h"

// Blanks are not separators here, unlike the class library's non-strict
// mode: a batch code or store place with a blank in it is one choice.
QStringList SplitDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    QString item;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        item.clear();
        if (i < n && text.at(i) == quote) {
            // A quoted item runs to the lone closing quote; what follows it
            // up to the delimiter is kept as written.
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        }
        while (i < n && text.at(i) != delimiter)
            item += text.at(i++);
        items << item;
        if (i >= n)
            break;
        ++i; // the delimiter
    }
    return items;
}
