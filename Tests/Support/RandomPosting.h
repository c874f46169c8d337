#pragma once
// Random sequences of bills posted by a profile's own posting procedure,
// with a small model of the cost methods beside them to check the costs
// against, for the posting tests and the posting benchmark.
//
// The bills: purchases, sales, sale returns, overflows, losses, transfers
// between two store houses, red words and back-dated bills, of goods that
// leave first in first out, last in first out and at the moving average;
// each line one goods, in one of the store houses. On request also cost
// changes, retail sales to a member's card, overflows without a cost of
// their own and purchases and sales with money given up on the head
// (RandomPostingOptions), and month closings, their reopenings and a year
// closing between the bills (CloseMonth, ReopenMonth, CloseYear). Several
// bills fall on one day; a back-dated bill takes any day of the last weeks, before
// transfers too; a bill saved as a draft before others may be posted after
// them (its id comes before theirs, and it counts after them on their
// date: bills of one moment count in the order they were posted); a red word is made of any recent bill
// that stands, goods bought, found, returned or transferred in as well as
// sold or lost, its copy counting on its source's day. Goods taken beyond
// the stock leave at the latest cost price, goods that come into a negative
// stock fill it first (goods a red word brings back to their layer too),
// and goods a red word takes back out leave their own
// layer as far as it holds them, then the stock by the cost method, the
// rest a shortfall at the money they came in with. A cost change changes
// the stock's money where it counts (first and last in first out: the
// layers holding goods there, in shares of their quantities, the last
// what the others leave), and a bill that leaves it no stock, or goods
// worth less than nothing, is refused (the model knows which); its red
// word is a change of the opposite money where the copy counts. Goods
// found without a cost come in at the store house's cost price when they
// are posted, whether the checks before posting wrote it (P_WRITECOST) or
// not. A retail sale gives the card the score of its class's rule, and
// its red word takes it back. Money given up on a head is spread over the
// lines in proportion to their money, to the cent, the line of the most
// money (the last of equals) taking the rest: goods bought cost their
// line's share less. No bill is dated in a closed month.
//
// The model computes each goods and store house from its movements in the
// order they count (by date, the bills of a day, all dated at one time, in
// the order they were posted, a bill's lines in their order and a copy's
// the last first), as the books must stand however far back a bill is
// dated: money in exact decimals, to
// the cent with halves away from zero as an accountant rounds it, kept to
// four places as the stock keeps it, unit prices to eight; the stock and
// the costs must match it to the last place.
//
// The bills and lines are written as the bill form leaves them, posted with
// P_AUDITBILL_EX (credit limits ignored), red-worded on a copy as the bill
// service makes it, all through the caller's connection and its open
// transaction (one is started when none is open).

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <random>

class TIBCConnection;

namespace TestSupport {

// Rows of a bill as the bill form leaves them and its posting, through a
// connection (its open transaction).
namespace PostingRows {
void Bill(TIBCConnection &db, qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner, double total,
          qint64 store);
// A line in the goods' base unit; inOut 1 in, -1 out, 0 a transfer's from
// srcStore into store.
void Line(TIBCConnection &db, qint64 id, qint64 billId, qint64 goods, double qty, double price, int inOut,
          qint64 store, const QVariant &batch = QVariant(), const QVariant &srcStore = QVariant(), qint64 posIndex = 0);
// Posts a bill (red word of a copy with redWord 1); answers the refusal,
// empty when it posted.
QString Post(TIBCConnection &db, qint64 billId, int redWord = 0, int ignoreCredit = 0);
// What the server does before red-wording a bill: marks it red-worded and
// makes the copy that reverses it, lines turned round.
void RedWordCopy(TIBCConnection &db, qint64 sourceId, qint64 copyId);
} // namespace PostingRows

// Opens the profile's period on the first day there is (the demo's opens on
// 2000-01-01), so that random bills dated decades or centuries back post;
// through the connection's open transaction (one is started when none is
// open).
void OpenPeriodOnFirstDay(TIBCConnection &db);

struct RandomPostingOptions {
    unsigned seed = 1;
    // The goods, each with its cost method (0, 1, 2) set by the run.
    QList<qint64> goods;
    QList<int> methods;
    qint64 mainStore = 0, otherStore = 0;
    qint64 vendor = 0, customer = 0;
    int linesPerBill = 1;
    // Bills get ids from firstId on, each with linesPerBill + 1 ids.
    qint64 firstId = 1000;
    // Days are counted from here; it must leave room before today, and the
    // period must be open from it (OpenPeriodOnFirstDay).
    QDate firstDay;
    // Red words, back-dated bills and drafts posted after later bills, in
    // 1/100.
    int redWordPercent = 5;
    int backDatedPercent = 10;
    int lateDraftPercent = 5;
    // Goods going out per line at most (1 to this many); goods coming in
    // are bought 1 to 20 at a time.
    int outQtyMax = 15;
    // Cost changes, in 1/100 of the bills; retail sales to this card (0:
    // none) among the sales; overflows without a cost of their own, in
    // 1/100 of the overflows. All off by default, so that a run without
    // them draws the same bills as before they were known.
    int costChangePercent = 0;
    qint64 retailCard = 0;
    int bareOverflowPercent = 0;
    // Purchases and sales with money given up on the head (at most a tenth
    // of the lines' money), in 1/100 of them; off by default too.
    int givenUpPercent = 0;
};

class RandomPosting
{
public:
    // Reads the goods' stock as the opening of the model and sets their
    // cost methods.
    RandomPosting(TIBCConnection &db, const RandomPostingOptions &options);
    ~RandomPosting();
    RandomPosting(const RandomPosting &) = delete;
    RandomPosting &operator=(const RandomPosting &) = delete;

    // Makes and posts the next bill and brings the model up to date;
    // answers a refusal of the posting, empty when it posted.
    QString PostNext();
    // Where the stock (quantity and money per goods and store house)
    // differs from the model's, one text each.
    QStringList StockDifferences();
    // Where the cost of the lines of the last `bills` bills that took goods
    // out differs from the model's, one text each.
    QStringList CostDifferences(int bills);
    // Where the retail card's score differs from what its standing retail
    // sales gave it (their red words took theirs back), one text each.
    QStringList ScoreDifferences();
    // Closes the period a few days before the latest bill, as the month
    // closing does; later bills are dated after it. Answers why it was not
    // closed, empty when it was (and when no day is left to close).
    QString CloseMonth();
    // Reopens the latest closing; bills may be dated in its month again.
    // Answers why not, empty when it was reopened (or none was left).
    QString ReopenMonth();
    // Closes the year after the latest bill: the stock and the balances
    // open the next year, the bills go, and the next period begins the day
    // after the latest bill. A month closing made before stays closed: the
    // answer is a text when it could be reopened, or the year not closed.
    QString CloseYear();
    // The bills refused as the model said they would be (cost changes left
    // without stock), rolled back and not counted among the bills.
    int Refused() const;

    int Bills() const;
    qint64 Movements() const;
    // A day before every bill's.
    QDateTime DayBeforeAll() const;
    // The next free id for a bill of the caller's own (its lines after it):
    // greater than every bill's id.
    qint64 NextId() const;

private:
    struct Model;
    TIBCConnection &m_db;
    RandomPostingOptions m_options;
    std::mt19937 m_random;
    std::unique_ptr<Model> m_model;
};

} // namespace TestSupport
