/*
 * Reads the schema of a connected MySQL or MariaDB database into one side of the comparison. Lists
 * of objects come from SHOW FULL TABLES and information_schema, and the creation text of each
 * object from a SHOW CREATE statement on a second query, while the shared m_query still stands on
 * the list. Tables and views go through m_parser, which lives for one extraction only; routines
 * and triggers keep their text with the CREATE and definer taken off. Once the chosen kinds are in
 * the model, indexes that merely serve a foreign key are marked, dependencies are linked and what
 * was not read is named. TerminateRunning is tested between stages and between objects, so a
 * stopped run leaves a partly filled model.
 */
#include "dbcMySQLDatabaseExtract.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcCustomObjs.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcMySQLParser.h"
#include "qzExceptions.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>

#include <vector>

TMySQLDBExtract::TMySQLDBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The stages report positions up to 11; the closing Step(ProgressMax) in ExtractDB fills the
    // rest.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbMySQL;
}

TMySQLDBExtract::~TMySQLDBExtract() = default;

// Leaves connection and query handling to the shared routine, which calls back with the side to
// fill; m_connection and m_query must be set by then, as the stages use them unchecked.
bool TMySQLDBExtract::ExtractDatabase()
{
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TMySQLDBExtract"), dbMySQL, m_query,
                                                [this](TObjs *side) {
                                                    // Set up before the parser is made, so the parser,
                                                    // which is bound to this side, goes when the
                                                    // callback ends, by return or by exception.
                                                    const auto dropParser = qScopeGuard([this] { m_parser.reset(); });
                                                    m_parser = std::make_unique<TMySQLParser>(side);
                                                    m_parser->OnErrorMessage = OnErrorMessage;
                                                    ExtractDB();
                                                });
}

// The order matters: the header supplies the database name that ExtractTbl needs, and marking and
// linking work on objects the stages have already added.
void TMySQLDBExtract::ExtractDB()
{
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    // Views depend on coTable as well, since SHOW FULL TABLES lists both and ExtractTbl reads them
    // in one pass.
    if (objects.contains(coTable))
        ExtractTbl();
    Step(1);
    Step(2);
    struct Stage
    {
        TCmpObjType Kind;
        void (TMySQLDBExtract::*Run)();
        int Position;
    };
    static const Stage stages[] = {{coProcedure, &TMySQLDBExtract::ExtractPrc, 5},
                                   {coTrigger, &TMySQLDBExtract::ExtractTrg, 6},
                                   {coIndex, &TMySQLDBExtract::ExtractIdx, 7},
                                   {coPrimaryKey, &TMySQLDBExtract::Extract_Pk, 8},
                                   {coUnique, &TMySQLDBExtract::ExtractUnq, 9},
                                   {coForeignKey, &TMySQLDBExtract::Extract_Fk, 10},
                                   {coCheck, &TMySQLDBExtract::ExtractChk, 11}};
    for (const Stage &s : stages) {
        // A stop during a stage ends that stage's own loop first; this test then keeps the next
        // one from starting.
        if (TerminateRunning)
            return;
        if (objects.contains(s.Kind))
            (this->*s.Run)();
        // Reported for a kind that was not chosen too, so progress takes the same course whatever
        // is compared.
        Step(s.Position);
    }
    if (TerminateRunning)
        return;
    // Needs constraints and indexes both in the model, hence after the whole loop.
    MarkForeignKeyIndexes();
    ParseBodies();
    ExtractNotRead();
    Step(ProgressMax);
    // The parser gathers its messages in a manager of its own, which goes with it when the
    // callback ends; they are copied here, after those of the linker in ParseBodies.
    GetMsgManager().CopyFrom(&m_parser->MsgManager());
}

void TMySQLDBExtract::ExtractHeader()
{
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    TConnectionOptions &to = GetObjs()->ConnectionOptions;
    to.DatabaseName = o->DatabaseName;
    to.HostName = o->HostName;
    to.Port = o->Port;
    to.UserName = o->UserName;
    to.Password = o->Password;
}

