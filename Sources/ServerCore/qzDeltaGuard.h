#pragma once
// What a session may write through deltas, whichever service and operation
// carries them (the inherited UpdateData of any service, SaveBaseInfo,
// SaveBillData, every ApplyDeltas): TqzSuperService runs the guard inside
// the transaction that applies them, before the first row is written, as
// each delta is applied, and after the last.
//
// A client's rows are written with the client's rights, the same that
// confine its own SQL: the grants of the client user (99_ClientUser.sql)
// and the guard triggers (99_ClientGuards.sql). The grants are an
// allow-list read from the profile: a delta is applied to a table only
// when the client user is granted that kind of change there (for an update
// also each column it changes), so a table or column nobody granted is
// refused. While the rows are written the transaction carries the context
// variable QZ_CLIENTRIGHTS, which makes the guard triggers take the writes
// as a client's: no posted bill, stock, balance, period, counter or log
// changes through a delta, as none does through SQL.
//
// An operation whose work writes more than the client user may (the
// employees and who may log in, the permits, the terminals, promotions,
// attachments) names the tables it answers for (TqzDeltaAuthority): their
// rows are checked by the operation's own check, which is an allow-list in
// its turn, and written with the server's rights. Nothing else is.
//
// Besides the rights, for every path:
// - A delta carries only fields of its dataset, and a field is written only
//   to the column of its own name: every check
//   reads a delta's fields by the names of the columns they write, so a
//   dataset that reads a column of its target table under another name
//   (SELECT ACTOR_ID AS ROLE ...) does not write it.
// - VIP card passwords (VIPCARD.PASSWD): a client reads "******" for a card
//   with a password and an empty text for one without; a value it sends
//   (another text than the one it read) is taken as the new password: it
//   is taken out of the delta and stored as its salted hash in
//   VIPCARDPASSWD once the delta is applied (StoreVipPassword), with the
//   mask on the card and in the delta.
// - Goods' cost method (GOODS.COSTECC): not changed while the goods have
//   stock (P_CANCHANGE_COSTECC, as the goods service's CanChangeCostEcc).
// - Ids: a row a delta inserts into a table keyed by its id column (ID_,
//   the table's one key column), or renumbers there, takes an id the
//   server issued to the session (TqzIssuedIds: GetId, GetStepId, a new
//   bill's or sale's id), whatever the table's rights and authority;
//   "表“<table>”的新编号<id>不是服务器分配的编号！" otherwise. The tables
//   keyed by a pair of ids, their owner's id or a name are not held so.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <vector>

class TDADelta;
class TDASchema;
class TIBCConnection;
class TIBCQuery;
class TqzIssuedIds;

// A table whose rows an operation writes itself, with the server's rights,
// after its check: Check raises EqzError to refuse, and may change the
// delta (take out what the operation writes on its own afterwards).
struct TqzDeltaAuthority
{
    QString Table; // the target table, upper case
    std::function<void(TDADelta &)> Check;
};
using TqzDeltaAuthorities = QList<TqzDeltaAuthority>;

// While it lives, the connection's open transaction writes with the
// client's rights for the user (as the rows of a client's delta are
// written): an operation of the server that writes base information for
// a client, the kind a client could write itself (a deletion, a class
// changed, the list sorted), meets the same guard triggers and permits.
class TqzClientRights
{
public:
    TqzClientRights(TIBCConnection &connection, qint64 userId);
    ~TqzClientRights();
    TqzClientRights(const TqzClientRights &) = delete;
    TqzClientRights &operator=(const TqzClientRights &) = delete;

private:
    TIBCConnection &m_connection;
};

class TqzDeltaGuard
{
public:
    // What a client reads of a VIP card that has a password.
    static inline const QString VipPasswordMask = QStringLiteral("******");
    // The administrator.
    static constexpr qint64 Administrator = 0;
    // The transaction's context variable (USER_TRANSACTION) that makes the
    // guard triggers take its writes as a client's; its value is the
    // session's user id.
    static inline const QString ClientRightsVariable = QStringLiteral("QZ_CLIENTRIGHTS");

    // clientUser: the database user of the clients' connections, whose
    // grants decide; issued: the ids issued to the session (none: no new
    // row of a table keyed by id is taken).
    TqzDeltaGuard(TIBCConnection &connection, const TDASchema &schema, qint64 userId, const QString &clientUser,
                  const TqzIssuedIds *issued, const TqzDeltaAuthorities &authorities = {});

    // The engine's number of the connection's attachment.
    static qint64 AttachmentOf(TIBCConnection &connection);
    // Runs `write` with a query in a transaction of its own on the server's
    // connection, committed whatever the connection has open, so that a
    // client connection's next transaction reads it.
    static void WriteCommitted(TIBCConnection &server, const std::function<void(TIBCQuery &)> &write);

