#pragma once
// What a session may write through deltas, whichever service and operation
// carries them (the inherited UpdateData of any service, SaveBaseInfo,
// SaveEmployee, every ApplyDeltas): TqzSuperService runs the guard inside
// the transaction that applies them, before the first row is written, and
// again after the last. The session's user decides; the administrator is
// user 0.
//
// - Users (EMPLOYEES). Another user may change rows of employees who
//   cannot log in, and his own row, but none of the columns that decide a
//   login (CANLOGIN, PASSWD, USEKEY, KEYNO), the role (ACTOR_ID) or the id
//   (ID_); he deletes no row of a user who can log in, and changes none of
//   another such user's. He may enter a new employee, marked as able to
//   log in or not, without a role, key or password: such a user has no
//   password yet and logs in only once the administrator gives him one
//   (qzBaseInfoService.ChangePassword). The administrator may do all of
//   this, but nobody deletes the administrator's row (ID_ 0), changes its
//   id or forbids it to log in.
// - Password hashes (EMPLOYEEPASSWD): never through deltas; ChangePassword
//   alone writes them.
// - Permits (PERMIT, PERMIT_SHOP, PERMIT_STOREHOUSE, USERPERMIT,
//   PRICEPERMIT, DISCPERMIT): the administrator's alone.
// - VIP card passwords (VIPCARD.PASSWD): a client reads "******" for a card
//   with a password and an empty text for one without; a value it sends
//   (another text than the one it read) is taken as the new password and
//   stored as its salted hash in VIPCARDPASSWD once the delta is applied
//   (StoreVipPassword), and the card and the delta then hold the mask in
//   its place.
// - Goods' cost method (GOODS.COSTECC): not changed while the goods have
//   stock (P_CANCHANGE_COSTECC, as the goods service's CanChangeCostEcc).
// - Promotions (PROMOTION and its lists of goods, partners and store
//   houses): written only by the administrator or a user with the permit
//   of promotions, to change (SavePromotion) or to delete (DeletePromotion)
//   as the change does (qzGuardedActions.h).

#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

class TDADelta;
class TDASchema;
class TIBCConnection;

class TqzDeltaGuard
{
public:
    // What a client reads of a VIP card that has a password.
    static inline const QString VipPasswordMask = QStringLiteral("******");
    // The administrator.
    static constexpr qint64 Administrator = 0;

    TqzDeltaGuard(TIBCConnection &connection, const TDASchema &schema, qint64 userId);

    // Stores a card's password, in the connection's transaction: its salted
    // hash (TqzPasswordHash::StoredForm) in VIPCARDPASSWD and the mask on
    // the card; an empty hash removes both.
    static void StoreVipPassword(TIBCConnection &connection, qint64 cardId, const QString &hash);

    // Before the deltas are applied, in their transaction: raises EqzError
    // for a change the user may not make. Takes note of the VIP card
    // passwords to store.
    void Check(const QList<TDADelta *> &deltas);
    // After the deltas are applied, in the same transaction: stores the
    // noted VIP card passwords as hashes and puts the mask (or an empty
    // text) into the deltas in place of what the client sent.
    void Finish(const QList<TDADelta *> &deltas);

    // The target table of a delta's dataset, upper case; empty when the
    // schema has none.
    QString TargetOf(const TDADelta &delta) const;
    // Whether the table is one of the permit tables.
    static bool IsPermitTable(const QString &table);

private:
    struct VipPassword
    {
        const TDADelta *delta;
        int change;
        qint64 cardId;
        QString password;
    };

    void checkEmployees(const TDADelta &delta);
    void checkGoods(const TDADelta &delta);
    void checkPromotions(const TDADelta &delta);
    void notePasswords(const TDADelta &delta);
    bool isAdministrator() const { return m_userId == Administrator; }

    TIBCConnection &m_connection;
    const TDASchema &m_schema;
    qint64 m_userId;
    std::vector<VipPassword> m_passwords;
};
