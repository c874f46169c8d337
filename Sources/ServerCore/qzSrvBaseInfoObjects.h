#pragma once
// The server's base-information lists of each profile, read from the
// profile database and kept in memory for the login and the services: the
// users (Employees) and the point-of-sale terminals (Pos). One manager per
// profile name (without regard to case), made and loaded at its first use
// through ServerBaseInfoManager().

#include "qzBaseInfoObjects.h"
#include "qzUserObjects.h"

class TDAConnectionManager;
class TIBCConnection;
class TqzSrvBaseInfoManager;

class TqzSrvPosObject : public TqzBaseInfoObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzSrvPosObject(QObject *parent = nullptr) : TqzBaseInfoObject(parent) {}
};

class TqzSrvUserObject : public TqzUserObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzSrvUserObject(QObject *parent = nullptr) : TqzUserObject(parent) {}
};

// A list of one kind read from its table of the profile database:
// "select id_, code_, name_ from <table>". The table's name is also the
// list's logical name.
class TqzSrvBaseInfoList : public TqzBaseInfoObjectList
{
    Q_OBJECT
public:
    explicit TqzSrvBaseInfoList(TqzBaseInfoManager *manager = nullptr) : TqzBaseInfoObjectList(manager) {}

    // The table of a kind; empty for the kinds without one.
    static QString TableName(TqzBaseInfoType kind);
    QString GetTableName() const { return TableName(GetBaseInfoType()); }
    TqzSrvBaseInfoManager *GetManager() const;
    TDAConnectionManager *GetConnectionManager() const;

    // Reads the items again on a new connection of the profile. Readers see
    // the old items or the new ones, never a part; a failed read leaves the
    // list empty and raises the database error.
    void Refresh() override;
    using TqzBaseInfoObjectList::Refresh;

protected:
    // Reads the rows into new items.
    virtual std::vector<std::unique_ptr<TqzBaseInfoObject>> ReadItems(TIBCConnection &connection) const;
    // Replaces the items under the list's lock.
    void ReplaceItems(std::vector<std::unique_ptr<TqzBaseInfoObject>> items);
};

class TqzSrvPosList : public TqzSrvBaseInfoList
{
    Q_OBJECT
    Q_CLASSINFO("BaseInfoType", "bitPos")
    Q_CLASSINFO("ItemClass", "TqzSrvPosObject")
public:
    Q_INVOKABLE explicit TqzSrvPosList(TqzBaseInfoManager *manager = nullptr) : TqzSrvBaseInfoList(manager) {}
};

// The users with their login data. CanLogin is true for the column's 1 and
// always for the administrator (id 0); a database whose Employees table has
// no UseKey column gives UseKey false and an empty key number.
class TqzSrvUserList : public TqzSrvBaseInfoList
{
    Q_OBJECT
    Q_CLASSINFO("BaseInfoType", "bitEmployee")
    Q_CLASSINFO("ItemClass", "TqzSrvUserObject")
public:
    Q_INVOKABLE explicit TqzSrvUserList(TqzBaseInfoManager *manager = nullptr) : TqzSrvBaseInfoList(manager) {}

protected:
    std::vector<std::unique_ptr<TqzBaseInfoObject>> ReadItems(TIBCConnection &connection) const override;
};

class TqzSrvBaseInfoManager : public TqzBaseInfoManager
{
    Q_OBJECT
public:
    // Registers the terminal and user lists and loads them; raises the
    // database error when one cannot be read.
    TqzSrvBaseInfoManager(const QString &profileName, TDAConnectionManager *connectionManager);
    ~TqzSrvBaseInfoManager() override;

    const QString &ProfileName() const { return m_profileName; }
    TDAConnectionManager *ConnectionManager() const { return m_connectionManager; }

    // Makes and loads the registered lists that are not made yet.
    void BuildBaseInfoList() override;
    // Reloads every list.
    void Refresh();
    // Reloads the kind's list when one is registered.
    void RefreshBaseInfo(TqzBaseInfoType kind);
    // Reloading one record is not done: nothing beyond finding the list.
    void RefreshBaseInfo(TqzBaseInfoType kind, qint64 id);
    // Reloads the list whose table has that name (any case); none: nothing.
    void RefreshBaseInfoByLogicalName(const QString &name);
    TqzSrvBaseInfoList *GetBaseInfoListByLogicalName(const QString &name) const;

private:
    QString m_profileName;
    TDAConnectionManager *m_connectionManager;
};

// The profile's manager, made and loaded on first use when the profile is
// listed with its database file (the server object's ProfileExists);
// otherwise raises "账套<name>不存在！". A load that fails raises and is
// tried again at the next call.
TqzSrvBaseInfoManager &ServerBaseInfoManager(const QString &profileName);
