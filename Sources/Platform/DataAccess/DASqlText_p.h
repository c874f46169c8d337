#pragma once
// Reading SQL text at the level the data-access layer needs: identifiers,
// the words of a statement outside literals and comments with their
// bracket depth, and the quoting of names the layer writes into SQL.

#include <QtCore/QList>
#include <QtCore/QString>

namespace DASqlText {

// Letter first, then letters, digits, "_" and "$"; at most 63 characters:
// a name the engine reads without quotes.
bool IsPlainIdentifier(const QString &name);
// A name as the engine stores it: a plain identifier in upper case, or the
// text inside double quotes. Raises EDAException for anything else.
QString NormalizeIdentifier(const QString &name);
// A name as the engine stores it (exact case), written into SQL: bare when
// it is a plain upper-case identifier, otherwise in double quotes.
QString QuoteIdentifier(const QString &storedName);
// "NAME_", "B.NAME_", "\"Name\"" ...: one or two dot-joined identifiers.
bool IsIdentifierPath(const QString &text);

struct Word
{
    int Pos;
    int Length;
    int Depth;     // bracket depth where it stands
    QString Upper; // the word in upper case
};

struct Scan
{
    QList<Word> Words;      // outside literals, quoted names and comments
    bool Semicolon = false; // a ";" outside literals
    bool Comment = false;
    bool Unclosed = false;  // a literal, quoted name or comment left open
    bool Unbalanced = false; // brackets
    bool Parameter = false; // ":" or "?" outside literals
};
Scan ScanText(const QString &sql);

// Position of a marker such as "{Where}" outside literals and comments,
// without regard to case; -1 when none.
int FindMarker(const QString &sql, const QString &marker);

} // namespace DASqlText
