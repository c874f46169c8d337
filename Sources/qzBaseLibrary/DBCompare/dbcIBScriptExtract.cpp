/*
 * Sets up a Firebird parser that reads scripts into the metadata of the attached structure. The
 * parser takes the side's options before the scripts are read, and the dialect it ends a script
 * with is carried to the next one.
 */
#include "dbcIBScriptExtract.h"

#include "dbcCompObj.h"
#include "dbcDBStructure.h"
#include "dbcIbExParser.h"

TIBScriptExtract::TIBScriptExtract(QObject *Owner) : TCustomScriptExtract(Owner)
{
    DatabaseType = dbInterBase;
}

std::unique_ptr<TCustomParser> TIBScriptExtract::CreateParser()
{
    if (!DBStructure())
        return nullptr;
    return std::make_unique<TIbExParser>(DBStructure()->Metadata());
}

void TIBScriptExtract::DoBeforeScriptsExtract()
{
    auto parser = dynamic_cast<TIbExParser *>(Parser());
    if (!parser || !DBStructure())
        return;
    const TIBServerOptions &side = DBStructure()->Metadata()->IBServerOptions;
    parser->IBServerOptions()->SetServerVersion(side.GetServerVersion());
    parser->IBServerOptions()->SetSQLDialect(side.SQLDialect());
    parser->IBServerOptions()->SetDbCharSet(side.DBCharSet());
    // A script that does not say its dialect is read in the side's.
    parser->StartDialect = side.SQLDialect();
}

// With a side of dialect 3, a script that sets dialect 1 makes the next script start in 1. A
// script that sets none leaves StartDialect as it was.
void TIBScriptExtract::Parse(const QStringList &Lines, const QString &Name)
{
    TCustomScriptExtract::Parse(Lines, Name);
    if (auto parser = dynamic_cast<TIbExParser *>(Parser()); parser && parser->DialectSet())
        parser->StartDialect = parser->IBServerOptions()->SQLDialect();
}