// SHOW FULL TABLES tells views from tables by their Table_type; each
// creation text is asked for with the name as read, in back quotes, since
// MySQL on Linux tells names by case and a name may be a reserved word.
void TMySQLDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    const bool caseSensitive = side->MySQLServerOptions.MySQLCompareOptions()->CaseSensitiveIdentifiers;
    *m_query->GetSQL() = QStringList{QStringLiteral("SHOW FULL TABLES")};
    m_query->SetParamCheck(false);
    m_query->Open();
    // A second query, because m_query must stay open on its row while the creation text is
    // fetched.
    std::unique_ptr<TDBCQuery> create(m_connection->CreateQuery(nullptr));
    create->SetParamCheck(false);
    for (; !m_query->GetEof(); m_query->Next()) {
        if (TerminateRunning)
            break;
        const QString read = m_query->Field(0)->AsString();
        const bool isView = m_query->FieldCount() > 1
                            && m_query->Field(1)->AsString().compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0;
        // Without case-sensitive identifiers the model files names in upper case, while the server
        // is still asked with its own spelling: Orders is filed as ORDERS but read as `Orders`.
        const QString name = caseSensitive ? read : read.toUpper();
        // MariaDB's sequences are listed with the tables; they are not read.
        if (m_query->FieldCount() > 1 &&
            m_query->Field(1)->AsString().compare(QLatin1String("SEQUENCE"), Qt::CaseInsensitive) == 0) {
            side->NotReadObjects << QStringLiteral("sequence ") + read;
            continue;
        }
        *create->GetSQL() = QStringList{QStringLiteral("SHOW CREATE TABLE `")
                                        + QString(read).replace(QStringLiteral("`"), QStringLiteral("``")) + u'`'};
        create->Open();
        // SHOW CREATE TABLE answers for views too, and in both cases the text is the second
        // column. No row or a single column gives an empty text.
        const QString text = create->GetEof() || create->FieldCount() < 2 ? QString() : create->Field(1)->AsString();
        create->Close();
        if (!isView) {
            auto table = std::make_unique<TTblData>(side);
            table->ObjName = name;
            AddToLog(QStringLiteral("Table: ") + name);
            table->ObjText = text;
            m_parser->ParseObjText(table.get());
            // Set again after parsing, so the object is filed under the folded name whatever the
            // parser took from the text.
            table->ObjName = name;
            // MariaDB names a sequence of the database's own with the
            // database (nextval(`shop`.`s1`)); another copy of it under
            // another name draws from its own.
            const QString own = QStringLiteral("`") + QString(side->ConnectionOptions.DatabaseName).replace(u'`', QStringLiteral("``")) +
                                QStringLiteral("`.");
            // With database shop the prefix is "`shop`.", so nextval(`shop`.`s1`) becomes
            // nextval(`s1`).
            for (const auto &f : table->Fields)
                if (side->ConnectionOptions.DatabaseName.size() > 0 && f->DefaultValue.contains(own))
                    f->DefaultValue.replace(own, QString());
            side->AddObj(table.release(), true);
        } else {
            auto view = std::make_unique<TViwData>(side);
            view->ObjName = name;
            AddToLog(QStringLiteral("View: ") + name);
            view->ObjText = text;
            m_parser->ParseObjText(view.get());
            view->ObjName = name;
            side->AddObj(view.release(), true);
        }
        // Lets pending events through after each object; a stop requested by one of them is seen
        // at the top of the next turn.
        dbcMsg::ProcessMessages();
    }
    m_query->Close();
}

// A foreign key needs an index that starts with its columns; where the
// table has none, the server makes one of the key's name itself. That
// index is the server's own: the key stands for it, and the server refuses
// to drop it while the key is there, so no script drops it.
void TMySQLDBExtract::MarkForeignKeyIndexes()
{
    TObjs *side = GetObjs();
    // Keys are collected first, so each index can be tested against them all, whatever order the
    // model holds them in. Unnamed keys are left out because the match is by name.
    std::vector<const TCtrData *> keys;
    ForEachObjOf<TCtrData>(side, okConstraints, [&](const TCtrData *c) {
        if (c->CtType == ctFKey && !c->ObjName.isEmpty())
            keys.push_back(c);
    });
    ForEachObjOf<TIdxData>(side, okIndexes, [&](TIdxData *x) {
        // An index that is unique, full text or spatial, or has a body, is not taken for the
        // server's own.
        if (x->Unique || x->FullText || x->Spatial || !x->Body.isEmpty())
            return;
        for (const TCtrData *key : keys) {
            if (key->ObjName.compare(x->ObjName, Qt::CaseInsensitive) != 0
                || key->TblName.compare(x->TblName, Qt::CaseInsensitive) != 0 || x->Flds.Count() < key->Fields.size())
                continue;
            // The key's columns must open the index in the same order: a key on (a, b) matches an
            // index on (a, b) or (a, b, c), but not one on (b, a).
            bool leading = true;
            for (int i = 0; i < key->Fields.size() && leading; ++i)
                leading = x->Flds.At(i)->ObjName.compare(key->Fields.at(i), Qt::CaseInsensitive) == 0;
            if (leading) {
                x->NoDDL = true;
                return;
            }
        }
    });
}

