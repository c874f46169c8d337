/*
 * Writes the SQL of generators and sequences for each dialect and puts their steps into the
 * upgrade script. The create and alter steps walk the master's generators, where RefObj is the
 * target's counterpart, and the drop step walks the target's. The PostgreSQL functions expect
 * sequences filled by PGFillSequenceDefaults, so that comparing options as text finds real
 * differences. The create step has to come before the tables whose defaults draw from a sequence,
 * and the alter step after them, because it also attaches sequences to their columns.
 */
#include "dbcComp_Gnr.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

TGnrData::TGnrData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocGenerator;
    SetNoCache(false);
    SetCache(QStringLiteral("20"));
    SetMaxValue(QString());
}

void TGnrData::SetMaxValue(const QString &Value)
{
    if (Value == QStringLiteral("999999999999999999999999999")) {
        MaxValue.clear();
        NoMaxValue = true;
    } else {
        MaxValue = Value;
    }
}

void TGnrData::SetCache(const QString &Value)
{
    // The text "0" ends as an empty Cache with NoCache set, for which Def writes nocache; "50" is
    // kept and comes out as cache 50.
    if (Value == QStringLiteral("0")) {
        Cache.clear();
        SetNoCache(true);
    } else {
        Cache = Value;
    }
}

void TGnrData::SetNoCache(bool Value)
{
    // Def looks at Cache before NoCache, so a number left behind would win over nocache.
    NoCache = Value;
    if (Value)
        Cache.clear();
}

QString TGnrData::ParamDef() const
{
    if (GetDatabaseType() != dbDB2)
        return QString();
    return QStringLiteral("(START WITH ") + StartValue + QStringLiteral(", INCREMENT BY ") + IncrementBy +
           QStringLiteral(", CACHE ") + Cache + u')';
}

namespace {

QString SequenceName(const TGnrData &G)
{
    // Schema and name are quoted apart; quoting the joined text would make the dot part of a
    // single identifier.
    return (G.Schema.isEmpty() ? QString() : G.QuoteIdent(G.Schema) + u'.') + G.QuoteIdent(G.ObjName);
}

} // namespace

// PostgreSQL: every option written, so that two sequences that compare
// equal are equal.
QString TGnrData::PGSQLOptions() const
{
    // Each clause brings its own leading space, so the result can follow the name in CREATE
    // SEQUENCE and ALTER SEQUENCE alike. An integer sequence may give AS integer INCREMENT BY 1
    // MINVALUE 1 MAXVALUE 2147483647 START WITH 1 CACHE 1 NO CYCLE.
    QString text;
    if (!DataType.isEmpty())
        text += QStringLiteral(" AS ") + DataType;
    if (!IncrementBy.isEmpty())
        text += QStringLiteral(" INCREMENT BY ") + IncrementBy;
    if (!MinValue.isEmpty())
        text += QStringLiteral(" MINVALUE ") + MinValue;
    if (!MaxValue.isEmpty())
        text += QStringLiteral(" MAXVALUE ") + MaxValue;
    if (!StartValue.isEmpty())
        text += QStringLiteral(" START WITH ") + StartValue;
    if (!Cache.isEmpty())
        text += QStringLiteral(" CACHE ") + Cache;
    // Written in both cases, as an ALTER SEQUENCE without it would leave a CYCLE of the target in
    // force.
    text += Cycle ? QStringLiteral(" CYCLE") : QStringLiteral(" NO CYCLE");
    return text;
}

