#pragma once
// Reading SQL text at the level the data-access layer needs: identifiers,
// the words of a statement outside literals and comments with their
// bracket depth, and the quoting of names the layer writes into SQL.

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QString>

#include <initializer_list>

namespace DASqlText {

// Letter first, then letters, digits, "_" and "$"; at most 63 characters:
// a name the engine reads without quotes.
bool IsPlainIdentifier(const QString &name);
// A name as the engine stores it: a plain identifier in upper case, or the
// text inside double quotes. Raises EDAException for anything else.
QString NormalizeIdentifier(const QString &name);
// A name as the engine stores it (exact case), written into SQL in double
// quotes (inner quotes doubled), so that no name is read as a reserved word.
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

// Names separated by ";" or ",", trimmed, empty ones left out.
QStringList SplitNames(const QString &text);

// Position of the first of the words that stands outside brackets at or
// after `from`; -1 when none.
int ClausePos(const QString &sql, std::initializer_list<const char *> words, int from = 0);

// The condition in place of every {Where}; a statement without one takes it
// as its WHERE, or as "(its own condition) AND ...", before the clauses that
// follow a WHERE (GROUP BY ... RETURNING). A statement with UNION takes
// conditions only at {Where}: raises EDAException naming the statement.
QString PlaceCondition(const QString &sql, const QString &condition, const QString &statementName);

} // namespace DASqlText
