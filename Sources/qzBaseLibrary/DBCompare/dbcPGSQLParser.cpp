/*
 * Turns PostgreSQL script text into model objects, spelled the way a catalogue reader would give
 * them so that both sides compare. ParseText takes one statement at a time; its leading words
 * choose a Statement or Parse method, which reads on through the shared current symbol (Sy,
 * IdentStr, StrValue, Ch), fills an object and gives it to FileObj. Obj_Ident leaves its result in
 * IdentSchema, IdentName and IdentField, so a caller copies what it needs before reading another
 * name. Owned sequences are collected on the way and folded into serial columns once the script
 * has ended. Link_Depend ties objects to the functions and operators they name.
 */
#include "dbcPGSQLParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Sch.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QHash>

#include <algorithm>
#include <memory>

// The code of a word is the value Sy takes when the word is read, so it has to agree with the psy_
// constant the parser compares Sy with. CURRENT_DATE to CURRENT_USER run from 51 to 55 without a
// gap, which the range test in ExtractDefaultValue needs. Words that are not listed, such as
// SEQUENCE or VIEW, arrive as identifiers and are recognised with IsIdent.
const std::vector<TParserWord> PGSQLResWords = {
    {"ALL", 30}, {"ANALYSE", 31}, {"ANALYZE", 32}, {"AND", 33}, {"ANY", 34}, {"ARRAY", 35}, {"AS", 36},
    {"ASC", 37}, {"ASYMMETRIC", 38}, {"AUTHORIZATION", 39}, {"BETWEEN", 40}, {"BINARY", 41}, {"BOTH", 42},
    {"CASE", 43}, {"CAST", 44}, {"CHECK", 45}, {"COLLATE", 46}, {"COLUMN", 47}, {"CONSTRAINT", 48},
    {"CREATE", 49}, {"CROSS", 50}, {"CURRENT_DATE", 51}, {"CURRENT_ROLE", 52}, {"CURRENT_TIME", 53},
    {"CURRENT_TIMESTAMP", 54}, {"CURRENT_USER", 55}, {"DEFAULT", 56}, {"DEFERRABLE", 57}, {"DESC", 58},
    {"DISTINCT", 59}, {"DO", 60}, {"ELSE", 61}, {"END", 62}, {"EXCEPT", 63}, {"FALSE", 64}, {"FOR", 65},
    {"FOREIGN", 66}, {"FREEZE", 67}, {"FROM", 68}, {"FULL", 69}, {"GRANT", 70}, {"GROUP", 71}, {"HAVING", 72},
    {"ILIKE", 73}, {"IN", 74}, {"INITIALLY", 75}, {"INNER", 76}, {"INTERSECT", 77}, {"INTO", 78}, {"IS", 79},
    {"ISNULL", 80}, {"JOIN", 81}, {"LEADING", 82}, {"LEFT", 83}, {"LIKE", 84}, {"LIMIT", 85}, {"LOCALTIME", 86},
    {"LOCALTIMESTAMP", 87}, {"NATURAL", 88}, {"NEW", 89}, {"NOT", 90}, {"NOTNULL", 91}, {"NULL", 92},
    {"OFF", 93}, {"OFFSET", 94}, {"OLD", 95}, {"ON", 96}, {"ONLY", 97}, {"OR", 98}, {"ORDER", 99},
    {"OUTER", 100}, {"OVERLAPS", 101}, {"PLACING", 102}, {"PRIMARY", 103}, {"REFERENCES", 104}, {"RIGHT", 105},
    {"SELECT", 106}, {"SESSION_USER", 107}, {"SIMILAR", 108}, {"SOME", 109}, {"SYMMETRIC", 110}, {"TABLE", 111},
    {"THEN", 112}, {"TO", 113}, {"TRAILING", 114}, {"TRUE", 115}, {"UNION", 116}, {"UNIQUE", 117}, {"USER", 118},
    {"USING", 119}, {"VERBOSE", 120}, {"WHEN", 121}, {"WHERE", 122}};

namespace {

// The word table as a hash, built on the first call and kept. Its keys are in upper case, so a
// caller has to raise the word before looking it up.
const QHash<QString, int> &ResWordCodes()
{
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> h;
        for (const TParserWord &w : PGSQLResWords)
            h.insert(QLatin1String(w.Word), w.Code);
        return h;
    }();
    return codes;
}

// The characters an operator's name is made of. GetOperatorName collects a run of them, and the
// operator statements use the test to tell whether a name or a schema comes next.
bool IsOperatorChar(QChar c)
{
    static const QString chars = QStringLiteral("!#%&*+-/<=>?^`|~@");
    return !c.isNull() && chars.contains(c);
}

// Plain a to z and nothing else: a letter such as é does not pass, so PGSQLQuoteIdent puts a name
// containing one in quotes.
bool IsAsciiLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}

// Where the first number of a parenthesised size goes.
enum class SizeTo { Cleared, Precision, Length };

// What a built-in type name means to ParseFieldType: the model's type and the field that takes the
// first number in parentheses. So varchar(20) sets Length to 20, while numeric(10,2) sets
// Precision to 10.
struct TypeRule
{
    TDBFieldType Type;
    SizeTo Size;
};

// Built-in types by upper-case name. Spellings of one type share a model type (INT, INT4 and
// INTEGER are all iftInteger), so a script and a catalogue that spell it differently still compare
// equal. Names of two words are listed by their first word only, as with DOUBLE and CHARACTER;
// ParseFieldType reads the second. A name missing here is taken for a domain or user type.
const QHash<QString, TypeRule> &TypeRules()
{
    static const QHash<QString, TypeRule> rules = {
        {QStringLiteral("INTEGER"), {iftInteger, SizeTo::Cleared}},
        {QStringLiteral("INT"), {iftInteger, SizeTo::Cleared}},
        {QStringLiteral("INT4"), {iftInteger, SizeTo::Cleared}},
        {QStringLiteral("INT2"), {iftSmallInt, SizeTo::Cleared}},
        {QStringLiteral("SMALLINT"), {iftSmallInt, SizeTo::Cleared}},
        {QStringLiteral("INT8"), {iftBigInt, SizeTo::Cleared}},
        {QStringLiteral("BIGINT"), {iftBigInt, SizeTo::Cleared}},
        {QStringLiteral("SERIAL"), {iftSerial, SizeTo::Precision}},
        {QStringLiteral("BIGSERIAL"), {iftBigSerial, SizeTo::Precision}},
        {QStringLiteral("DECIMAL"), {iftDecimal, SizeTo::Precision}},
        {QStringLiteral("NUMERIC"), {iftNumeric, SizeTo::Precision}},
        {QStringLiteral("REAL"), {iftReal, SizeTo::Precision}},
        {QStringLiteral("FLOAT4"), {iftReal, SizeTo::Precision}},
        {QStringLiteral("FLOAT"), {iftFloat, SizeTo::Precision}},
        {QStringLiteral("FLOAT8"), {iftDoublePrecision, SizeTo::Precision}},
        {QStringLiteral("DOUBLE"), {iftDoublePrecision, SizeTo::Precision}},
        {QStringLiteral("MONEY"), {iftMoney, SizeTo::Precision}},
        {QStringLiteral("VARCHAR"), {iftVarchar, SizeTo::Length}},
        {QStringLiteral("CHAR"), {iftChar, SizeTo::Length}},
        {QStringLiteral("CHARACTER"), {iftChar, SizeTo::Length}},
        {QStringLiteral("TEXT"), {iftText, SizeTo::Precision}},
        {QStringLiteral("BYTEA"), {iftByteA, SizeTo::Precision}},
        {QStringLiteral("TIME"), {iftTime, SizeTo::Precision}},
        {QStringLiteral("TIMETZ"), {iftTimeTZ, SizeTo::Precision}},
        {QStringLiteral("DATE"), {iftDate, SizeTo::Precision}},
        {QStringLiteral("TIMESTAMP"), {iftTimeStamp, SizeTo::Precision}},
        {QStringLiteral("TIMESTAMPTZ"), {iftTimeStampTZ, SizeTo::Precision}},
        {QStringLiteral("INTERVAL"), {iftInterval, SizeTo::Precision}},
        {QStringLiteral("BOOLEAN"), {iftBoolean, SizeTo::Precision}},
        {QStringLiteral("BOOL"), {iftBoolean, SizeTo::Precision}},
        {QStringLiteral("BIT"), {iftBit, SizeTo::Precision}},
        {QStringLiteral("VARBIT"), {iftVarBit, SizeTo::Length}},
        {QStringLiteral("CSTRING"), {iftCstring, SizeTo::Precision}},
        {QStringLiteral("BLOB"), {iftBlob, SizeTo::Length}},
        {QStringLiteral("CLOB"), {iftClob, SizeTo::Length}},
        {QStringLiteral("DBCLOB"), {iftDbClob, SizeTo::Length}},
        {QStringLiteral("GRAPHIC"), {iftGraphic, SizeTo::Length}},
        {QStringLiteral("VARGRAPHIC"), {iftVarGraphic, SizeTo::Length}},
    };
    return rules;
}

// Words that go on a type name of two or more words.
bool IsTypeContinuation(const QString &Word)
{
    // Raised first because unquoted identifiers reach this test in lower case.
    const QString w = Word.toUpper();
    return w == QLatin1String("PRECISION") || w == QLatin1String("VARYING") || w == QLatin1String("WITH") ||
           w == QLatin1String("WITHOUT");
}

} // namespace

// The symbol code of a reserved word in either case. The answer sy_Ident means that the word is
// not reserved, which is how PGSQLQuoteIdent uses it.
int PGSQLSymbolByResWord(const QString &Word)
{
    return ResWordCodes().value(Word.toUpper(), sy_Ident);
}

