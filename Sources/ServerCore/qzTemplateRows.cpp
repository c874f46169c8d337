/*
 * Compares fixed tables of a template database with those of a profile and inserts the rows the
 * profile lacks. Execute goes table by table: each read is loaded whole into Row lists, a key
 * function reduces a row to a text key, and a template row whose key the profile already holds is
 * skipped. TableWriter does the inserts and settles each row's id. Accounts take a path of their
 * own, because they repeat per shop and refer to parent accounts. All the writes share the
 * profile's connection and are committed together at the end.
 */
#include "qzTemplateRows.h"

#include "IBCConnection.h"
#include "IBCField.h"
#include "IBCParam.h"
#include "IBCQuery.h"
#include "qzNewId.h"
#include "qzServerUtils.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

// In their own namespace: the server's units are built together.
namespace {
namespace templaterows {

// A row as read: its columns in the select's order, by name.
struct Row
{
    QStringList columns;
    QHash<QString, QVariant> values;

    // A column the row lacks reads as a null QVariant, and so, like an SQL NULL, it gives an empty
    // text and the number 0. Names are matched by exact case.
    QVariant value(const QString &column) const { return values.value(column); }
    QString text(const QString &column) const { return values.value(column).toString().trimmed(); }
    qint64 number(const QString &column) const { return values.value(column).toLongLong(); }
};

using RowKey = std::function<QString(const Row &)>;

// Loads the whole result and closes the query before returning, so no cursor is open on a table
// while its rows are being inserted.
QList<Row> readRows(TIBCConnection &connection, const QString &sql)
{
    if (!connection.Connected())
        connection.Connect();
    QList<Row> rows;
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.Open();
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i)
        columns.append(query.Field(i).FieldName());
    for (; !query.Eof(); query.Next()) {
        Row row;
        row.columns = columns;
        for (int i = 0; i < columns.size(); ++i)
            row.values.insert(columns[i], query.Field(i).Value());
        rows.append(row);
    }
    query.Close();
    return rows;
}

// Looks the name up in the engine's system table. The comparison is by case, so the name must be
// given in upper case, as unquoted names are stored.
bool hasTable(TIBCConnection &connection, const QString &table)
{
    if (!connection.Connected())
        connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"));
    query.ParamByName(QStringLiteral("T")).SetAsString(table);
    query.Open();
    const bool found = query.Field(0).AsLargeInt() > 0;
    query.Close();
    return found;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Writes rows into one table of the profile: each keeps its id unless the
// profile has a row of that id.
class TableWriter
{
public:
    TableWriter(TIBCConnection &profile, const QString &table)
        : m_profile(profile), m_table(table), m_columns(TqzServerDBUtils::WritableColumns(profile, table))
    {
        // The ids in use are read once, here; Write adds its own to the set.
        for (const Row &row : readRows(profile, QStringLiteral("SELECT ID_ FROM ") + table))
            m_ids.insert(row.number(QStringLiteral("ID_")));
    }

    qint64 Write(Row row)
    {
        // With a profile row 12 of another key, the template's row 12 gets an id from qzNewId; if
        // 12 is free, it stays 12. The row is taken by value because its ID_ is replaced.
        qint64 id = row.number(QStringLiteral("ID_"));
        if (m_ids.contains(id))
            id = qzNewId(m_profile);
        row.values[QStringLiteral("ID_")] = id;
        QStringList columns;
        // Columns not among the profile's writable ones are dropped from the insert, and profile
        // columns left out of the statement take their default.
        for (const QString &column : std::as_const(row.columns))
            if (m_columns.contains(column))
                columns.append(column);
        // The rows of a table come with the same columns: one statement.
        if (!m_insert || columns != m_insertColumns) {
            QStringList names, params;
            for (const QString &column : std::as_const(columns)) {
                names.append(quoted(column));
                // Parameters are numbered by position (:P0, :P1, ...), so the binding loop below
                // must follow the same column order.
                params.append(QStringLiteral(":P%1").arg(params.size()));
            }
            m_insert = std::make_unique<TIBCQuery>(m_profile);
            m_insert->SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(m_table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
            m_insertColumns = columns;
        }
        for (int i = 0; i < columns.size(); ++i)
            m_insert->ParamByName(QStringLiteral("P%1").arg(i)).SetValue(row.value(columns[i]));
        m_insert->ExecSQL();
        m_ids.insert(id);
        return id;
    }

private:
    TIBCConnection &m_profile;
    QString m_table;
    QStringList m_columns;
    QSet<qint64> m_ids;
    std::unique_ptr<TIBCQuery> m_insert;
    QStringList m_insertColumns;
};

// The template's rows of a table that the profile has no row of the same
// key for, in the template's order.
int copyMissing(TIBCConnection &templateDb, TIBCConnection &profileDb, const QString &table, const QString &where,
                const RowKey &key)
{
    // A table absent on either side counts as nothing to copy, not as a failure.
    if (!hasTable(templateDb, table) || !hasTable(profileDb, table))
        return 0;
    // The same condition and order serve both databases, so the profile's keys come from the same
    // range of rows as the template's.
    const QString select = QStringLiteral("SELECT * FROM ") + table
        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QStringLiteral(" ORDER BY ID_");
    QSet<QString> present;
    for (const Row &row : readRows(profileDb, select))
        present.insert(key(row));
    TableWriter writer(profileDb, table);
    int written = 0;
    for (const Row &row : readRows(templateDb, select)) {
        const QString rowKey = key(row);
        if (present.contains(rowKey))
            continue;
        writer.Write(row);
        // Recording the key also makes a second template row of the same key be skipped.
        present.insert(rowKey);
        ++written;
    }
    return written;
}

// The separator keeps the parts apart: without it "1" and "23" would give the same key as "12" and
// "3".
QString joined(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QChar(0x1F));
}

// The template's chart of accounts in every shop of the profile that keeps
// one; a sub-account's parent is its parent's code in the same shop.
int copyMissingAccounts(TIBCConnection &templateDb, TIBCConnection &profileDb)
{
    if (!hasTable(templateDb, QStringLiteral("ACCOUNT")) || !hasTable(profileDb, QStringLiteral("ACCOUNT")))
        return 0;
    // Shorter codes come first, so a parent 1001 is written before its sub-account 100101 and its
    // new id is known when the child needs it.
    const QString select = QStringLiteral("SELECT * FROM ACCOUNT ORDER BY CHAR_LENGTH(TRIM(CODE_)), CODE_, ID_");
    const QList<Row> templateRows = readRows(templateDb, select);
    if (templateRows.isEmpty())
        return 0;
    // The template keeps one chart: that of its first shop.
    qint64 templateShop = templateRows.first().number(QStringLiteral("SHOP_ID"));
    QHash<qint64, QString> templateCodes;
    for (const Row &row : templateRows) {
        templateShop = std::min(templateShop, row.number(QStringLiteral("SHOP_ID")));
        templateCodes.insert(row.number(QStringLiteral("ID_")), row.text(QStringLiteral("CODE_")));
    }

    QList<qint64> shops;
    QHash<QString, qint64> profileIds; // shop and code: the account's id
    for (const Row &row : readRows(profileDb, select)) {
        // An account without a shop belongs to no shop's chart; number() would otherwise turn it
        // into shop 0.
        if (row.value(QStringLiteral("SHOP_ID")).isNull())
            continue;
        const qint64 shop = row.number(QStringLiteral("SHOP_ID"));
        if (!shops.contains(shop))
            shops.append(shop);
        profileIds.insert(joined({QString::number(shop), row.text(QStringLiteral("CODE_"))}),
                          row.number(QStringLiteral("ID_")));
    }
    if (shops.isEmpty())
        shops.append(templateShop);

    // One writer serves all shops. If template account 40 is missing in shops 2 and 5 and id 40 is
    // free, the first shop written takes 40 and the other gets a new id.
    TableWriter writer(profileDb, QStringLiteral("ACCOUNT"));
    int written = 0;
    for (const qint64 shop : std::as_const(shops)) {
        // Each shop works on a fresh copy, since SHOP_ID and PARENT_ID are overwritten below.
        for (Row row : templateRows) {
            if (row.number(QStringLiteral("SHOP_ID")) != templateShop)
                continue;
            const QString code = row.text(QStringLiteral("CODE_"));
            const QString rowKey = joined({QString::number(shop), code});
            if (profileIds.contains(rowKey))
                continue;
            row.values[QStringLiteral("SHOP_ID")] = shop;
            const QVariant parent = row.value(QStringLiteral("PARENT_ID"));
            if (!parent.isNull()) {
                // The parent is translated from template id to code, then from shop and code to
                // the profile's id, which may differ. A parent not found there leaves PARENT_ID
                // null.
                const QString parentKey =
                    joined({QString::number(shop), templateCodes.value(parent.toLongLong())});
                row.values[QStringLiteral("PARENT_ID")] =
                    profileIds.contains(parentKey) ? QVariant(profileIds.value(parentKey)) : QVariant();
            }
            profileIds.insert(rowKey, writer.Write(row));
            ++written;
        }
    }
    return written;
}

} // namespace templaterows
} // namespace

