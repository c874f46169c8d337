/*
 * Fills or changes a database copy with plain SQL before a test uses it, with the values built
 * into the statement text. The two goods functions share one statement builder and differ just in
 * whether the text runs by database name or on a given connection. The other functions run by
 * database name.
 */
#include "DemoProfileRows.h"

#include "TestDatabase.h"

namespace TestSupport {

// One statement each: the engine loops, rather than a round of binding and
// executing per row from here.

namespace {

// Count 0 inserts nothing. With firstId 500, the round I = 1 writes id 501, code WJ000001, bar
// code 6900000000501, size 6mm and class 10223. Name and code follow I, not the id, so a second
// call with another firstId repeats them.
QString hardwareGoods(int count, qint64 firstId)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID BIGINT; BEGIN "
               "WHILE (I < %1) DO BEGIN "
               "ID = %2 + I; "
               "INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, UNIT, BASEGOODSID, RATE, "
               "STOPED, SEQUENCEMANAGE, POSINDEX, COSTECC, REMARK, P1) VALUES (:ID, '不锈钢内六角螺丝 M' || :I, "
               "'BXGNLJLS M' || :I, 'WJ' || LPAD(:I, 6, '0'), '69' || LPAD(:ID, 11, '0'), (MOD(:I, 60) + 5) || 'mm', "
               "CASE MOD(:I, 4) WHEN 0 THEN 10222 WHEN 1 THEN 10223 WHEN 2 THEN 10224 ELSE 10225 END, '个', :ID, 1, 0, 0, "
               "100 + :I, 2, CASE WHEN MOD(:I, 5) = 0 THEN '进口货' END, '五金'); "
               "I = I + 1; END END")
        .arg(count)
        .arg(firstId);
}

} // namespace

void AddHardwareGoods(const QString &database, int count, qint64 firstId)
{
    Exec(database, hardwareGoods(count, firstId));
}

void AddHardwareGoods(TIBCConnection &connection, int count, qint64 firstId)
{
    ExecOn(connection, hardwareGoods(count, firstId));
}

void UnopenBusiness(const QString &database)
{
    // An UPDATE changes rows that exist and adds none.
    Exec(database, QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE SHOPID = 2 AND NAME_ IN "
                                  "('BusinessOpened', 'LastOpenBusinessDateTime', 'PeromidBeginDate')"));
}

void GrantEveryBaseInfoPermit(const QString &database, qint64 userId)
{
    // The user's old rows in this range go first, so that the insert below leaves one row per
    // function.
    Exec(database, QStringLiteral("DELETE FROM PERMIT WHERE USER_ID = %1 AND ACTIONID BETWEEN 10001 AND 10032").arg(userId));
    // RDB$RELATIONS serves merely as a source of 32 rows to number: R = 1 gives ACTIONID 10001 and
    // ID_ 29001, R = 32 gives 10032 and 29032.
    Exec(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                                  "SELECT 29000 + ACTIONID - 10000, %1, ACTIONID, 0, 8191 FROM (SELECT 10000 + R AS ACTIONID "
                                  "FROM (SELECT ROW_NUMBER() OVER () AS R FROM RDB$RELATIONS ROWS 32) N) A")
                       .arg(userId));
}

void AddPartners(const QString &database, int total)
{
    Exec(database, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN "
        "WHILE (I < %1) DO BEGIN "
        "INSERT INTO PARTNER (ID_, NAME_, PY_, CODE_, PARTNERCLASS_ID, PARTNERTYPE, LINKMAN, ADDRESS, TELEPHONE1, "
        "MOBILPHONE, STOPED, POSINDEX, MAKERID) VALUES (300000 + :I, '天河五金建材商行' || :I || '号店', "
        "'THWJJCSH' || :I || 'HD', 'K' || LPAD(:I, 4, '0'), 10213, 2, '王经理', '广州市天河区体育西路8号', "
        "'020-87654321', '1390000' || LPAD(:I, 4, '0'), 0, :I + 1, 0); "
        "I = I + 1; END END")
                           .arg(total));
}

} // namespace TestSupport
