#pragma once
// Reads a real Firebird database (TIBDBExtract) or a set of scripts
// (TIBScriptExtract) into a side of the model, keeping every error the
// reader reported; compares two readers as the profile upgrade does; makes
// small fixture databases from a script with the platform's script runner.

#include "dbcCompObj.h"
#include "dbcConnection_IBDAC.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBScriptExtract.h"
#include "IBCConnection.h"

#include <QtCore/QStringList>

#include <vector>

namespace dbcTest {

struct DatabaseSide
{
    explicit DatabaseSide(const QString &File);
    // Reads the database; the answer of ExtractDatabase.
    bool Read(TCmpObjSetType Objects = AllCmpObjects);
    TObjs &Model() { return *side.GetMetadata(); }

    TIBCConnection ib;
    TDBCConnectionIBDAC connection;
    TIBDBExtract extract;
    TDBStructure side;
    QStringList errors;
};

struct ScriptSide
{
    explicit ScriptSide(const QStringList &Files);
    bool Read();
    TObjs &Model() { return *side.GetMetadata(); }

    TIBScriptExtract extract;
    TDBStructure side;
    QStringList errors;
};

// A new database at File (GBK) made by running Script; every failing
// statement fails the calling test.
void MakeDatabase(const QString &File, const QString &Script);
// Reads Master (desired) and Target (current) and compares the kinds of
// Objects as the profile upgrade does: the script when it holds a runnable
// statement, else empty. Errors of the readers or the comparer come back
// in Errors.
QString Differences(TCustomExtract &Master, TCustomExtract &Target, QStringList &Errors,
                    TCmpObjSetType Objects = AllCmpObjects);

// The round trip of a comparison on the engine: the target side made into
// a database in Folder with one row in each table, the comparison's script
// run there; then, for the kinds the passes compare, the upgraded
// database reads as the master side, the
// master side written by ExtractMetadata into a fresh database reads as the
// upgraded one, and every row is still there. Failures fail the calling
// test.
struct Comparison;
void ExpectConverges(Comparison &Run, const std::vector<TCmpObjSetType> &Passes, const QString &Folder);

} // namespace dbcTest
