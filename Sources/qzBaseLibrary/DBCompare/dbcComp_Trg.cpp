/*
 * Builds the text of trigger definitions in each server's dialect and writes the script steps that
 * empty, drop, create and alter triggers so that the target side matches the master side. The
 * header builders turn the trigger's fields into text, DefWith picks the builder for the database
 * type, and the definition methods differ mainly in the body they hand to it. The steps pair
 * triggers through RefObj and rely on the created mark, Body and RestoreBody, which earlier steps
 * change as they emit statements. MySQL takes its own path, since the firing order within a group
 * of triggers is part of the definition there.
 */
#include "dbcComp_Trg.h"

#include "dbcASAParser.h"

#include "dbcCompObj.h"
#include "dbcComp_Viw.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBOptions.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

// The Firebird trigger codes with the time, events and text each one stands for. Code 17 plus one
// is 18, binary 10010: the pair above the lowest bit is 01 (insert), the next pair is 10 (update),
// and the odd code means BEFORE. TrgTypStr works the same text out of the bits.
const TTrgType TrgTypes[14] = {
    {1, baBefore, {iudInsert}, "BEFORE INSERT"},
    {2, baAfter, {iudInsert}, "AFTER INSERT"},
    {3, baBefore, {iudUpdate}, "BEFORE UPDATE"},
    {4, baAfter, {iudUpdate}, "AFTER UPDATE"},
    {5, baBefore, {iudDelete}, "BEFORE DELETE"},
    {6, baAfter, {iudDelete}, "AFTER DELETE"},
    {17, baBefore, {iudInsert, iudUpdate}, "BEFORE INSERT OR UPDATE"},
    {18, baAfter, {iudInsert, iudUpdate}, "AFTER INSERT OR UPDATE"},
    {25, baBefore, {iudInsert, iudDelete}, "BEFORE INSERT OR DELETE"},
    {26, baAfter, {iudInsert, iudDelete}, "AFTER INSERT OR DELETE"},
    {27, baBefore, {iudUpdate, iudDelete}, "BEFORE UPDATE OR DELETE"},
    {28, baAfter, {iudUpdate, iudDelete}, "AFTER UPDATE OR DELETE"},
    {113, baBefore, {iudInsert, iudUpdate, iudDelete}, "BEFORE INSERT OR UPDATE OR DELETE"},
    {114, baAfter, {iudInsert, iudUpdate, iudDelete}, "AFTER INSERT OR UPDATE OR DELETE"},
};

namespace {

// The condition in parentheses of its own, as Oracle's WHEN wants it (the
// catalogue keeps it without them).
QString OracleWhenCondition(const QString &Condition)
{
    // An opening parenthesis at the start does not prove that the whole condition is enclosed. The
    // scan finds the parenthesis that closes the first one: in "(a = 1)" it is the last character
    // and the text stays as it is, while in "(a) or (b)" it comes early and the result is "((a) or
    // (b))".
    const QString text = Condition.trimmed();
    if (text.startsWith(u'(')) {
        int depth = 0;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Parentheses inside a string literal do not count. A doubled quote within a literal
            // flips the flag twice and so leaves it unchanged.
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && c == u'(')
                ++depth;
            else if (!quoted && c == u')' && --depth == 0)
                return i == text.size() - 1 ? text : u'(' + text + u')';
        }
    }
    // Reached when the text does not start with a parenthesis, or when the first one is never
    // closed.
    return u'(' + text + u')';
}

// Reads one event from the lowest two bits and ignores the higher ones, so callers can shift the
// code without masking it. Zero means no event and gives an empty string.
QString TrgEventWord(int bits)
{
    switch (bits & 3) {
    case 1: return QStringLiteral("INSERT");
    case 2: return QStringLiteral("UPDATE");
    case 3: return QStringLiteral("DELETE");
    default: return QString();
    }
}

// True for triggers that hang on the database or the whole server instead of a table. In the MS
// SQL texts these are written without a schema, and their events come from DbEvent, not TrgEvents.
bool OwnedByServer(const QString &ownName)
{
    return ownName == QLatin1String("DATABASE") || ownName == QLatin1String("ALL SERVER");
}

} // namespace

TTrgData::TTrgData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocTrigger;
}

// Stores the owner's name and resolves it to an object of this trigger's own side, looking among
// the tables first and the views second. The look-up is repeated for an unchanged name as long as
// no owner was found, so a trigger read before its table can be resolved by a later call.
void TTrgData::SetOwnName(const QString &Name)
{
    if ((Name != OwnName || !OwnObj) && Objs) {
        // SQL Anywhere objects are looked up by their name together with their owner's, so
        // OwnerName has to be set before this call.
        const QString key = GetDatabaseType() == dbSybaseASA ? ASAObjFullName(OwnerName, Name) : Name;
        OwnObj = Objs->FindObj(okTables, key);
        if (!OwnObj)
            OwnObj = Objs->FindObj(okViews, key);
    }
    // Assigned last because the test above compares the new name with the old one.
    OwnName = Name;
}

