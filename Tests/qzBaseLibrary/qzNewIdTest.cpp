// New ids drawn from a profile database's generator, on a real database.

#include "qzNewId.h"

#include "Raised.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::Raised;

TEST(qzNewId, DrawsFromTheGeneratorAndRefusesAStepThatHandsOutNoId)
{
    TestSupport::TempDir dir;
    const QString file = TestSupport::MakeScratchDatabase(QDir(dir.path()).filePath(QStringLiteral("ids.fdb")));
    TestSupport::Database db(file);
    db.Exec(QStringLiteral("CREATE SEQUENCE GEN_QUILLMERE_ID"));
    db.Exec(QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 100"));

    EXPECT_EQ(qzNewId(db.Connection()), 101);
    // A run of five: the last of them.
    EXPECT_EQ(qzNewId(db.Connection(), 5), 106);
    for (const qint64 count : {0LL, -3LL}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Raised([&] { qzNewId(db.Connection(), count); }),
                  QStringLiteral("申请的 id 个数 %1 无效，至少为 1！").arg(count));
    }
    EXPECT_EQ(qzNewId(db.Connection()), 107);
}

} // namespace