QString TGnrData::Def() const
{
    if (GetDatabaseType() == dbPostgreSQL)
        return QStringLiteral("CREATE SEQUENCE ") + SequenceName(*this) + PGSQLOptions();
    if (GetDatabaseType() != dbOracle)
        return QStringLiteral("CREATE GENERATOR ") + QuoteIdent(ObjName);
    QString text = QStringLiteral("CREATE SEQUENCE ") + SequenceName(*this);
    // A minimum or increment of 1 is left out, being what Oracle assumes for an ascending
    // sequence. StartValue gets no clause, as for Oracle it holds the catalogue's last number.
    if (!MinValue.isEmpty() && MinValue != u'1')
        text += CRLF + QStringLiteral("minvalue ") + MinValue;
    if (!MaxValue.isEmpty())
        text += CRLF + QStringLiteral("maxvalue ") + MaxValue;
    if (!IncrementBy.isEmpty() && IncrementBy != u'1')
        text += CRLF + QStringLiteral("increment by ") + IncrementBy;
    // With an empty Cache and NoCache unset neither clause is written, and the server chooses.
    if (!Cache.isEmpty())
        text += CRLF + QStringLiteral("cache ") + Cache;
    else if (NoCache)
        text += CRLF + QStringLiteral("nocache");
    if (Order)
        text += CRLF + QStringLiteral("order");
    if (Cycle)
        text += CRLF + QStringLiteral("cycle");
    return text;
}

// InterBase before Firebird 1 has no DROP GENERATOR: the catalogue row is
// deleted instead.
QString TGnrData::DropDef() const
{
    switch (GetDatabaseType()) {
    case dbInterBase: {
        // Without an owning collection the version counts as st_FireBird_15, which leads to DROP
        // GENERATOR.
        const TIBSQLServerVersionType version = Objs ? Objs->IBServerOptions.GetServerVersion() : st_FireBird_15;
        if (version <= st_InterBase_6x)
            return QStringLiteral("/* Drop generator: ") + QuoteIdent(ObjName) + QStringLiteral(" */") + CRLF +
                   QStringLiteral("DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ") + SQLString(ObjName);
        return QStringLiteral("DROP GENERATOR ") + QuoteIdent(ObjName);
    }
    case dbOracle: return QStringLiteral("DROP SEQUENCE ") + SequenceName(*this);
    // A sequence a column owns goes with its table or column, which the
    // script may have dropped before.
    case dbPostgreSQL:
        return (OwnedByTable.isEmpty() ? QStringLiteral("DROP SEQUENCE ") : QStringLiteral("DROP SEQUENCE IF EXISTS ")) +
               SequenceName(*this);
    default: return QString();
    }
}

// --- PostgreSQL sequence options -------------------------------------------

std::pair<QString, QString> PGSequenceLimits(const QString &Type)
{
    // These are the bounds of signed 16, 32 and 64 bit integers. Names other than smallint and
    // integer get the bigint pair, so int4 has to go through PGSequenceTypeName first.
    if (Type == QLatin1String("smallint"))
        return {QStringLiteral("-32768"), QStringLiteral("32767")};
    if (Type == QLatin1String("integer"))
        return {QStringLiteral("-2147483648"), QStringLiteral("2147483647")};
    return {QStringLiteral("-9223372036854775808"), QStringLiteral("9223372036854775807")};
}

QString PGSequenceTypeName(const QString &Written)
{
    // Case is ignored, so INT4 gives integer; a name outside the three families comes back in
    // lower case.
    const QString t = Written.toLower();
    if (t == QLatin1String("int2") || t == QLatin1String("smallint"))
        return QStringLiteral("smallint");
    if (t == QLatin1String("int4") || t == QLatin1String("int") || t == QLatin1String("integer"))
        return QStringLiteral("integer");
    if (t == QLatin1String("int8") || t == QLatin1String("bigint"))
        return QStringLiteral("bigint");
    return t;
}

namespace {

// What the server gives a sequence of Sequence's type and direction for
// the options left out.
struct PGSequenceDefaults
{
    QString Start;
    QString Min;
    QString Max;
};

PGSequenceDefaults DefaultsOf(const TGnrData &Sequence)
{
    // An empty increment counts as ascending. For integer and an increment of -1 the result is a
    // minimum of -2147483648, a maximum of -1 and a start of -1. The start follows the default
    // bounds, not those the sequence sets itself.
    const bool ascending = !Sequence.IncrementBy.startsWith(u'-');
    const auto [least, greatest] = PGSequenceLimits(Sequence.DataType.isEmpty() ? QStringLiteral("bigint")
                                                                                : Sequence.DataType);
    PGSequenceDefaults d;
    d.Min = ascending ? QStringLiteral("1") : least;
    d.Max = ascending ? greatest : QStringLiteral("-1");
    d.Start = ascending ? d.Min : d.Max;
    return d;
}

} // namespace

