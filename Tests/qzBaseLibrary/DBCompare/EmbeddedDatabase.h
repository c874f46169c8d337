#pragma once
// A fresh embedded Firebird database in a temporary folder, for the tests
// of the connection layer and the executor.

#include "IBCConnection.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <QtCore/QDir>

namespace dbcTest {

class EmbeddedDatabase
{
public:
    // Made at once (page size 16384, character set GBK), not connected.
    EmbeddedDatabase() : dir(QStringLiteral("dbc-engine")), file(QDir(dir.path()).filePath(QStringLiteral("p.fdb")))
    {
        // A scratch database: no forced writes.
        TestSupport::MakeScratchDatabase(file);
    }
    // Points a connection at the database as the administrator.
    void Configure(TIBCConnection &c) const
    {
        c.SetDatabase(file);
        c.SetUsername(QStringLiteral("SYSDBA"));
    }

    TestSupport::TempDir dir;
    QString file;
};

} // namespace dbcTest
