/*
 * Slows down repeated failed logins by counting failures per peer, per account and per account
 * from one peer. A caller asks Begin for an Attempt, which either carries a wait in milliseconds
 * or is admitted; an admitted one must end through Failed, Succeeded or its destructor, and all
 * three lead to end, which updates the counts and wakes those waiting for a turn. A success also
 * makes the peer a trusted one of the account, and such peers are kept in an XML file if one is
 * set. One mutex guards the records, settings and trusted peers, and a second one puts the writers
 * of the file in line.
 */
#include "qzLoginThrottle.h"

#include "XmlLimitedReader.h"
#include "qzHomeFolder.h"
#include "qzServerObject.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>
#include <QtCore/QXmlStreamWriter>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkInterface>

#include <utility>

namespace {

// Records are looked through for old ones once there are this many.
constexpr qsizetype kSweepAt = 4096;
// Peers remembered per account as ones it logged in from.
constexpr qsizetype kTrustedPeers = 64;

// Neutral is an attempt that ended without a verdict: it frees its place but counts neither for
// nor against the peer and the account.
enum Outcome { Neutral, Failure, Success };

Q_LOGGING_CATEGORY(lcThrottle, "qz.server.login")

} // namespace

// --- Attempt ----------------------------------------------------------------------

TqzLoginThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)),
      m_peer(std::move(other.m_peer)),
      m_account(std::move(other.m_account)),
      m_waitMs(other.m_waitMs)
{
}

// Ends the attempt held so far before taking over the other one; otherwise its pending counts
// would never go down. The other attempt is left without an owner, so only one of the two reports
// an end.
TqzLoginThrottle::Attempt &TqzLoginThrottle::Attempt::operator=(Attempt &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_peer = std::move(other.m_peer);
        m_account = std::move(other.m_account);
        m_waitMs = other.m_waitMs;
    }
    return *this;
}

TqzLoginThrottle::Attempt::~Attempt()
{
    // An attempt dropped on any path, an exception included, gives its place back here. After
    // Failed or Succeeded the owner is already null and nothing happens.
    release();
}

void TqzLoginThrottle::Attempt::release()
{
    // The owner is cleared before end is called, so an attempt is counted once however many of
    // these methods run on it. An attempt that was told to wait has no owner, and ending it does
    // nothing.
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, Neutral);
}

void TqzLoginThrottle::Attempt::Failed()
{
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, Failure);
}

void TqzLoginThrottle::Attempt::Succeeded()
{
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, Success);
}

// --- TqzLoginThrottle ----------------------------------------------------------------

TqzLoginThrottle::TqzLoginThrottle(Clock clock) : m_clock(std::move(clock)) {}

