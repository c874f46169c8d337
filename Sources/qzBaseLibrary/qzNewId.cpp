/*
 * Reserves blocks of ids by advancing a database generator.
 */
#include "qzNewId.h"

#include "qzExceptions.h"

#include "IBCQuery.h"

qint64 qzNewId(TIBCConnection &Connection, qint64 Count)
{
    if (Count < 1)
        throw EqzError(QStringLiteral("申请的 id 个数 %1 无效，至少为 1！").arg(Count));
    TIBCQuery query(Connection);
    // With the generator at 100, a Count of 5 answers 105 and reserves 101 to 105.
    query.SetSQL(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, %1) FROM RDB$DATABASE").arg(Count));
    query.Open();
    const qint64 id = query.Field(0).AsLargeInt();
    query.Close();
    return id;
}