void TTrgData::Assign(const TTrgData &Other)
{
    ObjCode = Other.ObjCode;
    ObjName = Other.ObjName;
    // Goes through the setter so that OwnObj is looked up on this trigger's side; copying the
    // pointer would tie it to an object of the other side.
    SetOwnName(Other.OwnName);
    SourceBody = Other.SourceBody;
    TrgType = Other.TrgType;
    Body = Other.Body;
    Active = Other.Active;
    TrgTime = Other.TrgTime;
    TrgEvents = Other.TrgEvents;
    Position = Other.Position;
    Description = Other.Description;
}

// Firebird codes a trigger's time in the lowest bit (odd: before) and up to
// three events in the bit pairs of the code plus one; codes beyond the
// table's 14 (database triggers, newer multi-event codes) are read the same
// way from the raw code.
QString TTrgData::TrgTypStr() const
{
    // A database trigger has no table event; its event text is in DbEvent and the code's bits are
    // not used.
    if (OwnName == QLatin1String("DATABASE"))
        return QStringLiteral("ON ") + DbEvent + CRLF;
    QString text = (TrgType % 2 == 1) ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ");
    // Code 114 is even, so AFTER; plus one it is 115. Shifted by 1 its low pair is 1 (INSERT), by
    // 3 it is 2 (UPDATE), by 5 it is 3 (DELETE), which gives "AFTER INSERT OR UPDATE OR DELETE".
    const int code = TrgType + 1;
    text += TrgEventWord(code >> 1);
    for (int shift : {3, 5}) {
        const QString word = TrgEventWord(code >> shift);
        if (!word.isEmpty())
            text += QStringLiteral(" OR ") + word;
    }
    return text;
}

// The order is fixed as insert, update, delete, whatever order the events were read in, so equal
// sets of events give equal text when definitions are compared.
QString TTrgData::EventWords(const QString &Separator) const
{
    QStringList words;
    if (TrgEvents.contains(iudInsert))
        words << QStringLiteral("INSERT");
    if (TrgEvents.contains(iudUpdate))
        words << QStringLiteral("UPDATE");
    if (TrgEvents.contains(iudDelete))
        words << QStringLiteral("DELETE");
    return words.join(Separator);
}

// Everything before the body, which brings its own AS. A database trigger has no FOR clause; its
// event is written by TrgTypStr.
QString TTrgData::Ib_HeaderDef() const
{
    QString text = QStringLiteral("CREATE TRIGGER ") + QuoteIdent(ObjName);
    if (OwnName == QLatin1String("DATABASE"))
        text += CRLF;
    else
        text += QStringLiteral(" FOR ") + QuoteIdent(OwnName) + CRLF;
    text += Active ? QStringLiteral("ACTIVE ") : QStringLiteral("INACTIVE ");
    text += TrgTypStr();
    text += QStringLiteral(" POSITION ") + QString::number(Position) + u' ' + CRLF;
    return text;
}

