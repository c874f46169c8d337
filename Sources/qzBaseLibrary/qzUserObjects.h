#pragma once
// The users of a profile as base information: the user item and the list of
// kind bitEmployee. The item carries the stored password for the server's
// login; lists sent to clients leave it empty.

#include "qzBaseInfoObjects.h"

class TqzUserObject : public TqzBaseInfoObject
{
    Q_OBJECT
    Q_PROPERTY(bool UseKey MEMBER m_useKey)
    Q_PROPERTY(QString Keyno MEMBER m_keyno)
    Q_PROPERTY(QString Password MEMBER m_password)
    Q_PROPERTY(bool CanLogin MEMBER m_canLogin)

public:
    Q_INVOKABLE explicit TqzUserObject(QObject *parent = nullptr) : TqzBaseInfoObject(parent) {}

    // The user logs in with a hardware key, and its number.
    bool UseKey() const { return m_useKey; }
    void SetUseKey(bool value) { m_useKey = value; }
    const QString &Keyno() const { return m_keyno; }
    void SetKeyno(const QString &value) { m_keyno = value; }
    // The user's stored password.
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &value) { m_password = value; }
    bool CanLogin() const { return m_canLogin; }
    void SetCanLogin(bool value) { m_canLogin = value; }

private:
    bool m_useKey = false;
    QString m_keyno;
    QString m_password;
    bool m_canLogin = false;
};

class TqzUserObjectList : public TqzBaseInfoObjectList
{
    Q_OBJECT
    Q_CLASSINFO("BaseInfoType", "bitEmployee")
    Q_CLASSINFO("ItemClass", "TqzUserObject")

public:
    Q_INVOKABLE explicit TqzUserObjectList(TqzBaseInfoManager *manager = nullptr) : TqzBaseInfoObjectList(manager) {}
};
