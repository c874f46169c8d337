/*
 * Carries the standard print layouts of a template database into a target database. A run reopens
 * both databases, reads the target's standard rows into a list in memory, then walks the
 * template's rows and looks each one up there: a missing key is inserted under a new id, a known
 * one is refreshed or left alone. Bill and report styles are matched by owner and name and
 * refreshed for a few financial statements; barcode styles are matched by name and refreshed
 * whenever found. Both variants work on the two connections of one data module, which may be
 * shared with other code.
 */
#include "qzPrintStyleCompare.h"

#include "duStyleCompare.h"
#include "qzNewId.h"
#include "qzToolObject.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace {

// The statements whose standard styles take the template's layout.
const QStringList kRefreshedOwners = {QStringLiteral("损益表"), QStringLiteral("资产负债表"),
                                      QStringLiteral("资产平衡表")};

// Compares the whole name, not a part of it: an owner name that merely contains one of the listed
// names is not refreshed.
bool isRefreshedOwner(const QString &ownerName)
{
    return kRefreshedOwners.contains(ownerName, Qt::CaseInsensitive);
}

// Closes the connection before setting its parameters, since the module's connection may still be
// open on another database from earlier use.
void openFile(TIBCConnection &connection, const QString &fileName)
{
    if (connection.Connected())
        connection.Disconnect();
    connection.SetDatabase(fileName);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.SetPassword(TqzToolObject::AdminPassword());
    connection.SetSQLDialect(3);
    connection.SetCharSet(QStringLiteral("GB_2312"));
    connection.Connect();
}

// A profile style as the merge finds it: the first row of a key counts.
struct TargetStyle
{
    qint64 id;
    // Stays 0 for barcode styles, which are matched by name alone.
    qint64 owner;
    QString name;
};

} // namespace

// Takes the existing data module when there is one; otherwise creates its own and keeps it for the
// lifetime of this object. m_dm is never null afterwards, and the accessors below rely on that.
TqzPrintStyleCompare::TqzPrintStyleCompare(const QString &templateFile, const QString &targetFile)
    : m_dm(TdmStyleCompare::Instance()), m_templateFile(templateFile), m_targetFile(targetFile)
{
    if (!m_dm) {
        m_ownModule = std::make_unique<TdmStyleCompare>();
        m_dm = m_ownModule.get();
    }
}

// Closes both connections even when the module is shared. Each has its own try block, so a failure
// on the first doesn't keep the second open, and no such exception leaves the destructor, which
// would end the process.
TqzPrintStyleCompare::~TqzPrintStyleCompare()
{
    for (TIBCConnection *connection : {&TargetDB(), &SourceDB()}) {
        try {
            if (connection->Connected())
                connection->Disconnect();
        } catch (const std::exception &) {
        }
    }
}

TIBCConnection &TqzPrintStyleCompare::SourceDB()
{
    return m_dm->SourceDB();
}

TIBCConnection &TqzPrintStyleCompare::TargetDB()
{
    return m_dm->TargetDB();
}

void TqzPrintStyleCompare::InitDBObjects()
{
    for (TIBCConnection *connection : {&SourceDB(), &TargetDB()})
        if (connection->Connected())
            connection->Disconnect();
    openFile(SourceDB(), m_templateFile);
    openFile(TargetDB(), m_targetFile);
}

// Rows with other names are neither read nor changed by a merge. The order by ID_ decides which
// duplicate counts: with target rows 5 and 9 under the same key, the search finds 5 first, and 9
// keeps its layout.
QString TqzPrintStyleCompare::StandardStylesSQL() const
{
    return QStringLiteral("SELECT * FROM ") + StyleTableName()
        + QStringLiteral(" WHERE NAME_ in ('标准样式','标准样式(财务)') ORDER BY ID_");
}

// New ids come from the target database; the template's own ID_ is not carried over, as it may
// already be taken there.
qint64 TqzPrintStyleCompare::GetId()
{
    return qzNewId(TargetDB());
}

