/*
 * Holds one database's metadata as lists of objects by kind and turns it into a creation script in
 * the dialect given by DatabaseType. A full export writes the header, then one kind after another
 * so that statements follow what they build on: each object supplies its own text through Def() or
 * CreateDef(), and the terminator, owner and description are added here. Terminator, ScriptLines
 * and the two MS SQL script settings are shared state that the extraction methods read and change
 * as they go, so the order of their calls shapes the output. A single table can be extracted with
 * its constraints, indexes and triggers by the same parts. Around this stand lookups by name, the
 * parsing of database paths and the Firebird script of the database itself.
 */
#include "dbcCompObj.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"

#include <QtCore/QSet>

#include <functional>
#include <vector>

namespace {

// The initial target of AddToLog: the pointer is valid from the start, so callers can log without
// testing it for null.
void NoLog(const QString &) {}

// QChar::isLetter would also accept letters of other scripts, but a drive letter is one of A to Z,
// in either case.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

bool TerminateRunning = false;

// To switch logging off again, point this at a function that does nothing; null would crash the
// callers that don't test it.
void (*AddToLog)(const QString &Text) = &NoLog;

void DebugLogText(const QString &) {}

// Splits a database path into server, file and protocol. The tests run from the most specific form
// to the least, and a path that fits none stays local with an empty Server and the whole text in
// Database.
void ParseDbPath(const QString &DbPath, QString &Server, QString &Database, TDBCProtocol &Protocol)
{
    // The local answer is set first, so the branches below change only what their form of path
    // requires.
    Protocol = ptLocal;
    Server.clear();
    Database = DbPath;
    const QString t = DbPath.trimmed();
    const qsizetype colon = t.indexOf(u':');
    const auto splitAt = [&](qsizetype at, TDBCProtocol protocol) {
        Protocol = protocol;
        Server = t.left(at);
        Database = t.mid(at + 1);
    };
    // Two colons mean a server in front of a path with a drive: "host:C:\db.fdb" splits at the
    // first colon into "host" and "C:\db.fdb". This comes before the single-colon test, which
    // assumes that the path has no second one.
    if (t.count(u':') >= 2) {
        splitAt(colon, ptTCP);
    } else if (t.contains(QLatin1String("\\\\"))) {
        Protocol = ptNamedPipe;
        // Skips the two leading backslashes: "\\srv\data\db.fdb" becomes server "srv" and database
        // "data\db.fdb". With no further backslash the rest is all database and Server stays
        // empty.
        const QString rest = t.mid(2);
        const qsizetype slash = rest.indexOf(u'\\');
        if (slash >= 0) {
            Server = rest.left(slash);
            Database = rest.mid(slash + 1);
        } else {
            Database = rest;
        }
    } else if (t.contains(u'@')) {
        splitAt(t.indexOf(u'@'), ptSPX);
    } else if (colon > 0 && !(colon == 1 && IsAsciiLetter(t.at(0)))) {
        // "host:/srv/db.fdb" names a server on Linux as "host:C:\db.fdb"
        // does on Windows; only a colon after a drive letter is a file
        // path's own.
        splitAt(colon, ptTCP);
    }
}

QString obj_str(int Code)
{
    switch (Code) {
    case 0:
    case 101: return QStringLiteral("relation");
    case 1:
    case 103: return QStringLiteral("view");
    case 2:
    case 106: return QStringLiteral("trigger");
    case 3: return QStringLiteral("computed");
    case 4: return QStringLiteral("validation");
    case 5:
    case 105: return QStringLiteral("procedure");
    case 6: return QStringLiteral("expression_index");
    case 7: return QStringLiteral("exception");
    case 8: return QStringLiteral("user");
    case 9: return QStringLiteral("field");
    case 10: return QStringLiteral("index");
    case 11: return QStringLiteral("count");
    case 12: return QStringLiteral("user_group");
    case 13: return QStringLiteral("sql_role");
    case 14:
    case 107: return QStringLiteral("generator");
    case 15:
    case 109: return QStringLiteral("function");
    default: return QStringLiteral("???");
    }
}

// Drops blanks at line ends and then empty lines: "a  \r\n \r\nb" becomes "a\r\nb". Blanks must go
// first, because a line of blanks becomes an empty line that the second loop can then remove. Tabs
// stay, and so do blanks at the very end with no line break after them.
QString ClearCrLf(const QString &S)
{
    QString result = S;
    const QString crLf = QStringLiteral("\r\n");
    const QString blankCrLf = QStringLiteral(" \r\n");
    const QString doubled = QStringLiteral("\r\n\r\n");
    // One pass takes a single blank off each line end, so the replacement repeats until none is
    // left.
    while (result.contains(blankCrLf))
        result.replace(blankCrLf, crLf);
    // A run of three line breaks shrinks to two in one pass, hence the second loop.
    while (result.contains(doubled))
        result.replace(doubled, crLf);
    return result;
}

// --- TObjs ----------------------------------------------------------------

namespace {

// The description mode of a Firebird export: the system tables are never
// written, so udSysTables becomes the statement form of the server version.
class DescriptionModeScope
{
public:
    // Changes the option itself, not a copy, so everything that reads it during the export sees
    // the replaced mode. Only udSysTables on Firebird is replaced: servers below st_FireBird_2x
    // get udDescribe, later ones udComment.
    explicit DescriptionModeScope(TCustomObjs &objs) : m_objs(objs)
    {
        TIBCompareOptions *options = objs.IBServerOptions.IBCompareOptions();
        m_old = options->UpdateDescriptionMode;
        if (objs.DatabaseType == dbInterBase && m_old == udSysTables)
            options->UpdateDescriptionMode =
                objs.IBServerOptions.GetServerVersion() < st_FireBird_2x ? udDescribe : udComment;
    }
    // Puts the old mode back on every way out of the scope, including an early return or an
    // exception. The TObjs must outlive this object, which holds it by reference.
    ~DescriptionModeScope() { m_objs.IBServerOptions.IBCompareOptions()->UpdateDescriptionMode = m_old; }

private:
    TCustomObjs &m_objs;
    TUpdateDescriptionType m_old;
};

} // namespace

TObjs::TObjs() = default;

TObjs::~TObjs()
{
    // The qualified name states which version runs: inside a destructor any derived part is
    // already gone, so an override there could not be reached.
    TObjs::Clear();
}

// The lists own their objects. Each list is emptied straight after its objects are deleted, so no
// dangling pointers remain in it when the next kind or the base class is cleared.
void TObjs::Clear()
{
    // A grant can be filed in no other list, so every object is freed once.
    for (int k = 0; k < okKindListCount; ++k) {
        TObjList &list = List(TObjKindList(k));
        for (int i = 0; i < list.Count(); ++i)
            delete list.Object(i);
        list.Clear();
    }
    TCustomObjs::Clear();
}

// Takes a snapshot of the text of views, procedures and triggers. Source and current definition
// start out equal, and Def() is evaluated once per object, so the objects must be fully loaded
// before this is called.
void TObjs::SetSourceDefinition()
{
    for (TObjKindList kind : {okViews, okProcedures, okTriggers}) {
        const TObjList &list = List(kind);
        for (int i = 0; i < list.Count(); ++i) {
            TDbObj *o = list.Object(i);
            o->SourceDefinition = o->Def();
            o->CurrentDefinition = o->SourceDefinition;
        }
    }
}

// Writes a SET statement only where the wanted setting differs from the one last written. After a
// header that switched both off, the first object needing quoted identifiers gets one SET ... ON
// and the following ones like it get nothing. The state is kept in this object and not in Lines,
// so all calls for one script must follow the order of its text.
void TObjs::MsCheckOptions(bool QuotedIdentifier, bool AnsiNulls, QStringList &Lines)
{
    if (DatabaseType != dbMSSQL)
        return;
    if (QuotedIdentifier != ScriptQuotedIdentifier) {
        Lines << QStringLiteral("SET QUOTED_IDENTIFIER ") + (QuotedIdentifier ? QStringLiteral("ON") : QStringLiteral("OFF")) +
                     Terminator + CRLF;
        ScriptQuotedIdentifier = QuotedIdentifier;
    }
    if (AnsiNulls != ScriptAnsiNulls) {
        Lines << QStringLiteral("SET ANSI_NULLS ") + (AnsiNulls ? QStringLiteral("ON") : QStringLiteral("OFF")) +
                     Terminator + CRLF;
        ScriptAnsiNulls = AnsiNulls;
    }
}

// Writes what follows an object's own statement: on PostgreSQL its owner, then its description,
// then those of its fields or parameters. It uses the current Terminator, which the caller must
// have set.
void TObjs::ExtractDescription(TDbObj *Obj, QStringList &Lines)
{
    if (DatabaseType == dbPostgreSQL && !Obj->OwnerName.isEmpty()) {
        QString word;
        QString extra;
        if (Obj->KindList() == okSchemas && Obj->ObjName != QLatin1String("public"))
            word = QStringLiteral("ALTER SCHEMA");
        else if (Obj->KindList() == okTables)
            word = QStringLiteral("ALTER TABLE");
        else if (Obj->KindList() == okDomains)
            word = QStringLiteral("ALTER DOMAIN");
        else if (auto proc = dynamic_cast<TPrcData *>(Obj)) {
            word = QStringLiteral("ALTER FUNCTION");
            // PostgreSQL allows several functions of one name, so the parameter list is needed to
            // say which one is meant.
            extra = proc->ParamDef(false);
        } else if (Obj->KindList() == okViews)
            word = QStringLiteral("ALTER VIEW");
        // The word stays empty for kinds without an owner statement and for the schema "public",
        // and then nothing is written.
        if (!word.isEmpty()) {
            Lines << word + u' ' + Obj->GetObjFullName() + extra + QStringLiteral(" OWNER TO ") + Obj->OwnerName +
                         Terminator;
            Lines << QString();
        }
    }
    // An object may have a description but no statement for it; the second test keeps a lone
    // terminator out of the script.
    auto describe = [&](TDbObj *o) {
        if (o->Description.isEmpty())
            return;
        const QString text = o->DescriptionDef();
        if (text.isEmpty())
            return;
        Lines << text + Terminator;
        Lines << QString();
    };
    describe(Obj);
    if (auto table = dynamic_cast<TTblData *>(Obj)) {
        for (const auto &f : table->Fields)
            describe(f.get());
    } else if (auto proc = dynamic_cast<TPrcData *>(Obj)) {
        for (const auto &p : proc->InParams)
            describe(p.get());
        for (const auto &p : proc->OutParams)
            describe(p.get());
    }
}

namespace {

// The objects of a list in the order a script must create them: a view
// after the views of the same list it selects from, a procedure after the
// procedures it calls (the engine refuses a body that names a procedure
// not yet made), otherwise in list order. A cycle keeps the list order.
std::vector<TDbObj *> extractCreationOrder(const TObjList &list, bool byDependencies)
{
    // Depth-first placement: an object goes into the order after everything it depends on. With
    // the list A, B, C and A depending on C, the result is C, A, B.
    std::vector<TDbObj *> order;
    order.reserve(size_t(list.Count()));
    if (!byDependencies) {
        for (int i = 0; i < list.Count(); ++i)
            order.push_back(list.Object(i));
        return order;
    }
    QSet<const TDbObj *> inList, placed, visiting;
    for (int i = 0; i < list.Count(); ++i)
        inList.insert(list.Object(i));
    std::function<void(TDbObj *)> place = [&](TDbObj *o) {
        // An object met again while it is still being visited closes a cycle; returning here ends
        // the recursion. Objects already placed are skipped, so each appears once.
        if (placed.contains(o) || visiting.contains(o))
            return;
        visiting.insert(o);
        for (const auto &link : o->DependsOn)
            if (link->DependObj && link->DependObj != o && inList.contains(link->DependObj))
                place(link->DependObj);
        visiting.remove(o);
        placed.insert(o);
        order.push_back(o);
    };
    for (int i = 0; i < list.Count(); ++i)
        place(list.Object(i));
    return order;
}

} // namespace

// Writes all objects of one kind to ScriptLines. Terminator is read at the time of the call, so a
// caller that needs another one for this kind must change it before and put it back after.
void TObjs::ExtractKind(TObjKindList Kind, bool BlankAfter, bool UseCreateDef, bool SetLines)
{
    for (TDbObj *o : extractCreationOrder(List(Kind), Kind == okViews || Kind == okProcedures)) {
        // The settings must come before the statement, as MS SQL stores them with the objects
        // created under them.
        if (SetLines)
            MsCheckOptions(o->QuotedIdentifier, o->AnsiNulls, ScriptLines);
        ScriptLines << (UseCreateDef ? o->CreateDef() : o->Def()) + Terminator;
        if (BlankAfter)
            ScriptLines << QString();
        ExtractDescription(o, ScriptLines);
    }
}

// Writes the whole database to ScriptLines, replacing what was there. Terminator is set here and
// keeps the plain value afterwards; it is not put back to what it was before the call.
void TObjs::ExtractMetadata()
{
    DescriptionModeScope mode(*this);
    ScriptLines.clear();
    const bool goTerm = DatabaseType == dbSybaseASA || DatabaseType == dbMSSQL || DatabaseType == dbSybaseASE;
    // For MS SQL and the Sybase servers the batch separator "go" ends each statement. It has to
    // stand on a line of its own, hence the line break in front.
    Terminator = goTerm ? CRLF + QStringLiteral("go") : QStringLiteral(";");
    // Kept because packages, procedures and triggers switch Terminator for a while.
    const QString plainTerm = Terminator;
    const bool firebird = DatabaseType == dbInterBase;
    const QString blank;

    // The header comes first: on MS SQL it also sets the state that the later MsCheckOptions calls
    // compare with.
    ExtractScriptHeader(ScriptLines);
    ScriptLines << blank;
    ExtractKind(okSchemas, true, false, false);
    ScriptLines << blank;
    ExtractKind(okFunctions, true, false, false);
    ScriptLines << blank;
    // The MS SQL rules and defaults that types and columns are bound to.
    ExtractKind(okRules, true, false, false);
    ExtractKind(okDefaults, true, false, false);
    ExtractKind(okDomains, true, false, true);
    ExtractKind(okTables, true, false, true);
    // The rules bound to columns.
    if (DatabaseType == dbMSSQL || DatabaseType == dbSybaseASE)
        ForEachObjOf<TTblData>(this, okTables, [&](TTblData *t) {
            for (const auto &f : t->Fields)
                if (!f->BoundRule.isEmpty())
                    ScriptLines << QStringLiteral("EXEC sp_bindrule '") + f->BoundRule + QStringLiteral("', '") +
                                       dbcRules::BoundColumnName(t, f.get()) + u'\'' + Terminator;
        });
    ExtractKind(okIndexes, false, false, true);
    // CREATE INDEX has no word for an inactive index: it is switched off
    // once made, or the exported database would use it.
    if (firebird)
        ForEachObjOf<TIdxData>(this, okIndexes, [&](TIdxData *x) {
            if (!x->Active)
                ScriptLines << QStringLiteral("ALTER INDEX ") + x->QuoteIdent(x->ObjName) + QStringLiteral(" INACTIVE") +
                                   Terminator;
        });
    // A package holds PL/SQL: each ends with a line "/".
    if (DatabaseType == dbOracle)
        Terminator = CRLF + u'/';
    ExtractKind(okPackages, true, false, false);
    Terminator = plainTerm;

    // Constraints: (MS SQL) defaults, then primary keys, unique keys,
    // foreign keys and checks.
    std::vector<TConstraintType> order;
    if (DatabaseType == dbMSSQL)
        order.push_back(ctDefault);
    // Foreign keys come after primary and unique keys because the key they refer to must exist
    // already, possibly in another table.
    order.insert(order.end(), {ctPKey, ctUnique, ctFKey, ctCheck});
    // Oracle keeps column-level references and named NOT NULL constraints
    // as constraints of their own.
    if (DatabaseType == dbOracle)
        order.insert(order.end(), {ctReferences, ctNotNull});
    const TObjList &ctrs = List(okConstraints);
    // The list is scanned once for each type, which groups the constraints by type and keeps the
    // list order within one. A constraint of a type not named in the order is not written.
    for (TConstraintType type : order) {
        for (int i = 0; i < ctrs.Count(); ++i) {
            auto c = static_cast<TCtrData *>(ctrs.Object(i));
            if (c->CtType != type)
                continue;
            if (!c->ObjName.isEmpty())
                ScriptLines << QStringLiteral("/* ") + c->ObjName + QStringLiteral(" */");
            if (!c->SysName.isEmpty())
                ScriptLines << QStringLiteral("/* ") + c->SysName + QStringLiteral(" */");
            MsCheckOptions(c->QuotedIdentifier, c->AnsiNulls, ScriptLines);
            ScriptLines << c->Def() + Terminator;
            ScriptLines << blank;
        }
    }
    ExtractKind(okExceptions, true, false, true);
    ScriptLines << blank;
    ExtractKind(okGenerators, false, false, true);
    ScriptLines << blank;
    ExtractKind(okViews, true, false, true);
    // Procedure and trigger bodies hold ";": Firebird's script reader needs
    // another terminator around them, Oracle ends each with "/".
    for (TObjKindList kind : {okProcedures, okTriggers}) {
        const bool any = List(kind).Count() > 0;
        if (firebird && any) {
            // This statement still ends with ";", the terminator in force until it is read; the
            // one that switches back therefore ends with "^". Both are left out when there are no
            // objects to wrap.
            ScriptLines << QStringLiteral("SET TERM ^ ;") + CRLF;
            Terminator = CRLF + u'^';
        } else if (DatabaseType == dbOracle) {
            Terminator = CRLF + u'/';
        }
        ExtractKind(kind, true, false, true);
        if (firebird && any)
            ScriptLines << QStringLiteral("SET TERM ; ^") + CRLF;
        Terminator = DatabaseType == dbOracle ? QStringLiteral(";") : plainTerm;
    }
    // PostgreSQL's conversions, operators and operator classes name
    // functions written above.
    ExtractKind(okConversions, true, false, false);
    ExtractKind(okOperators, true, false, false);
    ExtractKind(okOperatorClasses, true, false, false);
    ScriptLines << blank;
    ExtractKind(okEvents, false, true, true);
    // Roles come before the grants, which can name them along with any object written above.
    ExtractKind(okRoles, false, true, true);
    ScriptLines << blank;
    ExtractKind(okGrants, false, true, false);
    ScriptLines << blank;
    // Clears the state this script left behind, so that it does not carry over to the next
    // extraction.
    ScriptQuotedIdentifier = false;
    ScriptAnsiNulls = false;
}

// Appends the script to Strings and uses ScriptLines as a working buffer, whose former content is
// lost. Strings must not be ScriptLines itself, because that list is cleared at the end.
void TObjs::ExtractMetadata(QStringList &Strings)
{
    ScriptLines.clear();
    ExtractMetadata();
    Strings << ScriptLines;
    ScriptLines.clear();
}

// Writes one table and those of its parts named in ObjTypes, appending to Strings. An unknown
// table yields a comment in the script and no error, so the caller has to look at the text to
// notice it.
void TObjs::ExtractTable(QStringList &Strings, const QString &TableName, TCmpObjSetType ObjTypes, bool WithHeader)
{
    TTblData *table = GetTable(TableName);
    // Firebird and Oracle store unquoted names in upper case, so "customer" is tried again as
    // "CUSTOMER". The exact name goes first so that a quoted lower-case table is found.
    if (!table)
        table = GetTable(TableName.toUpper());
    if (!table) {
        Strings << QStringLiteral("/* Table \"") + TableName + QStringLiteral("\" not found */");
        return;
    }
    DescriptionModeScope mode(*this);
    const QString term = GenScriptTerm(DatabaseType);
    const QString oldTerm = Terminator;
    // The header and the descriptions read Terminator instead of the local value, so it is set for
    // the duration and restored at the end. The early return above comes before this change and
    // has nothing to restore.
    Terminator = term;
    if (WithHeader)
        ExtractScriptHeader(Strings);
    Strings << table->Def() + term;
    if (ObjTypes.contains(coDescription))
        ExtractDescription(table, Strings);

    const TObjList &ctrs = List(okConstraints);
    // The array fixes the order of the groups whatever the set holds, with keys ahead of the
    // foreign keys that may refer to them.
    const std::pair<TCmpObjType, TConstraintType> groups[] = {
        {coPrimaryKey, ctPKey}, {coUnique, ctUnique}, {coForeignKey, ctFKey}, {coCheck, ctCheck}};
    for (const auto &[kind, type] : groups) {
        if (!ObjTypes.contains(kind))
            continue;
        bool first = true;
        for (int i = 0; i < ctrs.Count(); ++i) {
            auto c = static_cast<TCtrData *>(ctrs.Object(i));
            if (c->CtType != type || !SameName(c->TblName, table->ObjName))
                continue;
            // The blank line is written with the first match, so a group without constraints
            // leaves no gap.
            if (first)
                Strings << QString();
            first = false;
            Strings << c->Def() + term;
        }
    }
    if (ObjTypes.contains(coIndex)) {
        bool first = true;
        const TObjList &idx = List(okIndexes);
        for (int i = 0; i < idx.Count(); ++i) {
            auto x = static_cast<TIdxData *>(idx.Object(i));
            if (!SameName(x->TblName, table->ObjName))
                continue;
            if (first)
                Strings << QString();
            first = false;
            Strings << x->Def() + term;
            if (ObjTypes.contains(coDescription))
                ExtractDescription(x, Strings);
        }
    }
    if (ObjTypes.contains(coTrigger)) {
        const TObjList &trgs = List(okTriggers);
        for (int i = 0; i < trgs.Count(); ++i) {
            auto t = static_cast<TTrgData *>(trgs.Object(i));
            if (!SameName(t->OwnName, table->ObjName))
                continue;
            if (DatabaseType == dbInterBase) {
                // Each trigger gets its own pair of SET TERM lines, so its description that
                // follows is again read with the normal terminator.
                Strings << QString() << QStringLiteral("SET TERM ^ ;") << QString() << t->Def() << QStringLiteral("^")
                        << QString() << QStringLiteral("SET TERM ; ^");
            } else {
                Strings << QString() << t->Def() + term;
            }
            if (ObjTypes.contains(coDescription))
                ExtractDescription(t, Strings);
        }
    }
    Terminator = oldTerm;
}

// The header names the user but never a password: the script may be saved
// or shown, and whoever runs it connects with credentials of their own.
void TObjs::ExtractScriptHeader(QStringList &Strings)
{
    const TConnectionOptions &conn = ConnectionOptions;
    switch (DatabaseType) {
    case dbInterBase: {
        if (ScriptOptions.DBCharSet) {
            const QString names = IBServerOptions.DBCharSetDef();
            if (!names.isEmpty())
                Strings << names + Terminator + CRLF;
        }
        const int dialect = IBServerOptions.SQLDialect();
        // Dialects 2 and 3 both give "SET SQL DIALECT 3"; dialect 1 gets no line.
        if (ScriptOptions.SQLDialect && (dialect == 2 || dialect == 3))
            Strings << QStringLiteral("SET SQL DIALECT 3") + Terminator + CRLF;
        const TIBDatabaseOptions *db = IBServerOptions.DatabaseOptions();
        if (ScriptOptions.Connect && !conn.DatabaseName.isEmpty()) {
            QString text = QStringLiteral("CREATE DATABASE ") + SQLString(conn.DatabaseName);
            if (!conn.UserName.isEmpty())
                text += CRLF + QStringLiteral(" USER ") + SQLString(conn.UserName);
            if (db->PageSize != 0)
                text += CRLF + QStringLiteral("PAGE_SIZE ") + QString::number(db->PageSize);
            if (!IBServerOptions.DBCharSet().isEmpty())
                text += QStringLiteral("  DEFAULT CHARACTER SET ") + IBServerOptions.DBCharSet();
            Strings << text + Terminator + CRLF;
        }
        // A major version of zero stands for an unknown one, and then no version comment is
        // written.
        if (db->ODSMajorVersion != 0)
            Strings << QStringLiteral("/* Server Version: ") + db->ServerVersion + QStringLiteral(".  ODS Version: ") +
                           QString::number(db->ODSMajorVersion) + u'.' + QString::number(db->ODSMinorVersion) +
                           QStringLiteral(". */") + CRLF;
        break;
    }
    case dbMySQL:
        if (ScriptOptions.Connect && !conn.DatabaseName.isEmpty())
            Strings << QStringLiteral("USE ") + conn.DatabaseName + Terminator + CRLF;
        break;
    case dbOracle:
        // The line is an SQL comment and shows asterisks in place of the password, so running the
        // script does not connect.
        if (ScriptOptions.Connect && !conn.UserName.isEmpty() && !conn.Password.isEmpty())
            Strings << QStringLiteral("-- CONNECT ") + conn.UserName + QStringLiteral("/*****@") + conn.DatabaseName +
                           Terminator + CRLF;
        break;
    case dbMSSQL:
        if (ScriptOptions.Connect && !conn.DatabaseName.isEmpty())
            Strings << QStringLiteral("USE ") + conn.DatabaseName + Terminator + CRLF;
        // Both flags are set to the opposite of what is wanted, so that the call below finds a
        // difference and writes both SET ... OFF lines. The script then starts from a known state
        // whatever the session had before.
        ScriptQuotedIdentifier = true;
        ScriptAnsiNulls = true;
        MsCheckOptions(false, false, Strings);
        break;
    case dbPostgreSQL:
        if (!conn.DatabaseName.isEmpty())
            Strings << QStringLiteral("/* Database: ") + conn.DatabaseName + QStringLiteral(" */") + Terminator + CRLF;
        break;
    default: break;
    }
}

TTblData *TObjs::GetTable(const QString &Key) const
{
    // The cast is unchecked and relies on the table list holding nothing but TTblData; the same
    // goes for the lookups below and their lists. An unknown name gives null.
    return static_cast<TTblData *>(FindObj(okTables, Key));
}

TViwData *TObjs::GetView(const QString &Key) const
{
    return static_cast<TViwData *>(FindObj(okViews, Key));
}

TPrcData *TObjs::GetProcedure(const QString &Key) const
{
    return static_cast<TPrcData *>(FindObj(okProcedures, Key));
}

TTrgData *TObjs::GetTrigger(const QString &Key) const
{
    return static_cast<TTrgData *>(FindObj(okTriggers, Key));
}

TGnrData *TObjs::GetGenerator(const QString &Key) const
{
    return static_cast<TGnrData *>(FindObj(okGenerators, Key));
}

TIdxData *TObjs::GetIndex(const QString &Key) const
{
    return static_cast<TIdxData *>(FindObj(okIndexes, Key));
}

TCtrData *TObjs::GetConstraint(const QString &Key) const
{
    return static_cast<TCtrData *>(FindObj(okConstraints, Key));
}

// Null means either that the table is unknown or that it has no such field; the two cases are not
// told apart.
TFldData *TObjs::GetTableField(const QString &Table, const QString &Field) const
{
    TTblData *t = GetTable(Table);
    return t ? t->Fields.Find(Field) : nullptr;
}

TFldData *TObjs::GetViewField(const QString &View, const QString &Field) const
{
    TViwData *v = GetView(View);
    return v ? v->Flds.Find(Field) : nullptr;
}

// Input parameters are searched first, so an output parameter of the same name is not reached.
TFldData *TObjs::GetProcParam(const QString &Proc, const QString &Param) const
{
    TPrcData *p = GetProcedure(Proc);
    if (!p)
        return nullptr;
    if (TFldData *f = p->InParams.Find(Param))
        return f;
    return p->OutParams.Find(Param);
}

// Roles, logins and users share one list, and a login and a user may bear the same name, so the
// type has to match as well. The first match in list order is returned, or null.
TRolData *TObjs::FindRole(const QString &Name, int UserType) const
{
    const TObjList &roles = List(okRoles);
    for (int i = 0; i < roles.Count(); ++i) {
        auto r = static_cast<TRolData *>(roles.Object(i));
        if (SameName(r->ObjName, Name) && int(r->UserType) == UserType)
            return r;
    }
    return nullptr;
}

TRolData *TObjs::GetRole(const QString &Name) const
{
    return FindRole(Name, usrRol);
}

TRolData *TObjs::GetLogin(const QString &Name) const
{
    return FindRole(Name, usrLgn);
}

TRolData *TObjs::GetUser(const QString &Name) const
{
    return FindRole(Name, usrUsr);
}

// --- TDataBaseObj ---------------------------------------------------------

TDataBaseObj::TDataBaseObj(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocDatabase;
}

QString TDataBaseObj::GetCaption() const
{
    return ConnectionOptions.DatabaseName.isEmpty() ? QStringLiteral("Database") : ConnectionOptions.DatabaseName;
}

// Gives the Firebird script of the database itself and an empty text for other servers. Its
// statements end with a fixed ";", so it does not depend on the Terminator of a running
// extraction.
QString TDataBaseObj::Def() const
{
    if (GetDatabaseType() != dbInterBase)
        return QString();
    QString text;
    const QString cs = IBServerOptions.DBCharSet();
    // SET NAMES stands ahead of CREATE DATABASE because it sets the character set for connections
    // made after it.
    if (!cs.isEmpty())
        text += QStringLiteral("SET NAMES ") + cs + u';' + CRLF;
    const int dialect = IBServerOptions.SQLDialect();
    // Here the dialect is written as it is, so 2 stays 2, unlike in the script header.
    if (dialect == 2 || dialect == 3)
        text += QStringLiteral("SET SQL DIALECT ") + QString::number(dialect) + u';' + CRLF;
    const TIBDatabaseOptions *db = IBServerOptions.DatabaseOptions();
    // Without a database name the CREATE DATABASE statement is left out, while the settings above
    // and the version comment below are still written.
    if (!ConnectionOptions.DatabaseName.isEmpty()) {
        text += QStringLiteral("CREATE DATABASE '") + ConnectionOptions.DatabaseName + u'\'' + CRLF +
                QStringLiteral("USER '") + ConnectionOptions.UserName + u'\'';
        if (db->PageSize != 0)
            text += CRLF + QStringLiteral("PAGE_SIZE ") + QString::number(db->PageSize);
        if (!cs.isEmpty())
            text += QStringLiteral("  DEFAULT CHARACTER SET ") + cs;
        text += u';' + CRLF;
    }
    if (!db->ServerVersion.isEmpty())
        text += QStringLiteral("/* Server: ") + db->ServerVersion + QStringLiteral(".  ODS: ") +
                QString::number(db->ODSMajorVersion) + u'.' + QString::number(db->ODSMinorVersion) + u'.' +
                (db->ForcedWrites ? QStringLiteral(" Forced Writes: Enabled. ") : QStringLiteral(" Forced Writes: Disabled.")) +
                QStringLiteral(" */");
    return text;
}
