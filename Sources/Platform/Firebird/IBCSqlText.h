#pragma once
// Reading SQL text the way the engine does: string literals ('...', with ''
// inside, and Q'{...}'), quoted identifiers, "--" and "/* */" comments.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace IBCSqlText {

// Named parameters ":NAME" turned into "?". A name may appear several times;
// every "?" of the input is a parameter of its own with an empty name.
// A colon inside a literal, an identifier in quotes or a comment, one that
// follows a letter, digit or colon ("a::b", "x:y") or that is not followed by
// a letter is left alone.
struct ParsedParams
{
    QString sql;               // the text with "?" for each parameter
    QStringList names;         // parameters in order of first appearance
    std::vector<int> positions; // for each "?" of sql, its index in names
};
ParsedParams ParseParams(const QString &sql);

// Length of the literal, quoted identifier or comment starting at pos, or 0
// when none starts there. An unclosed one runs to the end of the text.
int SkipNonCode(const QString &sql, int pos);

} // namespace IBCSqlText
