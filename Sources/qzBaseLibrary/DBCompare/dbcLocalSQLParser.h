#pragma once
// Local SQL, the dialect of the file databases (Paradox, dBASE): its
// reserved-word table, the identifier quoting the schema model uses for
// those two dialects, and TLocalSQLParser, which splits a local-SQL script
// into statements and reports each through OnAddStatement: DELETE FROM,
// INSERT INTO and UPDATE with their table, SET BLOBFILE with its file name,
// every other statement without a name.

#include "dbcParser.h"

#include <QtCore/QString>

class TStatement;

// The local-SQL code of Word (compared in upper case); 1, the code of a
// plain identifier, when Word is not a local-SQL word.
int LocalSQLSymbolByResWord(const QString &Word);

// Name in double quotes (inner quotes doubled) when it is a local-SQL word
// or not a plain name (ASCII letter first, then letters, digits and "_");
// otherwise Name unchanged.
QString LocalSQLQuoteIdent(const QString &Name);

class TLocalSQLParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TLocalSQLParser(TCustomObjs *Objs = nullptr);

    const char *ClassName() const override { return "TLocalSQLParser"; }

    // The statement the last OnAddStatement answered.
    TStatement *LastStatement = nullptr;

    void BuildResWords() override;
    void ParseText() override;
    // A name in double quotes is an identifier that keeps its quotes.
    void DoAfterGetSy() override;
};