QString TTrgData::ASAHeaderDef() const
{
    QString text = QStringLiteral("CREATE TRIGGER ") + CRLF + ObjName + u' ';
    const QString owner = OwnerName.isEmpty() ? QString() : OwnerName + u'.';
    // The Transact-SQL form has a shorter header: the table and the events, without order, aliases
    // or row and statement clauses. ASADef adds the AS that this form needs before the body.
    if (TSqlForm == 1)
        return text + QStringLiteral("ON ") + owner + QuoteIdent(OwnName) + CRLF + QStringLiteral("  FOR ") +
               EventWords(QStringLiteral(", ")) + CRLF;
    if (TrgTime == baBefore)
        text += QStringLiteral("BEFORE ");
    else if (TrgTime == baAfter)
        text += QStringLiteral("AFTER ");
    QStringList events;
    if (TrgEvents.contains(iudInsert))
        events << QStringLiteral("INSERT");
    if (TrgEvents.contains(iudUpdate)) {
        QString update = QStringLiteral("UPDATE");
        // Each column carries its own leading blank, so columns a and b come out as " OF a, b"
        // with the names quoted as QuoteIdent decides.
        if (!UpdCols.isEmpty()) {
            QStringList cols;
            for (const QString &c : UpdCols)
                cols << u' ' + QuoteIdent(c);
            update += QStringLiteral(" OF") + cols.join(u',');
        }
        events << update;
    }
    if (TrgEvents.contains(iudDelete))
        events << QStringLiteral("DELETE");
    text += events.join(QStringLiteral(", "));
    // Zero means that no order was given, and the clause is left out.
    if (Position != 0)
        text += QStringLiteral(" ORDER ") + QString::number(Position);
    text += QStringLiteral(" ON") + CRLF + owner + OwnName + CRLF;
    // REFERENCING is written once and only if at least one alias exists, as the word alone would
    // be a syntax error.
    if (!OldAlias.isEmpty() || !NewAlias.isEmpty() || !RemoteAlias.isEmpty()) {
        text += QStringLiteral("REFERENCING");
        if (!OldAlias.isEmpty())
            text += QStringLiteral(" OLD AS ") + QuoteIdent(OldAlias);
        if (!NewAlias.isEmpty())
            text += QStringLiteral(" NEW AS ") + QuoteIdent(NewAlias);
        if (!RemoteAlias.isEmpty())
            text += QStringLiteral(" REMOTE AS ") + QuoteIdent(RemoteAlias);
        text += CRLF;
    }
    if (ForEachRow)
        text += QStringLiteral("FOR EACH ROW") + CRLF;
    if (ForEachStatement)
        text += QStringLiteral("FOR EACH STATEMENT") + CRLF;
    return text;
}