// Writes a name so that it reads back as the same name. A name stays bare when it starts with a
// small letter or underscore, goes on with small letters, digits, underscores or dollar signs, and
// is not reserved. Otherwise it is put in double quotes with inner quotes doubled: orders stays
// orders, while Orders, select and 2nd become "Orders", "select" and "2nd". An empty name stays
// empty.
QString PGSQLQuoteIdent(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    bool plain = IsAsciiLower(Name.at(0)) || Name.at(0) == u'_';
    for (qsizetype i = 1; plain && i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        plain = IsAsciiLower(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
    }
    if (plain && PGSQLSymbolByResWord(Name) == sy_Ident)
        return Name;
    return u'"' + QString(Name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Brings a few spellings the server gives a default back to the one used for comparison, for
// example now() to current_timestamp. The match is exact, so the text has to be trimmed and in the
// server's own case and spacing; other values come back unchanged.
QString PGReplaceDefault(const QString &Value)
{
    if (Value == QLatin1String("('now'::text)::date"))
        return QStringLiteral("current_date");
    if (Value == QLatin1String("''::character varying") || Value == QLatin1String("''::text"))
        return QStringLiteral("''");
    if (Value == QLatin1String("('now'::text)::timestamp(6) with time zone") || Value == QLatin1String("now()"))
        return QStringLiteral("current_timestamp");
    return Value;
}

// Decides whether a column and the sequence it owns amount to a serial column. The column has to
// be integer or bigint and not null, the sequence has to have the same type, the name
// table_column_seq and no options reported by PGSequenceOptionsSet. For column id of table orders
// the name is orders_id_seq. A sequence that fails one of these stays an object of its own, since
// folding it into the column would lose the difference.
bool PGIsSerialSequence(const TFldData &Column, const QString &Table, const TGnrData &Sequence)
{
    const QString type = Column.FieldType == iftInteger  ? QStringLiteral("integer")
                         : Column.FieldType == iftBigInt ? QStringLiteral("bigint")
                                                         : QString();
    return !type.isEmpty() && !Column.Nullable && Sequence.DataType == type &&
           Sequence.ObjName == Table + u'_' + Column.ObjName + QStringLiteral("_seq") &&
           PGSequenceOptionsSet(Sequence).isEmpty();
}

// The bare name of the sequence a default draws from, or an empty string when the default is not
// exactly one nextval call on a literal. For instance nextval('public.orders_id_seq'::regclass)
// gives orders_id_seq. The work goes in two passes: first the string literal is undone, then the
// schema and the double quotes inside it.
QString PGNextvalSequence(const QString &Default)
{
    const QString text = Default.trimmed();
    if (!text.startsWith(QLatin1String("nextval('"), Qt::CaseInsensitive))
        return QString();
    // The name as a string: '' stands for one quote.
    QString name;
    // The literal starts after the nine characters of nextval(' that the test above has matched.
    qsizetype i = 9;
    for (; i < text.size(); ++i) {
        if (text.at(i) == u'\'') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                name += u'\'';
                ++i;
                continue;
            }
            break;
        }
        name += text.at(i);
    }
    // What follows the closing quote. When the literal is not closed the index stands at the end
    // of the text, the rest is empty, and the test for the closing parenthesis below turns the
    // default down.
    QString rest = text.mid(i + 1).trimmed();
    if (rest.startsWith(QLatin1String("::regclass"), Qt::CaseInsensitive))
        rest = rest.mid(10).trimmed();
    // Only the closing parenthesis may be left. A default such as nextval('s') + 1 ends here, as
    // it is more than a plain draw from the sequence.
    if (rest != QLatin1String(")"))
        return QString();
    // The last part of schema.name, each part bare or in double quotes.
    QStringList parts;
    QString part;
    bool quoted = false;
    // Outside quotes letters are folded to lower case and a dot starts a new part; inside quotes
    // both are kept. So Public."My.Seq" yields the parts public and My.Seq, and the last one is
    // the answer.
    for (qsizetype k = 0; k < name.size(); ++k) {
        const QChar c = name.at(k);
        if (c == u'"') {
            if (quoted && k + 1 < name.size() && name.at(k + 1) == u'"') {
                part += c;
                ++k;
            } else {
                quoted = !quoted;
            }
        } else if (c == u'.' && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += quoted ? c : c.toLower();
        }
    }
    parts << part;
    return parts.last();
}

namespace {

// The checks of a PostgreSQL domain as the catalogue reader keeps them:
// "CONSTRAINT name CHECK (...)" a line, in the order of their names.
QStringList DomainCheckLines(const QString &Check)
{
    return Check.split(CRLF, Qt::SkipEmptyParts);
}

QString DomainCheckName(const QString &Line)
{
    const qsizetype at = Line.indexOf(QLatin1String(" CHECK "));
    // Eleven is the length of "CONSTRAINT " with its blank. In "CONSTRAINT qty_check CHECK (...)"
    // the word CHECK with its blanks is found at 20, so the nine characters from 11 on are the
    // name. The name keeps its quotes if it has them. A line without that shape is its own name.
    return at > 11 ? Line.mid(11, at - 11) : Line;
}

// The lines in the order of the names as the server keeps them (without
// their quotes).
QString JoinDomainChecks(QStringList Lines)
{
    const auto key = [](const QString &Line) {
        QString name = DomainCheckName(Line);
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        return name;
    };
    // The names are compared by character code, so capitals sort before small letters, and lines
    // with equal names keep their order.
    std::stable_sort(Lines.begin(), Lines.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return Lines.join(CRLF);
}

// The name PostgreSQL gives a domain's unnamed check: domain_check, then
// domain_check1 ... while taken.
QString UnnamedDomainCheck(const QString &Domain, const QStringList &Lines)
{
    // The names collected here are in the quoted form in which the lines hold them, which is why
    // each candidate is quoted before it is looked up. For a domain qty that already has qty_check
    // the answer is qty_check1, without quotes.
    QStringList taken;
    for (const QString &l : Lines)
        taken << DomainCheckName(l);
    const QString base = Domain + QStringLiteral("_check");
    QString name = base;
    for (int n = 1; taken.contains(PGSQLQuoteIdent(name)); ++n)
        name = base + QString::number(n);
    return name;
}

} // namespace

// Wraps a function body in dollar quotes under a tag the body does not contain. It tries $$ first,
// then $q1$, $q2$ and so on. A body ending in a dollar sign cannot use $$ either, since its last
// character would join the closing tag and end the string one character early.
QString PGDollarQuote(const QString &Body)
{
    QString tag = QStringLiteral("$$");
    for (int n = 1; Body.contains(tag) || Body.endsWith(u'$'); ++n) {
        tag = QStringLiteral("$q%1$").arg(n);
        // This break is the way out for a body that ends in a dollar sign: the loop condition
        // stays true for it whatever the tag is.
        if (!Body.contains(tag))
            break;
    }
    return tag + Body + tag;
}

// --- TPGSQLParser ----------------------------------------------------------------

TPGSQLParser::TPGSQLParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    SetDatabaseType(dbPostgreSQL);
    BuildResWords();
}

TPGSQLParser::~TPGSQLParser() = default;

// PostgreSQL's words go on top of those the base class has put in the list.
void TPGSQLParser::BuildResWords()
{
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : PGSQLResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

// Reads one symbol, taking care of what PostgreSQL writes in its own way and leaving the rest to
// the base scanner. On entry Ch is the first character of the symbol and stands at the 1-based
// position TxtPos - 1. SyStart records that position, and the methods that copy source text depend
// on it.
void TPGSQLParser::DoGetSy()
{
    if (m_atEnd)
        return;
    SyStart = TxtPos - 1;
    // The statement terminator is tried before the other symbols, so that it is not taken for the
    // start of one of them.
    if (CheckTermStr())
        return;
    // An E'...' string: the E is stepped over and the base class reads the string. SyStart is then
    // set back to the E, because text copied from this symbol on would otherwise lose the prefix.
    if ((Ch == u'E' || Ch == u'e') && CurCh() == u'\'') {
        const int start = SyStart;
        GetChar();
        TCustomSQLParser::DoGetSy();
        SyStart = start;
        return;
    }
    // A dollar-quoted string. QuoteCh has to be set here as well: DoAfterGetSy turns a string into
    // an identifier when QuoteCh is a double quote, and a value left from an earlier name would
    // make it do so with a function body.
    if (Ch == u'$') {
        Sy = sy_String;
        QuoteCh = u'$';
        StrValue = GetStr();
        return;
    }
    // A name may also begin with an underscore or a character beyond ASCII. An unquoted name is
    // folded to lower case as the server does it; reserved words are left as FindResWord finds
    // them.
    if ((Ch >= u'A' && Ch <= u'Z') || IsAsciiLower(Ch) || Ch == u'_' || Ch.unicode() > 127) {
        GetIdent();
        Sy = FindResWord();
        if (Sy == sy_Ident)
            IdentStr = IdentStr.toLower();
        return;
    }
    TCustomSQLParser::DoGetSy();
}

// A name in double quotes is scanned as a string and becomes an identifier here. It keeps its case
// and is not looked up among the reserved words, so "Orders" stays Orders and "select" can name a
// table.
void TPGSQLParser::DoAfterGetSy()
{
    if (Sy == sy_String && QuoteCh == u'"') {
        Sy = sy_Ident;
        IdentStr = StrValue;
    }
}

// Reads a dollar-quoted string when Ch is a dollar sign, otherwise leaves the string to the base
// class. In $body$ ... $body$ the tag is first collected up to its second dollar sign; then the
// text is taken as it stands, quotes and semicolons included, until the same tag comes again.
QString TPGSQLParser::GetStr()
{
    if (Ch != u'$')
        return TCustomSQLParser::GetStr();
    QString tag = QStringLiteral("$");
    GetChar();
    while (!m_atEnd && Ch != u'$') {
        tag += Ch;
        GetChar();
    }
    tag += u'$';
    GetChar();
    QString value;
    // TxtPos - 2 is the 0-based index of Ch, so the comparison looks at the text starting with the
    // current character. The end of the text also stops the loop, which covers a string that is
    // never closed.
    while (!m_atEnd && m_txt.mid(TxtPos - 2, tag.size()) != tag) {
        value += Ch;
        GetChar();
    }
    // Steps over the closing tag, so that Ch is the first character after the string when the next
    // symbol is read.
    for (qsizetype i = 0; i < tag.size() && !m_atEnd; ++i)
        GetChar();
    return value;
}

// While ParseObjText re-reads the definition of one object, a message is filed against that
// object; at other times it goes the ordinary way of a script.
void TPGSQLParser::ErrMsg(const QString &Msg)
{
    if (!ParsedObj)
        TCustomSQLParser::ErrMsg(Msg);
    else
        ObjErrMsg(ParsedObj, Msg);
}

// Runs a whole script. The schema public is put in the model beforehand, because a name without a
// schema is read as belonging to it and a script seldom creates it.
void TPGSQLParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    TObjs *side = aObjs ? dynamic_cast<TObjs *>(aObjs) : Objs;
    if (side && !side->GetSchema(QStringLiteral("public"))) {
        auto schema = new TSchData(side);
        schema->ObjName = QStringLiteral("public");
        // A schema the model does not take still belongs to this method and is deleted.
        if (!side->AddObj(schema, false))
            delete schema;
    }
    // The list is emptied in case an earlier run left entries. It is worked off only after the
    // whole script, since the table, the column's default and OWNED BY may stand in three
    // different statements.
    m_ownedSequences.clear();
    TCustomSQLParser::ParseScript(Lines, aObjs);
    ResolveOwnedSequences();
}

// A sequence owned by an integer column whose default draws from it is that
// column's serial, as the catalogue reader reads it: the column becomes
// serial (or bigserial) and the sequence is no object of its own.
void TPGSQLParser::ResolveOwnedSequences()
{
    // Entries that do not fit are passed over one by one and leave their sequence in the model:
    // the table or column is not there, the default draws from another sequence, the sequence is
    // not listed, or PGIsSerialSequence turns the pair down.
    if (!Objs)
        return;
    for (const OwnedSequence &o : m_ownedSequences) {
        TTblData *table = FindTable(o.Table);
        TFldData *fld = table ? table->Fields.Find(o.Column) : nullptr;
        if (!fld || PGNextvalSequence(fld->DefaultValue) != o.Sequence)
            continue;
        TObjList &list = Objs->List(okGenerators);
        const int at = list.IndexOf(o.Sequence);
        if (at < 0)
            continue;
        auto sequence = dynamic_cast<TGnrData *>(list.Object(at));
        if (!sequence || !PGIsSerialSequence(*fld, table->ObjName, *sequence))
            continue;
        // The type has to change before the default goes, as the two together say the same thing:
        // an integer column drawing from its own sequence is a serial one without a default.
        fld->FieldType = fld->FieldType == iftInteger ? iftSerial : iftBigSerial;
        fld->DefaultValue.clear();
        // The column keeps the sequence's name and schema in a generator of its own, since the
        // sequence object itself is deleted below.
        auto generator = std::make_shared<TGnrData>(Objs);
        generator->ObjName = sequence->ObjName;
        generator->Schema = sequence->Schema;
        fld->IdentityGenerator = generator;
        // The sequence is taken out of the dependencies and out of the list before it is deleted,
        // so that neither is left pointing at it. The index found above is still right because
        // nothing has been removed in between.
        Objs->RemoveDepend(sequence);
        list.Remove(at);
        delete sequence;
    }
    m_ownedSequences.clear();
}

// Hands an object to the model and takes over its ownership either way. When there is no model or
// the model does not accept the object, it is deleted and the answer is false, so a caller must
// not use the pointer afterwards without looking at the result.
bool TPGSQLParser::FileObj(TDbObj *Obj)
{
    if (Objs && Objs->AddObj(Obj, false))
        return true;
    delete Obj;
    return false;
}

// The common end of the constraint methods. The description is logged before the constraint is
// filed, because FileObj may delete it; callers must not touch Ctr after this call.
void TPGSQLParser::FileCtr(TCtrData *Ctr, const char *LogText)
{
    Ctr->CheckSysName();
    DoLogNextLine(QLatin1String(LogText) + Ctr->Def());
    FileObj(Ctr);
}

TTblData *TPGSQLParser::FindTable(const QString &Name) const
{
    return Objs ? Objs->GetTable(Name) : nullptr;
}

// Stops on the terminator and does not step over it. ParseText relies on that, as it tests for the
// terminator when a statement has been read.
void TPGSQLParser::SkipToTerm()
{
    SkipStatement({sy_Term, sy_EOF});
}

// Moves by characters and reads no symbol, so Sy stays as it was while Ch becomes the first
// character of whatever follows. Callers use it when they have to look at Ch before deciding how
// to read on.
void TPGSQLParser::SkipBlanksAndComments()
{
    while (!m_atEnd && SkipText()) {
    }
}

// Re-reads the stored definition of one trigger or index and fills that same object from it. The
// object is given to ParseTrigger or ParseIndex, which then neither make a new one nor file it. An
// object of another kind, or one without text, is left alone.
void TPGSQLParser::ParseObjText(TDbObj *Obj)
{
    if (!Obj || Obj->ObjText.isEmpty())
        return;
    SetTermStr(QStringLiteral(";"));
    AssignTxt(Obj->ObjText);
    GetSy();
    // From here until it is cleared below, messages are filed against this object.
    ParsedObj = Obj;
    if (auto trg = dynamic_cast<TTrgData *>(Obj)) {
        // Steps over CREATE only, since ParseTrigger expects to be called with the symbol on the
        // word TRIGGER.
        TestAndGetSy(psy_CREATE);
        ParseTrigger(trg);
    } else if (auto idx = dynamic_cast<TIdxData *>(Obj)) {
        TestAndGetSy(psy_CREATE);
        ParseIndex(nullptr, idx);
    }
    ParsedObj = nullptr;
}

// --- statements -------------------------------------------------------------------

void TPGSQLParser::ParseText()
{
    // The setting holds for one script, so each run starts without object identifiers until a SET
    // says otherwise.
    DefaultWithOids = false;
    GetSy();
    while (Sy != sy_EOF) {
        if (Sy == sy_Term) {
            GetSy();
            continue;
        }
        // The description of the statement is reset before its first word is looked at. A method
        // that fills in nothing therefore passes its statement on as a plain one without an
        // object, rather than with the details of the one before.
        StmtStart = SyStart;
        StmtType = stStatement;
        StmtObjName.clear();
        StmtObjType = dboUnknown;
        StmtOperation = odbUnknown;
        StmtOwnName.clear();
        if (IsIdent(QStringLiteral("COMMIT"))) {
            GetSy();
            StmtType = st_Commit;
        } else if (IsIdent(QStringLiteral("BEGIN"))) {
            ParseBeginTransaction();
        } else if (Sy == psy_END) {
            GetSy();
            if (IsIdent(QStringLiteral("WORK")) || IsIdent(QStringLiteral("TRANSACTION")))
                GetSy();
        } else if (IsIdent(QStringLiteral("SET"))) {
            ParseSet();
        } else if (IsIdent(QStringLiteral("DROP"))) {
            StatementDrop();
        } else if (IsIdent(QStringLiteral("INSERT")) || IsIdent(QStringLiteral("UPDATE")) ||
                   IsIdent(QStringLiteral("DELETE"))) {
            // The verb is copied because reading the table's name overwrites IdentStr. It is
            // compared in lower case below, the form in which the scanner gives unquoted words.
            const QString verb = IdentStr;
            GetSy();
            if (verb == QLatin1String("insert"))
                TestAndGetSy(psy_INTO);
            else if (verb == QLatin1String("delete"))
                TestAndGetSy(psy_FROM);
            Obj_Ident(dboTable);
            StmtObjName = IdentName;
            StmtObjType = dboTable;
            if (verb == QLatin1String("insert")) {
                StmtType = stInsert;
                StmtOperation = odbInsert;
            } else if (verb == QLatin1String("update")) {
                StmtType = stUpdate;
                StmtOperation = odbUpdate;
            } else {
                StmtType = stDelete;
                StmtOperation = odbDelete;
            }
            SkipToTerm();
        } else if (IsIdent(QStringLiteral("USE"))) {
            GetSy();
            // IdentStr is used before TestAndGetSy moves on, as the next symbol would replace it.
            ConnectionOptions.DatabaseName = IdentStr;
            StmtType = stConnect;
            StmtObjType = dboDatabase;
            StmtObjName = IdentStr;
            TestAndGetSy(sy_Ident);
        } else if (IsIdent(QStringLiteral("ALTER"))) {
            StatementAlter();
        } else if (IsIdent(QStringLiteral("COMMENT"))) {
            ParseComment();
        } else if (IsIdent(QStringLiteral("REVOKE"))) {
            ParseRevoke();
        } else if (Sy == psy_CREATE) {
            StatementCreate();
        } else if (Sy == psy_GRANT) {
            ParseGrant();
        } else {
            // The word that could not be understood is stepped over, and the common end below
            // passes the rest of the statement.
            ErrMsg(QStringLiteral("Missing: DDL-statement. <Proc: ParseText>"));
            GetSy();
        }
        // A statement the grammar left early is passed on whole.
        if (Sy != sy_Term && Sy != sy_EOF) {
            // Reports what stands where the terminator was expected, then skips to it, so that one
            // statement the grammar cannot follow does not disturb the next.
            TestSy(sy_Term);
            SkipToTerm();
        }
        // Each statement is passed on here, whether or not its grammar was understood. This comes
        // before the terminator is stepped over, while the statement's own description is still
        // current.
        DoAddStatement(StmtType, StmtObjName, StmtObjType, StmtOperation, StmtOwnName, LastStatement);
        if (Sy == sy_Term)
            GetSy();
    }
}

void TPGSQLParser::ParseBeginTransaction()
{
    // The transaction modes that may follow, such as an isolation level, are skipped up to the
    // terminator.
    GetSy();
    if (IsIdent(QStringLiteral("WORK")) || IsIdent(QStringLiteral("TRANSACTION")))
        GetSy();
    SkipToTerm();
}

// Reads the settings that matter to the reader or the executor and passes the rest whole as stSet.
// The encodings are kept in the server options of the model, and only when there is one.
void TPGSQLParser::ParseSet()
{
    GetSy();
    if (IsIdent(QStringLiteral("BLOBFILE"))) {
        GetSy();
        StmtType = stSetBlobFile;
        StmtObjName = StrValue;
        TestAndGetSy(sy_String);
    } else if (IsIdent(QStringLiteral("NAMES"))) {
        GetSy();
        QString names;
        // The name is put back in single quotes, with inner ones doubled, because the scanner has
        // taken them off; a bare word is kept bare.
        if (Sy == sy_String)
            names = u'\'' + QString(StrValue).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
        else if (Sy == sy_Ident)
            names = IdentStr;
        else
            ErrMsg(QStringLiteral("Unknown/Invalid SET NAMES-statement."));
        GetSy();
        if (Objs)
            Objs->MySQLServerOptions.Names = names;
        StmtType = stSetNames;
        StmtObjName = names;
    } else if (IsIdent(QStringLiteral("CHAR")) || IsIdent(QStringLiteral("CHARACTER"))) {
        GetSy();
        if (!TestIdent(QStringLiteral("SET")))
            return;
        GetSy();
        QString set;
        if (Sy == sy_String)
            set = StrValue;
        else if (Sy == sy_Ident)
            set = IdentStr;
        else
            ErrMsg(QStringLiteral("Unknown/Invalid SET CHARACTER SET-statement."));
        GetSy();
        if (Objs)
            Objs->MySQLServerOptions.CharSet = set;
        StmtType = stCharSet;
        StmtObjName = set;
    } else if (IsIdent(QStringLiteral("default_with_oids"))) {
        GetSy();
        if (Sy == sy_Equal || Sy == psy_TO)
            GetSy();
        // Holds for the CREATE TABLE statements that come after it: ParseTable copies it into each
        // new table, where WITH OIDS or WITHOUT OIDS may still override it.
        DefaultWithOids = Sy == psy_TRUE || IsIdent(QStringLiteral("on"));
        GetSy();
    } else {
        SkipToTerm();
        StmtType = stSet;
    }
}

namespace {

// The kinds the PostgreSQL catalogue reader names instead of reading, in
// its words.
const TNotReadKind kPGNotRead[] = {
    {"MATERIALIZED VIEW", "materialized view", true}, {"FOREIGN TABLE", "foreign table", true},
    {"RULE", "rule", true},         {"POLICY", "policy", true},
    {"EVENT TRIGGER", "event trigger", false},        {"EXTENSION", "extension", false},
    {"AGGREGATE", "aggregate", true}, {"PROCEDURE", "procedure", true},
};

} // namespace

// CREATE of a kind the parser does not read: the object is named as the
// catalogue reader names it, and its statement passed.
bool TPGSQLParser::SkipNotRead()
{
    // Answers false without having moved when the words are not those of a listed kind, so that
    // StatementCreate can go on with the same symbol.
    const TNotReadKind *kind = NotReadKindAt(kPGNotRead);
    if (!kind)
        return false;
    const QString what = QLatin1String(kind->Kind);
    PassWords(*kind);
    if (IsIdent(QStringLiteral("IF"))) {
        // IF NOT EXISTS
        GetSy();
        GetSy();
        GetSy();
    }
    QString name;
    // A rule or policy has a name only within its table, so it is reported as schema.table.name.
    // Its own name comes first in the text and is kept until the table has been read.
    if (what == QLatin1String("rule") || what == QLatin1String("policy")) {
        // name ... ON [event TO] table: named table first.
        const QString own = ReadIdentPart();
        while (Sy != sy_EOF && Sy != sy_Term && Sy != psy_ON)
            GetSy();
        if (Sy == psy_ON) {
            GetSy();
            // A rule names its event and TO between ON and the table, while a policy names the
            // table at once. CREATE RULE r AS ON UPDATE TO t gives public.t.r, and CREATE POLICY p
            // ON t gives public.t.p.
            if (what == QLatin1String("rule")) {
                GetSy();
                if (Sy == psy_TO)
                    GetSy();
            }
            Obj_Ident(dboUnknown);
            name = IdentSchema + u'.' + IdentName + u'.' + own;
        }
    } else if (kind->Owned) {
        // A kind that lives in a schema is reported with it, public being filled in by Obj_Ident;
        // extensions and event triggers have no schema and go by their name alone.
        Obj_Ident(dboUnknown);
        name = IdentSchema + u'.' + IdentName;
    } else {
        name = ReadIdentPart();
    }
    // The language every database has is no difference.
    if (!name.isEmpty() && !(what == QLatin1String("extension") && name == QLatin1String("plpgsql")))
        NotRead(what, name);
    if (Sy != sy_Term && Sy != sy_EOF)
        SkipToTerm();
    return true;
}

// Reads the words that may stand between CREATE and the kind of object, then chooses by the kind.
// Kinds that are only reported are asked for first. Each method called from here starts with the
// symbol still on the word that names its kind.
void TPGSQLParser::StatementCreate()
{
    GetSy();
    if (Sy == psy_OR) {
        GetSy();
        if (TestIdent(QStringLiteral("REPLACE")))
            GetSy();
    }
    bool isDefault = false;
    // DEFAULT is remembered for ParseConversion, the one method it is passed to.
    if (Sy == psy_DEFAULT) {
        isDefault = true;
        GetSy();
    }
    // These words are stepped over and leave no mark on the table that follows.
    if (IsIdent(QStringLiteral("TEMPORARY")) || IsIdent(QStringLiteral("TEMP")) || IsIdent(QStringLiteral("UNLOGGED")))
        GetSy();
    if (SkipNotRead())
        return;
    if (IsIdent(QStringLiteral("SEQUENCE"))) {
        ParseSequence(false);
    } else if (Sy == psy_TABLE) {
        ParseTable(nullptr);
    } else if (Sy == psy_UNIQUE || IsIdent(QStringLiteral("INDEX"))) {
        ParseIndex(nullptr);
    } else if (IsIdent(QStringLiteral("SCHEMA"))) {
        GetSy();
        auto schema = new TSchData(Objs);
        // The schema's name is taken for the object and for the statement's description before the
        // symbol moves on to AUTHORIZATION, whose owner would replace it.
        schema->ObjName = IdentStr;
        StmtObjType = dboSchema;
        StmtOperation = odbCreate;
        StmtObjName = IdentStr;
        TestAndGetSy(sy_Ident);
        if (Sy == psy_AUTHORIZATION) {
            GetSy();
            schema->OwnerName = IdentStr;
            TestAndGetSy(sy_Ident);
        }
        FileObj(schema);
    } else if (IsIdent(QStringLiteral("VIEW"))) {
        ParseView(nullptr);
    } else if (IsIdent(QStringLiteral("CONVERSION"))) {
        ParseConversion(isDefault);
    } else if (IsIdent(QStringLiteral("DATABASE"))) {
        // A database is outside the model: the statement is passed on without an object.
        SkipToTerm();
    } else if (IsIdent(QStringLiteral("FUNCTION"))) {
        ParseFunc(nullptr, false);
    } else if (IsIdent(QStringLiteral("TRIGGER"))) {
        ParseTrigger(nullptr);
    } else if (IsIdent(QStringLiteral("PROCEDURAL")) || IsIdent(QStringLiteral("LANGUAGE"))) {
        SkipToTerm();
    } else if (IsIdent(QStringLiteral("TYPE"))) {
        ParseType();
    } else if (IsIdent(QStringLiteral("DOMAIN"))) {
        ParseDomain();
    } else if (IsIdent(QStringLiteral("OPERATOR"))) {
        ParseOperator();
    } else {
        ErrMsg(QStringLiteral("Unknown/Invalid CREATE-statement."));
        GetSy();
    }
}

// Changes objects that the script has made earlier. An object that is not in the model does not
// stop the reading: its clauses are still gone through, so that the statement is understood to its
// end, but nothing is changed.
void TPGSQLParser::StatementAlter()
{
    // The flag tells ParseCheck and ParseFKAction that NOT VALID is to be recorded. The guard
    // lowers it on whichever way this method is left.
    m_altering = true;
    const auto altered = qScopeGuard([this] { m_altering = false; });
    GetSy();
    if (Sy == psy_TABLE) {
        GetSy();
        if (Sy == psy_ONLY)
            GetSy();
        Obj_Ident(dboTable);
        TTblData *table = FindTable(IdentName);
        if (table)
            table->Schema = IdentSchema;
        StmtObjType = dboTable;
        StmtOperation = odbAlter;
        StmtObjName = IdentName;
        // Actions separated by commas.
        for (;;) {
            // Each branch leaves the symbol after its action. A comma leads to the next one; the
            // branches that skip to the terminator end the loop that way.
            if (IsIdent(QStringLiteral("ADD"))) {
                GetSy();
                if (Sy == psy_CONSTRAINT) {
                    ParseConstraint(table);
                } else if (Sy == psy_FOREIGN) {
                    ParseForeignKey(table, nullptr);
                } else if (Sy == psy_PRIMARY) {
                    ParsePrimaryKey(table, nullptr, nullptr);
                } else if (Sy == psy_UNIQUE) {
                    ParseUnique(table, nullptr);
                } else if (Sy == psy_CHECK) {
                    ParseCheck(table, nullptr);
                } else if (Sy == sy_Ident || Sy == psy_COLUMN) {
                    // ADD [COLUMN] [IF NOT EXISTS] column
                    if (Sy == psy_COLUMN)
                        GetSy();
                    SkipIfExists();
                    TFldData *f = ParseField(table);
                    // The column is owned by this method until the table takes it. It goes to the
                    // end of the table with its 0-based position; when the table is unknown or
                    // already has a column of that name, the new one is deleted.
                    if (table && !table->Fields.Find(f->ObjName)) {
                        f->Position = table->Fields.Count();
                        table->Fields.Add(std::unique_ptr<TFldData>(f));
                    } else {
                        delete f;
                    }
                } else {
                    ErrMsg(QStringLiteral("Unknown symbol in ALTER TABLE ADD...: ") + SyWord);
                    SkipToTerm();
                }
            } else if (IsIdent(QStringLiteral("ALTER"))) {
                GetSy();
                ParseAlterColumn(table);
            } else if (IsIdent(QStringLiteral("DROP")) && IsNextWord(QStringLiteral("CONSTRAINT"))) {
                // DROP CONSTRAINT [IF EXISTS] name [CASCADE | RESTRICT]
                GetSy();
                // IsNextWord has already looked at CONSTRAINT, so two steps lead past DROP and
                // CONSTRAINT.
                GetSy();
                SkipIfExists();
                const QString name = IdentStr;
                TestAndGetSy(sy_Ident);
                // Named so, or an unnamed one the server gave that name.
                if (table && Objs)
                    DropTableConstraint(Objs, table->ObjName, [&](TCtrData &c) {
                        if (c.ObjName == name || c.SysName == name)
                            return true;
                        if (!c.ObjName.isEmpty())
                            return false;
                        // The name is lent to the unnamed constraint for the length of the test,
                        // since PGCheckSysName judges the name the constraint bears, and is taken
                        // away again whatever the answer. In this way DROP CONSTRAINT orders_pkey
                        // can find a primary key that was written without a name.
                        c.ObjName = name;
                        const bool generated = c.PGCheckSysName();
                        c.ObjName.clear();
                        return generated;
                    });
                if (IsIdent(QStringLiteral("CASCADE")) || IsIdent(QStringLiteral("RESTRICT")))
                    GetSy();
            } else if (IsIdent(QStringLiteral("DROP"))) {
                // DROP [COLUMN] [IF EXISTS] column [CASCADE | RESTRICT]
                GetSy();
                if (Sy == psy_COLUMN)
                    GetSy();
                SkipIfExists();
                if (table) {
                    // A column the table does not have is passed over without a message, which
                    // also suits IF EXISTS.
                    const int at = table->Fields.IndexOf(IdentStr);
                    if (at >= 0)
                        table->Fields.RemoveAt(at);
                }
                TestAndGetSy(sy_Ident);
                if (IsIdent(QStringLiteral("CASCADE")) || IsIdent(QStringLiteral("RESTRICT")))
                    GetSy();
            } else if (IsIdent(QStringLiteral("OWNER"))) {
                ParseOwner(table);
            } else if (IsIdent(QStringLiteral("ATTACH")) || IsIdent(QStringLiteral("DETACH"))) {
                // [ATTACH | DETACH] PARTITION partition [bound]
                const bool attach = IsIdent(QStringLiteral("ATTACH"));
                GetSy();
                TestIdent(QStringLiteral("PARTITION"));
                GetSy();
                Obj_Ident(dboTable);
                TTblData *partition = FindTable(IdentName);
                const QString bound = attach ? ParsePartitionBound() : QString();
                if (!attach && (IsIdent(QStringLiteral("CONCURRENTLY")) || IsIdent(QStringLiteral("FINALIZE"))))
                    GetSy();
                // Attaching records the partitioned table and the bound in the partition.
                // Detaching empties both, which makes it an ordinary table again.
                if (partition && table) {
                    partition->PartitionOf = attach ? table->ObjName : QString();
                    partition->PartitionBound = bound;
                }
            } else {
                ErrMsg(QStringLiteral("Unknown symbol in ALTER TABLE..."));
                SkipToTerm();
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
    } else if (IsIdent(QStringLiteral("SEQUENCE"))) {
        ParseSequence(true);
    } else if (IsIdent(QStringLiteral("FUNCTION"))) {
        ParseAlterFunc();
    } else if (IsIdent(QStringLiteral("TYPE"))) {
        // ParseType serves CREATE TYPE and ALTER TYPE alike: it finds out for itself whether the
        // type is already in the model.
        ParseType();
    } else if (IsIdent(QStringLiteral("DOMAIN"))) {
        ParseDomain();
    } else if (IsIdent(QStringLiteral("OPERATOR"))) {
        ParseAlterOperator();
    } else if (IsIdent(QStringLiteral("SCHEMA")) || IsIdent(QStringLiteral("VIEW"))) {
        // ALTER SCHEMA|VIEW name OWNER TO owner.
        const bool schema = IsIdent(QStringLiteral("SCHEMA"));
        // IdentName is looked up by kind below; an object that is not found stays null, which
        // ParseOwner accepts.
        GetSy();
        Obj_Ident(dboUnknown);
        TDbObj *obj = nullptr;
        if (Objs)
            obj = schema ? Objs->GetSchema(IdentName) : static_cast<TDbObj *>(Objs->GetView(IdentName));
        ParseOwner(obj);
    } else {
        ErrMsg(QStringLiteral("Unknown/Invalid ALTER statement."));
        SkipToTerm();
    }
}

void TPGSQLParser::StatementDrop()
{
    GetSy();
    if (IsIdent(QStringLiteral("CONVERSION")) || Sy == psy_TABLE) {
        GetSy();
        Obj_Ident(dboTable);
    } else if (IsIdent(QStringLiteral("SEQUENCE")) || IsIdent(QStringLiteral("INDEX"))) {
        // DROP SEQUENCE|INDEX [CONCURRENTLY] [IF EXISTS] name {, name}
        // [CASCADE | RESTRICT]: they leave the model.
        const bool index = IsIdent(QStringLiteral("INDEX"));
        GetSy();
        if (index && IsIdent(QStringLiteral("CONCURRENTLY")))
            GetSy();
        SkipIfExists();
        // The kind is set once for the whole list. With several names in one statement,
        // StmtObjName ends up as the last of them.
        StmtObjType = index ? dboIndex : dboGenerator;
        StmtOperation = odbDrop;
        for (;;) {
            Obj_Ident(StmtObjType);
            StmtObjName = IdentName;
            if (Objs) {
                TObjList &list = Objs->List(index ? okIndexes : okGenerators);
                const int at = list.IndexOf(IdentName);
                // The list is searched by name, so the schema is compared as well: DROP SEQUENCE
                // sales.s must not take away public.s.
                if (at >= 0 && list.Object(at)->Schema == IdentSchema) {
                    TDbObj *sequence = list.Object(at);
                    // Dependencies first, then the list, then the object, so that nothing in the
                    // model still refers to it when it is deleted.
                    Objs->RemoveDepend(sequence);
                    list.Remove(at);
                    delete sequence;
                }
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        if (IsIdent(QStringLiteral("CASCADE")) || IsIdent(QStringLiteral("RESTRICT")))
            GetSy();
    } else {
        ErrMsg(QStringLiteral("Unknown DROP-statement."));
        GetSy();
    }
}

// Reads OWNER TO name. It does nothing when the symbol is not OWNER, and with a null Obj it reads
// the clause without keeping the owner, so callers may pass the result of a failed search.
void TPGSQLParser::ParseOwner(TDbObj *Obj)
{
    if (!IsIdent(QStringLiteral("OWNER")))
        return;
    GetSy();
    TestAndGetSy(psy_TO);
    if (Obj)
        Obj->OwnerName = IdentStr;
    TestAndGetSy(sy_Ident);
}

// --- identifiers ---------------------------------------------------------------------

QString TPGSQLParser::ReadIdentPart()
{
    // One part of a dotted name: a plain or quoted identifier, a name in square brackets, a star,
    // or a placeholder in angle brackets, which is copied from the text with its brackets.
    // Something else is reported and gives an empty part, with the symbol not moved.
    QString part;
    if (Sy == sy_Ident) {
        part = IdentStr;
        GetSy();
    } else if (Sy == sy_LBracket) {
        GetSy();
        part = IdentStr;
        GetSy();
        TestAndGetSy(sy_RBracket);
    } else if (Sy == sy_Star) {
        part = QStringLiteral("*");
        GetSy();
    } else if (Sy == sy_Less) {
        const int start = SyStart;
        while (Sy != sy_Greater && Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        GetSy();
        part = CopyTxt(start, SyStart - start).trimmed();
    } else {
        TestSy(sy_Point);
    }
    return part;
}

// Reads a dotted name into the three shared fields, replacing what an earlier call left there.
// Without a schema the name belongs to public: orders gives public and orders, sales.orders gives
// sales and orders. With dboField the last part is a column.
void TPGSQLParser::Obj_Ident(TDbObject Kind)
{
    IdentSchema = QStringLiteral("public");
    IdentName.clear();
    IdentField.clear();
    IdentName = ReadIdentPart();
    if (Sy == sy_Point) {
        GetSy();
        IdentSchema = IdentName;
        IdentName = ReadIdentPart();
    }
    if (Kind != dboField)
        return;
    // With three parts, as in sales.orders.id, the column is still to come. With two, as in
    // orders.id, the first reading took orders for the schema and id for the name, so both are
    // moved one place along and the schema is left empty.
    if (Sy == sy_Point) {
        GetSy();
        IdentField = ReadIdentPart();
    } else {
        IdentField = IdentName;
        IdentName = IdentSchema;
        IdentSchema.clear();
    }
}

// Unlike Obj_Ident this leaves Schema empty when none is written, so that a caller can tell, and
// it writes to the given variables without touching the shared name fields.
void TPGSQLParser::ObjIdent(QString &Schema, QString &Name)
{
    Schema.clear();
    Name = IdentStr;
    TestAndGetSy(sy_Ident);
    if (Sy == sy_Point) {
        GetSy();
        Schema = Name;
        Name = IdentStr;
        TestAndGetSy(sy_Ident);
    }
}

QString TPGSQLParser::ReadTypeName()
{
    // Reads a type name as text, for operators, operator classes and sequences, where no column
    // has to be filled. A schema in front is dropped: pg_catalog.int4 gives int4. Sizes in
    // parentheses are not read and are left to the caller.
    QString name = IdentStr;
    if (Sy != sy_Ident)
        TestSy(sy_Ident);
    GetSy();
    if (Sy == sy_Point) {
        GetSy();
        name = IdentStr;
        TestAndGetSy(sy_Ident);
    }
    // Joins the further words of a name. For "timestamp with time zone" the loop adds "with", then
    // TIME and ZONE are read together and added as " time zone"; "double precision" and "character
    // varying" take one round each.
    while (Sy == sy_Ident && IsTypeContinuation(IdentStr)) {
        name += u' ' + IdentStr;
        GetSy();
        if (IsIdent(QStringLiteral("TIME"))) {
            GetSy();
            if (IsIdent(QStringLiteral("ZONE"))) {
                name += QStringLiteral(" time zone");
                GetSy();
            }
        }
    }
    // Each empty pair of brackets is one dimension, so text[][] keeps both.
    while (Sy == sy_LBracket) {
        GetSy();
        TestAndGetSy(sy_RBracket);
        name += QStringLiteral("[]");
    }
    return name;
}

// --- tables and columns --------------------------------------------------------------

void TPGSQLParser::ParseTable(TTblData *Table)
{
    // Reads CREATE TABLE from the word TABLE on. When Table is given it is filled and stays the
    // caller's; otherwise a new table is made and filed at the end. Constraints are filed in the
    // model as soon as they are read, that is before the table itself.
    GetSy();
    if (Sy == psy_ONLY)
        GetSy();
    Obj_Ident(dboTable);
    TTblData *table = Table ? Table : new TTblData(Objs);
    table->ObjName = IdentName;
    table->Schema = IdentSchema;
    // Starts from the script's current setting; a WITH OIDS or WITHOUT OIDS after the column list
    // replaces it.
    table->WithOids = DefaultWithOids;
    StmtObjType = dboTable;
    StmtOperation = odbCreate;
    StmtObjName = IdentName;
    // A partition: its columns are its partitioned table's; a list of
    // constraints may follow, then its bound.
    const bool partition = IsIdent(QStringLiteral("PARTITION"));
    if (partition) {
        GetSy();
        TestIdent(QStringLiteral("OF"));
        GetSy();
        Obj_Ident(dboTable);
        table->PartitionOf = IdentName;
        // Without a list of constraints the bound follows the parent's name directly, so the
        // statement is finished here, with a possible further partitioning of the partition
        // itself.
        if (Sy != sy_LParent) {
            table->PartitionBound = ParsePartitionBound();
            ParsePartitionBy(table);
            DoLogNextLine(QStringLiteral("Table: ") + table->ObjName);
            if (!Table)
                FileObj(table);
            return;
        }
    }
    TestAndGetSy(sy_LParent);
    // The order of the tests matters. In a partition a name introduces options for a column of the
    // parent, not a new column. EXCLUDE is no reserved word and arrives as an identifier, so it
    // has to be tested before the branch that reads a column.
    for (;;) {
        if (Sy == sy_Ident && partition) {
            // WITH OPTIONS column constraints of a partition: the
            // partitioned table's.
            SkipStatement({sy_Comma, sy_RParent, sy_Term, sy_EOF});
        } else if (IsIdent(QStringLiteral("EXCLUDE"))) {
            // The server names an exclusion constraint without a name
            // after its table and columns.
            NotReadExclusion(table, QString());
        } else if (Sy == sy_Ident) {
            TFldData *f = ParseField(table);
            // The position counts from 0 and is the number of columns read before this one.
            f->Position = table->Fields.Count();
            table->Fields.Add(std::unique_ptr<TFldData>(f));
        } else if (Sy == psy_PRIMARY) {
            ParsePrimaryKey(table, nullptr, nullptr);
        } else if (Sy == psy_UNIQUE) {
            ParseUnique(table, nullptr);
        } else if (Sy == psy_FOREIGN) {
            ParseForeignKey(table, nullptr);
        } else if (Sy == psy_REFERENCES) {
            ParseReferences(table, nullptr);
        } else if (Sy == psy_CONSTRAINT) {
            ParseConstraint(table);
        } else if (Sy == psy_CHECK) {
            ParseCheck(table, nullptr);
        } else {
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    // A column's collation is named as the catalogue reader names it (an
    // unqualified one is the server's own).
    for (const auto &f : table->Fields)
        if (!f->Collation.isEmpty())
            NotRead(QStringLiteral("column collation"),
                    (table->Schema.isEmpty() ? QStringLiteral("public") : table->Schema) + u'.' + table->ObjName + u'.' +
                        f->ObjName + QStringLiteral(": ") +
                        (f->Collation.contains(u'.') ? f->Collation
                                                     : QStringLiteral("pg_catalog.") + PGSQLQuoteIdent(f->Collation)));
    // With a list present, the bound of a partition comes after it, and only then a PARTITION BY
    // of its own.
    if (partition)
        table->PartitionBound = ParsePartitionBound();
    ParsePartitionBy(table);
    if (IsIdent(QStringLiteral("WITH")) || IsIdent(QStringLiteral("WITHOUT"))) {
        const bool with = IsIdent(QStringLiteral("WITH"));
        GetSy();
        if (TestIdent(QStringLiteral("OIDS"))) {
            table->WithOids = with;
            GetSy();
        }
    }
    DoLogNextLine(QStringLiteral("Table: ") + table->ObjName);
    if (!Table)
        FileObj(table);
}

// A partition's bound: FOR VALUES FROM (...) TO (...), FOR VALUES IN
// (...), FOR VALUES WITH (...) or DEFAULT, its words as the catalogue
// writes them.
QString TPGSQLParser::ParsePartitionBound()
{
    // The keywords are put in upper case with single blanks, while the lists keep the text of the
    // script. So "for values from (1) to (10)" becomes "FOR VALUES FROM (1) TO (10)".
    if (Sy == psy_DEFAULT) {
        GetSy();
        return QStringLiteral("DEFAULT");
    }
    TestAndGetSy(psy_FOR);
    TestIdent(QStringLiteral("VALUES"));
    GetSy();
    QString bound = QStringLiteral("FOR VALUES");
    if (Sy == psy_FROM) {
        GetSy();
        bound += QStringLiteral(" FROM ") + ReadParenthesized();
        TestAndGetSy(psy_TO);
        bound += QStringLiteral(" TO ") + ReadParenthesized();
    } else if (Sy == psy_IN || IsIdent(QStringLiteral("WITH"))) {
        bound += Sy == psy_IN ? QStringLiteral(" IN ") : QStringLiteral(" WITH ");
        GetSy();
        bound += ReadParenthesized();
    } else {
        ErrMsg(QStringLiteral("Missing: FROM, IN or WITH"));
    }
    return bound;
}

// [PARTITION BY RANGE | LIST | HASH (keys)]: the table is partitioned.
void TPGSQLParser::ParsePartitionBy(TTblData *Table)
{
    if (!IsIdent(QStringLiteral("PARTITION")))
        return;
    GetSy();
    TestIdent(QStringLiteral("BY"));
    GetSy();
    // The method is raised and joined to the keys as written: "partition by range (created)" is
    // kept as "RANGE (created)".
    const QString method = IdentStr.toUpper();
    TestAndGetSy(sy_Ident);
    Table->PartitionBy = method + u' ' + ReadParenthesized();
}

// Reads a column, a parameter, an attribute of a composite type or the definition of a domain,
// depending on Owner. Except for a domain the answer is a new field that the caller has to file or
// delete. For a domain it is the column the domain holds its type in, which remains the domain's,
// so its result must not be deleted.
TFldData *TPGSQLParser::ParseField(TDbObj *Owner)
{
    auto domain = dynamic_cast<TDmnData *>(Owner);
    auto func = dynamic_cast<TPrcData *>(Owner);
    TFldData *fld;
    if (domain && !domain->PGOptions()->IsType) {
        fld = domain->TypeColumn();
    } else {
        fld = new TFldData(Objs);
        if (Owner) {
            fld->Owner = Owner;
            fld->TableName = Owner->ObjName;
        }
        if (func) {
            // IN is a reserved word and comes as a symbol of its own, whereas OUT and INOUT come
            // as identifiers. Without one of them the mode keeps its initial value.
            if (Sy == psy_IN || IsIdent(QStringLiteral("OUT")) || IsIdent(QStringLiteral("INOUT"))) {
                fld->ParamMode = Sy == psy_IN ? ioIn : IsIdent(QStringLiteral("OUT")) ? ioOut : ioInout;
                GetSy();
            }
        }
        fld->ObjName = IdentStr;
        TestSy(sy_Ident);
        GetSy();
        // An unnamed parameter: the word read is its type.
        if (func && (Sy != sy_Ident || IsTypeContinuation(IdentStr))) {
            // In f(integer) a comma or parenthesis follows the first word, and in f(double
            // precision) a word that only continues a type name does, so the word already read is
            // the type. In f(a integer) another name follows, and the first word stays the
            // parameter's name.
            const QString type = fld->ObjName;
            fld->ObjName.clear();
            ParseFieldType(fld, type);
            ParseFieldConstraints(fld, Owner);
            return fld;
        }
    }
    ParseFieldType(fld);
    ParseFieldConstraints(fld, Owner);
    return fld;
}

// Fills the type, sizes, collation and array bounds of a field. FirstWord is given when the caller
// has already read the first word of the type and is empty otherwise.
void TPGSQLParser::ParseFieldType(TFldData *Fld, const QString &FirstWord)
{
    QString typeName = FirstWord;
    if (typeName.isEmpty()) {
        typeName = IdentStr;
        TestSy(sy_Ident);
        GetSy();
    }
    // A type of another schema: schema "." name.
    if (Sy == sy_Point) {
        GetSy();
        Fld->DomainSchema = typeName;
        typeName = IdentStr;
        TestAndGetSy(sy_Ident);
    }
    const QString upper = typeName.toUpper();
    // A name is a built-in type only if it is in the table and has no schema in front. Otherwise
    // the field gets the type iftDomain with the name in Domain and the schema, if written, in
    // DomainSchema.
    const auto rule = TypeRules().constFind(upper);
    SizeTo size = SizeTo::Precision;
    if (rule == TypeRules().constEnd() || !Fld->DomainSchema.isEmpty()) {
        Fld->FieldType = iftDomain;
        Fld->Domain = typeName.toLower();
    } else {
        Fld->FieldType = rule->Type;
        size = rule->Size;
        Fld->Domain.clear();
        // The second word of "character varying" changes the type to varchar; the PRECISION of
        // "double precision" adds nothing and is only stepped over. The size that may follow goes
        // to Length for both character types.
        if ((upper == QLatin1String("CHAR") || upper == QLatin1String("CHARACTER")) &&
            IsIdent(QStringLiteral("VARYING"))) {
            Fld->FieldType = iftVarchar;
            GetSy();
        } else if (upper == QLatin1String("DOUBLE") && IsIdent(QStringLiteral("PRECISION"))) {
            GetSy();
        }
    }
    // The size stands before WITH TIME ZONE and the array brackets, so it is read first. In
    // numeric(10,2) the first number becomes the precision and the second the scale. IntValue is
    // taken before the symbol moves on, since the next number replaces it.
    if (Sy == sy_LParent) {
        GetSy();
        const int first = int(IntValue);
        TestAndGetSy(sy_Integer);
        if (size == SizeTo::Length)
            Fld->Length = first;
        else
            Fld->Precision = first;
        if (Sy == sy_Comma) {
            GetSy();
            Fld->Scale = int(IntValue);
            TestAndGetSy(sy_Integer);
        }
        TestAndGetSy(sy_RParent);
    }
    // Integer types carry no sizes: a number written in parentheses is read for the grammar's sake
    // and dropped again here.
    if (size == SizeTo::Cleared) {
        Fld->Precision = 0;
        Fld->Scale = 0;
    }
    // With "timestamp(3) with time zone" the type becomes the one with a time zone, while WITHOUT
    // TIME ZONE leaves it as it is. The types timetz and timestamptz have their own entries in the
    // table and do not come here.
    if ((Fld->FieldType == iftTime || Fld->FieldType == iftTimeStamp) &&
        (IsIdent(QStringLiteral("WITH")) || IsIdent(QStringLiteral("WITHOUT")))) {
        const bool with = IsIdent(QStringLiteral("WITH"));
        GetSy();
        if (TestIdent(QStringLiteral("TIME")))
            GetSy();
        if (TestIdent(QStringLiteral("ZONE")))
            GetSy();
        if (with)
            Fld->FieldType = Fld->FieldType == iftTime ? iftTimeTZ : iftTimeStampTZ;
    }
    if (IsIdent(QStringLiteral("CHAR")) || IsIdent(QStringLiteral("CHARACTER"))) {
        GetSy();
        if (TestIdent(QStringLiteral("SET")))
            GetSy();
        Fld->CharSet = IdentStr;
        TestAndGetSy(sy_Ident);
    }
    if (Sy == psy_COLLATE) {
        GetSy();
        Fld->Collation = IdentStr;
        TestAndGetSy(sy_Ident);
    }
    if (Sy == psy_ARRAY)
        GetSy();
    // One entry is added for each pair of brackets, with the lower bound 1 and 0 for an upper
    // bound that is not given: integer[3][] yields (1, 3) and (1, 0).
    while (Sy == sy_LBracket) {
        GetSy();
        int upperBound = 0;
        if (Sy == sy_Integer) {
            upperBound = int(IntValue);
            GetSy();
        }
        TestAndGetSy(sy_RBracket);
        Fld->ArrayBounds.emplace_back(1, upperBound);
    }
}

// Reads what may follow a type until a symbol fits none of the branches. The owner decides where a
// clause goes: a table's keys and checks become constraints of the model, a domain's checks become
// lines of its Check text, and the check of another field is kept in the field.
void TPGSQLParser::ParseFieldConstraints(TFldData *Fld, TDbObj *Owner)
{
    auto table = dynamic_cast<TTblData *>(Owner);
    auto domain = dynamic_cast<TDmnData *>(Owner);
    // A composite type is held in the same class as a domain, but its attributes are treated as
    // ordinary fields.
    if (domain && domain->PGOptions()->IsType)
        domain = nullptr;
    // A serial column is never null.
    Fld->Nullable = Fld->FieldType != iftSerial && Fld->FieldType != iftBigSerial;
    // A domain's checks, named as the server names them.
    QStringList domainChecks;
    QString constraintName;
    for (;;) {
        if (Sy == psy_CONSTRAINT && domain) {
            GetSy();
            // The name waits for the check that follows it. The continue is needed because the end
            // of the loop body clears the name, so that it does not pass to a later clause.
            constraintName = IdentStr;
            TestAndGetSy(sy_Ident);
            continue;
        }
        if (Sy == psy_CHECK) {
            if (table) {
                // A check written behind a column is filed like one of the table, with the column
                // noted in it. ParseCheck takes over the constraint.
                auto ctr = new TCtrData(Objs);
                ctr->Fields << Fld->ObjName;
                ParseCheck(table, ctr);
            } else if (domain) {
                // GetExpr takes the expression from the text behind the current symbol, which is
                // CHECK here. GetSy is needed afterwards to reach the symbol that follows the
                // expression.
                const QString expr = GetExpr();
                GetSy();
                const QString name =
                    constraintName.isEmpty() ? UnnamedDomainCheck(domain->ObjName, domainChecks) : constraintName;
                domainChecks << QStringLiteral("CONSTRAINT ") + PGSQLQuoteIdent(name) + QStringLiteral(" CHECK ") + expr;
            } else {
                // A domain's (or type field's) own check.
                Fld->Check = GetExpr();
                GetSy();
            }
        } else if (Sy == psy_DEFAULT || (Sy == sy_Equal && dynamic_cast<TPrcData *>(Owner))) {
            // A parameter's default may follow "=" too.
            Fld->DefaultValue = ExtractDefaultValue();
        } else if (Sy == psy_NOT) {
            GetSy();
            TestAndGetSy(psy_NULL);
            Fld->Nullable = false;
        } else if (Sy == psy_NULL) {
            GetSy();
        } else if (IsIdent(QStringLiteral("GENERATED"))) {
            ParseGenerated(Fld);
        } else if (Sy == psy_PRIMARY) {
            ParsePrimaryKey(table, Fld, nullptr);
        } else if (Sy == psy_UNIQUE && table) {
            // The column is put in beforehand, as no list of columns follows the word in this
            // place.
            auto ctr = new TCtrData(Objs);
            ctr->Fields << Fld->ObjName;
            ParseUnique(table, ctr);
        } else if (Sy == psy_REFERENCES) {
            auto ctr = new TCtrData(Objs);
            if (table) {
                ctr->SetTblName(table->ObjName);
                ctr->Schema = table->Schema;
            }
            ctr->Fields << Fld->ObjName;
            // A foreign key needs a table. For a field of something else the clause is read and
            // the constraint deleted by ParseReferences, as the last argument tells it.
            ParseReferences(table, ctr, table != nullptr);
        } else {
            break;
        }
        constraintName.clear();
    }
    // The lines are put together only when they are complete, because they have to be sorted by
    // name.
    if (domain && !domainChecks.isEmpty())
        Fld->Check = JoinDomainChecks(domainChecks);
}

// At GENERATED: GENERATED {ALWAYS | BY DEFAULT} AS IDENTITY [(sequence
// options)], an identity column (never null, as the server keeps it), or
// GENERATED ALWAYS AS (expression) STORED, a stored generated column whose
// expression keeps its parentheses.
void TPGSQLParser::ParseGenerated(TFldData *Fld)
{
    GetSy();
    // A stands for ALWAYS and D for BY DEFAULT. A stored generated column is marked A too and
    // differs from an identity by the cleared Identity flag and the expression it has.
    QChar kind = u'A';
    if (IsIdent(QStringLiteral("ALWAYS"))) {
        GetSy();
    } else {
        TestIdent(QStringLiteral("BY"));
        GetSy();
        TestAndGetSy(psy_DEFAULT);
        kind = u'D';
    }
    TestAndGetSy(psy_AS);
    if (IsIdent(QStringLiteral("IDENTITY"))) {
        GetSy();
        Fld->Identity = true;
        Fld->GeneratedKind = kind;
        Fld->GeneratedExpr.clear();
        Fld->Nullable = false;
        Fld->DefaultValue.clear();
        // Its sequence's options, with the server's values for those left
        // out, as the catalogue reader reads them.
        auto sequence = std::make_shared<TGnrData>(Objs);
        // Both are emptied so that an option left out can be seen to be missing when
        // PGFillSequenceDefaults is called below.
        sequence->MinValue.clear();
        sequence->Cache.clear();
        // The sequence takes the type of its column, so that its limits fit: an identity on a
        // bigint column gets a bigint sequence. An AS among the options may still change it.
        sequence->DataType = PGSequenceTypeName(Fld->FieldTypeDef());
        bool noMin = false;
        bool noMax = false;
        if (Sy == sy_LParent) {
            GetSy();
            ParseSequenceOptions(sequence.get(), noMin, noMax, true);
            TestAndGetSy(sy_RParent);
        }
        PGFillSequenceDefaults(*sequence, noMin, noMax);
        Fld->IdentityGenerator = sequence;
        return;
    }
    // The other form of the clause. An expression and a default exclude each other, so the default
    // is cleared together with the identity flag.
    Fld->GeneratedExpr = ReadParenthesized();
    Fld->GeneratedKind = u'A';
    Fld->Identity = false;
    Fld->DefaultValue.clear();
    if (IsIdent(QStringLiteral("STORED")))
        GetSy();
}

// Copies a parenthesised piece of the script, from the opening parenthesis to its counterpart and
// including both, with the text between them as written. The symbol is the one after the closing
// parenthesis when it returns.
QString TPGSQLParser::ReadParenthesized()
{
    const int start = SyStart;
    TestSy(sy_LParent);
    const int end = SkipParenthesized();
    return CopyTxt(start, end - start).trimmed();
}

// Tells whether the word after ALTER COLUMN ... SET begins an option of the identity's sequence.
// The words are those ParseSequenceOptions understands in that place.
bool TPGSQLParser::IsSequenceOption() const
{
    for (const char *word : {"INCREMENT", "START", "MINVALUE", "MAXVALUE", "NO", "CACHE", "CYCLE", "RESTART"})
        if (IsIdent(QLatin1String(word)))
            return true;
    return false;
}

// Steps over IF EXISTS as well as IF NOT EXISTS, and does nothing when the symbol is not IF, so it
// can be called wherever one of them may stand. The condition itself is not kept.
void TPGSQLParser::SkipIfExists()
{
    if (!IsIdent(QStringLiteral("IF")))
        return;
    GetSy();
    if (Sy == psy_NOT)
        GetSy();
    TestIdent(QStringLiteral("EXISTS"));
    GetSy();
}

// Looks at the word behind the current symbol without reading it. This is needed where one symbol
// does not decide: DROP may be followed by CONSTRAINT or by a column, AS by ENUM or by a list of
// attributes.
bool TPGSQLParser::IsNextWord(const QString &Word) const
{
    // From Ch (1-based TxtPos - 1) on.
    qsizetype i = TxtPos - 2;
    const QString &text = m_txt;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The word has to end there. In DROP constraint_no the text goes on with an underscore, so it
    // is a column's name and not the word CONSTRAINT.
    return text.mid(i, Word.size()).compare(Word, Qt::CaseInsensitive) == 0 &&
           (i + Word.size() >= text.size() || !(text.at(i + Word.size()).isLetterOrNumber() ||
                                                text.at(i + Word.size()) == u'_'));
}

// ALTER TABLE ... ALTER [COLUMN] column and its change, into the column of
// the table in the model (none when the script has not made the table).
void TPGSQLParser::ParseAlterColumn(TTblData *Table)
{
    if (Sy == psy_COLUMN)
        GetSy();
    TFldData *column = Table ? Table->Fields.Find(IdentStr) : nullptr;
    TestAndGetSy(sy_Ident);
    // A column that is not in the model is replaced by this temporary one. The branches below can
    // then read and assign in the same way in both cases, and the changes vanish with it.
    TFldData scratch(Objs);
    TFldData *fld = column ? column : &scratch;
    if (IsIdent(QStringLiteral("SET"))) {
        GetSy();
        if (Sy == psy_DEFAULT) {
            fld->DefaultValue = ExtractDefaultValue();
        } else if (Sy == psy_NOT) {
            GetSy();
            TestAndGetSy(psy_NULL);
            fld->Nullable = false;
        } else if (IsIdent(QStringLiteral("DATA"))) {
            GetSy();
            // TestIdent does not move on, so the symbol is still on TYPE, where
            // ParseAlterColumnType begins.
            TestIdent(QStringLiteral("TYPE"));
            ParseAlterColumnType(fld);
        } else if (IsIdent(QStringLiteral("GENERATED")) || IsSequenceOption()) {
            // An identity's kind and its sequence's options, each behind a
            // SET of its own.
            for (;;) {
                if (IsIdent(QStringLiteral("GENERATED"))) {
                    GetSy();
                    if (IsIdent(QStringLiteral("ALWAYS"))) {
                        fld->GeneratedKind = u'A';
                        GetSy();
                    } else {
                        TestIdent(QStringLiteral("BY"));
                        GetSy();
                        TestAndGetSy(psy_DEFAULT);
                        fld->GeneratedKind = u'D';
                    }
                } else {
                    // A column may come here without a generator of its own, and the options need
                    // an object to go to.
                    if (!fld->IdentityGenerator)
                        fld->IdentityGenerator = std::make_shared<TGnrData>(Objs);
                    bool noMin = false;
                    bool noMax = false;
                    TGnrData *sequence = fld->IdentityGenerator.get();
                    ParseSequenceOptions(sequence, noMin, noMax, true);
                    // The bounds are worked out after the options have been read, because they
                    // depend on the type and the direction. An ascending sequence without a
                    // minimum starts at 1 and ends at the greatest value of its type; a descending
                    // one runs from -1 down to the least value.
                    const auto [least, greatest] = PGSequenceLimits(sequence->DataType);
                    const bool ascending = !sequence->IncrementBy.startsWith(u'-');
                    if (noMin)
                        sequence->MinValue = ascending ? QStringLiteral("1") : least;
                    if (noMax)
                        sequence->MaxValue = ascending ? greatest : QStringLiteral("-1");
                }
                if (!IsIdent(QStringLiteral("SET")))
                    break;
                GetSy();
            }
        } else {
            ErrMsg(QStringLiteral("Unknown symbol in ALTER TABLE..."));
            SkipToTerm();
        }
    } else if (IsIdent(QStringLiteral("DROP"))) {
        GetSy();
        if (Sy == psy_DEFAULT) {
            GetSy();
            fld->DefaultValue.clear();
        } else if (Sy == psy_NOT) {
            GetSy();
            TestAndGetSy(psy_NULL);
            fld->Nullable = true;
        } else if (IsIdent(QStringLiteral("IDENTITY"))) {
            GetSy();
            SkipIfExists();
            // The column becomes an ordinary one again; the kind is emptied as well, since it
            // would otherwise still mark the column as generated.
            fld->Identity = false;
            fld->GeneratedKind = QChar();
        } else if (IsIdent(QStringLiteral("EXPRESSION"))) {
            GetSy();
            SkipIfExists();
            // DROP EXPRESSION keeps the column and its type and only removes what marks it as
            // generated.
            fld->GeneratedExpr.clear();
            fld->GeneratedKind = QChar();
        } else {
            ErrMsg(QStringLiteral("Unknown symbol in ALTER TABLE..."));
            SkipToTerm();
        }
    } else if (IsIdent(QStringLiteral("TYPE"))) {
        ParseAlterColumnType(fld);
    } else if (IsIdent(QStringLiteral("ADD"))) {
        GetSy();
        TestIdent(QStringLiteral("GENERATED"));
        ParseGenerated(fld);
    } else {
        ErrMsg(QStringLiteral("Unknown symbol in ALTER TABLE..."));
        SkipToTerm();
    }
}

// At TYPE: the column's new type; USING expression is passed.
void TPGSQLParser::ParseAlterColumnType(TFldData *Fld)
{
    GetSy();
    // The new type is read into a field of its own. ParseFieldType adds array bounds to those
    // already there, so reading into the column directly would mix the bounds of the old type with
    // the new ones.
    TFldData type(Objs);
    ParseFieldType(&type);
    Fld->AssignDataType(type);
    if (Sy == psy_USING)
        while (Sy != sy_Comma && Sy != sy_Term && Sy != sy_EOF)
            GetSy();
}


// Reads a number with an optional sign and answers it as text: "- 5" gives -5 and "+5" gives 5.
// The digits are copied from the script and not taken from IntValue, so a limit such as
// 9223372036854775807 is kept digit by digit.
QString TPGSQLParser::ReadSignedInteger()
{
    QString sign;
    if (Sy == sy_Minus || Sy == sy_Plus) {
        if (Sy == sy_Minus)
            sign = QStringLiteral("-");
        GetSy();
    }
    const QString value = sign + CopyTxt(SyStart, TxtPos - 1 - SyStart).trimmed();
    TestAndGetSy(sy_Integer);
    return value;
}

// The options of CREATE or ALTER SEQUENCE and of an identity column: AS
// type, INCREMENT [BY] n, MINVALUE n | NO MINVALUE, MAXVALUE n | NO
// MAXVALUE, START [WITH] n, RESTART [[WITH] n], CACHE n, [NO] CYCLE,
// OWNED BY table.column | NONE, OWNER TO, SEQUENCE NAME name; until a
// symbol that is none of them.
void TPGSQLParser::ParseSequenceOptions(TGnrData *Sequence, bool &NoMin, bool &NoMax, bool NoOwner)
{
    // The options may come in whatever order they are written, so NO MINVALUE and NO MAXVALUE only
    // raise a flag here. Their values depend on the type and the increment, which may still
    // follow, and are left to the caller.
    for (;;) {
        if (Sy == psy_AS) {
            GetSy();
            Sequence->DataType = PGSequenceTypeName(ReadTypeName());
        } else if (IsIdent(QStringLiteral("INCREMENT"))) {
            GetSy();
            if (IsIdent(QStringLiteral("BY")))
                GetSy();
            Sequence->IncrementBy = ReadSignedInteger();
        } else if (IsIdent(QStringLiteral("MINVALUE"))) {
            GetSy();
            Sequence->MinValue = ReadSignedInteger();
        } else if (IsIdent(QStringLiteral("MAXVALUE"))) {
            GetSy();
            Sequence->MaxValue = ReadSignedInteger();
        } else if (IsIdent(QStringLiteral("NO"))) {
            GetSy();
            if (IsIdent(QStringLiteral("MINVALUE"))) {
                NoMin = true;
                Sequence->MinValue.clear();
            } else if (IsIdent(QStringLiteral("MAXVALUE"))) {
                NoMax = true;
                Sequence->MaxValue.clear();
            } else if (IsIdent(QStringLiteral("CYCLE"))) {
                Sequence->Cycle = false;
            } else {
                ErrMsg(QStringLiteral("Unknown option for SEQUENCE: NO ") + SyWord);
            }
            GetSy();
        } else if (IsIdent(QStringLiteral("START"))) {
            GetSy();
            if (IsIdent(QStringLiteral("WITH")))
                GetSy();
            Sequence->StartValue = ReadSignedInteger();
        } else if (IsIdent(QStringLiteral("RESTART"))) {
            // Where the sequence stands now is no part of the model.
            GetSy();
            if (IsIdent(QStringLiteral("WITH")))
                GetSy();
            if (Sy == sy_Integer || Sy == sy_Minus || Sy == sy_Plus)
                ReadSignedInteger();
        } else if (IsIdent(QStringLiteral("CACHE"))) {
            GetSy();
            Sequence->Cache = ReadSignedInteger();
            Sequence->NoCache = false;
        } else if (IsIdent(QStringLiteral("CYCLE"))) {
            GetSy();
            Sequence->Cycle = true;
        } else if (IsIdent(QStringLiteral("OWNED"))) {
            GetSy();
            TestIdent(QStringLiteral("BY"));
            GetSy();
            if (IsIdent(QStringLiteral("NONE"))) {
                GetSy();
                Sequence->OwnedByTable.clear();
                Sequence->OwnedByColumn.clear();
            } else {
                // Read as a column name, so that the last part is the column and the part before
                // it the table.
                Obj_Ident(dboField);
                Sequence->OwnedByTable = IdentName;
                Sequence->OwnedByColumn = IdentField;
                m_ownedSequences.push_back({Sequence->ObjName.isEmpty() ? StmtObjName : Sequence->ObjName,
                                            IdentName, IdentField});
            }
        } else if (IsIdent(QStringLiteral("OWNER"))) {
            // With NoOwner the clause is read but no owner is kept, as for an identity column's
            // sequence.
            ParseOwner(NoOwner ? nullptr : Sequence);
        } else if (IsIdent(QStringLiteral("SEQUENCE"))) {
            // An identity's sequence by name: the server's own.
            GetSy();
            TestIdent(QStringLiteral("NAME"));
            GetSy();
            Obj_Ident(dboGenerator);
        } else if (Sy == sy_Ident) {
            // Reports an unknown word and steps over it, so that the options behind it are still
            // read. A symbol that is no word, such as a closing parenthesis or the terminator,
            // ends the list.
            ErrMsg(QStringLiteral("Unknown option for SEQUENCE: ") + IdentStr);
            GetSy();
        } else {
            break;
        }
    }
}

// CREATE SEQUENCE [IF NOT EXISTS] name [options] or ALTER SEQUENCE
// [IF EXISTS] name options, at SEQUENCE. The options: AS type,
// INCREMENT [BY] n, MINVALUE n | NO MINVALUE, MAXVALUE n | NO MAXVALUE,
// START [WITH] n, RESTART [[WITH] n], CACHE n, [NO] CYCLE,
// OWNED BY table.column | NONE, and OWNER TO. A new sequence takes what the
// server gives options left out, so that it reads as the catalogue reads it.
void TPGSQLParser::ParseSequence(bool Alter)
{
    GetSy();
    SkipIfExists();
    Obj_Ident(dboGenerator);
    StmtObjType = dboGenerator;
    StmtOperation = Alter ? odbAlter : odbCreate;
    StmtObjName = IdentName;
    TGnrData *sequence = nullptr;
    std::unique_ptr<TGnrData> made;
    if (Alter) {
        if (Objs)
            sequence = dynamic_cast<TGnrData *>(Objs->List(okGenerators).Find(IdentName));
        if (!sequence) {
            // A sequence the script has not made: read and dropped.
            made = std::make_unique<TGnrData>(Objs);
            sequence = made.get();
        }
    } else {
        made = std::make_unique<TGnrData>(Objs);
        sequence = made.get();
        sequence->ObjName = IdentName;
        sequence->Schema = IdentSchema;
        // Emptied so that PGFillSequenceDefaults can tell an option left out from one that was
        // written.
        sequence->MinValue.clear();
        sequence->Cache.clear();
    }
    // Copied because OWNED BY reads another name through Obj_Ident, which overwrites IdentSchema.
    const QString schema = IdentSchema;
    bool noMin = false;
    bool noMax = false;
    ParseSequenceOptions(sequence, noMin, noMax, made && Alter);
    if (Alter) {
        if (!made)
            PGFillSequenceDefaults(*sequence, noMin, noMax);
        return;
    }
    // The server's values for the options left out.
    PGFillSequenceDefaults(*sequence, noMin, noMax);
    sequence->Schema = schema;
    DoLogNextLine(QStringLiteral("Sequence: ") + sequence->ObjName);
    // The ownership passes to FileObj, which also deletes the sequence if the model does not take
    // it.
    FileObj(made.release());
}

// Answers the text of a default value as written, casts included, and stands on the symbol after
// it. The symbols are only read to find where the value ends; the result is one copy of the text
// from its first character. A default of NULL gives an empty string and thus equals no default.
QString TPGSQLParser::ExtractDefaultValue()
{
    // At DEFAULT: the value starts with the next symbol.
    SkipBlanksAndComments();
    // The position of Ch, the first character of the value once blanks and comments have been
    // passed.
    const int start = TxtPos - 1;
    // An expression in parentheses is taken as a whole by GetExpr, which starts from the text
    // behind the current symbol, so it must be called before another symbol is read.
    if (Ch == u'(') {
        GetExpr();
        GetSy();
    } else {
        GetSy();
        switch (Sy) {
        case sy_Ident: {
            // Settled before the next symbol is read. A name followed by a parenthesis is a
            // function call; one without is a plain word and already complete.
            const bool now = IdentStr == QLatin1String("now");
            GetSy();
            if (Sy == sy_LParent) {
                // A function call: now() or one with arguments.
                if (now) {
                    GetSy();
                    TestAndGetSy(sy_RParent);
                } else {
                    SkipParenthesized();
                }
            }
            break;
        }
        case psy_TRUE:
        case psy_FALSE:
        case psy_NULL:
        case sy_Integer:
        case sy_Float:
        case sy_String: GetSy(); break;
        case sy_Minus:
        case sy_Plus: {
            // The sign is kept for the message alone; the value's text is copied from the script
            // together with its sign.
            const QString sign = Sy == sy_Minus ? QStringLiteral("-") : QStringLiteral("+");
            GetSy();
            if (Sy == sy_Integer || Sy == sy_Float)
                GetSy();
            else
                ErrMsg(QStringLiteral("DEFAUT ") + sign + SyWord + QStringLiteral(" error..."));
            break;
        }
        default:
            // CURRENT_DATE, CURRENT_ROLE, CURRENT_TIME, CURRENT_TIMESTAMP and CURRENT_USER have
            // consecutive codes, so one range covers them.
            if (Sy >= psy_CURRENT_DATE && Sy <= psy_CURRENT_USER) {
                GetSy();
            } else {
                ErrMsg(QStringLiteral("DEFAUT ") + SyWord + QStringLiteral(" error..."));
                GetSy();
            }
            break;
        }
    }
    if (Sy == psy_ON) {
        GetSy();
        if (IsIdent(QStringLiteral("UPDATE"))) {
            GetSy();
            GetSy();
        }
    }
    // Casts: "::" type, as often as written.
    while (Sy == sy_Colon) {
        // The scanner gives the two colons of a cast as two symbols. In 'a'::character varying(10)
        // the type name is read first and the size in parentheses is then passed over.
        GetSy();
        TestAndGetSy(sy_Colon);
        ReadTypeName();
        if (Sy == sy_LParent) {
            while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term)
                GetSy();
            GetSy();
        }
    }
    // SyStart is where the first symbol after the value begins, so for DEFAULT 'x'::text NOT NULL
    // the copy ends before NOT and gives 'x'::text. The server's spellings of a few defaults are
    // then replaced.
    QString value = PGReplaceDefault(CopyTxt(start, SyStart - start).trimmed());
    if (value.toUpper() == QLatin1String("NULL"))
        value.clear();
    return value;
}

// --- constraints ----------------------------------------------------------------------

void TPGSQLParser::ParsePrimaryKey(TTblData *Table, TFldData *Field, TCtrData *Ctr)
{
    // Reads PRIMARY KEY in its three places: behind a column, with Field given; in a list of table
    // constraints or after ADD; and behind CONSTRAINT name, with Ctr given. Ctr is taken over and
    // filed.
    GetSy();
    if (TestIdent(QStringLiteral("KEY")))
        GetSy();
    TCtrData *ctr = Ctr ? Ctr : new TCtrData(Objs);
    ctr->SetCtType(ctPKey);
    TTblData *table = Table;
    // Behind a column the table may also be found through the column's owner.
    if (!table && Field)
        table = dynamic_cast<TTblData *>(Field->Owner);
    if (table) {
        ctr->SetTblName(table->ObjName);
        ctr->Schema = table->Schema;
    }
    // A list names the columns; without one the key is the column it stands behind.
    if (Sy == sy_LParent)
        ctr->Fields = ParseIdxFlds();
    else if (Field)
        ctr->Fields = QStringList{Field->ObjName};
    // The key's columns are never null, as the server keeps them.
    if (Field)
        Field->Nullable = false;
    // Done before the constraint is filed, because its list of columns is used here and FileCtr
    // may delete it. Columns the table does not have are passed over.
    if (table)
        for (const QString &name : ctr->Fields)
            if (TFldData *f = table->Fields.Find(name))
                f->Nullable = false;
    FileCtr(ctr, "Primary Key: ");
}

void TPGSQLParser::ParseUnique(TTblData *Table, TCtrData *Ctr)
{
    // Reads UNIQUE with an optional KEY and an optional name, which is passed. A constraint given
    // by the caller keeps its name, and keeps its columns when no list follows.
    GetSy();
    if (IsIdent(QStringLiteral("KEY")))
        GetSy();
    if (Sy == sy_Ident)
        GetSy();
    TCtrData *ctr = Ctr ? Ctr : new TCtrData(Objs);
    ctr->SetCtType(ctUnique);
    if (Table) {
        ctr->SetTblName(Table->ObjName);
        // Filed with its schema, as the catalogue files it, so that an
        // unnamed key pairs with the database's.
        ctr->Schema = Table->Schema;
    }
    if (Sy == sy_LParent)
        ctr->Fields = ParseIdxFlds();
    FileCtr(ctr, "Unique: ");
}

void TPGSQLParser::ParseKey(TTblData *Table)
{
    // Reads KEY [name] (columns) into a constraint of type ctKey, with the name kept in IndexName.
    GetSy();
    auto ctr = new TCtrData(Objs);
    ctr->SetCtType(ctKey);
    if (Table)
        ctr->SetTblName(Table->ObjName);
    if (Sy == sy_Ident) {
        ctr->IndexName = IdentStr;
        GetSy();
    }
    ctr->Fields = ParseIdxFlds();
    FileCtr(ctr, "Key: ");
}

void TPGSQLParser::ParseForeignKey(TTblData *Table, TCtrData *Ctr)
{
    // Reads FOREIGN KEY (columns) REFERENCES table [(columns)] and the actions behind it. Ctr,
    // when given, already bears the name of the constraint and is taken over.
    GetSy();
    if (TestIdent(QStringLiteral("KEY")))
        GetSy();
    TCtrData *ctr = Ctr ? Ctr : new TCtrData(Objs);
    ctr->SetCtType(ctFKey);
    if (Table) {
        ctr->SetTblName(Table->ObjName);
        ctr->Schema = Table->Schema;
    }
    ctr->Fields = ParseIdxFlds();
    TestAndGetSy(psy_REFERENCES);
    Obj_Ident(dboTable);
    ctr->SetRefTblName(IdentName);
    if (Sy == sy_LParent) {
        ctr->RefFlds = ParseIdxFlds();
    } else if (Objs) {
        // The referenced table's primary key.
        const TObjList &ctrs = Objs->List(okConstraints);
        // Without a list the key refers to the primary key of the other table. It is looked for
        // among the constraints filed so far, by the name of the table; if none is found the
        // referenced columns stay empty.
        for (int i = 0; i < ctrs.Count(); ++i) {
            auto pk = static_cast<TCtrData *>(ctrs.Object(i));
            if (pk->CtType == ctPKey && pk->TblName == ctr->RefTblName) {
                ctr->RefFlds = pk->Fields;
                break;
            }
        }
    }
    ParseFKAction(ctr);
    FileCtr(ctr, "Foreign key: ");
}

void TPGSQLParser::ParseReferences(TTblData *Table, TCtrData *Ctr, bool File)
{
    // The form without FOREIGN KEY. The column it belongs to is already in Ctr. The constraint is
    // used up in either case: filed when File is set, deleted otherwise.
    GetSy();
    TCtrData *ctr = Ctr ? Ctr : new TCtrData(Objs);
    ctr->SetCtType(ctFKey);
    if (Table && ctr->TblName.isEmpty()) {
        ctr->SetTblName(Table->ObjName);
        ctr->Schema = Table->Schema;
    }
    Obj_Ident(dboTable);
    ctr->SetRefTblName(IdentName);
    if (Sy == sy_LParent)
        ctr->RefFlds = ParseIdxFlds();
    ParseFKAction(ctr);
    if (File)
        FileCtr(ctr, "Foreign key: ");
    else
        delete ctr;
}

void TPGSQLParser::ParseCheck(TTblData *Table, TCtrData *Ctr)
{
    TCtrData *ctr = Ctr ? Ctr : new TCtrData(Objs);
    ctr->SetCtType(ctCheck);
    if (Table) {
        ctr->SetTblName(Table->ObjName);
        ctr->Schema = Table->Schema;
    }
    // GetExpr is called with the symbol still on CHECK, because it reads from the text behind it.
    ctr->Body = GetExpr();
    GetSy();
    if (Sy == psy_NOT) {
        // NOT VALID
        GetSy();
        // NOT VALID counts only while an ALTER TABLE is read, which the flag set in StatementAlter
        // shows.
        ctr->NotValid = m_altering && IsIdent(QStringLiteral("VALID"));
        GetSy();
    }
    FileCtr(ctr, "Check constraint: ");
}

// A relation or type as the server describes it in its own words
// (pg_describe_object): qualified outside the public schema, quoted where
// it must be.
QString TPGSQLParser::DescribedName(const QString &Schema, const QString &Name) const
{
    // For example orders in public stays orders, the same name in sales becomes sales.orders, and
    // a name with capitals is put in quotes.
    const QString name = PGSQLQuoteIdent(Name);
    return Schema.isEmpty() || Schema == QLatin1String("public") ? name : PGSQLQuoteIdent(Schema) + u'.' + name;
}

// Reads to the end of a clause of a table (the next comma or closing
// parenthesis outside parentheses) and answers its text.
QString TPGSQLParser::SkipClause()
{
    // Stops on the comma or parenthesis that ends the clause and leaves it for the caller. Commas
    // inside parentheses do not count, which depth keeps track of. Line breaks and repeated blanks
    // are reduced to single blanks, so that the layout of the script makes no difference.
    const int start = SyStart;
    int depth = 0;
    while (Sy != sy_EOF && Sy != sy_Term && !(depth == 0 && (Sy == sy_Comma || Sy == sy_RParent))) {
        if (Sy == sy_LParent)
            ++depth;
        else if (Sy == sy_RParent)
            --depth;
        GetSy();
    }
    return CopyTxt(start, SyStart - start).simplified();
}

// An exclusion constraint is named, as the catalogue reader names it, not
// read.
void TPGSQLParser::NotReadExclusion(TTblData *Table, const QString &Name)
{
    // The symbol is on EXCLUDE, so the text reported after the name begins with that word:
    // public.bookings.no_overlap: EXCLUDE USING and so on. A constraint without a name leaves the
    // part after the table empty.
    const QString schema = Table && !Table->Schema.isEmpty() ? Table->Schema : QStringLiteral("public");
    NotRead(QStringLiteral("exclusion constraint"),
            schema + u'.' + (Table ? Table->ObjName : QString()) + u'.' + Name + QStringLiteral(": ") + SkipClause());
}

void TPGSQLParser::ParseConstraint(TTblData *Table)
{
    // Reads CONSTRAINT name and passes the constraint, already named, to the method for its kind.
    // That method takes it over, so only the branches that call none of them delete it here.
    GetSy();
    auto ctr = new TCtrData(Objs);
    ctr->ObjName = IdentStr;
    TestAndGetSy(sy_Ident);
    if (Table) {
        ctr->SetTblName(Table->ObjName);
        ctr->Schema = Table->Schema;
    }
    switch (Sy) {
    case psy_CHECK: ParseCheck(Table, ctr); break;
    case psy_FOREIGN: ParseForeignKey(Table, ctr); break;
    case psy_PRIMARY: ParsePrimaryKey(Table, nullptr, ctr); break;
    case psy_UNIQUE: ParseUnique(Table, ctr); break;
    default:
        if (IsIdent(QStringLiteral("EXCLUDE"))) {
            NotReadExclusion(Table, ctr->ObjName);
            delete ctr;
            break;
        }
        TestSy(psy_CHECK);
        delete ctr;
        SkipToTerm();
        break;
    }
}

void TPGSQLParser::ParseFKAction(TCtrData *Ctr)
{
    if (IsIdent(QStringLiteral("MATCH"))) {
        // Only MATCH FULL is recorded; the word of another kind of match is stepped over.
        GetSy();
        if (Sy == psy_FULL)
            Ctr->MatchAction = maFull;
        GetSy();
    }
    while (Sy == psy_ON) {
        GetSy();
        const bool update = IsIdent(QStringLiteral("UPDATE"));
        if (!update && !IsIdent(QStringLiteral("DELETE")))
            ErrMsg(QStringLiteral("Missing: UPDATE/DELETE"));
        GetSy();
        // Each ON clause starts from NO ACTION. The branches leave the symbol on the last word of
        // the action, and the single GetSy below steps over it for all of them.
        TUDAction action = udaNoAction;
        if (IsIdent(QStringLiteral("NO"))) {
            GetSy();
            if (!IsIdent(QStringLiteral("ACTION")))
                ErrMsg(QStringLiteral("Must be: ACTION"));
        } else if (IsIdent(QStringLiteral("CASCADE"))) {
            action = udaCascade;
        } else if (IsIdent(QStringLiteral("RESTRICT"))) {
            action = udaRestrict;
        } else if (IsIdent(QStringLiteral("SET"))) {
            GetSy();
            if (Sy == psy_DEFAULT)
                action = udaDefault;
            else if (Sy == psy_NULL)
                action = udaNull;
            else
                ErrMsg(QStringLiteral("Missing: DEFAULT/NULL"));
        } else {
            ErrMsg(QStringLiteral("Unknown action into UPDATE/DELETE rule."));
        }
        GetSy();
        if (update)
            Ctr->OnUpdate = action;
        else
            Ctr->OnDelete = action;
    }
    // DEFERRABLE / NOT DEFERRABLE, INITIALLY DEFERRED / IMMEDIATE.
    while (Sy == psy_DEFERRABLE || Sy == psy_INITIALLY) {
        // DEFERRABLE and INITIALLY may come one after the other in either order. For INITIALLY the
        // deciding word is the next one, where IMMEDIATE leaves the flag false.
        if (Sy == psy_DEFERRABLE)
            Ctr->Deferrable = true;
        if (Sy == psy_INITIALLY) {
            GetSy();
            Ctr->InitiallyDeferred = IsIdent(QStringLiteral("DEFERRED"));
        }
        GetSy();
    }
    if (Sy == psy_NOT) {
        GetSy();
        if (IsIdent(QStringLiteral("VALID"))) {
            // Recorded only within ALTER TABLE, in the same way as for a check.
            Ctr->NotValid = m_altering;
            GetSy();
        }
    }
}

QStringList TPGSQLParser::ParseIdxFlds()
{
    // Reads a list of names in parentheses, used for keys, included columns and the columns of a
    // view. ASC and DESC are passed without being kept, and the symbol is behind the closing
    // parenthesis afterwards.
    QStringList names;
    TestAndGetSy(sy_LParent);
    while (Sy == sy_Ident) {
        names << IdentStr;
        GetSy();
        if (Sy == psy_ASC || Sy == psy_DESC)
            GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    return names;
}

// --- indexes, views -----------------------------------------------------------------------

void TPGSQLParser::ParseIndex(TTblData *Table, TIdxData *Into)
{
    // Into is an index that is to be filled from its stored text; it stays where it is and is not
    // filed. Without it a new index is made and filed at the end.
    TIdxData *idx = Into ? Into : new TIdxData(Objs);
    if (Sy == psy_UNIQUE) {
        idx->Unique = true;
        GetSy();
    }
    if (IsIdent(QStringLiteral("INDEX")) || IsIdent(QStringLiteral("KEY")))
        GetSy();
    if (IsIdent(QStringLiteral("CONCURRENTLY")))
        GetSy();
    SkipIfExists();
    Obj_Ident(dboIndex);
    idx->ObjName = IdentName;
    idx->Schema = IdentSchema;
    if (Table)
        idx->TblName = Table->ObjName;
    if (Sy == psy_ON) {
        GetSy();
        if (Sy == psy_ONLY)
            GetSy();
        // The server keeps an index in the schema of its table, so the schema of the table
        // replaces the one read with the index's name.
        Obj_Ident(dboTable);
        idx->TblName = IdentName;
        idx->Schema = IdentSchema;
    }
    if (Sy == psy_USING) {
        GetSy();
        const QString method = IdentStr;
        TestAndGetSy(sy_Ident);
        // B-tree is the server's default method and is not recorded, so an index with USING btree
        // equals one that names no method.
        if (method != QLatin1String("btree"))
            idx->Method = method;
    }
    // An index given by the caller may already hold keys, and ParseIndexKeys only adds to them.
    idx->ClearFlds();
    idx->Body.clear();
    ParseIndexKeys(idx);
    // INCLUDE (...), NULLS [NOT] DISTINCT, WITH (...), TABLESPACE name,
    // WHERE condition.
    for (;;) {
        if (IsIdent(QStringLiteral("INCLUDE"))) {
            GetSy();
            for (const QString &name : ParseIdxFlds())
                idx->AddIncludeCol(name);
        } else if (IsIdent(QStringLiteral("NULLS"))) {
            GetSy();
            // NULLS NOT DISTINCT sets the flag and NULLS DISTINCT, the server's default, clears
            // it.
            idx->NullsNotDistinct = Sy == psy_NOT;
            if (Sy == psy_NOT)
                GetSy();
            TestIdent(QStringLiteral("DISTINCT"));
            GetSy();
        } else if (IsIdent(QStringLiteral("WITH"))) {
            GetSy();
            // Storage parameters are read to get past them and are not kept.
            ReadParenthesized();
        } else if (IsIdent(QStringLiteral("TABLESPACE"))) {
            GetSy();
            TestAndGetSy(sy_Ident);
        } else if (Sy == psy_WHERE) {
            GetSy();
            // The condition runs to the end of the statement and is copied as text, so the loop
            // finds nothing more after it.
            const int start = SyStart;
            SkipToTerm();
            idx->Where = CopyTxtFrom(start);
        } else {
            break;
        }
    }
    StmtObjType = dboIndex;
    StmtOperation = odbCreate;
    StmtObjName = idx->ObjName;
    DoLogNextLine(QStringLiteral("Index: ") + idx->Def());
    if (!Into)
        FileObj(idx);
}

// The key list "(" key {, key} ")" of CREATE INDEX, where a key is a column
// or an expression (a function call, or any expression in parentheses),
// each with [COLLATE c] [operator class [(parameters)]] [ASC | DESC]
// [NULLS FIRST | LAST]. Columns alone become the index's columns with
// their order and options; with an expression among them the keys are
// kept as text, as the catalogue reader keeps them: "(" keys ")", each
// expression in parentheses followed by its options as the columns write
// them. Nulls placed where the order puts them anyway are no option.
void TPGSQLParser::ParseIndexKeys(TIdxData *Idx)
{
    // One key of the list while it is read. The name is empty for an expression, and text is what
    // is written when the keys are kept as text. In nulls, 0 means the usual place for the order,
    // 1 NULLS FIRST and 2 NULLS LAST.
    struct Key
    {
        QString name;
        QString text;
        QString collation;
        QString opClass;
        bool descending = false;
        int nulls = 0;
    };
    std::vector<Key> keys;
    bool expressions = false;
    TestAndGetSy(sy_LParent);
    while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
        Key key;
        const int start = SyStart;
        if (Sy == sy_LParent) {
            // One more pair of parentheses is put around the expression than the script has: (a +
            // b) becomes ((a + b)).
            key.text = u'(' + ReadParenthesized() + u')';
            expressions = true;
        } else {
            key.name = IdentStr;
            TestAndGetSy(sy_Ident);
            // A name with a parenthesis behind it is a function call and thus an expression. The
            // copy starts at the name, so lower(name) becomes (lower(name)), and the key has no
            // column name.
            if (Sy == sy_LParent) {
                ReadParenthesized();
                key.text = u'(' + CopyTxtFrom(start) + u')';
                key.name.clear();
                expressions = true;
            } else {
                key.text = PGSQLQuoteIdent(key.name);
            }
        }
        // The server names a collation or operator class of its own
        // catalogue or of the default schema without the schema.
        const auto unqualified = [](const QString &Schema) {
            return Schema.isEmpty() || Schema == QLatin1String("pg_catalog") || Schema == QLatin1String("public");
        };
        if (Sy == psy_COLLATE) {
            GetSy();
            QString schema;
            ObjIdent(schema, key.collation);
            if (!unqualified(schema))
                key.collation = schema + u'.' + key.collation;
        }
        // ASC and DESC are reserved words, so an identifier here can only be an operator class or
        // NULLS, which is left for the test below.
        if (Sy == sy_Ident && !IsIdent(QStringLiteral("NULLS"))) {
            QString schema, name;
            ObjIdent(schema, name);
            key.opClass = (unqualified(schema) ? QString() : PGSQLQuoteIdent(schema) + u'.') + PGSQLQuoteIdent(name);
            if (Sy == sy_LParent)
                key.opClass += ReadParenthesized();
        }
        if (Sy == psy_ASC || Sy == psy_DESC) {
            key.descending = Sy == psy_DESC;
            GetSy();
        }
        if (IsIdent(QStringLiteral("NULLS"))) {
            GetSy();
            const bool first = IsIdent(QStringLiteral("FIRST"));
            GetSy();
            // Ascending keys have their nulls last and descending ones first. Only the opposite is
            // noted: ASC NULLS FIRST gives 1, DESC NULLS LAST gives 2, and the two others give 0,
            // so that spelling out the usual place makes no difference.
            key.nulls = first && !key.descending ? 1 : !first && key.descending ? 2 : 0;
        }
        keys.push_back(key);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    // Only columns were found, so each becomes a column of the index with its own options and Body
    // stays empty.
    if (!expressions) {
        for (const Key &k : keys) {
            TFldData *f = Idx->AddFld(k.name, k.descending);
            f->Collation = k.collation;
            f->OpClass = k.opClass;
            f->NullsOrder = k.nulls;
        }
        return;
    }
    QStringList texts;
    // One expression makes the whole list text, its plain columns included. For example
    // (lower(name) DESC, id) is kept as ((lower(name)) DESC, id).
    for (const Key &k : keys) {
        QString text = k.text;
        if (!k.collation.isEmpty())
            text += QStringLiteral(" COLLATE ") + PGSQLQuoteIdent(k.collation);
        if (!k.opClass.isEmpty())
            text += u' ' + k.opClass;
        if (k.descending)
            text += QStringLiteral(" DESC");
        if (k.nulls != 0)
            text += k.nulls == 1 ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        texts << text;
    }
    Idx->Body = u'(' + texts.join(QStringLiteral(", ")) + u')';
}

void TPGSQLParser::ParseView(TViwData *View)
{
    // Reads CREATE VIEW from the word VIEW on. The query is not analysed: its text from behind AS
    // to the terminator becomes the body. The names in parentheses, when there are some, become
    // the columns of the view.
    GetSy();
    Obj_Ident(dboView);
    TViwData *view = View ? View : new TViwData(Objs);
    view->ObjName = IdentName;
    view->Schema = IdentSchema;
    if (Sy == sy_LParent)
        for (const QString &n : ParseIdxFlds())
            view->AddField(n);
    TestAndGetSy(psy_AS);
    const int start = SyStart;
    SkipToTerm();
    view->Body = CopyTxtFrom(start);
    StmtObjType = dboView;
    StmtOperation = odbCreate;
    StmtObjName = view->ObjName;
    DoLogNextLine(QStringLiteral("View: ") + view->ObjName);
    if (!View)
        FileObj(view);
}

// --- functions and triggers ------------------------------------------------------------------

void TPGSQLParser::ParseParams(TPrcData *Func, bool Keep)
{
    // Reads the list of parameters and the result type behind it. With Keep false both are read
    // only to get past them and Func keeps the parameters it has.
    if (Keep)
        Func->ClearParams();
    // The parameters are collected here first and are freed on return unless they are handed over
    // below.
    std::vector<std::unique_ptr<TFldData>> params;
    TestAndGetSy(sy_LParent);
    while (Sy == sy_Ident || Sy == psy_IN) {
        params.emplace_back(ParseField(Func));
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    std::unique_ptr<TFldData> result;
    // Directly behind the parameters RETURNS introduces the result type. The RETURNS of RETURNS
    // NULL ON NULL INPUT comes later and is read by ParseFunc.
    if (IsIdent(QStringLiteral("RETURNS"))) {
        GetSy();
        if (IsIdent(QStringLiteral("SETOF"))) {
            Func->ReturnsSet = true;
            GetSy();
        }
        result = std::make_unique<TFldData>(Objs);
        result->Owner = Func;
        result->TableName = Func->ObjName;
        ParseFieldType(result.get());
    }
    if (!Keep)
        return;
    for (auto &p : params) {
        // Parameters of each mode go into InParams in the order written, with ParamMode telling
        // them apart; OutParams takes the result type.
        p->Position = Func->InParams.Count();
        Func->InParams.Add(std::move(p));
    }
    if (result)
        Func->OutParams.Add(std::move(result));
}

void TPGSQLParser::ParseFunc(TPrcData *Func, bool NoKeep)
{
    // Reads CREATE FUNCTION from the word FUNCTION on. The clauses behind the result type may come
    // in different orders, so a loop takes them until a symbol fits none. Func, when given, is
    // filled and stays the caller's; otherwise a new function is filed.
    GetSy();
    Obj_Ident(dboProcedure);
    TPrcData *func = Func ? Func : new TPrcData(Objs);
    func->IsFunction = true;
    func->Schema = IdentSchema;
    func->ObjName = IdentName;
    if (Sy == sy_LParent)
        ParseParams(func, !NoKeep);
    for (;;) {
        if (Sy == psy_AS) {
            GetSy();
            // The first string is kept because only the next symbol shows what it is. With a comma
            // and a second string it is the object file and the second the link symbol, as for
            // functions in C; alone it is the body, written in single or dollar quotes.
            const QString first = StrValue;
            TestAndGetSy(sy_String);
            if (Sy == sy_Comma) {
                GetSy();
                func->ObjFile = first;
                func->LinkSymbol = StrValue;
                func->Body.clear();
                TestAndGetSy(sy_String);
            } else {
                func->Body = first;
            }
        } else if (IsIdent(QStringLiteral("LANGUAGE"))) {
            GetSy();
            func->Language = Sy == sy_String ? StrValue : IdentStr;
            GetSy();
        } else if (IsIdent(QStringLiteral("IMMUTABLE")) || IsIdent(QStringLiteral("STABLE"))) {
            func->Volatility = IdentStr.toUpper();
            GetSy();
        } else if (IsIdent(QStringLiteral("VOLATILE"))) {
            // VOLATILE is the server's default and is not recorded, so writing it equals leaving
            // it out.
            GetSy();
        } else if (IsIdent(QStringLiteral("CALLED"))) {
            // CALLED ON NULL INPUT
            GetSy();
            TestAndGetSy(psy_ON);
            TestAndGetSy(psy_NULL);
            GetSy();
            func->Strict = false;
        } else if (IsIdent(QStringLiteral("RETURNS"))) {
            // RETURNS NULL ON NULL INPUT
            GetSy();
            TestAndGetSy(psy_NULL);
            TestAndGetSy(psy_ON);
            TestAndGetSy(psy_NULL);
            GetSy();
            // RETURNS NULL ON NULL INPUT is the long form of STRICT, and both set the same flag.
            func->Strict = true;
        } else if (IsIdent(QStringLiteral("STRICT"))) {
            GetSy();
            func->Strict = true;
        } else if (IsIdent(QStringLiteral("WITH"))) {
            // The attribute list form: isStrict stands for STRICT and isCachable for IMMUTABLE.
            // Other attributes are passed over.
            GetSy();
            TestAndGetSy(sy_LParent);
            while (Sy == sy_Ident) {
                if (IsIdent(QStringLiteral("ISSTRICT")))
                    func->Strict = true;
                else if (IsIdent(QStringLiteral("ISCACHABLE")))
                    func->Volatility = QStringLiteral("IMMUTABLE");
                GetSy();
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
            TestAndGetSy(sy_RParent);
        } else {
            break;
        }
    }
    StmtObjType = dboProcedure;
    StmtOperation = odbCreate;
    StmtObjName = func->ObjName;
    DoLogNextLine(QStringLiteral("Function: ") + func->ObjName);
    if (!Func)
        FileObj(func);
}

// The key under which the model finds a function. It is taken from a temporary function with the
// same name and parameters, so that it is spelled by the same code as for the functions filed.
// With ReadParams false the key is that of a function without parameters.
QString TPGSQLParser::FunctionKey(const QString &Schema, const QString &Name, bool ReadParams)
{
    TPrcData temp(Objs);
    temp.IsFunction = true;
    temp.Schema = Schema;
    temp.ObjName = Name;
    if (ReadParams && Sy == sy_LParent)
        ParseParams(&temp, true);
    return temp.ObjKeyDef();
}

void TPGSQLParser::ParseAlterFunc()
{
    // Reads ALTER FUNCTION name(parameters) OWNER TO owner. The parameters are needed for the key,
    // as functions may share a name and differ only in them.
    GetSy();
    Obj_Ident(dboProcedure);
    const QString key = FunctionKey(IdentSchema, IdentName, true);
    StmtObjType = dboProcedure;
    StmtOperation = odbAlter;
    StmtObjName = IdentName;
    ParseOwner(Objs ? Objs->GetProcedure(key) : nullptr);
}

void TPGSQLParser::ParseTrigger(TTrgData *Trigger)
{
    // Reads CREATE TRIGGER from the word TRIGGER on, either into a trigger given by the caller or
    // into a new one that is filed at the end.
    GetSy();
    TTrgData *trg = Trigger ? Trigger : new TTrgData(Objs);
    Obj_Ident(dboTrigger);
    trg->ObjName = IdentName;
    trg->Schema = IdentSchema;
    // A trigger given by the caller may already hold events and columns, and the code below only
    // adds to them.
    trg->TrgEvents = TInsUpdDelSet();
    trg->UpdCols.clear();
    trg->ForEachRow = false;
    trg->ForEachStatement = false;
    if (IsIdent(QStringLiteral("BEFORE"))) {
        trg->TrgTime = baBefore;
    } else if (IsIdent(QStringLiteral("AFTER"))) {
        trg->TrgTime = baAfter;
    } else {
        ErrMsg(QStringLiteral("Must be: BEFORE / AFTER"));
    }
    GetSy();
    for (;;) {
        // One round for each event: INSERT OR UPDATE OF a, b OR DELETE takes three. The columns of
        // UPDATE OF are collected within the round, and OR leads to the next.
        if (IsIdent(QStringLiteral("INSERT")))
            trg->TrgEvents.include(iudInsert);
        else if (IsIdent(QStringLiteral("UPDATE")))
            trg->TrgEvents.include(iudUpdate);
        else if (IsIdent(QStringLiteral("DELETE")))
            trg->TrgEvents.include(iudDelete);
        GetSy();
        if (IsIdent(QStringLiteral("OF"))) {
            // UPDATE OF columns
            do {
                GetSy();
                trg->UpdCols << IdentStr;
                GetSy();
            } while (Sy == sy_Comma);
        }
        if (Sy != psy_OR)
            break;
        GetSy();
    }
    TestAndGetSy(psy_ON);
    Obj_Ident(dboTable);
    trg->SetOwnName(IdentName);
    // A trigger belongs to the schema of its table, which replaces the one that came with the
    // trigger's own name.
    trg->Schema = IdentSchema;
    if (Sy == psy_FOR) {
        GetSy();
        if (IsIdent(QStringLiteral("EACH")))
            GetSy();
        else
            TestIdent(QStringLiteral("EACH"));
        if (IsIdent(QStringLiteral("STATEMENT")))
            trg->ForEachStatement = true;
        else if (IsIdent(QStringLiteral("ROW")))
            trg->ForEachRow = true;
        else
            ErrMsg(QStringLiteral("Must be: For each STATEMENT / ROW"));
        GetSy();
    }
    // FOR EACH STATEMENT unless said otherwise, as the server takes it.
    if (!trg->ForEachRow)
        trg->ForEachStatement = true;
    if (Sy == psy_WHEN) {
        trg->WhenCond = GetExpr();
        GetSy();
    }
    // The body begins at EXECUTE, so the word, the function and the arguments are copied together
    // below.
    const int start = SyStart;
    TestIdent(QStringLiteral("EXECUTE"));
    GetSy();
    // EXECUTE PROCEDURE (FUNCTION since PostgreSQL 11) name(arguments).
    if (IsIdent(QStringLiteral("PROCEDURE")) || IsIdent(QStringLiteral("FUNCTION")))
        GetSy();
    else
        TestIdent(QStringLiteral("PROCEDURE"));
    Obj_Ident(dboProcedure);
    const QString funcSchema = IdentSchema;
    const QString funcName = IdentName;
    if (Sy == sy_LParent) {
        while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        TestAndGetSy(sy_RParent);
    }
    // Copies the whole EXECUTE clause, now that the symbol has reached its end.
    trg->Body = CopyTxtFrom(start);
    // A trigger function takes its arguments through TG_ARGV: it declares
    // no parameters.
    if (Objs)
        LinkDepend(trg, Objs->GetProcedure(FunctionKey(funcSchema, funcName, false)));
    StmtObjType = dboTrigger;
    StmtOperation = odbCreate;
    StmtObjName = trg->ObjName;
    DoLogNextLine(QStringLiteral("Trigger: ") + trg->ObjName);
    if (!Trigger)
        FileObj(trg);
}

// --- comments ----------------------------------------------------------------------------------

void TPGSQLParser::ParseComment()
{
    // Reads COMMENT ON kind name IS text. Each branch finds either the object whose description is
    // to be set, in obj, or the words under which the comment is reported, in notRead. The text
    // comes at the end and is then used for whichever is present.
    GetSy();
    TestAndGetSy(psy_ON);
    StmtType = stDescription;
    TDbObj *obj = nullptr;
    QString notRead;
    if (IsIdent(QStringLiteral("SCHEMA"))) {
        GetSy();
        Obj_Ident(dboSchema);
        StmtObjType = dboSchema;
        StmtObjName = IdentName;
        if (Objs)
            obj = Objs->GetSchema(IdentName);
    } else if (IsIdent(QStringLiteral("DOMAIN")) || IsIdent(QStringLiteral("TYPE"))) {
        GetSy();
        Obj_Ident(dboDomain);
        StmtObjType = dboDomain;
        StmtObjName = IdentName;
        if (Objs)
            obj = Objs->GetDomain(IdentName);
        // The catalogue reader reads the comments of domains, not of types.
        if (auto type = dynamic_cast<TDmnData *>(obj); type && type->PGOptions()->IsType) {
            notRead = QStringLiteral("type ") + DescribedName(IdentSchema, IdentName);
            obj = nullptr;
        }
    } else if (Sy == psy_TABLE) {
        GetSy();
        Obj_Ident(dboTable);
        StmtObjType = dboTable;
        StmtObjName = IdentSchema;
        StmtOwnName = IdentName;
        obj = FindTable(IdentName);
    } else if (Sy == psy_COLUMN) {
        GetSy();
        Obj_Ident(dboField);
        StmtObjType = dboField;
        StmtObjName = IdentName;
        StmtOwnName = IdentField;
        if (Objs) {
            // A comment on a column does not say whether it belongs to a table or a view, so the
            // tables are searched first and then the views.
            obj = Objs->GetTableField(IdentName, IdentField);
            if (!obj)
                obj = Objs->GetViewField(IdentName, IdentField);
        }
    } else if (IsIdent(QStringLiteral("VIEW"))) {
        GetSy();
        Obj_Ident(dboView);
        StmtObjType = dboView;
        StmtObjName = IdentName;
        if (Objs)
            obj = Objs->GetView(IdentName);
    } else if (IsIdent(QStringLiteral("TRIGGER"))) {
        GetSy();
        Obj_Ident(dboTrigger);
        // Copied before the table's name is read, which overwrites IdentName.
        const QString name = IdentName;
        TestAndGetSy(psy_ON);
        Obj_Ident(dboTable);
        StmtObjType = dboTrigger;
        StmtObjName = name;
        notRead = QStringLiteral("trigger %1 on table %2").arg(name, DescribedName(IdentSchema, IdentName));
    } else if (IsIdent(QStringLiteral("INDEX"))) {
        GetSy();
        Obj_Ident(dboIndex);
        StmtObjType = dboIndex;
        StmtObjName = IdentName;
        notRead = QStringLiteral("index ") + DescribedName(IdentSchema, IdentName);
    } else if (Sy == psy_CONSTRAINT) {
        GetSy();
        const QString name = IdentStr;
        TestAndGetSy(sy_Ident);
        TestAndGetSy(psy_ON);
        if (IsIdent(QStringLiteral("DOMAIN"))) {
            GetSy();
            Obj_Ident(dboDomain);
            notRead = QStringLiteral("constraint %1 on domain %2").arg(name, DescribedName(IdentSchema, IdentName));
        } else {
            Obj_Ident(dboTable);
            notRead = QStringLiteral("constraint %1 on table %2").arg(name, DescribedName(IdentSchema, IdentName));
        }
        StmtObjType = dboCheck;
        StmtObjName = name;
    } else if (IsIdent(QStringLiteral("FUNCTION"))) {
        GetSy();
        Obj_Ident(dboProcedure);
        StmtObjType = dboProcedure;
        StmtObjName = IdentName;
        // The parameters are read as well, to choose the right one among functions of the same
        // name.
        const QString key = FunctionKey(IdentSchema, IdentName, true);
        if (Objs)
            obj = Objs->GetProcedure(key);
    } else {
        SkipToTerm();
        return;
    }
    TestAndGetSy(psy_IS);
    if (obj && Sy == sy_String)
        obj->Description = StrValue;
    // What the catalogue reader does not read it names, and so does this.
    if (!notRead.isEmpty() && Sy == sy_String)
        NotRead(QStringLiteral("comment on"), notRead + QStringLiteral(": ") + StrValue);
    if (Sy == sy_String || Sy == psy_NULL)
        GetSy();
    else
        TestSy(sy_String);
}

// --- types, domains, conversions ----------------------------------------------------------------

TDmnData *TPGSQLParser::StatementDomain(bool &IsNew)
{
    // The common start of the TYPE and DOMAIN statements. Both kinds are looked up in the same
    // place, by name. IsNew tells the caller that the object was made here and still has to be
    // filed; one that was found belongs to the model.
    Obj_Ident(dboDomain);
    TDmnData *found = Objs ? dynamic_cast<TDmnData *>(Objs->GetDomain(IdentName)) : nullptr;
    IsNew = !found;
    TDmnData *domain = found ? found : new TDmnData(Objs);
    StmtObjType = dboDomain;
    StmtOperation = found ? odbAlter : odbCreate;
    StmtObjName = IdentName;
    domain->ObjName = IdentName;
    domain->Schema = IdentSchema;
    return domain;
}

void TPGSQLParser::ParseType()
{
    GetSy();
    bool isNew = false;
    TDmnData *type = StatementDomain(isNew);
    TPGTypeOptions *options = type->PGOptions();
    // Has to be set before an attribute is read: ParseField looks at it and would otherwise write
    // the attribute into the column that holds a domain's type.
    options->IsType = true;
    if (IsIdent(QStringLiteral("OWNER"))) {
        ParseOwner(type);
    } else if (Sy == psy_AS && IsNextWord(QStringLiteral("ENUM"))) {
        // AS ENUM ('label', ...)
        GetSy();
        GetSy();
        TestAndGetSy(sy_LParent);
        options->EnumLabels.clear();
        while (Sy == sy_String) {
            options->EnumLabels << StrValue;
            GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    } else if (IsIdent(QStringLiteral("ADD"))) {
        // ADD VALUE [IF NOT EXISTS] 'label' [BEFORE | AFTER 'label']
        GetSy();
        TestIdent(QStringLiteral("VALUE"));
        GetSy();
        SkipIfExists();
        const QString label = StrValue;
        TestAndGetSy(sy_String);
        // Without a neighbour the new label goes to the end. For the labels low and high, ADD
        // VALUE 'mid' BEFORE 'high' finds the neighbour at 1 and inserts there; AFTER 'low' gives
        // 0 + 1 and the same place. A neighbour that is not in the list leaves the end as the
        // place.
        qsizetype at = options->EnumLabels.size();
        if (IsIdent(QStringLiteral("BEFORE")) || IsIdent(QStringLiteral("AFTER"))) {
            const bool after = IsIdent(QStringLiteral("AFTER"));
            GetSy();
            const qsizetype other = options->EnumLabels.indexOf(StrValue);
            TestAndGetSy(sy_String);
            if (other >= 0)
                at = after ? other + 1 : other;
        }
        // A label that is there already is not added again.
        if (!options->EnumLabels.contains(label))
            options->EnumLabels.insert(at, label);
    } else if (Sy == psy_AS) {
        GetSy();
        TestAndGetSy(sy_LParent);
        while (Sy == sy_Ident) {
            TFldData *f = ParseField(type);
            f->Position = options->CompositeAttributes.Count();
            options->CompositeAttributes.Add(std::unique_ptr<TFldData>(f));
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    } else if (Sy == sy_LParent) {
        GetSy();
        while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
            const QString option = IdentStr.toUpper();
            // DEFAULT is a reserved word and does not arrive as an identifier, so it is recognised
            // by its symbol before the next one is read.
            const bool isDefault = Sy == psy_DEFAULT;
            GetSy();
            const bool valued = Sy == sy_Equal;
            if (valued)
                GetSy();
            if (isDefault || option == QLatin1String("ELEMENT")) {
                // The values of DEFAULT and ELEMENT are stepped over and not kept.
                GetSy();
            } else if (option == QLatin1String("INPUT") || option == QLatin1String("OUTPUT") ||
                       option == QLatin1String("SEND") || option == QLatin1String("RECEIVE") ||
                       option == QLatin1String("ANALYZE")) {
                const QString name = IdentStr;
                TestAndGetSy(sy_Ident);
                if (option == QLatin1String("INPUT"))
                    options->Input = name;
                else if (option == QLatin1String("OUTPUT"))
                    options->Output = name;
                else if (option == QLatin1String("SEND"))
                    options->Send = name;
                else if (option == QLatin1String("RECEIVE"))
                    options->Receive = name;
                else
                    options->Analyze = name;
            } else if (option == QLatin1String("INTERNALLENGTH") || option == QLatin1String("EXTERNALLENGTH")) {
                // VARIABLE is kept as -1, the value this starts from. A number may have a sign,
                // which GetIntConst reads along with it.
                int length = -1;
                if (IsIdent(QStringLiteral("VARIABLE"))) {
                    GetSy();
                } else if (Sy == sy_Integer || Sy == sy_Minus || Sy == sy_Plus) {
                    GetIntConst();
                    length = int(IntValue);
                    GetSy();
                } else {
                    ErrMsg(QStringLiteral("Unknown/Invalid value for INTERNALLENGTH"));
                    GetSy();
                }
                (option == QLatin1String("INTERNALLENGTH") ? options->InternalLength : options->ExternalLength) =
                    length;
            } else if (option == QLatin1String("PASSEDBYVALUE")) {
                options->PassedByValue = true;
            } else if (option == QLatin1String("ALIGNMENT")) {
                options->Alignment = FieldTypeByName(IdentStr);
                GetSy();
            } else if (option == QLatin1String("STORAGE")) {
                options->Storage = IdentStr;
                GetSy();
            } else if (option == QLatin1String("DELIMITER")) {
                options->Delimiter = StrValue;
                GetSy();
            } else {
                ErrMsg(QStringLiteral("Unknown option for TYPE-declaration"));
                if (valued)
                    GetSy();
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
    DoLogNextLine(QStringLiteral("Type: ") + type->ObjName);
    if (isNew)
        FileObj(type);
}

void TPGSQLParser::ParseDomain()
{
    // Reads CREATE DOMAIN and ALTER DOMAIN. What decides is whether the domain is in the model:
    // one that is there is altered, and another is read as a new definition by ParseField, which
    // fills the column that holds its type.
    GetSy();
    bool isNew = false;
    TDmnData *domain = StatementDomain(isNew);
    if (IsIdent(QStringLiteral("OWNER"))) {
        ParseOwner(domain);
    } else if (!isNew) {
        ParseAlterDomain(domain);
    } else {
        if (Sy == psy_AS)
            GetSy();
        ParseField(domain);
    }
    DoLogNextLine(QStringLiteral("Domain: ") + domain->ObjName);
    if (isNew)
        FileObj(domain);
}

// ALTER DOMAIN name: ADD [CONSTRAINT name] CHECK (...), DROP CONSTRAINT
// [IF EXISTS] name [CASCADE | RESTRICT], SET DEFAULT value, DROP DEFAULT,
// SET NOT NULL, DROP NOT NULL.
void TPGSQLParser::ParseAlterDomain(TDmnData *Domain)
{
    TFldData *type = Domain->TypeColumn();
    if (IsIdent(QStringLiteral("ADD"))) {
        GetSy();
        QString name;
        if (Sy == psy_CONSTRAINT) {
            GetSy();
            name = IdentStr;
            TestAndGetSy(sy_Ident);
        }
        TestSy(psy_CHECK);
        const QString expr = GetExpr();
        GetSy();
        // The checks are kept as one text with a line for each. It is taken apart, the new line
        // added and the whole sorted again, so that a check added later stands where it would if
        // it had been in CREATE DOMAIN.
        QStringList lines = DomainCheckLines(type->Check);
        if (name.isEmpty())
            name = UnnamedDomainCheck(Domain->ObjName, lines);
        lines << QStringLiteral("CONSTRAINT ") + PGSQLQuoteIdent(name) + QStringLiteral(" CHECK ") + expr;
        type->Check = JoinDomainChecks(lines);
        if (Sy == psy_NOT) {
            // NOT VALID
            GetSy();
            GetSy();
        }
    } else if (IsIdent(QStringLiteral("DROP"))) {
        GetSy();
        if (Sy == psy_CONSTRAINT) {
            GetSy();
            SkipIfExists();
            const QString name = PGSQLQuoteIdent(IdentStr);
            TestAndGetSy(sy_Ident);
            QStringList lines = DomainCheckLines(type->Check);
            // The lines hold names in their quoted form, so the name looked for has been quoted
            // too. Removing a line does not disturb the order of the others, and no sorting is
            // needed.
            lines.removeIf([&](const QString &l) { return DomainCheckName(l) == name; });
            type->Check = lines.join(CRLF);
            if (IsIdent(QStringLiteral("CASCADE")) || IsIdent(QStringLiteral("RESTRICT")))
                GetSy();
        } else if (Sy == psy_DEFAULT) {
            GetSy();
            type->DefaultValue.clear();
        } else {
            // What remains after DROP is NOT NULL, which makes the domain accept nulls again.
            TestAndGetSy(psy_NOT);
            TestAndGetSy(psy_NULL);
            type->Nullable = true;
        }
    } else if (IsIdent(QStringLiteral("SET"))) {
        GetSy();
        if (Sy == psy_DEFAULT) {
            type->DefaultValue = ExtractDefaultValue();
        } else {
            TestAndGetSy(psy_NOT);
            TestAndGetSy(psy_NULL);
            type->Nullable = false;
        }
    } else {
        ErrMsg(QStringLiteral("Unknown/Invalid ALTER statement."));
        SkipToTerm();
    }
}

void TPGSQLParser::ParseConversion(bool IsDefault)
{
    GetSy();
    Obj_Ident(dboUnknown);
    auto cnv = new TCnvData(Objs);
    cnv->ObjName = IdentName;
    cnv->Schema = IdentSchema;
    cnv->IsDefault = IsDefault;
    // Reads an encoding given as a string or a bare word. Hyphens become underscores, so that two
    // spellings of one name, such as UTF-8 and UTF_8, give the same text.
    const auto encoding = [this]() {
        QString value;
        if (Sy == sy_String)
            value = StrValue;
        else if (Sy == sy_Ident)
            value = IdentStr;
        else
            ErrMsg(QStringLiteral("Must be: <conversion_name>"));
        GetSy();
        return value.replace(u'-', u'_');
    };
    TestAndGetSy(psy_FOR);
    cnv->SourceEncoding = encoding();
    TestAndGetSy(psy_TO);
    cnv->DestEncoding = encoding();
    TestAndGetSy(psy_FROM);
    Obj_Ident(dboProcedure);
    cnv->FunctionName = IdentName;
    FileObj(cnv);
}

// --- operators --------------------------------------------------------------------------------------

QString TPGSQLParser::GetOperatorName()
{
    // Reads an operator's name character by character, starting from the text behind the current
    // symbol; the symbol must therefore be the one just before the name. It then reads the symbol
    // after it. A name in single quotes is accepted as well. The name != is kept as <>, as the
    // server itself treats the two as one operator.
    SkipBlanksAndComments();
    QString name;
    if (Ch == u'\'') {
        name = TCustomSQLParser::GetStr();
    } else {
        while (!m_atEnd && IsOperatorChar(Ch)) {
            name += Ch;
            GetChar();
        }
    }
    if (name == QLatin1String("!="))
        name = QStringLiteral("<>");
    if (name.isEmpty())
        ErrMsg(QStringLiteral("Missing OPERATOR-name"));
    GetSy();
    return name;
}

// Reads CREATE OPERATOR and passes on CREATE OPERATOR CLASS. The next characters are looked at
// before a symbol is read, since the name itself has to be left for GetOperatorName.
void TPGSQLParser::ParseOperator()
{
    // At OPERATOR: the schema or CLASS, when a name follows, stands before
    // the operator's characters.
    SkipBlanksAndComments();
    QString schema = QStringLiteral("public");
    if (!IsOperatorChar(Ch) && Ch != u'\'' && Ch != u'(') {
        GetSy();
        if (IsIdent(QStringLiteral("CLASS"))) {
            ParseOpClass(schema);
            return;
        }
        schema = IdentStr;
        GetSy();
        // The dot is only tested, not stepped over. Reading the next symbol would take the first
        // characters of the operator's name away from GetOperatorName.
        TestSy(sy_Point);
    }
    auto opr = new TOprData(Objs);
    opr->Schema = schema;
    opr->ObjName = GetOperatorName();
    TestAndGetSy(sy_LParent);
    // JOIN is a reserved word, unlike the other options, so it is admitted by its symbol.
    while (Sy == sy_Ident || Sy == psy_JOIN) {
        const QString option = Sy == psy_JOIN ? QStringLiteral("JOIN") : IdentStr.toUpper();
        GetSy();
        // HASHES and MERGES stand alone. The other options have an equals sign and a value.
        if (option == QLatin1String("HASHES") || option == QLatin1String("MERGES")) {
            (option == QLatin1String("HASHES") ? opr->Hashes : opr->Merges) = true;
        } else if (Sy == sy_Equal || Sy == sy_DblEqual) {
            if (option == QLatin1String("COMMUTATOR") || option == QLatin1String("NEGATOR") ||
                option == QLatin1String("SORT1") || option == QLatin1String("SORT2") ||
                option == QLatin1String("LTCMP") || option == QLatin1String("GTCMP")) {
                // These options name another operator, so the value is read as characters while
                // the symbol is still on the equals sign. The options in the other branch name a
                // function or a type.
                const QString name = GetOperatorName();
                if (option == QLatin1String("COMMUTATOR"))
                    opr->Commutator = name;
                else if (option == QLatin1String("NEGATOR"))
                    opr->Negator = name;
                else if (option == QLatin1String("SORT1"))
                    opr->Sort1 = name;
                else if (option == QLatin1String("SORT2"))
                    opr->Sort2 = name;
                else if (option == QLatin1String("LTCMP"))
                    opr->LtCmp = name;
                else
                    opr->GtCmp = name;
            } else {
                GetSy();
                QString value;
                if (Sy == sy_Ident) {
                    // Serves for the names of functions too: a schema in front is dropped, and the
                    // words of a longer type name are joined.
                    value = ReadTypeName();
                } else {
                    TestSy(sy_Ident);
                    GetSy();
                }
                if (option == QLatin1String("PROCEDURE") || option == QLatin1String("FUNCTION"))
                    opr->ProcName = value;
                else if (option == QLatin1String("LEFTARG"))
                    opr->LeftArg = value;
                else if (option == QLatin1String("RIGHTARG"))
                    opr->RightArg = value;
                else if (option == QLatin1String("RESTRICT"))
                    opr->RestrictProc = value;
                else if (option == QLatin1String("JOIN"))
                    opr->JoinProc = value;
                else
                    break;
            }
        } else {
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    StmtObjType = dboUnknown;
    StmtOperation = odbCreate;
    StmtObjName = opr->ObjName;
    DoLogNextLine(QStringLiteral("Operator: ") + opr->ObjKeyDef());
    FileObj(opr);
}

void TPGSQLParser::ParseOpClass(const QString &Schema)
{
    // Reads CREATE OPERATOR CLASS from the word CLASS on: the name, the type, the access method,
    // and then the list of operators, functions and storage type, separated by commas.
    GetSy();
    auto opc = new TOpcData(Objs);
    opc->Schema = Schema;
    Obj_Ident(dboUnknown);
    opc->ObjName = IdentName;
    opc->Schema = IdentSchema;
    if (Sy == psy_DEFAULT) {
        opc->IsDefault = true;
        GetSy();
    }
    TestAndGetSy(psy_FOR);
    if (TestIdent(QStringLiteral("TYPE")))
        GetSy();
    opc->TypeName = ReadTypeName();
    TestAndGetSy(psy_USING);
    opc->AccessMethod = IdentStr;
    TestAndGetSy(sy_Ident);
    TestAndGetSy(psy_AS);
    for (;;) {
        if (IsIdent(QStringLiteral("STORAGE"))) {
            GetSy();
            opc->StorageType = ReadTypeName();
        } else if (IsIdent(QStringLiteral("OPERATOR"))) {
            GetSy();
            TOpcOprData *entry = opc->AddOperator();
            // The number is taken while it is the current symbol. It is tested without moving on,
            // because GetOperatorName reads from the text right behind it.
            entry->StrategyNumber = int(IntValue);
            TestSy(sy_Integer);
            entry->OperatorName = GetOperatorName();
            if (Sy == sy_LParent) {
                GetSy();
                entry->LeftType = Sy == sy_Ident ? ReadTypeName() : QString();
                TestAndGetSy(sy_Comma);
                entry->RightType = Sy == sy_Ident ? ReadTypeName() : QString();
                TestAndGetSy(sy_RParent);
                // NONE stands for a missing operand and is kept as an empty type. Link_Depend
                // writes it out again when it builds the key of the operator.
                if (entry->LeftType.toUpper() == QLatin1String("NONE"))
                    entry->LeftType.clear();
                if (entry->RightType.toUpper() == QLatin1String("NONE"))
                    entry->RightType.clear();
            }
            if (IsIdent(QStringLiteral("RECHECK"))) {
                entry->Recheck = true;
                GetSy();
            }
        } else if (IsIdent(QStringLiteral("FUNCTION"))) {
            GetSy();
            TOpcFncData *entry = opc->AddFunction();
            // Taken before the symbol moves on to the function's name.
            entry->SupportNumber = int(IntValue);
            TestAndGetSy(sy_Integer);
            Obj_Ident(dboProcedure);
            entry->FunctionName = IdentName;
            TestAndGetSy(sy_LParent);
            while (Sy == sy_Ident) {
                entry->ArgTypes << ReadTypeName();
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
            TestAndGetSy(sy_RParent);
        } else {
            TestIdent(QStringLiteral("OPERATOR"));
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    StmtOperation = odbCreate;
    StmtObjName = opc->ObjName;
    DoLogNextLine(QStringLiteral("Operator class: ") + opc->ObjKeyDef());
    FileObj(opc);
}

void TPGSQLParser::ParseAlterOperator()
{
    // Reads ALTER OPERATOR name (left, right) OWNER TO owner, or passes on ALTER OPERATOR CLASS.
    // As in ParseOperator the characters are looked at first, so that the operator's name is not
    // broken up into symbols.
    SkipBlanksAndComments();
    QString schema = QStringLiteral("public");
    if (!IsOperatorChar(Ch) && Ch != u'\'') {
        GetSy();
        if (IsIdent(QStringLiteral("CLASS"))) {
            ParseAlterOpClass();
            return;
        }
        schema = IdentStr;
        GetSy();
        TestSy(sy_Point);
    }
    const QString name = GetOperatorName();
    TestAndGetSy(sy_LParent);
    // An operand's type, with NONE in upper case however it was written, because that is how the
    // key spells it.
    const auto arg = [this]() {
        const QString type = Sy == sy_Ident ? ReadTypeName() : QString();
        if (type.isEmpty())
            TestSy(sy_Ident);
        return type.toUpper() == QLatin1String("NONE") ? QStringLiteral("NONE") : type;
    };
    const QString left = arg();
    TestAndGetSy(sy_Comma);
    const QString right = arg();
    TestAndGetSy(sy_RParent);
    StmtOperation = odbAlter;
    StmtObjName = name;
    // Operators may share a name, so the operand types are part of the key, for example public.+
    // (integer, integer).
    const QString key = schema + u'.' + name + QStringLiteral(" (") + left + QStringLiteral(", ") + right + u')';
    ParseOwner(Objs ? Objs->GetOperator(key) : nullptr);
}

void TPGSQLParser::ParseAlterOpClass()
{
    GetSy();
    Obj_Ident(dboUnknown);
    const QString name = IdentName;
    TestAndGetSy(psy_USING);
    const QString method = IdentStr;
    TestAndGetSy(sy_Ident);
    StmtOperation = odbAlter;
    StmtObjName = name;
    // An operator class is found by its name and access method together, as in int4_ops(btree).
    ParseOwner(Objs ? Objs->FindObj(okOperatorClasses, name + u'(' + method + u')') : nullptr);
}

// --- grants, SET ---------------------------------------------------------------------------------------

namespace {

// Some privileges are reserved words and are known by their symbol; the others come as
// identifiers, which the scanner has folded to lower case.
bool IsPrivilege(int Sy, const QString &Ident)
{
    if (Sy == psy_ALL || Sy == psy_SELECT || Sy == psy_REFERENCES)
        return true;
    return Sy == sy_Ident && (Ident == QLatin1String("insert") || Ident == QLatin1String("update") ||
                              Ident == QLatin1String("delete") || Ident == QLatin1String("usage") ||
                              Ident == QLatin1String("create") || Ident == QLatin1String("privileges"));
}

} // namespace

void TPGSQLParser::ParseGrant()
{
    ParsePrivileges(true);
}

void TPGSQLParser::ParseRevoke()
{
    ParsePrivileges(false);
}

// privilege {, privilege} ON SCHEMA name TO|FROM name: nothing of it is
// kept in the model.
void TPGSQLParser::ParsePrivileges(bool Grant)
{
    GetSy();
    // CREATE is a reserved word and is admitted by its symbol. The comma is optional here, which
    // lets ALL PRIVILEGES pass as two words in a row.
    while (IsPrivilege(Sy, IdentStr) || Sy == psy_CREATE) {
        GetSy();
        if (Sy == sy_Comma)
            GetSy();
    }
    TestAndGetSy(psy_ON);
    // Only privileges on a schema are gone through to the end. A statement for another kind of
    // object is reported and skipped.
    if (!IsIdent(QStringLiteral("SCHEMA"))) {
        ErrMsg(Grant ? QStringLiteral("Unknown GRANT statement") : QStringLiteral("Unknown REVOKE statement"));
        SkipToTerm();
        return;
    }
    GetSy();
    TestAndGetSy(sy_Ident);
    TestAndGetSy(Grant ? psy_TO : psy_FROM);
    TestAndGetSy(sy_Ident);
}

// --- dependencies ----------------------------------------------------------------------------------------

void TPGSQLParser::Link_Depend()
{
    // The links the base class makes come first; those below need a model and are left out without
    // one.
    TCustomSQLParser::Link_Depend();
    if (!Objs)
        return;
    const TObjList &procs = Objs->List(okProcedures);
    // Types, conversions and operators keep only the bare name of a function. Each function with
    // that name is linked, whatever its schema or parameters, so that none the object may depend
    // on is missed.
    const auto linkByName = [&](TDbObj *Obj, const QString &Name) {
        if (Name.isEmpty())
            return;
        for (int i = 0; i < procs.Count(); ++i)
            if (procs.Object(i)->ObjName == Name)
                LinkDepend(Obj, procs.Object(i));
    };
    ForEachObjOf<TDmnData>(Objs, okDomains, [&](TDmnData *d) {
        // Only base types name functions for input, output and the like. Domains are passed over,
        // and an empty name links nothing.
        const TPGTypeOptions *o = d->PGOptions();
        if (!o->IsType)
            return;
        for (const QString &name : {o->Input, o->Output, o->Receive, o->Send, o->Analyze})
            linkByName(d, name);
    });
    ForEachObjOf<TCnvData>(Objs, okConversions, [&](TCnvData *c) { linkByName(c, c->FunctionName); });
    ForEachObjOf<TOprData>(Objs, okOperators, [&](TOprData *o) {
        for (const QString &name : {o->ProcName, o->RestrictProc, o->JoinProc, o->Sort1, o->Sort2, o->LtCmp, o->GtCmp})
            linkByName(o, name);
    });
    ForEachObjOf<TOpcData>(Objs, okOperatorClasses, [&](TOpcData *c) {
        // An operator class records the argument types of its functions, so each can be found by
        // its full key and not just by name.
        for (const auto &f : c->Functions)
            LinkDepend(c, Objs->GetProcedure(f->ObjKeyDef()));
        for (const auto &o : c->Operators) {
            // The operator is looked for in the schema of the class. When at least one operand
            // type is given the key gets both, with NONE for the empty one, as in public.- (NONE,
            // integer); without types the key is the name alone.
            QString key = c->Schema + u'.' + o->OperatorName;
            if (!o->LeftType.isEmpty() || !o->RightType.isEmpty())
                key += QStringLiteral(" (") + (o->LeftType.isEmpty() ? QStringLiteral("NONE") : o->LeftType) +
                       QStringLiteral(", ") + (o->RightType.isEmpty() ? QStringLiteral("NONE") : o->RightType) + u')';
            LinkDepend(c, Objs->GetOperator(key));
        }
    });
}