void PGFillSequenceDefaults(TGnrData &Sequence, bool NoMin, bool NoMax)
{
    // Type and increment have to be settled before DefaultsOf, which picks the bounds from them.
    if (Sequence.DataType.isEmpty())
        Sequence.DataType = QStringLiteral("bigint");
    if (Sequence.IncrementBy.isEmpty())
        Sequence.IncrementBy = QStringLiteral("1");
    const PGSequenceDefaults d = DefaultsOf(Sequence);
    if (Sequence.MinValue.isEmpty() || NoMin)
        Sequence.MinValue = d.Min;
    if (Sequence.MaxValue.isEmpty() || NoMax)
        Sequence.MaxValue = d.Max;
    // The start is taken from the bounds just settled: an ascending sequence with MINVALUE 10
    // starts at 10, not at 1.
    if (Sequence.StartValue.isEmpty())
        Sequence.StartValue = Sequence.IncrementBy.startsWith(u'-') ? Sequence.MaxValue : Sequence.MinValue;
    // A Cache already set stays, the constructor's 20 included; it has to be emptied beforehand
    // for the 1 to be filled in.
    if (Sequence.Cache.isEmpty())
        Sequence.Cache = QStringLiteral("1");
    Sequence.NoCache = false;
    Sequence.NoMinValue = false;
    Sequence.NoMaxValue = false;
}

QStringList PGSequenceOptionsSet(const TGnrData &Sequence)
{
    // An unfilled sequence would differ from the defaults by its empty values and give clauses
    // without a number. A bigint sequence filled from MINVALUE 10 alone gives START WITH 10 and
    // MINVALUE 10, since the default start is 1.
    const PGSequenceDefaults d = DefaultsOf(Sequence);
    QStringList options;
    if (Sequence.StartValue != d.Start)
        options << QStringLiteral("START WITH ") + Sequence.StartValue;
    if (Sequence.IncrementBy != u'1')
        options << QStringLiteral("INCREMENT BY ") + Sequence.IncrementBy;
    if (Sequence.MinValue != d.Min)
        options << QStringLiteral("MINVALUE ") + Sequence.MinValue;
    if (Sequence.MaxValue != d.Max)
        options << QStringLiteral("MAXVALUE ") + Sequence.MaxValue;
    if (Sequence.Cache != u'1')
        options << QStringLiteral("CACHE ") + Sequence.Cache;
    if (Sequence.Cycle)
        options << QStringLiteral("CYCLE");
    return options;
}

QStringList PGSequenceChanges(const TGnrData &From, const TGnrData &To)
{
    // Values are compared as text, so both sides have to be filled alike. DataType is not among
    // the options compared.
    QStringList changes;
    if (To.StartValue != From.StartValue)
        changes << QStringLiteral("START WITH ") + To.StartValue;
    if (To.IncrementBy != From.IncrementBy)
        changes << QStringLiteral("INCREMENT BY ") + To.IncrementBy;
    if (To.MinValue != From.MinValue)
        changes << QStringLiteral("MINVALUE ") + To.MinValue;
    if (To.MaxValue != From.MaxValue)
        changes << QStringLiteral("MAXVALUE ") + To.MaxValue;
    if (To.Cache != From.Cache)
        changes << QStringLiteral("CACHE ") + To.Cache;
    if (To.Cycle != From.Cycle)
        changes << (To.Cycle ? QStringLiteral("CYCLE") : QStringLiteral("NO CYCLE"));
    return changes;
}