// Alter changes only the first word; the rest of the header is shared, so CREATE and ALTER cannot
// drift apart. The header ends with AS, which is why bodies for this dialect start without it.
QString TTrgData::MSSQLHeaderDef(bool Alter) const
{
    QString text = Alter ? QStringLiteral("ALTER ") : QStringLiteral("CREATE ");
    text += QStringLiteral("TRIGGER ");
    QString events;
    if (OwnedByServer(OwnName)) {
        text += QuoteIdent(ObjName) + QStringLiteral(" ON ") + OwnName;
        events = DbEvent;
    } else {
        text += GetObjFullName() + QStringLiteral(" ON ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') +
                QuoteIdent(OwnName);
        events = EventWords(QStringLiteral(", "));
    }
    if (TrgTime == baAfter)
        text += CRLF + QStringLiteral(" AFTER ");
    else if (TrgTime == baFor)
        text += CRLF + QStringLiteral(" FOR ");
    else if (TrgTime == baInsteadOf)
        text += CRLF + QStringLiteral(" INSTEAD OF ");
    text += events + CRLF;
    if (WithAppend)
        text += QStringLiteral(" WITH APPEND") + CRLF;
    if (NotForReplication)
        text += QStringLiteral(" NOT FOR REPLICATION") + CRLF;
    return text + QStringLiteral(" AS") + CRLF;
}

QString TTrgData::OracleHeaderDef() const
{
    const QString schema = Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.';
    QString text = QStringLiteral("CREATE OR REPLACE TRIGGER ") + schema + QuoteIdent(ObjName) + CRLF;
    if (TrgTime == baBefore)
        text += QStringLiteral("  BEFORE ");
    else if (TrgTime == baAfter)
        text += QStringLiteral("  AFTER ");
    else if (TrgTime == baInsteadOf)
        text += QStringLiteral("  INSTEAD OF ");
    QString events;
    // Each event is written with a trailing "OR ", and the last one is cut off below. Insert plus
    // update of column A gives "INSERT OR UPDATE  OF A OR ", and dropping four characters leaves
    // "INSERT OR UPDATE  OF A".
    if (TrgEvents.contains(iudInsert))
        events += QStringLiteral("INSERT OR ");
    if (TrgEvents.contains(iudUpdate)) {
        events += QStringLiteral("UPDATE ");
        if (!UpdCols.isEmpty()) {
            QStringList cols;
            for (const QString &c : UpdCols)
                cols << QuoteIdent(c);
            events += QStringLiteral(" OF ") + cols.join(QStringLiteral(", ")) + u' ';
        }
        events += QStringLiteral("OR ");
    }
    if (TrgEvents.contains(iudDelete))
        events += QStringLiteral("DELETE OR ");
    // Removes the final " OR " with both of its blanks; on an empty string it does nothing.
    events.chop(4);
    text += events + QStringLiteral(" ON ") + schema + QuoteIdent(OwnName) + CRLF;
    if (!NewAlias.isEmpty() || !OldAlias.isEmpty() || !ParentAlias.isEmpty()) {
        text += QStringLiteral("  REFERENCING");
        if (!NewAlias.isEmpty())
            text += QStringLiteral(" NEW AS ") + QuoteIdent(NewAlias);
        if (!OldAlias.isEmpty())
            text += QStringLiteral(" OLD AS ") + QuoteIdent(OldAlias);
        if (!ParentAlias.isEmpty())
            text += QStringLiteral(" PARENT AS ") + QuoteIdent(ParentAlias);
        text += CRLF;
    }
    if (ForEachRow)
        text += QStringLiteral("  FOR EACH ROW") + CRLF;
    if (ForEachStatement)
        text += QStringLiteral("  FOR EACH STATEMENT") + CRLF;
    // The condition may come without its enclosing parentheses, so it passes through
    // OracleWhenCondition instead of being written as it stands.
    if (!WhenCond.isEmpty())
        text += QStringLiteral("  WHEN ") + OracleWhenCondition(WhenCond) + CRLF;
    return text;
}

QString TTrgData::PGHeaderDef() const
{
    QString text = QStringLiteral("CREATE TRIGGER ") + QuoteIdent(ObjName) + CRLF;
    text += TrgTime == baBefore ? QStringLiteral("  BEFORE") : QStringLiteral("  AFTER");
    // UPDATE OF columns: the trigger fires only when they are updated.
    QString events = EventWords(QStringLiteral(" OR "));
    if (!UpdCols.isEmpty() && TrgEvents.contains(iudUpdate)) {
        QStringList columns;
        for (const QString &c : UpdCols)
            columns << QuoteIdent(c);
        // The event text holds the word UPDATE once, and replace does not search the text it has
        // put in, so a column whose own name contains UPDATE does no harm.
        events.replace(QStringLiteral("UPDATE"), QStringLiteral("UPDATE OF ") + columns.join(QStringLiteral(", ")));
    }
    text += u' ' + events + CRLF + QStringLiteral("  ON ") + QuoteIdent(Schema) + u'.' + QuoteIdent(OwnName) + CRLF;
    if (ForEachRow)
        text += QStringLiteral("  FOR EACH ROW") + CRLF;
    if (ForEachStatement)
        text += QStringLiteral("  FOR EACH STATEMENT") + CRLF;
    if (!WhenCond.isEmpty())
        text += QStringLiteral("  WHEN ") + WhenCond + CRLF;
    return text;
}

QString TTrgData::DB2HeaderDef() const
{
    QString text = QStringLiteral("CREATE TRIGGER ") + QuoteIdent(ObjName) + CRLF;
    text += TrgTime == baBefore ? QStringLiteral("  NO CASCADE BEFORE") : QStringLiteral("  AFTER");
    text += u' ' + EventWords(QStringLiteral(" OR "));
    if (!UpdCols.isEmpty())
        text += QStringLiteral(" OF ") + UpdCols.join(QStringLiteral(", "));
    text += QStringLiteral(" ON ") + QuoteIdent(OwnName) + CRLF;
    if (!NewAlias.isEmpty() || !OldAlias.isEmpty() || !NewTableAlias.isEmpty() || !OldTableAlias.isEmpty()) {
        text += QStringLiteral("  REFERENCING") + CRLF;
        if (!NewAlias.isEmpty())
            text += QStringLiteral("  NEW AS ") + NewAlias + CRLF;
        if (!OldAlias.isEmpty())
            text += QStringLiteral("  OLD AS ") + OldAlias + CRLF;
        if (!NewTableAlias.isEmpty())
            text += QStringLiteral("  NEW_TABLE AS ") + NewTableAlias + CRLF;
        if (!OldTableAlias.isEmpty())
            text += QStringLiteral("  OLD_TABLE AS ") + OldTableAlias + CRLF;
    }
    if (ForEachRow)
        text += QStringLiteral("  FOR EACH ROW");
    if (ForEachStatement)
        text += QStringLiteral("  FOR EACH STATEMENT");
    // The mode is written in every case, so Db2Mode has to be filled before a definition is built.
    text += QStringLiteral(" MODE ") + Db2Mode + CRLF;
    if (!WhenCond.isEmpty())
        text += QStringLiteral("  WHEN ") + WhenCond + CRLF;
    return text;
}

QString TTrgData::Ib_Def(const QString &Body) const { return Ib_HeaderDef() + Body; }

QString TTrgData::ASADef(const QString &Body) const
{
    // Only the Transact-SQL form gets an AS here; in the other form the body follows the header
    // directly.
    return ASAHeaderDef() + (TSqlForm == 1 ? QStringLiteral("  AS") + CRLF : QString()) + Body;
}

QString TTrgData::MSSQLDef(const QString &Body) const
{
    // The parameter hides the member of the same name. Without a body to put after a header, the
    // trigger's stored text is used whole.
    return Body.isEmpty() ? ObjText : MSSQLHeaderDef(false) + Body;
}

QString TTrgData::OracleDef(const QString &Body) const { return OracleHeaderDef() + Body; }

QString TTrgData::PGDef(const QString &Body) const { return PGHeaderDef() + Body; }

QString TTrgData::DB2Def(const QString &Body) const { return DB2HeaderDef() + Body; }

// The one place where a body becomes a full definition. Def, SourceDef and EmptyDef all pass
// through it, so their results differ only by the body and can be compared with each other. Types
// without a case of their own get the Firebird form.
QString TTrgData::DefWith(const QString &Text) const
{
    switch (GetDatabaseType()) {
    case dbMSSQL:
    case dbSybaseASE: return MSSQLDef(Text);
    case dbOracle: return OracleDef(Text);
    case dbSybaseASA: return ASADef(Text);
    case dbPostgreSQL: return PGDef(Text);
    case dbDB2: return DB2Def(Text);
    // MySQL: the trigger's whole text after CREATE, as the server shows it,
    // with its place among the triggers of its group.
    case dbMySQL: {
        // Text already holds the trigger's name, time, event and table, so the order clause has to
        // be put inside it. "TRIGGER b ... FOR EACH ROW SET ..." with the clause "FOLLOWS a"
        // becomes "CREATE TRIGGER b ... FOR EACH ROW FOLLOWS a SET ...". Only the first match
        // counts, so the same words later in the body stay untouched.
        QString text = QStringLiteral("CREATE ") + Text;
        if (!OrderClause.isEmpty()) {
            static const QRegularExpression row(QStringLiteral("\\bFOR\\s+EACH\\s+ROW\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = row.match(text);
            if (m.hasMatch())
                text.insert(m.capturedEnd(), u' ' + OrderClause);
        }
        return text;
    }
    default: return Ib_Def(Text);
    }
}

QString TTrgData::Def() const
{
    return DefWith(Body);
}

// SourceDef reads the body the trigger had in the database; a trigger read
// without one takes its current body as that.
QString TTrgData::SourceDef() const
{
    // The first call fixes the source body, and later changes to Body no longer reach it. For a
    // trigger read without one, that call has to come before AssignEmptyBody, or the emptied body
    // would be kept as the source.
    auto self = const_cast<TTrgData *>(this);
    if (self->SourceBody.isEmpty())
        self->SourceBody = Body;
    return DefWith(SourceBody);
}

// A body that does nothing and names no table, view or column, so a trigger holding it stands in
// the way of no other change. Comparing Body with this text is also how the other methods
// recognise an emptied trigger. The MS SQL text has no AS because the header ends with it; the
// other text brings its own.
QString TTrgData::EmptyBody() const
{
    if (GetDatabaseType() == dbMSSQL)
        return QStringLiteral(" declare @i integer;") + CRLF + QStringLiteral("begin set @i = 0; end");
    return QStringLiteral(" AS Declare variable I integer;") + CRLF + QStringLiteral("BEGIN I = 0; END");
}

// With the body held constant, two of these texts differ only where the headers do;
// GenScriptTrigAlter uses that to tell a header change from a body change.
QString TTrgData::EmptyDef() const
{
    return DefWith(EmptyBody());
}

// MS SQL repeats the whole header. The other form names only the trigger and gives its new body,
// so time, events and position stay as they are on the server, and a change of those needs a drop
// and a create.
QString TTrgData::AlterDef() const
{
    if (GetDatabaseType() == dbMSSQL)
        return MSSQLHeaderDef(true) + Body;
    return QStringLiteral("ALTER TRIGGER ") + QuoteIdent(ObjName) + CRLF + Body;
}

QString TTrgData::DropDef() const
{
    QString text = QStringLiteral("DROP TRIGGER ");
    switch (GetDatabaseType()) {
    case dbSybaseASA:
        return text + QuoteIdent(OwnerName) + u'.' + QuoteIdent(OwnName) + u'.' + QuoteIdent(ObjName);
    case dbPostgreSQL:
        // PostgreSQL trigger names are unique only within their table, so the table has to be
        // named.
        return text + QuoteIdent(ObjName) + QStringLiteral(" ON ") + QuoteIdent(Schema) + u'.' + QuoteIdent(OwnName);
    case dbMSSQL:
        if (OwnedByServer(OwnName))
            return text + QuoteIdent(ObjName) + QStringLiteral(" ON ") + OwnName;
        // A trigger on a table is dropped as on Oracle, by its schema and name.
        [[fallthrough]];
    case dbOracle: return text + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + QuoteIdent(ObjName);
    default: return text + QuoteIdent(ObjName);
    }
}

// Marks both triggers of a pair, so it can be called from either side. The partner's field is set
// directly, since calling its setter would come back here without end.
void TTrgData::SetRestoreBody(bool Value)
{
    RestoreBody = Value;
    if (auto ref = dynamic_cast<TTrgData *>(RefObj))
        ref->RestoreBody = Value;
}

void TTrgData::AssignEmptyBody()
{
    // A trigger that does not exist at this point of the script cannot be altered, and one already
    // emptied needs no second statement.
    if (!GetObjCreated() || Body == EmptyBody())
        return;
    // Has to precede AlterDef below, which writes the current Body.
    Body = EmptyBody();
    // The emptied body uses nothing any more, so its links must not hold up later changes to those
    // objects.
    for (auto &link : DependsOn)
        link->Active = false;
    // The mark makes GenScriptTrigAlter write the body again even when SameDef finds the two
    // triggers equal; without it an unchanged trigger would stay empty in the target.
    if (auto m = dynamic_cast<TTrgData *>(FindInMaster(okTriggers, ObjName)))
        m->SetRestoreBody(true);
    if (TCustomSQLExec *exec = GetSQLExec())
        exec->Add(AlterDef(), stTrigger, ObjName, dboTrigger, odbAlter);
}

// The other triggers of a view cannot keep using what this one's going
// away may change; their bodies are emptied first.
void TTrgData::DoBeforeDrop()
{
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    // Only triggers on a view are concerned; for a table's trigger no view is found and just the
    // inherited work is done.
    if (TDbObj *view = target ? target->FindObj(okViews, OwnName) : nullptr) {
        for (auto &link : view->UsedBy) {
            auto other = dynamic_cast<TTrgData *>(link->DependObj);
            // Leaves out inactive links, users that are not triggers, this trigger and its
            // namesake, and triggers already dropped or emptied.
            if (!link->Active || !other || other == this || other->ObjName == ObjName || !other->GetObjCreated() ||
                other->Body == other->EmptyBody())
                continue;
            other->AssignEmptyBody();
            link->Active = false;
        }
    }
    TDbObj::DoBeforeDrop();
}

// --- steps ----------------------------------------------------------------

namespace dbcTriggers {

namespace {

// The trigger on the other side that this one is paired with; null when there is none.
TTrgData *TriggerPartner(const TTrgData *t)
{
    return dynamic_cast<TTrgData *>(t->RefObj);
}

// Depends on the owner resolved by SetOwnName: a trigger whose owner was not found counts as not
// owned by a view.
bool OwnedByView(const TTrgData *t)
{
    return dynamic_cast<const TViwData *>(t->OwnObj) != nullptr;
}

// Writes the description for SQL Anywhere and Firebird; for other servers it does nothing, so
// callers need not check the type.
void Describe(TCustomSQLExec *Exec, TTrgData *t)
{
    switch (t->GetDatabaseType()) {
    case dbSybaseASA:
        Exec->Add(QStringLiteral("COMMENT ON TRIGGER ") + t->ObjName + QStringLiteral(" IS ") +
                      ScriptQuotedStr(t->Description, dbSybaseASA),
                  stStatement, t->ObjName, dboTrigger, odbDescription);
        break;
    case dbInterBase: Exec->AddDescription(t); break;
    default: break;
    }
}

} // namespace

// Empties the bodies of the target's view triggers that have no counterpart in the master. They
// are to be dropped, so unlike AssignEmptyBody this sets no restore mark. The two unused
// parameters keep the signature equal to that of the drop and create steps.
void GenScriptDropTrgEmpty(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    Q_UNUSED(Master);
    Q_UNUSED(CompareObjects);
    ForEachObjOf<TTrgData>(Target, okTriggers, [&](TTrgData *t) {
        if (t->NoDDL || TriggerPartner(t) || !OwnedByView(t) || t->Body.trimmed() == t->EmptyBody().trimmed())
            return;
        // Set before AlterDef builds its text from it, and it also keeps a second run from
        // emptying the trigger again.
        t->Body = t->EmptyBody();
        Exec->AddComment(t->GenComment(QStringLiteral("Empty trigger body before drop...")));
        Exec->Add(t->AlterDef(), stTrigger, t->ObjName, dboTrigger, odbEmptyDrop);
    });
}

// Drops the target's triggers that have no counterpart. Those dropped earlier, for instance along
// with their table, are no longer marked as created and are passed over.
void GenScriptTrigDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    Q_UNUSED(Master);
    Q_UNUSED(CompareObjects);
    TScriptGroup group(Exec, QString());
    ForEachObjOf<TTrgData>(Target, okTriggers, [&](TTrgData *t) {
        if (t->NoDDL || TriggerPartner(t) || !t->GetObjCreated())
            return;
        // The heading and the group start with the first trigger really dropped, so a run without
        // any leaves no empty heading in the script.
        if (!group.Begun())
            Exec->AddComment(t->GenComment(QStringLiteral("Drop Trigger...")));
        group.Begin();
        t->DropDependDef();
    });
    group.End();
}

namespace {

// The triggers of each group (MySQLTriggerGroup) of a side in their order;
// with CreatedOnly, those the script has not dropped.
QHash<QString, std::vector<TTrgData *>> MySQLTriggerGroups(TCustomObjs *Side, bool CreatedOnly)
{
    QHash<QString, std::vector<TTrgData *>> groups;
    ForEachObjOf<TTrgData>(Side, okTriggers, [&](TTrgData *t) {
        if (!CreatedOnly || t->GetObjCreated())
            groups[MySQLTriggerGroup(*t)].push_back(t);
    });
    // The sort is stable, so triggers with equal positions keep the order in which the side lists
    // them.
    for (auto &g : groups)
        std::stable_sort(g.begin(), g.end(), [](const TTrgData *a, const TTrgData *b) { return a->Position < b->Position; });
    return groups;
}

// MySQL fires the triggers of a table's time and event in the order they
// were made in, or as FOLLOWS and PRECEDES placed them. A group whose
// triggers or order differ is made again whole, in the master's order,
// each trigger after the one before it: its new triggers and changed ones
// take their places, and none of the others moves.
void MySQLTrigCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    const auto masterGroups = MySQLTriggerGroups(Master, false);
    const auto targetGroups = MySQLTriggerGroups(Target, true);
    QStringList keys = masterGroups.keys();
    // A hash has no fixed order of keys; sorting them gives the same script on each run.
    keys.sort();
    TScriptGroup group(Exec, QString());
    for (const QString &key : keys) {
        const std::vector<TTrgData *> &wanted = masterGroups.value(key);
        const std::vector<TTrgData *> present = targetGroups.value(key);
        // Both sides are compared place by place, so a pure change of order counts as a difference
        // too. Groups found only in the target are not visited: their triggers either have no
        // counterpart and belong to GenScriptTrigDrop, or have moved and are dropped with their
        // new group below.
        bool same = wanted.size() == present.size();
        for (size_t i = 0; same && i < wanted.size(); ++i)
            same = !wanted[i]->NoDDL && wanted[i]->Objs->SameName(wanted[i]->ObjName, present[i]->ObjName) &&
                   wanted[i]->SameDef(*present[i]);
        // A group comes into being with its first trigger, so front always exists.
        if (same || wanted.front()->NoDDL)
            continue;
        if (!group.Begun())
            Exec->AddComment(wanted.front()->GenComment(QStringLiteral("Create trigger...")));
        group.Begin();
        // With a, b in the target and a, c, b in the master, a and b are dropped, then a, c and b
        // are created in that order. All drops come before the first create, as a trigger's name
        // must be free before it is used again.
        for (TTrgData *t : present)
            t->DropDependDef();
        // A trigger moved here from another time or event goes from there.
        for (TTrgData *m : wanted)
            if (TTrgData *c = TriggerPartner(m); c && c->GetObjCreated())
                c->DropDependDef();
        for (TTrgData *m : wanted) {
            // A trigger to be made again may still count as created from before, so the mark is
            // cleared first.
            m->SetObjCreated(false);
            m->CreateDependDef();
            // The target holds the master's trigger now.
            if (auto c = TriggerPartner(m)) {
                // Body and order clause are all that DefWith uses for MySQL, so copying both gives
                // the pair the same definition for the steps that follow.
                c->Body = m->Body;
                c->OrderClause = m->OrderClause;
            }
            if (CompareObjects.contains(coDescription) && !m->Description.isEmpty())
                Describe(Exec, m);
        }
    }
    group.End();
}

} // namespace

// Creates the master's triggers that have no counterpart, except those an earlier step has already
// created. MySQL is handled by whole groups instead, which also covers changed and moved triggers.
void GenScriptTrigCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects)
{
    if (Master && Master->DatabaseType == dbMySQL) {
        MySQLTrigCreate(Master, Target, Exec, CompareObjects);
        return;
    }
    TScriptGroup group(Exec, QString());
    ForEachObjOf<TTrgData>(Master, okTriggers, [&](TTrgData *t) {
        if (t->NoDDL || TriggerPartner(t) || t->GetObjCreated())
            return;
        if (!group.Begun())
            Exec->AddComment(t->GenComment(QStringLiteral("Create trigger...")));
        group.Begin();
        t->CreateDependDef();
        if (CompareObjects.contains(coDescription) && !t->Description.isEmpty())
            Describe(Exec, t);
    });
    group.End();
}

// Firebird alters a trigger's body in place from InterBase 6 on; other
// servers drop the trigger and create it again.
void GenScriptTrigAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool describe = Comparer->CompareObjects.contains(coDescription);
    const bool altersInPlace = Comparer->DatabaseType == dbInterBase &&
                               Comparer->IBServerOptions.GetServerVersion() >= st_InterBase_6x;
    bool changedAny = false;
    ForEachObjOf<TTrgData>(Comparer->GetMObjs(), okTriggers, [&](TTrgData *m) {
        if (m->NoDDL)
            return;
        TTrgData *c = TriggerPartner(m);
        bool changed = false;
        if (c) {
            // A trigger is written again in three cases: its definition differs, its body was
            // emptied for the sake of other changes, or, without a counterpart, the script created
            // it with a body other than its final one.
            if (!c->SameDef(*m)) {
                exec->AddComment(m->GenComment(QStringLiteral("Alter exist trigger...")));
                changed = true;
            } else if (m->RestoreBody) {
                changed = true;
            }
        } else if (m->GetObjCreated() && m->CreatedBody != m->Body) {
            exec->AddComment(m->GenComment(QStringLiteral("Alter created trigger...")));
            changed = true;
        }
        if (!changed) {
            // With the definition unchanged, a differing description is still brought over, even
            // an empty one.
            if (describe && c && c->Description != m->Description)
                exec->AddDescription(m);
            return;
        }
        changedAny = true;
        // The headers differ, and the short ALTER form cannot change a header, so the trigger is
        // dropped and created anew.
        if (c && c->EmptyDef() != m->EmptyDef()) {
            c->DropDependDef();
            m->CreateDependDef();
        } else if (altersInPlace) {
            // The header is the same, so the body alone is sent, and only if it differs or has to
            // be restored.
            if (!c || c->Body != m->Body || m->RestoreBody) {
                m->DoBeforeCreate();
                exec->Add(m->AlterDef(), stTrigger, m->ObjName, dboTrigger, odbAlter);
                m->DoAfterCreate();
            }
        } else {
            if (c)
                c->DropDependDef();
            m->DoBeforeCreate();
            // A trigger without a counterpart gets here only because the script created it, so it
            // exists and is altered; one that is not marked as created gets its full definition.
            if (m->GetObjCreated()) {
                exec->Add(m->AlterDef(), stTrigger, m->ObjName, dboTrigger, odbCreate);
            } else {
                exec->Add(m->Def(), stTrigger, m->ObjName, dboTrigger, odbCreate);
                m->DoAfterCreate();
            }
        }
        // Clears the mark on both sides, so the body is not restored a second time.
        m->SetRestoreBody(false);
        if (describe && !m->Description.isEmpty())
            exec->AddDescription(m);
    });
    if (changedAny)
        exec->AddComment(CRLF);
}

} // namespace dbcTriggers