namespace {

// "PROCEDURE `p`(...) ..." of "CREATE DEFINER=`u`@`h` PROCEDURE `p`(...)
// ...": the text after CREATE and the definer, which is the server's
// account and no part of the routine.
QString WithoutCreateAndDefiner(const QString &Text)
{
    // Anchored at the start, so a CREATE inside the body stays. The definer is optional, and its
    // account and host may each be back-quoted, single-quoted or bare.
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(DEFINER\\s*=\\s*(`[^`]*`|'[^']*'|[^@\\s]+)@(`[^`]*`|'[^']*'|\\S+)\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = Text;
    // Line breaks are brought to a single LF first, so that the final replacement does not double
    // the carriage return of a text that already had CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRegularExpressionMatch m = head.match(text);
    if (m.hasMatch())
        text = text.mid(m.capturedLength());
    return text.trimmed().replace(u'\n', CRLF);
}

// A back quote inside the name is doubled, so a`b becomes `a``b` and the name cannot end early.
QString BackQuoted(const QString &Name)
{
    return u'`' + QString(Name).replace(QStringLiteral("`"), QStringLiteral("``")) + u'`';
}

// The creation text "SHOW CREATE <Kind> <Name>" answers, run on Query: the
// column whose name starts with "Create" or is "SQL Original Statement";
// empty when the server gives none (no right to read the object).
QString CreationText(TDBCQuery *Query, const QString &Kind, const QString &Name)
{
    *Query->GetSQL() = QStringList{QStringLiteral("SHOW CREATE %1 %2").arg(Kind, BackQuoted(Name))};
    Query->Open();
    QString text;
    if (!Query->GetEof()) {
        // Searched by column name because the position differs between kinds. The blank in "Create
        // " matters: SHOW CREATE TRIGGER may also answer a column "Created", which holds a time.
        for (int i = 0; i < Query->FieldCount(); ++i) {
            const QString name = Query->Field(i)->FieldName();
            if (name.startsWith(QLatin1String("Create "), Qt::CaseInsensitive) ||
                name.compare(QLatin1String("SQL Original Statement"), Qt::CaseInsensitive) == 0) {
                text = Query->Field(i)->AsString();
                break;
            }
        }
    }
    // Closed before returning, so the caller can run the same query for the next object.
    Query->Close();
    return text;
}

} // namespace

void TMySQLDBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting procedures..."));
    TObjs *side = GetObjs();
    const bool caseSensitive = side->MySQLServerOptions.MySQLCompareOptions()->CaseSensitiveIdentifiers;
    *m_query->GetSQL() = QStringList{QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES "
                                                    "WHERE ROUTINE_SCHEMA = DATABASE() ORDER BY ROUTINE_NAME")};
    m_query->SetParamCheck(false);
    m_query->Open();
    std::unique_ptr<TDBCQuery> create(m_connection->CreateQuery(nullptr));
    create->SetParamCheck(false);
    // The stop is part of the loop condition, so m_query is closed on that way out as well.
    for (; !m_query->GetEof() && !TerminateRunning; m_query->Next()) {
        const QString read = m_query->Field(0)->AsString();
        const bool function = m_query->Field(1)->AsString().compare(QLatin1String("FUNCTION"), Qt::CaseInsensitive) == 0;
        const QString text =
            CreationText(create.get(), function ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"), read);
        if (text.isEmpty()) {
            // Without the right to read it the routine would look absent.
            DoErrorMessage(QStringLiteral("The text of routine %1 cannot be read.").arg(read));
            continue;
        }
        auto proc = std::make_unique<TPrcData>(side);
        proc->ObjName = caseSensitive ? read : read.toUpper();
        proc->IsFunction = function;
        // Body loses CREATE and the definer, while ObjText keeps the server's answer as it came.
        proc->Body = WithoutCreateAndDefiner(text);
        proc->ObjText = text;
        FullLog(proc->ObjName);
        side->AddObj(proc.release(), true);
        dbcMsg::ProcessMessages();
    }
    m_query->Close();
}

void TMySQLDBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    const bool caseSensitive = side->MySQLServerOptions.MySQLCompareOptions()->CaseSensitiveIdentifiers;
    *m_query->GetSQL() = QStringList{QStringLiteral(
        "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER "
        "FROM information_schema.TRIGGERS "
        "WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY EVENT_OBJECT_TABLE, ACTION_ORDER, TRIGGER_NAME")};
    m_query->SetParamCheck(false);
    m_query->Open();
    std::unique_ptr<TDBCQuery> create(m_connection->CreateQuery(nullptr));
    create->SetParamCheck(false);
    for (; !m_query->GetEof() && !TerminateRunning; m_query->Next()) {
        const QString read = m_query->Field(0)->AsString();
        const QString table = m_query->Field(1)->AsString();
        const QString text = CreationText(create.get(), QStringLiteral("TRIGGER"), read);
        if (text.isEmpty()) {
            DoErrorMessage(QStringLiteral("The text of trigger %1 cannot be read.").arg(read));
            continue;
        }
        auto trg = std::make_unique<TTrgData>(side);
        trg->ObjName = caseSensitive ? read : read.toUpper();
        // Folded by the same rule as in ExtractTbl, so the owner's name agrees with that of the
        // table in the model.
        trg->SetOwnName(caseSensitive ? table : table.toUpper());
        const QString event = m_query->Field(2)->AsString().toUpper();
        // A MySQL trigger has one event, so one member at most is added to the set.
        if (event == QLatin1String("INSERT"))
            trg->TrgEvents.include(iudInsert);
        else if (event == QLatin1String("UPDATE"))
            trg->TrgEvents.include(iudUpdate);
        else if (event == QLatin1String("DELETE"))
            trg->TrgEvents.include(iudDelete);
        // Whatever is not BEFORE counts as AFTER.
        trg->TrgTime = m_query->Field(3)->AsString().compare(QLatin1String("BEFORE"), Qt::CaseInsensitive) == 0
                           ? baBefore
                           : baAfter;
        // MySQL knows row-level triggers only.
        trg->ForEachRow = true;
        // Where it fires among the triggers of its table, time and event.
        trg->Position = int(m_query->Field(4)->AsInteger());
        trg->Body = WithoutCreateAndDefiner(text);
        trg->ObjText = text;
        FullLog(trg->ObjName);
        side->AddObj(trg.release(), true);
        dbcMsg::ProcessMessages();
    }
    m_query->Close();
    // Works on the side as a whole, so it runs once after the loop and not for each trigger.
    AssignMySQLTriggerOrder(*side);
}

// Events, and the checks MariaDB keeps with a column (those of the table
// are read with it), are named, not read.
void TMySQLDBExtract::ExtractNotRead()
{
    NameNotRead({QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE()")},
                QStringLiteral("event"));
    // Each row becomes one readable text, such as "orders.qty: `qty` > 0". LEVEL is a column of
    // MariaDB's table, and the filter on it leaves out the table-level checks.
    NameNotRead({QStringLiteral("SELECT CONCAT(TABLE_NAME, '.', CONSTRAINT_NAME, ': ', CHECK_CLAUSE) "
                                "FROM information_schema.CHECK_CONSTRAINTS "
                                "WHERE CONSTRAINT_SCHEMA = DATABASE() AND LEVEL = 'Column'")},
                QStringLiteral("column check"));
    ReportNotRead();
}

// Linking needs the objects of every chosen kind in the model, because a body may name one that
// was read after it.
void TMySQLDBExtract::ParseBodies()
{
    TMySQLParser linker(GetObjs());
    // This parser is separate from m_parser and is given the side's server options explicitly
    // before it links.
    linker.MySQLServerOptions.Assign(&GetObjs()->MySQLServerOptions);
    linker.OnErrorMessage = OnErrorMessage;
    linker.ProgressEnabled = false;
    AddToLog(QStringLiteral("Linking dependencies..."));
    linker.Link_Depend();
    // The linker is local and takes its messages with it, so they are copied out before it goes.
    GetMsgManager().CopyFrom(&linker.MsgManager());
}