    // Stores a card's password, in the connection's transaction: its salted
    // hash (TqzPasswordHash::StoredForm) in VIPCARDPASSWD and the mask on
    // the card; an empty hash removes both.
    static void StoreVipPassword(TIBCConnection &connection, qint64 cardId, const QString &hash);

    // Before the deltas are applied, in their transaction: raises EqzError
    // for a change the user may not make. Takes note of the VIP card
    // passwords to store and takes them out of the deltas.
    void Check(const QList<TDADelta *> &deltas);
    // Just before the delta's rows are written: the transaction takes the
    // writes as the client's, or as the server's for a table an authority
    // answers for.
    void Applying(const TDADelta &delta);
    // After the deltas are applied, in the same transaction: the writes are
    // the server's again; stores the noted VIP card passwords as hashes and
    // puts the mask (or an empty text) into the deltas in place of what the
    // client sent.
    void Finish(const QList<TDADelta *> &deltas);
    // After a failure: the transaction's writes are the server's again
    // (a caller that goes on in it after the failure writes as the server).
    void Abandon();

    // --- who writes, for the guard triggers ---------------------------------------
    // A client's own statements run on a client connection (the client
    // user's), which the guard triggers cannot tell apart by itself: before
    // anything runs on it for a session, the server records the session's
    // user for the connection's attachment (P_SETCLIENTATTACHMENT, in a
    // transaction of its own on its connection `server`), and the triggers
    // check that user's permits (99_ClientGuards.sql). A connection that
    // was last recorded for the same user is not recorded again.
    static void RecordClientUser(TIBCConnection &server, TIBCConnection &client, qint64 userId);
    // The user a row names in `field` as the one who made it (a bill's
    // maker, a promotion's operator) is who made it: `userId` for a new row,
    // set when the row names none, and the stored one for a change;
    // `refusal` is raised for any other. A deleted row, or a delta without
    // the field, passes.
    static void KeepMaker(TDADelta &delta, int row, const QString &field, qint64 userId, const QString &refusal);

    // The target table of a delta's dataset, upper case; empty when the
    // schema has none.
    QString TargetOf(const TDADelta &delta) const;
    // Whether the table is one of the permit tables.
    static bool IsPermitTable(const QString &table);

    // --- the checks of the operations that answer for a table ----------------
    // Employees (EMPLOYEES), as SaveEmployee saves them. Another user than
    // the administrator needs the permit of the employee list for the kind
    // of change (new, edit, delete; his own row he edits without it), and
    // writes only the employee's own columns (name, codes, department,
    // shop, contact, remarks, sort position and the spare P0-P9), of
    // employees who cannot log in and of his own row; a new employee he
    // enters may be marked as able to log in, but has no role, key or
    // password: he logs in only once the administrator gives him one
    // (qzBaseInfoService.ChangePassword). Nobody deletes the
    // administrator's row (ID_ 0), changes its id or forbids it to log in.
    static void CheckEmployees(TIBCConnection &connection, qint64 userId, const TDADelta &delta);
    // Permits (PERMIT, PERMIT_SHOP, PERMIT_STOREHOUSE, USERPERMIT,
    // PRICEPERMIT, DISCPERMIT): the administrator's alone.
    static void CheckPermits(qint64 userId);
    // Promotions (PROMOTION and its lists of goods, partners and store
    // houses): the administrator or a user with the permit of promotions,
    // to change (SavePromotion) or to delete (DeletePromotion) as the change
    // does (qzGuardedActions.h).
    static void CheckPromotions(TIBCConnection &connection, qint64 userId, const TDADelta &delta, bool head);
    // The authorities of the tables above, each with its check.
    static TqzDeltaAuthorities EmployeeAuthority(TIBCConnection &connection, qint64 userId);
    static TqzDeltaAuthorities PermitAuthorities(qint64 userId);
    static TqzDeltaAuthorities PromotionAuthorities(TIBCConnection &connection, qint64 userId);

private:
    struct VipPassword
    {
        const TDADelta *delta;
        int change;
        qint64 cardId;
        QString password;
    };

    const TqzDeltaAuthority *authorityOf(const QString &table) const;
    void checkColumnNames(const TDADelta &delta);
    void checkGrants(const TDADelta &delta, const QString &table);
    void checkGoods(const TDADelta &delta);
    void checkNewIds(const TDADelta &delta, const QString &table);
    bool keyedById(const QString &table);
    void takePasswords(TDADelta &delta);
    void assume(bool client);

    TIBCConnection &m_connection;
    const TDASchema &m_schema;
    qint64 m_userId;
    QString m_clientUser;
    const TqzIssuedIds *m_issued;
    TqzDeltaAuthorities m_authorities;
    std::vector<VipPassword> m_passwords;
    // By dataset (upper case): its fields (upper case) and the target
    // column each writes (empty for one that writes none).
    QHash<QString, QHash<QString, QString>> m_targetColumns;
    // By table: whether it is keyed by its id column alone.
    QHash<QString, bool> m_keyedById;
    bool m_client = false;
};