// The key of the triggers that MySQL fires one after another: same table, same time, same event.
// The last part has one digit each for insert, update and delete, so an update trigger's key ends
// in "/010".
QString MySQLTriggerGroup(const TTrgData &Trigger)
{
    return Trigger.OwnName + u'/' + QString::number(int(Trigger.TrgTime)) + u'/' +
           QString::number(Trigger.TrgEvents.contains(iudInsert)) + QString::number(Trigger.TrgEvents.contains(iudUpdate)) +
           QString::number(Trigger.TrgEvents.contains(iudDelete));
}

// Turns positions into order clauses. Triggers a, b, c at positions 1, 2, 3 get no clause,
// "FOLLOWS a" and "FOLLOWS b". It has to run before definitions are compared or written, since
// DefWith puts the clause into them, and each trigger can only be created after the one its clause
// names.
void AssignMySQLTriggerOrder(TCustomObjs &Side)
{
    QHash<QString, std::vector<TTrgData *>> groups;
    ForEachObjOf<TTrgData>(&Side, okTriggers, [&](TTrgData *t) { groups[MySQLTriggerGroup(*t)].push_back(t); });
    for (auto &group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const TTrgData *a, const TTrgData *b) { return a->Position < b->Position; });
        // The first trigger's clause is emptied, not skipped, so a clause from an earlier run does
        // not survive.
        for (size_t i = 0; i < group.size(); ++i)
            group[i]->OrderClause = i == 0 ? QString() : QStringLiteral("FOLLOWS ") + group[i]->QuoteIdent(group[i - 1]->ObjName);
    }
}