TqzTemplateRows::TqzTemplateRows(TIBCConnection &templateDb, TIBCConnection &profileDb)
    : m_template(templateDb), m_profile(profileDb)
{
}

int TqzTemplateRows::Execute()
{
    using namespace templaterows;
    int written = 0;
    // The bill's money is booked as 'TOTAL' by older rules and as 'NET'
    // (less the lines' tax, booked by 'TAX') by the template's: one item.
    written += copyMissing(m_template, m_profile, QStringLiteral("BILLPOSTRULE"), QString(), [](const Row &row) {
        QString item = row.text(QStringLiteral("ITEM")).toUpper();
        if (item == QLatin1String("NET"))
            item = QStringLiteral("TOTAL");
        // A profile rule 'TOTAL' and a template rule 'NET' of one bill type and sign 1 both end in
        // TOTAL and 1, so the template's is skipped; with sign -1 it would be another rule.
        return joined({row.text(QStringLiteral("BILLTYPECODE")).toUpper(), item,
                       QString::number(row.number(QStringLiteral("SIGN")))});
    });
    written += copyMissingAccounts(m_template, m_profile);
    // Where the key is the id itself, a missing row's id is free, so Write keeps it: store house
    // -1 stays -1.
    written += copyMissing(m_template, m_profile, QStringLiteral("STOREHOUSE"), QStringLiteral("ID_ <= 0"),
                           [](const Row &row) { return QString::number(row.number(QStringLiteral("ID_"))); });
    written += copyMissing(m_template, m_profile, QStringLiteral("BILLTYPE"), QString(),
                           [](const Row &row) { return row.text(QStringLiteral("CODE_")).toUpper(); });
    for (const QString &table : {QStringLiteral("PRICENAMES"), QStringLiteral("DISCNAMES")})
        written += copyMissing(m_template, m_profile, table, QString(),
                               [](const Row &row) { return QString::number(row.number(QStringLiteral("ID_"))); });
    written += copyMissing(m_template, m_profile, QStringLiteral("SYSCONFIG"),
                           QStringLiteral("NAME_ <> 'ProfileVersion'"), [](const Row &row) {
                               // A null SHOPID or CONFIGTYPE counts as 0 in the key, and the name
                               // is compared by case.
                               return joined({QString::number(row.number(QStringLiteral("SHOPID"))),
                                              QString::number(row.number(QStringLiteral("CONFIGTYPE"))),
                                              row.text(QStringLiteral("NAME_"))});
                           });
    // An exception in an earlier step passes this commit by.
    if (m_profile.InTransaction())
        m_profile.Commit();
    return written;
}