QString PGSequenceIntoRange(const QString &Sequence, const TGnrData &From, const TGnrData &To)
{
    // The direction comes from To, whose range has to be met. Raising the minimum from 1 to 100
    // gives a block that moves a sequence standing at 40 to 100; lowering it from 100 to 1 gives
    // an empty text.
    const bool ascending = !To.IncrementBy.startsWith(u'-');
    const QString bound = ascending ? To.MinValue : To.MaxValue;
    bool known = false, knownBefore = false;
    const qint64 now = bound.toLongLong(&known);
    const qint64 before = (ascending ? From.MinValue : From.MaxValue).toLongLong(&knownBefore);
    // A new bound that is no 64 bit number gives no statement. An unreadable old bound still gives
    // one, as the block tests the sequence's value itself when it runs.
    if (!known || (knownBefore && (ascending ? now <= before : now >= before)))
        return QString();
    // The false given to setval marks the bound as not yet handed out, so after a move to 100 the
    // next value is 100 and not 101. All three arguments go in with one arg call, which keeps a
    // percent sign in the sequence's name from being read as a placeholder.
    return QStringLiteral("DO $$DECLARE s regclass := %1; v bigint;\r\n"
                          "BEGIN\r\n"
                          "  EXECUTE 'SELECT last_value FROM ' || s INTO v;\r\n"
                          "  IF v %2 %3 THEN PERFORM pg_catalog.setval(s, %3, false); END IF;\r\n"
                          "END$$")
        .arg(Sequence, ascending ? QStringLiteral("<") : QStringLiteral(">"), bound);
}

// --- generator steps ------------------------------------------------------

namespace dbcGenerators {

namespace {

// The group comment of Firebird generators or Oracle sequences; none for
// the other dialects.
QString KindHeader(const TCustomDBComparer *Comparer, const char *Verb)
{
    const char *kind = Comparer->DatabaseType == dbInterBase                                      ? "generator"
                       : Comparer->DatabaseType == dbOracle || Comparer->DatabaseType == dbPostgreSQL ? "sequence"
                                                                                                       : nullptr;
    return kind ? QStringLiteral("/* %1 %2... */").arg(QLatin1String(Verb), QLatin1String(kind)) : QString();
}

} // namespace

// A new generator starts where the engine starts it; the value the master
// reached is not carried over.
void GenScriptGenrCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, KindHeader(Comparer, "Create"));
    ForEachObjOf<TGnrData>(Comparer->GetMObjs(), okGenerators, [&](TGnrData *g) {
        // A generator with a counterpart is left to the alter step, and one already marked as
        // created is not written twice.
        if (g->RefObj || g->GetObjCreated())
            return;
        group.Begin();
        exec->Add(g->CreateDef(), stStatement, g->ObjName, dboGenerator, odbCreate);
        g->SetObjCreated(true);
        if (descriptions && !g->Description.isEmpty())
            exec->AddDescription(g);
    });
    group.End();
}

void GenScriptGenrAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    const bool oracle = Comparer->DatabaseType == dbOracle;
    ForEachObjOf<TGnrData>(Comparer->GetMObjs(), okGenerators, [&](TGnrData *g) {
        auto other = static_cast<TGnrData *>(g->RefObj);
        if (!other)
            return;
        if (oracle) {
            const QString head = QStringLiteral("ALTER SEQUENCE ") + Comparer->QuoteIdent(g->ObjName);
            auto alter = [&](const QString &clause) {
                exec->Add(head + clause, stStatement, g->ObjName, dboGenerator, odbAlter);
            };
            // An option empty in the master gives no statement, so the target keeps its own. An
            // increment of 5 against 1 gives increment by 5.
            if (!g->IncrementBy.isEmpty() && g->IncrementBy != other->IncrementBy)
                alter(QStringLiteral(" increment by ") + g->IncrementBy);
            if (!g->MaxValue.isEmpty() && g->MaxValue != other->MaxValue)
                alter(QStringLiteral(" maxvalue ") + g->MaxValue);
            if (g->Cycle != other->Cycle)
                alter(g->Cycle ? QStringLiteral(" cycle") : QStringLiteral(" nocycle"));
            if (g->Order != other->Order)
                alter(g->Order ? QStringLiteral(" order") : QStringLiteral(" noorder"));
            // nocache is tested first, since Cache is then empty and the second test would write
            // nothing.
            if (g->NoCache && !other->NoCache)
                alter(QStringLiteral(" nocache"));
            else if (!g->Cache.isEmpty() && g->Cache != other->Cache)
                alter(QStringLiteral(" cache ") + g->Cache);
        }
        // Comparing whole definitions covers all the options at once, and a single ALTER SEQUENCE
        // then restates them.
        if (Comparer->DatabaseType == dbPostgreSQL && g->Def() != other->Def()) {
            // The value has to move before the range narrows, or the server would refuse the ALTER
            // SEQUENCE that follows. Name and old bounds are the target's, as that is the sequence
            // the statement finds.
            if (const QString move = PGSequenceIntoRange(ScriptQuotedStr(SequenceName(*other), dbPostgreSQL) +
                                                             QStringLiteral("::regclass"),
                                                         *other, *g);
                !move.isEmpty())
                exec->Add(move, stStatement, g->ObjName, dboGenerator, odbUpdate);
            // START WITH changes the start recorded for a later RESTART here, not the value the
            // sequence has reached.
            exec->Add(QStringLiteral("ALTER SEQUENCE ") + SequenceName(*other) + g->PGSQLOptions(), stStatement,
                      g->ObjName, dboGenerator, odbAlter);
        }
        if (descriptions && g->Description != other->Description)
            exec->AddDescription(g);
    });
    // PostgreSQL: the column that owns a sequence, once the tables and
    // columns are there (a new sequence is made before them, for the
    // defaults that draw from it).
    if (Comparer->DatabaseType != dbPostgreSQL)
        return;
    ForEachObjOf<TGnrData>(Comparer->GetMObjs(), okGenerators, [&](TGnrData *g) {
        auto other = static_cast<TGnrData *>(g->RefObj);
        // Without a counterpart the sequence has just been made without an owner, so a statement
        // is needed when the master names one.
        const bool same = other ? g->OwnedByTable == other->OwnedByTable && g->OwnedByColumn == other->OwnedByColumn
                                : g->OwnedByTable.isEmpty();
        if (same || g->NoDDL)
            return;
        // The sequence's schema also qualifies the table, as PostgreSQL requires both to be in the
        // same schema. NONE detaches a sequence that has no owner in the master.
        const QString owner = g->OwnedByTable.isEmpty()
                                  ? QStringLiteral("NONE")
                                  : (g->Schema.isEmpty() ? QString() : g->QuoteIdent(g->Schema) + u'.') +
                                        g->QuoteIdent(g->OwnedByTable) + u'.' + g->QuoteIdent(g->OwnedByColumn);
        exec->Add(QStringLiteral("ALTER SEQUENCE ") + SequenceName(*g) + QStringLiteral(" OWNED BY ") + owner,
                  stStatement, g->ObjName, dboGenerator, odbAlter);
    });
}

void GenScriptGenrDrop(TCustomDBComparer *Comparer)
{
    TObjs *target = Comparer->GetTObjs();
    // The same version test as in DropDef: it tells whether the drop is a DELETE on the catalogue.
    const bool catalogueRow = target && target->DatabaseType == dbInterBase &&
                              target->IBServerOptions.GetServerVersion() <= st_InterBase_6x;
    TScriptGroup group(Comparer->GetSQLExec(), KindHeader(Comparer, "Drop"));
    ForEachObjOf<TGnrData>(target, okGenerators, [&](TGnrData *g) {
        if (g->RefObj || !g->GetObjCreated())
            return;
        group.Begin();
        g->DropDependDef();
        // The created mark is asked a second time because the drop may have cleared it; a
        // generator still marked gets no note.
        if (catalogueRow && !g->GetObjCreated())
            Comparer->ConversionNotes << QStringLiteral("Generator %1 dropped from RDB$GENERATORS").arg(g->ObjName);
    });
    group.End();
}

} // namespace dbcGenerators
