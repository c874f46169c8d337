#pragma once
// The Firebird/InterBase vocabulary of the schema comparison library: the
// reserved-word table with its parser symbol codes, one keyword set per
// server version saying which of those words that version reserves, and
// IdentDialect3, which decides whether a name must be double-quoted in a
// dialect-3 script.

#include "dbcDBOptions.h"
#include "dbcTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <span>

// One entry of a parser's word table: the word and its symbol code.
struct TResWordSymb
{
    const char *Word;
    int Code;
};

// The Firebird words in table order, codes 30..254. Synonyms share a code
// (INT/INTEGER, CHAR/CHARACTER, DEC/DECIMAL, ASC/ASCENDING,
// DESC/DESCENDING); code 44, "_<charset>", stands for a character-set
// introducer and cannot be spelled as a word.
extern const std::span<const TResWordSymb> IBResWords;

// The codes of IBResWords that each server version reserves; a word whose
// code is missing from its version's set is read as a plain identifier.
// InterBase 7.5 reserves every word.
extern const TSymSet IB4x_KeyWord_Set;
extern const TSymSet IB5x_KeyWord_Set;
extern const TSymSet IB6x_KeyWord_Set;
extern const TSymSet IB7x_KeyWord_Set;
extern const TSymSet FB1x_KeyWord_Set;
extern const TSymSet FB15_KeyWord_Set;
extern const TSymSet FB2x_KeyWord_Set;
extern const TSymSet Ya1x_KeyWord_Set;

// The codes that can start a data type.
extern const TSymSet TypeSySet;

// The words Firebird 3 refuses as unquoted names. They are quoted for
// st_FireBird_2x, the version the profile upgrade writes scripts for.
extern const std::span<const char *const> FB3_ReservedWords;

// The symbol code of Word (compared in upper case) when Version reserves it,
// otherwise 1, the code of a plain identifier.
int IBSymbolByResWord(const QString &Word, TIBSQLServerVersionType Version);

// The words beyond the word table that Version also needs quoted.
QStringList IBExtraQuoteWords(TIBSQLServerVersionType Version);

// True when Name must be written in double quotes in a dialect-3 script:
// it is not empty and either is no plain upper-case ASCII name (A..Z first,
// then A..Z, 0..9, "$", "_") or is a reserved or extra word of Version.
// Lower case, blanks, quotes and national characters always force quotes.
bool IdentDialect3(const QString &Name, TIBSQLServerVersionType Version);
