#pragma once
// The online point-of-sale terminals: which user on which session works at
// each terminal. The server keeps one list per profile and hands it to
// clients as XML:
//   <PosList>
//     <TqzOnlinePos>
//       <PosId>3</PosId> <UserId>..</UserId> <UserCode>..</UserCode>
//       <UserName>..</UserName> <SessionId>{..}</SessionId>
//     </TqzOnlinePos>
//   </PosList>
// one entry per terminal in ascending PosId, written by the object-to-XML
// storage (numbers only when not 0, texts only when not empty).
//
// Worker threads share a list: every operation takes the list's re-entrant
// lock except FindPos by id; a caller that finds an entry by id and then uses
// it brackets both with Lock and Unlock, as it does to use any entry the list
// hands out while other threads may remove it.

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <memory>

class TqzOnlinePos : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 PosId MEMBER m_posId)
    Q_PROPERTY(qint64 UserId MEMBER m_userId)
    Q_PROPERTY(QString UserCode MEMBER m_userCode)
    Q_PROPERTY(QString UserName MEMBER m_userName)
    Q_PROPERTY(QString SessionId MEMBER m_sessionId)

public:
    explicit TqzOnlinePos(QObject *parent = nullptr) : QObject(parent) {}

    // The terminal's record id; the list's key.
    qint64 PosId() const { return m_posId; }
    void SetPosId(qint64 value) { m_posId = value; }
    qint64 UserId() const { return m_userId; }
    void SetUserId(qint64 value) { m_userId = value; }
    const QString &UserCode() const { return m_userCode; }
    void SetUserCode(const QString &value) { m_userCode = value; }
    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &value) { m_userName = value; }
    // The session that holds the terminal, a GUID text.
    const QString &SessionId() const { return m_sessionId; }
    void SetSessionId(const QString &value) { m_sessionId = value; }

private:
    qint64 m_posId = 0;
    qint64 m_userId = 0;
    QString m_userCode;
    QString m_userName;
    QString m_sessionId;
};

class TqzPosList
{
public:
    TqzPosList();
    virtual ~TqzPosList();
    TqzPosList(const TqzPosList &) = delete;
    TqzPosList &operator=(const TqzPosList &) = delete;

    // Takes the entry unless one of its PosId is listed. With replace, a
    // listed entry of that PosId is freed first, in the same locked step, so
    // the entry is always taken. Answers whether the list took it: when not,
    // the entry stays the caller's.
    bool AddPos(std::unique_ptr<TqzOnlinePos> &entry, bool replace = false);
    // The entry of that terminal; nullptr when none. Takes no lock.
    TqzOnlinePos *FindPos(qint64 posId) const;
    // The first entry, by PosId, whose SessionId equals the text without
    // regard to case; nullptr when none.
    TqzOnlinePos *FindPos(const QString &sessionId) const;
    // Frees the entry of that terminal; nothing when absent.
    void RemovePos(qint64 posId);
    void RemovePos(const TqzOnlinePos *entry);
    // Frees the first entry, by PosId, of that session (any case); further
    // entries of the session stay.
    void RemovePos(const QString &sessionId);
    void Clear();
    int Count() const;

    // The list's XML text, declared "GB2312".
    QString ToXML() const;
    // Clears the list, then adds every child element of the root, whatever
    // its name, as an entry (replacing one of the same PosId). The root's
    // name is not checked. Malformed text raises the parse error and leaves
    // the list empty, as does a value that cannot be read.
    void FromXML(const QString &xml);

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

private:
    QMap<qint64, TqzOnlinePos *> m_entries;
    mutable QRecursiveMutex m_lock;
};