void TqzPrintStyleCompare::Execute()
{
    InitDBObjects();
    QList<TargetStyle> targets;
    {
        TIBCQuery query(TargetDB());
        query.SetSQL(StandardStylesSQL());
        for (query.Open(); !query.Eof(); query.Next())
            targets.append({query.FieldByName(QStringLiteral("ID_")).AsLargeInt(),
                            query.FieldByName(QStringLiteral("OWNER")).AsLargeInt(),
                            query.FieldByName(QStringLiteral("NAME_")).AsString()});
    }

    TIBCQuery insert(TargetDB());
    // ISDEFAULT is the literal 1 and takes no parameter, so the indexes after it lag the columns
    // by one more: OWNER_NAME is the seventh column but Param(5).
    insert.SetSQL(QStringLiteral(
        "INSERT INTO PRINTSTYLES (ID_, CD_, MD_, OWNER, NAME_, ISDEFAULT, OWNER_NAME, ISENDLESS, PRINTBLANKLINE,"
        " PAGESUM, STYLE) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"));
    TIBCQuery refresh(TargetDB());
    refresh.SetSQL(QStringLiteral("UPDATE PRINTSTYLES SET MD_ = ?, STYLE = ? WHERE ID_ = ?"));

    TIBCQuery source(SourceDB());
    source.SetSQL(StandardStylesSQL());
    for (source.Open(); !source.Eof(); source.Next()) {
        const qint64 owner = source.FieldByName(QStringLiteral("OWNER")).AsLargeInt();
        const QString ownerName = source.FieldByName(QStringLiteral("OWNER_NAME")).AsString();
        const QString name = source.FieldByName(QStringLiteral("NAME_")).AsString();
        const TIBCField &style = source.FieldByName(QStringLiteral("STYLE"));
        const auto found = std::find_if(targets.cbegin(), targets.cend(), [&](const TargetStyle &t) {
            return t.owner == owner && t.name == name;
        });
        if (found == targets.cend()) {
            const qint64 id = GetId();
            insert.Param(0).SetAsLargeInt(id);
            insert.Param(1).SetValue(source.FieldByName(QStringLiteral("CD_")).Value());
            insert.Param(2).SetValue(source.FieldByName(QStringLiteral("MD_")).Value());
            insert.Param(3).SetAsLargeInt(owner);
            insert.Param(4).SetAsString(name);
            insert.Param(5).SetAsString(ownerName);
            insert.Param(6).SetAsInteger(source.FieldByName(QStringLiteral("ISENDLESS")).AsInteger());
            insert.Param(7).SetAsInteger(source.FieldByName(QStringLiteral("PRINTBLANKLINE")).AsInteger());
            insert.Param(8).SetAsInteger(source.FieldByName(QStringLiteral("PAGESUM")).AsInteger());
            // A NULL layout stays NULL instead of becoming an empty blob.
            if (style.IsNull())
                insert.Param(9).Clear();
            else
                insert.Param(9).SetAsBlob(style.AsBytes());
            insert.ExecSQL();
            // Makes the new row known to the search, so a second template row with the same owner
            // and name doesn't insert a duplicate.
            targets.append({id, owner, name});
        } else if (isRefreshedOwner(ownerName)) {
            // A refreshed row gets the current time as its MD_, while an inserted one keeps the
            // template's. Styles of other owners that already exist in the target are left as they
            // are.
            refresh.Param(0).SetAsDateTime(QDateTime::currentDateTime());
            if (style.IsNull())
                refresh.Param(1).Clear();
            else
                refresh.Param(1).SetAsBlob(style.AsBytes());
            refresh.Param(2).SetAsLargeInt(found->id);
            refresh.ExecSQL();
        }
    }
}

// Differs from the base merge in its key, the name alone, and in overwriting the layout of every
// match. The other columns of a matched row, such as QTY and PLUSRULE, keep the target's values.
void TqzBarCodePrintStyleCompare::Execute()
{
    InitDBObjects();
    QList<TargetStyle> targets;
    {
        TIBCQuery query(TargetDB());
        query.SetSQL(StandardStylesSQL());
        for (query.Open(); !query.Eof(); query.Next())
            targets.append({query.FieldByName(QStringLiteral("ID_")).AsLargeInt(), 0,
                            query.FieldByName(QStringLiteral("NAME_")).AsString()});
    }

    TIBCQuery insert(TargetDB());
    insert.SetSQL(QStringLiteral("INSERT INTO PRINTBARCODESTYLES (ID_, NAME_, ISDEFAULT, BARCODETYPEID, PLUSRULE,"
                                 " QTYKIND, QTY, STYLE) VALUES (?, ?, 1, ?, ?, ?, ?, ?)"));
    TIBCQuery refresh(TargetDB());
    refresh.SetSQL(QStringLiteral("UPDATE PRINTBARCODESTYLES SET STYLE = ? WHERE ID_ = ?"));

    TIBCQuery source(SourceDB());
    source.SetSQL(StandardStylesSQL());
    for (source.Open(); !source.Eof(); source.Next()) {
        const QString name = source.FieldByName(QStringLiteral("NAME_")).AsString();
        const TIBCField &style = source.FieldByName(QStringLiteral("STYLE"));
        // An empty variant stands for a NULL layout in both branches below.
        const QVariant layout = style.IsNull() ? QVariant() : QVariant(style.AsBytes());
        const auto found = std::find_if(targets.cbegin(), targets.cend(),
                                        [&](const TargetStyle &t) { return t.name == name; });
        if (found == targets.cend()) {
            const qint64 id = GetId();
            insert.Param(0).SetAsLargeInt(id);
            insert.Param(1).SetAsString(name);
            insert.Param(2).SetValue(source.FieldByName(QStringLiteral("BARCODETYPEID")).Value());
            insert.Param(3).SetValue(source.FieldByName(QStringLiteral("PLUSRULE")).Value());
            insert.Param(4).SetValue(source.FieldByName(QStringLiteral("QTYKIND")).Value());
            insert.Param(5).SetValue(source.FieldByName(QStringLiteral("QTY")).Value());
            if (layout.isNull())
                insert.Param(6).Clear();
            else
                insert.Param(6).SetAsBlob(layout.toByteArray());
            insert.ExecSQL();
            // If the template repeats a name, the later row finds this entry and overwrites the
            // layout just inserted, so the row with the highest ID_ wins.
            targets.append({id, 0, name});
        } else {
            if (layout.isNull())
                refresh.Param(0).Clear();
            else
                refresh.Param(0).SetAsBlob(layout.toByteArray());
            refresh.Param(1).SetAsLargeInt(found->id);
            refresh.ExecSQL();
        }
    }
}
