#pragma once
// The base-information service's helper for free searches over its tables
// and for the records of one class: each query makes a schema dataset of the
// service, adds its conditions and answers the dataset written into a new
// binary stream, with its fields and all its rows.

#include "qzSuperService.h"

#include <QtCore/QStringList>

class TqzBaseInfoQueryHelper : public TqzServiceHelper
{
public:
    explicit TqzBaseInfoQueryHelper(TqzSuperService &service);

    // The dataset of the table name. With a field list (names separated by
    // ";", each a field of the dataset) and a search text: the rows where
    // any of the fields contains the text, and the extra condition too when
    // there is one. Without both: the extra condition alone, or every row.
    // The extra condition is a client's text and is taken only when it is
    // one condition; a field the dataset does not have is refused.
    QByteArray QueryAnyBaseInfo(const QString &tableName, const QString &fieldList, const QString &searchText,
                                const QString &whereText);
    // The dataset of the table name; for a table with a class column
    // (ClassColumn), the rows of that class.
    QByteArray QueryBaseInfoByClassId(const QString &tableName, qint64 classId);
    // The dataset "Goods": base goods only (Id_ = BaseGoodsId) when asked,
    // and the rows where a field of the list contains the search text.
    QByteArray QueryGoods(const QString &fieldList, const QString &searchText, bool baseGoodsOnly);

    // The names of a list text, separated by ";": at most as many as one
    // query has conditions (qzClientLimits::MaxQueryParams).
    static QStringList BuildFieldList(const QString &fieldList);
    // "(field1 CONTAINING text OR field2 CONTAINING text ...)" joined to the
    // dataset's conditions; each field must be one of the dataset.
    static void BindQueryFields(TDADataset &dataset, const QStringList &fieldNames, const QString &searchText);
    // The class column of a table ("Goods": "GoodsClass_Id" ...); empty when
    // it has none.
    static QString ClassColumn(const QString &tableName);

private:
    QByteArray write(TDADataset &dataset);
};
