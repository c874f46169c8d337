#pragma once
// A button edit holding a ";"-separated list of keys and showing each
// key's mapped text: with the map 1=甲 and 2=乙 the value "1;2;3" shows
// "甲;乙;3".

#include "cxEdit.h"

#include <QtCore/QStringList>

using TqzMultiEditValueList = QVariantList;

class TqzMultiEditListProperties : public TcxButtonEditProperties
{
    Q_OBJECT
public:
    using TcxButtonEditProperties::TcxButtonEditProperties;

    // Lines "key=value".
    const QStringList &MapList() const { return m_mapList; }
    void SetMapList(const QStringList &lines) { m_mapList = lines; }
    // Adds a line for the key, or replaces the value of its line.
    void AddKeyValue(const QString &key, const QString &value);
    void AddKeyValue(qint64 id, const QString &value);
    // Sets the value of the key's line; an empty value removes the line.
    void SetValue(const QString &key, const QString &value);
    // The mapped text, or the key itself when it has no line.
    QString GetValue(const QString &key) const;
    QString GetMapValue(const QString &key) const { return GetValue(key); }

    QString DisplayText(const QVariant &value) const override;

    // The items of a delimited text: ";" and blanks separate, double quotes
    // group.
    static QStringList SplitKeys(const QString &text);

private:
    qsizetype lineOf(const QString &key) const;

    QStringList m_mapList;
};

class TqzMultiEditList : public TcxButtonEdit
{
    Q_OBJECT
public:
    explicit TqzMultiEditList(QWidget *parent = nullptr);
    TqzMultiEditListProperties *Properties() const;
    // The items of the display text, and of the value's text, one text per
    // item; a text without items leaves the list as it was.
    void GetDisplayValueList(TqzMultiEditValueList &values) const;
    void GetEditValueList(TqzMultiEditValueList &values) const;
};
