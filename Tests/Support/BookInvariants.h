#pragma once
// What must hold in a profile's books after every posting, whatever the
// bills were: each bill's credence balances and so do all of them; each
// stock row is its opening stock plus its movements; the layers holding
// goods hold exactly the stock (quantity and money) while it is above zero
// and nothing otherwise, and none holds goods at a money below zero; the
// stock account 1243 holds the stock's money;
// each account's amounts of the period are its credences'; each partner's
// receivable and payable are what its credences on 1131 and 2121 say;
// each stock movement carries its bill's and line's facts as they stand.
//
// The checks read through the caller's connection, inside its open
// transaction when it has one, so a test that rolls its work back is
// checked before it does.

#include <QtCore/QStringList>

class TIBCConnection;

namespace TestSupport {

// Every broken invariant, one text each naming what and where; empty when
// the books are sound.
QStringList BookProblems(TIBCConnection &connection);

// A GoogleTest failure listing the problems, none when there are none.
void ExpectSoundBooks(TIBCConnection &connection);

} // namespace TestSupport
