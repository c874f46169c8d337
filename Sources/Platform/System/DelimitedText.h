#pragma once
// The class library's delimited text of a string list: items separated by
// one delimiter character, an item that holds the delimiter or the quote
// written between quote characters with a doubled quote inside.
//
//     SplitDelimitedText("A1;\"B;2\";C", u';', u'"') == {"A1", "B;2", "C"}
//
// Only the delimiter separates items (blanks inside an item stay); an
// empty text gives no item, a delimiter at the end an empty last item.

#include <QtCore/QStringList>

QStringList SplitDelimitedText(const QString &text, QChar delimiter, QChar quote = u'"');
