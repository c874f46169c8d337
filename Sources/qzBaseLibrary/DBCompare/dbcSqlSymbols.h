#pragma once
// The symbols of an SQL text as the forms of conditions and queries read
// them (dbcCheckCondition.h, dbcViewQuery.h): words, names in double quotes
// or back quotes, strings in single quotes, numbers and operators, each as
// written; blanks and comments (-- and /* */) between them left out.

#include <QtCore/QString>

#include <vector>

struct TSqlSymbol
{
    enum Kind { Word, QuotedName, String, Number, Op };
    Kind kind = Op;
    // As written, a quoted name or string with its quotes.
    QString text;
};

// False for a text whose quote or comment does not end.
bool ReadSqlSymbols(const QString &Text, std::vector<TSqlSymbol> &Out);

// A quoted name's or string's value: without its quotes, a doubled quote
// one quote.
QString SqlSymbolValue(const TSqlSymbol &Symbol);