qint64 TqzLoginThrottle::now() const
{
    // A clock given to the constructor replaces the timer; it must answer milliseconds, because
    // the waits and the failure window are worked out in them.
    if (m_clock)
        return m_clock();
    // One timer serves all throttles and starts at the first call. Time is measured as elapsed
    // time and not as time of day, so setting the system's clock does not shorten or lengthen a
    // wait.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

TqzLoginThrottle::Settings TqzLoginThrottle::CurrentSettings() const
{
    QMutexLocker locker(&m_lock);
    return m_settings;
}

void TqzLoginThrottle::SetSettings(const Settings &settings)
{
    // A value below 1 is replaced by its default rather than refused, so a missing or zero setting
    // cannot switch the throttle off.
    const Settings defaults;
    Settings s = settings;
    if (s.FailureLimit < 1)
        s.FailureLimit = defaults.FailureLimit;
    if (s.FailureWindow < 1)
        s.FailureWindow = defaults.FailureWindow;
    if (s.FirstWait < 1)
        s.FirstWait = defaults.FirstWait;
    if (s.MaxWait < 1)
        s.MaxWait = defaults.MaxWait;
    if (s.TurnWait < 1)
        s.TurnWait = defaults.TurnWait;
    if (s.AddressFailureLimit < 1)
        s.AddressFailureLimit = defaults.AddressFailureLimit;
    // The two limits are brought into order after the defaults are in: the longest wait is at
    // least the first one, and a peer is allowed at least as many failures as an account. With
    // FirstWait 5000 and MaxWait 2000, both become 5000.
    s.MaxWait = qMax(s.MaxWait, s.FirstWait);
    s.AddressFailureLimit = qMax(s.AddressFailureLimit, s.FailureLimit);
    QMutexLocker locker(&m_lock);
    m_settings = s;
}

QString TqzLoginThrottle::AccountOf(const QString &profile, qint64 userId)
{
    // The key is the case-folded profile, a line break and the user id: profile "Main" and user 7
    // give "main", a break and "7". Spellings that differ in case share one record. saveTrust
    // takes the key apart again and relies on this form.
    return profile.toCaseFolded() + u'\n' + QString::number(userId);
}

void TqzLoginThrottle::forgetOld(Record &record, qint64 at) const
{
    // The window, given in seconds, runs from the last failure, so every further failure extends
    // it. With a window of 900 the record is cleared 900000 ms after the last one. A record with
    // attempts under way is kept, since clearing it would lose their pending count.
    if (record.pending == 0 && record.failures > 0 && at - record.lastFailure >= qint64(m_settings.FailureWindow) * 1000)
        record = Record();
}

qint64 TqzLoginThrottle::waitOf(const Record &record, int limit, qint64 at) const
{
    // Gives the milliseconds still to wait, or 0. Below the limit nextAllowed plays no part; once
    // the limit is reached, a time that has passed lets the next attempt in although the failures
    // still stand.
    if (record.failures >= limit && at < record.nextAllowed)
        return record.nextAllowed - at;
    return 0;
}

// No more attempts run at once than failures are left before the limit:
// otherwise many guesses sent together would all be checked before the
// first of them counted.
bool TqzLoginThrottle::mustTakeTurns(const Record &record, int limit) const
{
    // With a limit of 5 and 3 failures, two attempts may run together; a third finds 3 + 2 = 5 and
    // waits. At or beyond the limit one attempt runs at a time, and because pending must be above
    // 0, an attempt that is alone is never held up here.
    return record.pending > 0 && record.failures + record.pending >= limit;
}

void TqzLoginThrottle::fail(Record &record, int limit, qint64 at) const
{
    ++record.failures;
    record.lastFailure = at;
    // The wait doubles with each failure from the limit on. With a limit of 5, a FirstWait of 1000
    // and a MaxWait of 30000, the fifth failure gives 1000 ms, the sixth 2000, the seventh 4000,
    // and the tenth is cut from 32000 to 30000. The shift stops at 30 so that a long run of
    // failures cannot overflow the number.
    const int beyond = record.failures - limit;
    if (beyond >= 0) {
        const qint64 wait = qMin<qint64>(m_settings.MaxWait, qint64(m_settings.FirstWait) << qMin(beyond, 30));
        record.nextAllowed = at + wait;
    }
}

TqzLoginThrottle::Records TqzLoginThrottle::recordsOf(const QString &peer, const QString &account)
{
    // Creates records that are missing. Each table is touched once, so the three references stay
    // valid together, but a later insertion or erasure in a table may invalidate them: they must
    // not be kept once the lock has been given up.
    return {m_peers[peer], m_accounts[account], m_accountsFromPeers[account + u'\n' + peer]};
}

// Records that hold nothing worth keeping go once there are many.
void TqzLoginThrottle::sweep(qint64 at)
{
    // Must run before recordsOf in Begin, since it may erase the very records looked up. Below the
    // threshold a table is skipped, which keeps the usual login from walking through it.
    for (QHash<QString, Record> *records : {&m_peers, &m_accounts, &m_accountsFromPeers}) {
        if (records->size() < kSweepAt)
            continue;
        for (auto it = records->begin(); it != records->end();) {
            forgetOld(it.value(), at);
            // Records with failures inside the window or with attempts under way stay, so a table
            // can remain above the threshold.
            if (it->pending == 0 && it->failures == 0)
                it = records->erase(it);
            else
                ++it;
        }
    }
}

TqzLoginThrottle::Attempt TqzLoginThrottle::Begin(const QString &peer, const QString &account)
{
    QMutexLocker locker(&m_lock);
    // Set once, outside the loop: however often the thread is woken and finds no place, its total
    // waiting time stays within TurnWait.
    const QDeadlineTimer turn(m_settings.TurnWait);
    for (;;) {
        const qint64 at = now();
        sweep(at);
        // Looked up anew on every round, because other threads may have changed the tables while
        // this one waited.
        const Records records = recordsOf(peer, account);
        for (Record *record : {&records.peer, &records.account, &records.accountFromPeer})
            forgetOld(*record, at);
        const int limit = m_settings.FailureLimit, addressLimit = m_settings.AddressFailureLimit;
        const bool trustedPeer = trusted(account, peer);
        // The longest wait that applies is the one answered. The peer's own waits hold for trusted
        // peers too; only the account's overall wait is passed over for them, so failures from
        // elsewhere do not keep a user out at the usual place.
        qint64 wait = qMax(waitOf(records.peer, addressLimit, at), waitOf(records.accountFromPeer, limit, at));
        if (!trustedPeer)
            wait = qMax(wait, waitOf(records.account, limit, at));
        Attempt attempt;
        // The attempt goes back without an owner: nothing was counted as pending, and the caller
        // has only the wait to report.
        if (wait > 0) {
            attempt.m_waitMs = wait;
            return attempt;
        }
        if (!mustTakeTurns(records.peer, addressLimit) && !mustTakeTurns(records.accountFromPeer, limit)
            && (trustedPeer || !mustTakeTurns(records.account, limit))) {
            // Counted while the lock is still held, so the next thread to ask already sees this
            // attempt. end takes the same three counts down again.
            for (Record *record : {&records.peer, &records.account, &records.accountFromPeer})
                ++record->pending;
            attempt.m_owner = this;
            attempt.m_peer = peer;
            attempt.m_account = account;
            return attempt;
        }
        // Its turn comes when an attempt under way has ended; one that does
        // not come in time is answered as a wait.
        if (!m_turns.wait(&m_lock, turn)) {
            attempt.m_waitMs = m_settings.FirstWait;
            return attempt;
        }
    }
}

bool TqzLoginThrottle::trusted(const QString &account, const QString &peer) const
{
    // A local peer is trusted for every account and needs no entry. The lookup uses value, which
    // adds no empty entry for an unknown account.
    return IsLocalPeer(peer) || m_trusted.value(account).contains(peer);
}

void TqzLoginThrottle::end(const Attempt &attempt, int outcome)
{
    bool newPeer = false;
    {
        QMutexLocker locker(&m_lock);
        const qint64 at = now();
        const Records records = recordsOf(attempt.m_peer, attempt.m_account);
        // Held at 0 because Clear may have dropped the records while the attempt was running; the
        // records made anew then start without pending attempts.
        for (Record *record : {&records.peer, &records.account, &records.accountFromPeer})
            record->pending = qMax(0, record->pending - 1);
        const int limit = m_settings.FailureLimit;
        switch (outcome) {
        case Failure:
            // Whatever the cause (no such user, one who may not log in, a
            // wrong password), a failure counts alike for the account and
            // the peer: the waits tell nobody which one it was. The peer
            // counts no more of them than the account's limit: beyond it,
            // the account's own waits slow the guesses down.
            if (records.accountFromPeer.failures < limit)
                fail(records.peer, m_settings.AddressFailureLimit, at);
            fail(records.account, limit, at);
            fail(records.accountFromPeer, limit, at);
            break;
        case Success: {
            // Failures and waits are wiped, but the pending count is carried over: other attempts
            // on the account may still be running and will take it down when they end. The peer's
            // record keeps its failures, so one good login does not clear those made on other
            // accounts.
            records.account = Record{0, records.account.pending, 0, 0};
            records.accountFromPeer = Record{0, records.accountFromPeer.pending, 0, 0};
            QSet<QString> &peers = m_trusted[attempt.m_account];
            // Local peers are not stored because they are trusted anyway. An account with a full
            // set learns no further peers, and newPeer stays false, so the file is written only
            // when something was added.
            if (!IsLocalPeer(attempt.m_peer) && peers.size() < kTrustedPeers && !peers.contains(attempt.m_peer)) {
                peers.insert(attempt.m_peer);
                newPeer = true;
            }
            break;
        }
        default: break;
        }
        // Wakes all waiters, as they may wait for different peers and accounts; each checks its
        // own records again and either starts or goes on waiting.
        m_turns.wakeAll();
    }
    // Called after the lock's block has closed: saveTrust takes m_lock itself, and the disk is not
    // written while other logins need the lock.
    if (newPeer)
        saveTrust();
}

void TqzLoginThrottle::Clear()
{
    // Forgets the trusted peers in memory too, but leaves the file and its name alone. The next
    // save writes only what has been learned since.
    QMutexLocker locker(&m_lock);
    m_peers.clear();
    m_accounts.clear();
    m_accountsFromPeers.clear();
    m_trusted.clear();
    m_turns.wakeAll();
}

bool TqzLoginThrottle::IsLocalPeer(const QString &peer)
{
    const QHostAddress address(peer);
    // A text that is not an IP address, such as a host name, is not local.
    if (address.isNull())
        return false;
    if (address.isLoopback())
        return true;
    // The machine's own addresses, read once: a client on the server's
    // machine may reach it through one of them.
    static const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &mine : own)
        if (mine.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// The file of trusted peers:
//   <LoginPeers>
//     <Peer Account="演示账套" User="0" Address="192.168.1.20"/>
//   </LoginPeers>
// with the profile's name in its case-folded form.
void TqzLoginThrottle::SetTrustFile(const QString &fileName)
{
    QHash<QString, QSet<QString>> read;
    QFile file(fileName);
    // A file that cannot be opened, such as one not yet there, is passed over without a warning.
    // Its name is still kept below, so the first new peer creates it.
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        XmlLimitedReader reader(text);
        while (reader.ReadNext() != QXmlStreamReader::Invalid) {
            const QXmlStreamReader &xml = reader.Stream();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Peer"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            bool ok = false;
            const qint64 user = attributes.value(QLatin1String("User")).toLongLong(&ok);
            const QString address = attributes.value(QLatin1String("Address")).toString();
            // The key is built by AccountOf, so a name typed into the file with other capitals
            // still finds its account. Entries without a valid user number or an address add no
            // peer.
            QSet<QString> &peers = read[AccountOf(attributes.value(QLatin1String("Account")).toString(), user)];
            if (ok && !address.isEmpty() && peers.size() < kTrustedPeers)
                peers.insert(address);
        }
        // Peers read before the fault are still used; the warning only tells that the rest is
        // missing.
        if (reader.Failed() || !reader.Refusal().isEmpty())
            qCWarning(lcThrottle).noquote() << QStringLiteral("Cannot read %1: %2")
                                                   .arg(fileName, reader.Failed() ? reader.ErrorString() : reader.Refusal());
    }
    QMutexLocker locker(&m_lock);
    m_trustFile = fileName;
    // Joined with what is already known, not put in its place: peers learned before this call stay
    // trusted.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        m_trusted[it.key()].unite(it.value());
}

// Written whole each time, by one writer at a time, from what is known
// when it writes: a later writer never loses what an earlier one knew.
void TqzLoginThrottle::saveTrust()
{
    // Taken before m_lock and held until the file is written. Any code that needs both locks must
    // take them in this order, or two threads could block each other.
    const QMutexLocker saving(&m_saving);
    QHash<QString, QSet<QString>> trusted;
    QString fileName;
    {
        QMutexLocker locker(&m_lock);
        // A copy is taken so that m_lock is free again while the XML is built and written.
        trusted = m_trusted;
        fileName = m_trustFile;
    }
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("LoginPeers"));
    // Accounts and peers are sorted because hash order varies; the same content then gives the
    // same file.
    QStringList accounts = trusted.keys();
    accounts.sort();
    for (const QString &account : std::as_const(accounts)) {
        // Split at the last line break: the user id after it is a number and holds none, so a
        // break inside a profile's name would not mislead the split.
        const qsizetype split = account.lastIndexOf(u'\n');
        QStringList peers = trusted.value(account).values();
        peers.sort();
        for (const QString &peer : std::as_const(peers)) {
            xml.writeEmptyElement(QStringLiteral("Peer"));
            xml.writeAttribute(QStringLiteral("Account"), account.left(split));
            xml.writeAttribute(QStringLiteral("User"), account.mid(split + 1));
            xml.writeAttribute(QStringLiteral("Address"), peer);
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // QSaveFile writes to a temporary file and puts it in place on commit. If a step fails, the
    // old file stays as it was and the peers are still known in memory.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcThrottle).noquote() << QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
}

namespace {

// Runs on each access to a throttle, so changed server settings apply from the next login on
// without touching the counts. TurnWait is not among them and keeps its default.
TqzLoginThrottle &withServerSettings(TqzLoginThrottle &throttle)
{
    const TqzServerObject &server = ServerObject();
    TqzLoginThrottle::Settings settings;
    settings.FailureLimit = server.LoginFailureLimit();
    settings.FailureWindow = server.LoginFailureWindow();
    settings.FirstWait = server.LoginFirstWait();
    settings.MaxWait = server.LoginMaxWait();
    settings.AddressFailureLimit = server.LoginAddressFailureLimit();
    throttle.SetSettings(settings);
    return throttle;
}

} // namespace

// Made once and never freed, like the session list.
TqzLoginThrottle &LoginThrottle()
{
    static TqzLoginThrottle *const throttle = [] {
        auto *made = new TqzLoginThrottle;
        // Done while the static is being initialised, so the peers are loaded before any thread
        // gets the throttle.
        made->SetTrustFile(HomeFilePath(QStringLiteral("Config/LoginPeers.xml")));
        return made;
    }();
    return withServerSettings(*throttle);
}

TqzLoginThrottle &VipPasswordThrottle()
{
    // A throttle of its own: failures here do not count against logins, nor the other way round.
    // It is given no trust file, so the peers it learns last until the program ends.
    static TqzLoginThrottle *const throttle = new TqzLoginThrottle;
    return withServerSettings(*throttle);
}
