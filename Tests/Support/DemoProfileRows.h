#pragma once
// Rows that benchmarks and tests add to a copy of the demo profile before a
// server opens it, so that reads have something to carry: goods of a
// hardware shop and partners, in the demo's own classes.

#include <QtCore/QString>

class TIBCConnection;

namespace TestSupport {

// `count` goods with the ids firstId, firstId + 1, …, each in one unit
// ("个", its own base goods), spread over the demo's four goods classes:
// name "不锈钢内六角螺丝 M<i>", pinyin "BXGNLJLS M<i>", code "WJ" and i in six
// digits, bar code "69" and the id in eleven digits; every fifth one has a
// remark.
void AddHardwareGoods(const QString &database, int count, qint64 firstId);
// The same through a connection, in its open transaction.
void AddHardwareGoods(TIBCConnection &connection, int count, qint64 firstId);

// The demo ships open for business; this makes the copy a profile as the
// template leaves it, not yet opened (for the opening itself and what
// only a profile not opened allows).
void UnopenBusiness(const QString &database);

// Partners of the demo's first class up to `total` (the demo has 4), with
// ids from 300004 on, codes "K0004" on and a contact, an address and phones.
void AddPartners(const QString &database, int total);

// The user holds every permit (every bit) of the base information's
// functions, 10001 to 10032: the lists and their classes, the kinds the
// client has no window for and 价格管理, as an owner who trusts him sets
// them in the permit window.
void GrantEveryBaseInfoPermit(const QString &database, qint64 userId);

} // namespace TestSupport
