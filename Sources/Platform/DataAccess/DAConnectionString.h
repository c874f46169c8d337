#pragma once
// A data-access connection string: a driver name, "?", then Key=Value pairs
// joined by ";":
//
//     IBDAC?Database=/srv/qz/Data/Demo.WDB;UserID=SYSDBA;Password=…;Dialect=3;Charset=GB_2312
//
// Keys keep their order and spelling and are found without regard to case
// or blanks ("User ID" is "UserID"). A value holding ";" or a quote, or
// blanks at either end, is written in double quotes with quotes doubled.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

class TDAConnectionString
{
public:
    TDAConnectionString() = default;
    explicit TDAConnectionString(const QString &text); // parses

    const QString &DriverName() const { return m_driver; }
    void SetDriverName(const QString &driver) { m_driver = driver.trimmed(); }

    QString Value(const QString &key) const; // empty when absent
    bool Contains(const QString &key) const;
    // Replaces the value in its place, or adds the pair at the end.
    void SetValue(const QString &key, const QString &value);
    void Remove(const QString &key);
    QStringList Keys() const;

    QString Server() const { return Value(QStringLiteral("Server")); }
    QString Database() const { return Value(QStringLiteral("Database")); }
    QString UserID() const { return Value(QStringLiteral("UserID")); }
    QString Password() const { return Value(QStringLiteral("Password")); }

    QString ToString() const;

    // The usual string of a Firebird profile: driver "IBDAC", the server
    // when there is one, database, user id and password, then
    // "Dialect=3;Charset=GB_2312".
    static QString Build(const QString &server, const QString &database, const QString &userId,
                         const QString &password);

private:
    int indexOf(const QString &key) const;

    QString m_driver;
    QList<std::pair<QString, QString>> m_pairs;
};
