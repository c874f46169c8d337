/*
 * Answers searches over base-information tables by turning a request into conditions on a schema
 * dataset and writing that dataset to a byte stream. The public queries share one path: create the
 * dataset, add conditions through its Where(), then call write. Searches pass their field list
 * through BuildFieldList, which splits and limits it, and then BindQueryFields, which checks the
 * names and adds the conditions. Queries whose table name is a parameter use the client
 * connection.
 */
#include "qzBaseInfoQueryHelper.h"

#include "qzClientLimits.h"
#include "qzExceptions.h"

#include <QtCore/QStringTokenizer>

TqzBaseInfoQueryHelper::TqzBaseInfoQueryHelper(TqzSuperService &service) : TqzServiceHelper(service) {}

QStringList TqzBaseInfoQueryHelper::BuildFieldList(const QString &fieldList)
{
    // Each name becomes a condition of the search: no more are taken than
    // one query has, and the text is not split whole into memory first.
    QStringList names;
    // Blank parts are skipped and names trimmed: "Code; ;Name" gives two names. The limit is
    // checked before each name is added, so an overlong list stops at the first name too many.
    for (const QStringView name : QStringTokenizer(fieldList, u';')) {
        if (name.trimmed().isEmpty())
            continue;
        qzClientLimits::RequireQueryConditions(names.size() + 1);
        names << name.trimmed().toString();
    }
    return names;
}

void TqzBaseInfoQueryHelper::BindQueryFields(TDADataset &dataset, const QStringList &fieldNames,
                                             const QString &searchText)
{
    // The names come from the client: only fields of the dataset are
    // searched.
    for (const QString &name : fieldNames) {
        // All names are checked before the first condition is added, so a refusal leaves the
        // dataset's conditions untouched.
        if (dataset.Fields().IndexOf(name) < 0)
            throw EqzError(QStringLiteral("查询字段 %1 不存在！").arg(name));
    }
    TDAWhere &where = dataset.Where();
    where.OpenBracket();
    // The brackets keep the OR group together beside other conditions, such as the base goods
    // condition of QueryGoods.
    for (const QString &name : fieldNames)
        where.AddCondition(name, TDAWhereOperator::Containing, searchText, TDAWhereJoin::Or);
    where.CloseBracket();
}

QString TqzBaseInfoQueryHelper::ClassColumn(const QString &tableName)
{
    static const std::pair<const char *, const char *> columns[] = {
        {"Goods", "GoodsClass_Id"},         {"Partner", "PartnerClass_Id"},     {"Employees", "Department_Id"},
        {"Storehouse", "StorehouseClass_Id"}, {"SCOREVIPCARD", "VIPCARDCLASS_ID"}, {"VIPCARD", "VIPCARDCLASS_ID"},
    };
    // The comparison ignores case, so "goods" finds "GoodsClass_Id".
    for (const auto &[table, column] : columns) {
        if (tableName.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return QLatin1String(column);
    }
    return QString();
}

QByteArray TqzBaseInfoQueryHelper::write(TDADataset &dataset)
{
    QByteArray stream;
    WriteDataSets({&dataset}, stream);
    return stream;
}

QByteArray TqzBaseInfoQueryHelper::QueryAnyBaseInfo(const QString &tableName, const QString &fieldList,
                                                    const QString &searchText, const QString &whereText)
{
    // The dataset the client names, and his condition text, are read on the
    // client connection, as the restricted database user.
    const std::unique_ptr<TDADataset> dataset = NewDataset(Service().ClientConnection(), tableName);
    // The search needs both texts; if either is blank, the other is ignored and only the extra
    // condition counts.
    if (!fieldList.trimmed().isEmpty() && !searchText.trimmed().isEmpty()) {
        BindQueryFields(*dataset, BuildFieldList(fieldList), searchText);
        if (!whereText.trimmed().isEmpty())
            dataset->Where().AppendClientText(QStringLiteral(" AND ") + whereText);
    } else if (!whereText.trimmed().isEmpty()) {
        dataset->Where().AppendClientText(whereText);
    }
    return write(*dataset);
}

QByteArray TqzBaseInfoQueryHelper::QueryBaseInfoByClassId(const QString &tableName, qint64 classId)
{
    const std::unique_ptr<TDADataset> dataset = NewDataset(Service().ClientConnection(), tableName);
    const QString column = ClassColumn(tableName);
    // A table without a class column gets no condition, so classId is ignored and the dataset is
    // not narrowed.
    if (!column.isEmpty())
        dataset->Where().AddCondition(column, TDAWhereOperator::Equal, classId);
    return write(*dataset);
}

QByteArray TqzBaseInfoQueryHelper::QueryGoods(const QString &fieldList, const QString &searchText, bool baseGoodsOnly)
{
    const std::unique_ptr<TDADataset> dataset = NewDataSet(QStringLiteral("Goods"));
    // This compares two columns of the same row, not a column with a text.
    if (baseGoodsOnly)
        dataset->Where().AddFieldCondition(QStringLiteral("Id_"), TDAWhereOperator::Equal, QStringLiteral("BaseGoodsId"));
    if (!searchText.trimmed().isEmpty())
        BindQueryFields(*dataset, BuildFieldList(fieldList), searchText);
    return write(*dataset);
}
