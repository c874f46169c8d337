/*
 * Compares the rows of a master table with those of a target table and builds the INSERT, UPDATE
 * and DELETE statements that make the target match, either for a script or for running at once.
 * CompareData opens the connections and creates the Run state, CompareTableData settles the field
 * lists through PrepareFields, and Compare walks two sorted queries side by side as a merge.
 * CompareRecord decides which row comes first, the Record methods build a statement with values
 * from FldValue, and DoAddResultSQL passes it on. The merge holds only while both queries sort as
 * CompareFields does and return matching columns at the same positions.
 */
#include "dbcTableDataComparer.h"

#include "dbcCompObj.h"
#include "dbcConnection_ADO.h"
#include "dbcConnection_IBDAC.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBEngine.h"
#include "dbcIBParser.h"
#include "dbcLocalSQLParser.h"
#include "dbcMSSQLParser.h"
#include "dbcMsg.h"
#include "dbcMySQLParser.h"
#include "dbcDB2Parser.h"
#include "dbcSQL_Exec.h"
#include "qzExceptions.h"

#include "ADODataSet.h"
#include "IBCConnection.h"
#include "cxFormatFloat.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <cmath>

namespace {

// Written for a null value and for a blob that is null or could not be saved. Conditions do not
// use it: WhereSeq writes "is Null" there.
const QString kNull = QStringLiteral("Null");

// A null pointer counts as no blob, so the result of a field lookup can be passed without a test.
bool IsBlobKind(TDBCField *f)
{
    return f && CmpFieldKind(f->DataType()) == fkBlob;
}

// Dialects whose ascending order puts nulls first; the others (PostgreSQL,
// Oracle, DB2) put them last. The merge must compare nulls the way the
// row queries return them, or a row with a null key pairs with nothing.
bool NullsFirst(TDatabaseType type)
{
    return type != dbPostgreSQL && type != dbOracle && type != dbDB2;
}

// Dialects that write dates "yyyy-mm-dd"; the others "dd/mm/yyyy".
bool IsoDates(TDatabaseType type)
{
    return type == dbSybaseASA || type == dbOracle || type == dbMSSQL || type == dbPostgreSQL
           || type == dbSybaseASE;
}

// Dialects that take an empty BLOB as null.
bool EmptyBlobIsNull(TDatabaseType type)
{
    return type == dbSybaseASA || type == dbMSSQL || type == dbSybaseASE || type == dbParadox;
}

// Needs operator< alone, so it serves numbers, QDate, QTime and QDateTime alike. Called with 0 as
// the second argument it cuts a string comparison's result down to -1, 0 or 1.
template <typename T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Sign of a - b for two decimal texts ("-12.50", "7"), exactly.
int CompareDecimalText(const QString &a, const QString &b)
{
    // After split the whole part has no leading zeros and the fraction no trailing ones, so equal
    // numbers have equal parts: "007.50" and "7.5" both give "7" and "5".
    struct Parts
    {
        bool negative = false;
        QString whole;
        QString fraction;
    };
    const auto split = [](QString s) {
        Parts p;
        s = s.trimmed();
        if (s.startsWith(u'-') || s.startsWith(u'+')) {
            p.negative = s.at(0) == u'-';
            s.remove(0, 1);
        }
        const qsizetype dot = s.indexOf(u'.');
        p.whole = dot < 0 ? s : s.left(dot);
        p.fraction = dot < 0 ? QString() : s.mid(dot + 1);
        while (p.whole.startsWith(u'0'))
            p.whole.remove(0, 1);
        while (p.fraction.endsWith(u'0'))
            p.fraction.chop(1);
        // Zero carries no sign; otherwise "-0.00" would sort below "0".
        if (p.whole.isEmpty() && p.fraction.isEmpty())
            p.negative = false;
        return p;
    };
    const Parts x = split(a);
    const Parts y = split(b);
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    // Without leading zeros the longer whole part is the larger number ("100" against "99" is 3
    // digits against 2). Only at equal length does text order agree with numeric order.
    int magnitude = Sign(x.whole.size(), y.whole.size());
    if (magnitude == 0)
        magnitude = Sign(x.whole.compare(y.whole), 0);
    if (magnitude == 0) {
        // Fractions compare from the left, so the shorter one is filled up with zeros: for 0.5 and
        // 0.25 it compares "50" with "25" and finds the first larger.
        const qsizetype n = std::max(x.fraction.size(), y.fraction.size());
        magnitude = Sign(x.fraction.leftJustified(n, u'0').compare(y.fraction.leftJustified(n, u'0')), 0);
    }
    // Below zero the larger magnitude is the smaller number: for -12.5 and -7 the magnitude is 1
    // and the result -1.
    return x.negative ? -magnitude : magnitude;
}

// The significant digits of a decimal text ("-0.0120" has 2).
int SignificantDigits(const QString &decimal)
{
    QString digits;
    for (QChar c : decimal)
        if (c.isDigit())
            digits += c;
    // Trailing zeros go only when there is a decimal point, because "1200" needs them for its
    // value and counts as 4 digits. For "-0.0120" the digits "00120" shrink to "0012" and then to
    // "12".
    const qsizetype dot = decimal.indexOf(u'.');
    if (dot >= 0)
        while (digits.endsWith(u'0') && digits.size() > 0)
            digits.chop(1);
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return int(digits.size());
}

// At least eight digits, filled with zeros on the left: 300 gives "0000012C". A value that needs
// more than eight digits keeps them all, as rightJustified does not cut.
QString HexDigits(qint64 value)
{
    return QString::number(value, 16).toUpper().rightJustified(8, u'0');
}

} // namespace

// --- Free routines ------------------------------------------------------------

TCmpFieldKind CmpFieldKind(int FieldType)
{
    // Folds the data types into the kinds by which values are compared and written. Memo and CLOB
    // types count as blobs, so their text follows the blob rules. A type not listed becomes
    // fkOther, which CompareFields treats as equal when neither side is null and FldValue writes
    // as quoted text.
    switch (FieldType) {
    case dftString:
    case dftFixedChar: return fkCharacter;
    case dftWideString: return fkWideCharacter;
    case dftGuid: return fkGuid;
    case dftSmallint:
    case dftInteger:
    case dftWord:
    case dftLargeint: return fkInteger;
    case dftAutoInc: return fkAutoInc;
    case dftBoolean: return fkBoolean;
    case dftFloat: return fkFloat;
    case dftCurrency: return fkCurrency;
    case dftBCD: return fkBCD;
    case dftFMTBcd: return fkFMTBCD;
    case dftDate: return fkDate;
    case dftTime: return fkTime;
    case dftDateTime: return fkDateTime;
    case dftTimeStamp: return fkTimeStamp;
    case dftBlob:
    case dftMemo:
    case dftGraphic:
    case dftFmtMemo:
    case dftOraClob: return fkBlob;
    case dftBytes:
    case dftVarBytes: return fkBytes;
    default: return fkOther;
    }
}

QString ScientificScriptText(double Value)
{
    // The form the original run time wrote by default: a blank or "-", one
    // digit, ".", 17 digits, "E", the exponent's sign and four digits.
    if (!std::isfinite(Value)) {
        // No digits to shorten; "nan" does not even read back as itself.
        const QString text = QLocale::c().toString(Value);
        // Value == Value fails only for NaN, which therefore gets its text repeated in a comment;
        // an infinity is returned as plain text.
        return Value == Value ? text : text + QStringLiteral(" /* ") + text + QStringLiteral(" */");
    }
    QString full = QLocale::c().toString(Value, 'E', 17);
    const qsizetype e = full.indexOf(u'E');
    QString mantissa = full.left(e);
    const QChar expSign = full.at(e + 1);
    // The exponent is brought to four digits for the long form; the short form below drops the
    // zeros again.
    const QString expDigits = full.mid(e + 2).rightJustified(4, u'0');
    if (!mantissa.startsWith(u'-'))
        mantissa.prepend(u' ');
    full = mantissa + u'E' + expSign + expDigits;

    QString exponent = expDigits;
    while (exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    // The zeros are cut before the point, and the loop stops at the point, so the digit in front
    // of it survives: "5.000" becomes "5." and then "5".
    QString shortened = mantissa.trimmed();
    while (shortened.endsWith(u'0'))
        shortened.chop(1);
    if (shortened.endsWith(u'.'))
        shortened.chop(1);
    // An exponent of zero has lost all its digits by now, and the "E" is left out with it.
    if (!exponent.isEmpty())
        shortened += u'E' + (expSign == u'-' ? QStringLiteral("-") : QString()) + exponent;

    // The short form is used only if it reads back to exactly the same double. Otherwise the long
    // form is written with the short one beside it in a comment.
    bool ok = false;
    const double back = QLocale::c().toDouble(shortened, &ok);
    if (ok && back == Value)
        return shortened;
    return full.trimmed() + QStringLiteral(" /* ") + shortened + QStringLiteral(" */");
}

// Scans the pattern from left to right, ignoring the case of its letters, and replaces each run of
// a known letter by a part of the date or time; other characters are copied. With 5 March 2024,
// 07:08:09, "yyyy-mm-dd hh:mm:ss" gives "2024-03-05 07:08:09" and "dd/mm/yyyy" gives "05.03.2024".
QString FormatDateTimePattern(const QString &Pattern, const QDateTime &Value)
{
    const QDate d = Value.date();
    const QTime t = Value.time();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out;
    // Tells the two meanings of "m" apart: it is the minute right after an hour and the month
    // elsewhere.
    bool afterHour = false;
    qsizetype i = 0;
    // Counts how many times the letter repeats from position i. Apart from the year, the callers
    // cap the count, so a longer run is read as several groups: "ddd" is "dd" followed by "d".
    const auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < Pattern.size() && Pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < Pattern.size()) {
        const QChar c = Pattern.at(i).toLower();
        if (c == u'\'' || c == u'"') {
            // Text between two equal quotes is copied without the quotes and without reading its
            // letters. If the closing quote is absent, the rest of the pattern is taken as text.
            const qsizetype end = Pattern.indexOf(Pattern.at(i), i + 1);
            const qsizetype stop = end < 0 ? Pattern.size() : end;
            out += Pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        qsizetype n = 1;
        if (c == u'y') {
            n = run(c);
            // One or two letters give the year within its century, always as two digits; more
            // letters give at least four digits.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
        } else if (c == u'm') {
            n = std::min<qsizetype>(run(c), 2);
            const int v = afterHour ? t.minute() : d.month();
            out += n == 2 ? two(v) : QString::number(v);
        } else if (c == u'd') {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == u'h') {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
            i += n;
            // Leaves the loop turn before the reset at its end, which would clear afterHour at
            // once and turn "hh:mm" into hour and month.
            continue;
        } else if (c == u'n') {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (c == u's') {
            n = std::min<qsizetype>(run(c), 2);
            out += n == 2 ? two(t.second()) : QString::number(t.second());
        } else if (c == u'z') {
            // Three letters fill up with zeros, fewer do not: 7 milliseconds are "007" with "zzz"
            // and "7" with "z".
            n = std::min<qsizetype>(run(c), 3);
            out += QString::number(t.msec()).rightJustified(n == 3 ? 3 : 1, u'0');
        } else if (c == u'/') {
            // The date separator is "." while the comparer writes.
            out += u'.';
        } else {
            out += Pattern.at(i);
        }
        // A blank or a colon keeps the hour in mind, so the "mm" in "hh:mm" is still a minute. Any
        // other character or letter ends that, which makes the "mm" in "hh-mm" a month.
        if (c != u' ' && c != u':')
            afterHour = false;
        i += n;
    }
    return out;
}

// --- TCmpTableOptions ---------------------------------------------------------

void TCmpTableOptions::Assign(const TCmpTableOptions &Source)
{
    // Copies the table name and the field lists. The connection, the owner, the resolved exclude
    // list and the blob parameters are not copied: they stay those of the receiving side.
    if (&Source == this)
        return;
    m_tableName = Source.m_tableName;
    m_dbFields = Source.m_dbFields;
    m_fldsData = Source.m_fldsData;
    m_fldsKey = Source.m_fldsKey;
    DataFields = Source.DataFields;
    KeyFields = Source.KeyFields;
    ExcludeFields = Source.ExcludeFields;
    m_pkFields = Source.m_pkFields;
    m_uniqueFields = Source.m_uniqueFields;
}

void TCmpTableOptions::Clear()
{
    // Empties what Assign copies and nothing else, so the side keeps its connection and its owner.
    m_tableName.clear();
    m_dbFields.clear();
    m_fldsData.clear();
    m_fldsKey.clear();
    DataFields.clear();
    KeyFields.clear();
    ExcludeFields.clear();
    m_pkFields.clear();
    m_uniqueFields.clear();
}

QString TCmpTableOptions::QuoteIdent(const QString &Name) const
{
    // The quoting rules depend on the engine, its version and the dialect, so without a connection
    // the name goes out as it came.
    if (!m_connection)
        return Name;
    return Quote_Ident(Name, m_connection->DatabaseType(), m_connection->IBServerOptions()->GetServerVersion(),
                       quint8(m_connection->IBServerOptions()->SQLDialect()));
}

// Local SQL, which Paradox and dBase use, takes a quoted column only with its table in front. A
// name that is no reserved word is therefore left bare, while a column Order of table T becomes
// T."Order". Other engines use QuoteIdent.
QString TCmpTableOptions::QuoteField(const QString &Name) const
{
    if (m_connection
        && (m_connection->DatabaseType() == dbParadox || m_connection->DatabaseType() == dbDBASE)) {
        if (LocalSQLSymbolByResWord(Name) == sy_Ident)
            return Name;
        QString inner = Name;
        inner.replace(u'"', QStringLiteral("\"\""));
        return m_tableName + u'.' + u'"' + inner + u'"';
    }
    return QuoteIdent(Name);
}

QString TCmpTableOptions::FldsSeq(const QStringList &List) const
{
    QStringList quoted;
    quoted.reserve(List.size());
    for (const QString &name : List)
        quoted << QuoteField(name);
    return quoted.join(QStringLiteral(", "));
}

// Lists the values in the column order of the query. RecordInsert sets them beside the target's
// field list, so the master query must return as many columns as that list has, in the same order.
QString TCmpTableOptions::FldsSeqValue(TDBCQuery *Query)
{
    QStringList values;
    const int n = Query->FieldCount();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << FldValue(Query->Field(i));
    return values.join(QStringLiteral(", "));
}

// Builds the query that the merge reads. The key fields are not added to the select list, yet
// CompareRecord looks them up in the rows, so they have to be among the data fields.
QString TCmpTableOptions::SelectSQL() const
{
    // Both sides must sort by the same kind of list. If either has no key, both sort by their data
    // fields, which matches the way CompareRecord compares whole rows when there is no common key.
    const bool bothKeyed = !m_owner || (!m_owner->m_master.m_fldsKey.isEmpty() && !m_owner->m_target.m_fldsKey.isEmpty());
    const QStringList &order = bothKeyed ? m_fldsKey : m_fldsData;
    const QString orderBy = order.isEmpty() ? QString() : QStringLiteral(" Order by ") + FldsSeq(order);
    // Reached while the field list is still unknown, as when DropBlobColumns asks for the column
    // types before PrepareFields has filled it.
    if (m_fldsData.isEmpty())
        return QStringLiteral("select *\r\n from ") + QuoteIdent(m_tableName) + CRLF + orderBy;
    return QStringLiteral("select ") + FldsSeq(m_fldsData) + CRLF + QStringLiteral("from ") + QuoteIdent(m_tableName)
           + CRLF + orderBy;
}

// Turns a field into the text that stands for it in a statement: Null, a blob reference, a
// parameter or a literal. The null test comes first, so the branches after it can rely on a value.
// The side needs its owner, which supplies the dialect and the options.
QString TCmpTableOptions::FldValue(TDBCField *Field)
{
    TTableDataComparer &c = *m_owner;
    const TDatabaseType type = c.GetDatabaseType();
    const TCmpFieldKind kind = CmpFieldKind(Field->DataType());
    QString text;
    if (Field->IsNull()) {
        text = kNull;
    } else if (kind == fkBlob) {
        // Blobs come before the test for immediate mode because SaveBlob handles both modes
        // itself.
        text = c.SaveBlob(*this, Field);
    } else if (!c.ScriptOptions.GenerateScript) {
        // Bound in immediate mode: the parameter takes the field's value.
        text = u':' + Field->FieldName();
    } else {
        const TScriptOptions &o = c.ScriptOptions;
        switch (kind) {
        case fkCharacter:
        case fkWideCharacter:
        case fkGuid:
            text = Field->AsString();
            // The same switch trims both sides in CompareFields; with it on, outer blanks are
            // neither compared nor written. GUIDs are left as they are in both places.
            if (c.TrimCharFields && kind != fkGuid)
                text = text.trimmed();
            text = ScriptQuotedStr(text, type);
            break;
        case fkInteger:
        case fkAutoInc: text = Field->AsString(); break;
        case fkBoolean:
            // Firebird's BOOLEAN refuses numbers ("conversion error from
            // string "-1""): it takes its own literals.
            if (type == dbInterBase)
                text = Field->AsVariant().toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                text = Field->AsVariant().toBool() ? QStringLiteral("-1") : QStringLiteral("0");
            break;
        case fkFloat:
        case fkBCD:
        case fkFMTBCD: {
            // The first matching form wins: the user's format, then a plain integer for whole
            // numbers below 2147483647 (42.0 gives "42"), then fixed decimals for Local SQL, then
            // the scientific form. The test that follows may replace the result for BCD kinds:
            // 12345678901234567.89 has 19 significant digits and is written from the field's own
            // text.
            const double v = Field->AsFloat();
            if (!o.FloatFormat.isEmpty())
                text = cxFormatFloat(o.FloatFormat, v);
            else if (v == std::trunc(v) && std::fabs(v) < 2147483647.0)
                text = QString::number(qint64(v));
            else if (o.LocalSQL)
                text = cxFormatFloat(QStringLiteral("0.###########"), v);
            else
                text = ScientificScriptText(v);
            // An exact decimal that a double cannot carry (more than 15
            // significant digits) is written as the decimal itself.
            if (kind != fkFloat && o.FloatFormat.isEmpty() && SignificantDigits(Field->AsString()) > 15)
                text = Field->AsString();
            break;
        }
        case fkCurrency: text = Field->AsString(); break;
        case fkDate:
        case fkTime:
        case fkDateTime:
        case fkTimeStamp: {
            // The variant may hold a date, a time or both. All are brought to one QDateTime so
            // that a single formatter serves them; a bare time gets 30 December 1899, the day zero
            // of Delphi dates.
            const QVariant v = Field->AsVariant();
            QDateTime dt;
            if (v.typeId() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (v.typeId() == QMetaType::QTime)
                dt = QDateTime(QDate(1899, 12, 30), v.toTime());
            else
                dt = v.toDateTime();
            // A format set by the user comes before the dialect's default. The defaults with "/"
            // come out with dots, since FormatDateTimePattern writes the date separator as ".".
            const bool iso = IsoDates(type);
            QString pattern;
            if (kind == fkDate)
                pattern = !o.DateFormat.isEmpty() ? o.DateFormat : iso ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("dd/mm/yyyy");
            else if (kind == fkTime)
                pattern = !o.TimeFormat.isEmpty() ? o.TimeFormat : QStringLiteral("hh:mm:ss");
            else
                pattern = !o.DateTimeFormat.isEmpty() ? o.DateTimeFormat
                          : iso ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                : QStringLiteral("dd/mm/yyyy hh:mm:ss");
            // Seconds alone would lose the milliseconds of a time: the
            // update written for them would never make the rows equal.
            const bool customFormat = kind == fkDate ? !o.DateFormat.isEmpty()
                                      : kind == fkTime ? !o.TimeFormat.isEmpty()
                                                       : !o.DateTimeFormat.isEmpty();
            // Applies to the default formats alone, and only if there are milliseconds: half a
            // second after 07:08:09 is written as "07:08:09.500", the full second without a
            // fraction.
            if (!customFormat && kind != fkDate && dt.time().msec() != 0)
                pattern += QStringLiteral(".zzz");
            text = u'\'' + FormatDateTimePattern(pattern, dt) + u'\'';
            break;
        }
        case fkBytes: {
            // The bytes 0A FF become 0x0AFF for SQL Server and the Sybase engines and x'0AFF' for
            // the others.
            const QString hex = QString::fromLatin1(Field->AsBlob().toHex().toUpper());
            text = type == dbMSSQL || type == dbSybaseASE || type == dbSybaseASA ? QStringLiteral("0x") + hex
                                                                                  : QStringLiteral("x'") + hex + u'\'';
            break;
        }
        default:
            // A kind without a literal of its own: its text, quoted, rather
            // than nothing between two commas.
            text = ScriptQuotedStr(Field->AsString(), type);
            break;
        }
    }
    // The handler sees the values of the master rows, nulls and blob references included. Values
    // for WHERE conditions come through m_target and pass it by.
    if (this == &c.m_master && c.OnGetDataValue)
        c.OnGetDataValue(&c, Field, text);
    return text;
}

// --- Run state ------------------------------------------------------------------

struct TTableDataComparer::Run
{
    // Lives for one CompareData call. The statements run on a query of their own, exec, because
    // target is still open and being read while they are executed.
    std::unique_ptr<TDBCQuery> master;
    std::unique_ptr<TDBCQuery> target;
    std::unique_ptr<TDBCQuery> exec;
    std::unique_ptr<QFile> script;
    std::unique_ptr<QFile> blobs;
    // Set at the first failure to store a blob. From then on SaveBlob returns Null for the blobs
    // that follow, so the same error is not reported for every row.
    bool blobFailure = false;
    bool masterHasBlobs = false;
    // The second result of CompareRecord: the keys are equal, but some other column differs.
    bool rowsDiffer = false;
    int masterRow = 0;
    // Stays 1 unless a progress handler is set, since only then are the rows counted.
    int masterCount = 1;
    int targetRow = 0;
    int targetCount = 1;
};

// --- TTableDataComparer ---------------------------------------------------------

TTableDataComparer::TTableDataComparer(QObject *Owner) : QObject(Owner)
{
    // Without an application object there is no application folder to ask for, so the current
    // folder is used. Going through the setter also derives the name of the blob file.
    const QString folder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    SetScriptFileName(QDir(folder).filePath(QStringLiteral("Result.SQL")));
}

// Defined here, after Run, because the smart pointer that holds it must know the complete type to
// delete it.
TTableDataComparer::~TTableDataComparer() = default;

TCustomSQLExec *TTableDataComparer::SQLExec() const
{
    return m_sqlExec;
}

void TTableDataComparer::SetSQLExec(TCustomSQLExec *Value)
{
    m_sqlExec = Value;
}

void TTableDataComparer::SetUpdateImmediately(bool Value)
{
    // Running statements and writing a script exclude each other here. FldValue and SaveBlob test
    // GenerateScript to choose between literals and parameters, while DoAddResultSQL tests
    // m_updateImmediately before running anything, so the two have to change together.
    m_updateImmediately = Value;
    ScriptOptions.GenerateScript = !Value;
}

void TTableDataComparer::SetScriptFileName(const QString &Value)
{
    m_scriptFileName = Value;
    if (Value.isEmpty()) {
        m_blobFileName.clear();
        return;
    }
    // The blob file lies beside the script and takes its name with the last suffix replaced:
    // "Result.SQL" gives "Result.LOB" and "a.b.sql" gives "a.b.LOB". A name without a suffix just
    // gets one added.
    const QFileInfo info(Value);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // A path of "." that the caller did not write means a bare file name, and the blob name is
    // then kept bare too.
    m_blobFileName = info.path() == QLatin1String(".") && !Value.startsWith(QLatin1String("./"))
                         ? base + QStringLiteral(".LOB")
                         : QDir(info.path()).filePath(base + QStringLiteral(".LOB"));
}

int TTableDataComparer::GetKeyFldsCount() const
{
    // Fields are paired by position, so only as many count as both sides have. If one side has
    // none the result is 0, and CompareRecord then compares whole rows.
    return int(std::min(m_master.m_fldsKey.size(), m_target.m_fldsKey.size()));
}

int TTableDataComparer::GetDataFldsCount() const
{
    return int(std::min(m_master.m_fldsData.size(), m_target.m_fldsData.size()));
}

int TTableDataComparer::GetPkFldsCount() const
{
    return int(std::min(m_master.m_pkFields.size(), m_target.m_pkFields.size()));
}

int TTableDataComparer::GetUniqueFldsCount() const
{
    return int(std::min(m_master.m_uniqueFields.size(), m_target.m_uniqueFields.size()));
}

TDatabaseType TTableDataComparer::GetDatabaseType() const
{
    // The target comes first because the statements are meant for it; the master's type serves
    // when there is no target.
    if (m_target.m_connection)
        return m_target.m_connection->DatabaseType();
    if (m_master.m_connection)
        return m_master.m_connection->DatabaseType();
    return dbAbstract;
}

QString TTableDataComparer::DatabaseName(TDBCCustomConnection *Connection) const
{
    if (!Connection)
        return QString();
    // An IBDAC connection may have its database set on the component below it and not in the
    // options, so that is asked when the options hold no name.
    QString name = Connection->ConnectionOptions()->DatabaseName;
    if (name.isEmpty())
        if (auto *ib = qobject_cast<TDBCConnectionIBDAC *>(Connection); ib && ib->Database())
            name = ib->Database()->Database();
    return name;
}

void TTableDataComparer::DoLogNextLine(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
    m_msgManager.AddMsg(Text, mt_Inf);
}

void TTableDataComparer::DoErrMsg(const QString &Text)
{
    // The counter does more than report: CompareTableData opens the script and starts the
    // comparison only while it is 0, and GetDBFields returns false once it is not.
    ++m_errors;
    if (OnErrorMessage)
        OnErrorMessage(this, QStringLiteral("Error: ") + Text);
    else
        dbcMsg::ShowMessage(QStringLiteral("Error: ") + Text);
    m_msgManager.AddMsg(Text, mt_Err);
}

void TTableDataComparer::DoWrnMsg(const QString &Text)
{
    // A warning is logged and kept but not counted, so it does not stop the comparison.
    if (OnLogNextLine)
        OnLogNextLine(this, QStringLiteral("Warning: ") + Text);
    m_msgManager.AddMsg(Text, mt_Wrn);
}

bool TTableDataComparer::CompareData()
{
    // Returns false if the comparison cannot start: a connection is absent or cannot be opened, or
    // the field lists differ in length. Errors after that point are reported and counted, but the
    // result is still true.
    m_inserted = m_updated = m_deleted = m_equal = m_errors = 0;
    m_msgManager.Clear();
    for (TCmpTableOptions *side : {&m_master, &m_target}) {
        side->m_dbFields.clear();
        side->m_pkFields.clear();
        side->m_uniqueFields.clear();
    }
    if (m_sqlExec)
        m_sqlExec->Clear();

    if (!m_master.m_connection) {
        DoErrMsg(QStringLiteral("TTableDataComparer: Master connection not assigned..."));
        return false;
    }
    // Leaving out both the target's table name and its connection is allowed and compares the
    // master with nothing.
    if (!TableNameTarget.isEmpty() && !m_target.m_connection) {
        DoErrMsg(QStringLiteral("TTableDataComparer: Target connection not assigned..."));
        return false;
    }
    // The lists of the two sides are paired by position, so a difference in length leaves some
    // field without a partner.
    const auto mismatch = [this](const QString &what) {
        DoErrMsg(QStringLiteral("The number of %1 fields in Master and Target do not match.\r\nPlease correct: "
                                "TableOptionsMaster.%2Fields, TableOptionsTarget.%2Fields properties.")
                     .arg(what.toLower(), what));
        return false;
    };
    if (m_master.DataFields.size() != m_target.DataFields.size())
        return mismatch(QStringLiteral("Data"));
    if (m_master.KeyFields.size() != m_target.KeyFields.size())
        return mismatch(QStringLiteral("Key"));
    if (m_master.ExcludeFields.size() != m_target.ExcludeFields.size())
        return mismatch(QStringLiteral("Exclude"));

    m_run = std::make_unique<Run>();
    TDBCCustomConnection *target = m_target.m_connection;
    TDBCCustomConnection *master = m_master.m_connection;
    // Connections that were open beforehand stay open afterwards; the ones opened here are closed
    // again.
    const bool targetWasOpen = target && target->GetConnected();
    const bool masterWasOpen = master->GetConnected();
    const auto open = [this](TDBCCustomConnection *c, const QString &which) {
        if (c->GetConnected())
            return;
        DoLogNextLine(QStringLiteral("Connecting to %1-database...: ").arg(which) + DatabaseName(c));
        c->SetConnected(true);
        // A connection that stays closed without raising an error is turned into an exception
        // here, so both kinds of failure end in the handler below.
        if (!c->GetConnected())
            throw std::runtime_error(QStringLiteral("Cannot connect to the %1 database: ").arg(which).toStdString()
                                     + DatabaseName(c).toStdString());
        DoLogNextLine(QStringLiteral("Connecting: Successfull..."));
    };
    try {
        if (target) {
            open(target, QStringLiteral("target"));
            m_run->target.reset(target->CreateQuery(nullptr));
            m_run->exec.reset(target->CreateQuery(nullptr));
        }
        open(master, QStringLiteral("master"));
        m_run->master.reset(master->CreateQuery(nullptr));
    } catch (const std::exception &e) {
        DoErrMsg(QString::fromUtf8(e.what()));
        // The queries go before the connection they were created from is closed.
        m_run.reset();
        if (target && !targetWasOpen)
            target->SetConnected(false);
        return false;
    }

    CompareTableData();

    if (target && !targetWasOpen && target->GetConnected()) {
        target->SetConnected(false);
        DoLogNextLine(QStringLiteral("Disconnecting from target database: Ok."));
    }
    if (!masterWasOpen && master->GetConnected()) {
        master->SetConnected(false);
        DoLogNextLine(QStringLiteral("Disconnecting from master database: Ok."));
    }
    if (m_errors > 0)
        DoLogNextLine(QStringLiteral("Errors: %1").arg(m_errors));
    m_run.reset();
    return true;
}

void TTableDataComparer::CompareTableData()
{
    Run &run = *m_run;
    // The header of the script has to name the database that the statements are for, so the
    // options are taken from the target where there is one.
    TDBCCustomConnection *source = m_target.m_connection ? m_target.m_connection : m_master.m_connection;
    m_connectionOptions.Assign(source->ConnectionOptions());
    m_ibOptions.Assign(source->IBServerOptions());
    m_mssqlOptions.Assign(source->MSSQLServerOptions());
    m_mysqlOptions.Assign(source->MySQLServerOptions());
    // The executor gets pointers to this object's own copies, which do not depend on the
    // connections.
    if (auto *exec = qobject_cast<TSQLExec *>(m_sqlExec.data())) {
        exec->SetConnectionOptions(&m_connectionOptions);
        exec->SetIBServerOptions(&m_ibOptions);
        exec->SetMSSQLServerOptions(&m_mssqlOptions);
        exec->SetMySQLServerOptions(&m_mysqlOptions);
        exec->ScriptFileName = m_scriptFileName;
    }

    // The lists must be empty before the handlers are asked, because PrepareFields fills only the
    // lists it finds empty. Names from an earlier run would otherwise be used again.
    for (TCmpTableOptions *side : {&m_master, &m_target}) {
        side->m_fldsData.clear();
        side->m_fldsKey.clear();
        side->m_fldsExclude.clear();
    }
    m_master.m_tableName = TableNameMaster;
    m_target.m_tableName = TableNameTarget;
    if (OnGetDataFields)
        OnGetDataFields(this, m_master.m_fldsData, m_target.m_fldsData);
    if (OnGetKeyFields)
        OnGetKeyFields(this, m_master.m_fldsKey, m_target.m_fldsKey);
    if (OnGetExcludeFields)
        OnGetExcludeFields(this, m_master.m_fldsExclude, m_target.m_fldsExclude);

    bool ok = true;
    if (run.target)
        ok = PrepareFields(m_target, run.target.get());
    ok = ok && PrepareFields(m_master, run.master.get());
    if (ok && !run.target) {
        // Compared against nothing: every row is an insert into the
        // master's table.
        m_target.m_tableName = m_master.m_tableName;
        // The master's connection is lent to the target side so that names are quoted for the
        // right dialect. It is taken back at the end of this method.
        m_target.m_fldsData = m_master.m_fldsData;
        m_target.m_connection = m_master.m_connection;
    }

    // The file is opened after the fields have been settled, because opening it empties an
    // existing script. If that fails, the error count rises and the comparison below is skipped.
    if (ok && m_errors == 0 && !m_scriptFileName.isEmpty() && ScriptOptions.GenerateScript) {
        run.script = std::make_unique<QFile>(m_scriptFileName);
        if (!run.script->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            DoErrMsg(QStringLiteral("Cannot create the script file ") + m_scriptFileName + QStringLiteral(": ")
                     + run.script->errorString());
            run.script.reset();
        }
    }
    if (ok && m_errors == 0) {
        try {
            Compare();
        } catch (const std::exception &e) {
            DoErrMsg(QString::fromUtf8(e.what()));
        }
    }
    // Destroying the file objects writes out what is buffered and closes both files.
    run.script.reset();
    run.blobs.reset();
    // Ends the loan made above; a connection left here would count as an assigned target in the
    // next run.
    if (!run.target)
        m_target.m_connection = nullptr;
    for (TCmpTableOptions *side : {&m_master, &m_target}) {
        side->m_fldsData.clear();
        side->m_fldsKey.clear();
        side->m_fldsExclude.clear();
        side->m_blobParams.clear();
    }
}

bool TTableDataComparer::PrepareFields(TCmpTableOptions &Side, TDBCQuery *Query)
{
    // Settles the field lists of one side. A list filled by a handler comes first, then the side's
    // own property, then the list common to both sides, and for data and key fields the catalog
    // comes last.
    Side.m_dbFields.clear();
    Side.m_pkFields.clear();
    Side.m_uniqueFields.clear();
    // Blank lines at either end of a list go; the names stay as given.
    const auto trimmed = [](QStringList list) {
        while (!list.isEmpty() && list.first().trimmed().isEmpty())
            list.removeFirst();
        while (!list.isEmpty() && list.last().trimmed().isEmpty())
            list.removeLast();
        return list;
    };
    if (Side.m_fldsData.isEmpty())
        Side.m_fldsData = trimmed(!Side.DataFields.isEmpty() ? Side.DataFields : CustomDataFields);
    if (Side.m_fldsKey.isEmpty())
        Side.m_fldsKey = trimmed(!Side.KeyFields.isEmpty() ? Side.KeyFields : CustomKeyFields);
    if (Side.m_fldsExclude.isEmpty())
        Side.m_fldsExclude = trimmed(!Side.ExcludeFields.isEmpty() ? Side.ExcludeFields : ExcludeDataFields);

    bool catalogRead = false;
    // Applied only to lists read from the catalog; fields that the user names are kept even if
    // they are also excluded. The names must agree in case.
    const auto removeExcluded = [&Side](QStringList &list) {
        for (const QString &x : Side.m_fldsExclude)
            list.removeAll(x);
    };
    if (Side.m_fldsData.isEmpty()) {
        if (!GetDBFields(Side, Query))
            return false;
        catalogRead = true;
        Side.m_fldsData = Side.m_dbFields;
        removeExcluded(Side.m_fldsData);
    }
    // The catalog is not read a second time if the data fields already came from it. Without known
    // primary or unique columns all columns form the key, and a row with one changed value then
    // appears as a delete and an insert, not as an update.
    if (Side.m_fldsKey.isEmpty()) {
        if (!catalogRead && !GetDBFields(Side, Query))
            return false;
        Side.m_fldsKey = !Side.m_pkFields.isEmpty()       ? Side.m_pkFields
                         : !Side.m_uniqueFields.isEmpty() ? Side.m_uniqueFields
                                                          : Side.m_dbFields;
        removeExcluded(Side.m_fldsKey);
    }
    // PostgreSQL keeps unquoted names in lower case, so names typed in another case are brought to
    // that form. The exclude list was applied before this and is not changed.
    if (Side.m_connection && Side.m_connection->DatabaseType() == dbPostgreSQL) {
        for (QString &n : Side.m_fldsData)
            n = n.toLower();
        for (QString &n : Side.m_fldsKey)
            n = n.toLower();
    }
    if (!Query)
        return true;
    const QString where = QStringLiteral(" Table: ") + Side.m_tableName + QStringLiteral(" Database: ")
                          + DatabaseName(Side.m_connection);
    if (Side.m_fldsData.isEmpty()) {
        DoErrMsg(QStringLiteral("There are no data-fields for comparison.") + where);
        return false;
    }
    if (Side.m_fldsKey.isEmpty()) {
        DoErrMsg(QStringLiteral("There are no key-fields for comparison.") + where);
        return false;
    }
    return true;
}

bool TTableDataComparer::GetDBFields(TCmpTableOptions &Side, TDBCQuery *Query)
{
    // With nothing to ask, the lists stay as they are and this counts as success.
    if (!Query || !Side.m_connection)
        return true;
    const TDatabaseType type = Side.m_connection->DatabaseType();
    // The name is brought to the case in which the catalog is searched: "Orders" becomes "orders"
    // for PostgreSQL, stays as it is for MySQL, and becomes "ORDERS" for most others. InterBase
    // keeps the case if IdentDialect3 accepts the name.
    QString name = Side.m_tableName;
    if (type == dbInterBase) {
        if (!IdentDialect3(name, Side.m_connection->IBServerOptions()->GetServerVersion()))
            name = name.toUpper();
    } else if (type == dbPostgreSQL) {
        name = name.toLower();
    } else if (type != dbMySQL) {
        name = name.toUpper();
    }

    QStringList *sql = Query->GetSQL();
    bool ok = false;
    try {
        ok = ListColumns(Side, Query, name);
    } catch (const std::exception &e) {
        DoErrMsg(QString::fromUtf8(e.what()));
        // The query is used again later to read the rows, so it must not be left open or with the
        // catalog text in it.
        Query->Close();
        if (sql)
            sql->clear();
        return false;
    }
    // A false result from ListColumns means that the table was not found; failures of the query
    // itself arrive as exceptions above.
    if (!ok) {
        DoErrMsg(QStringLiteral("Table: ") + name + QStringLiteral(" not exists.") + CRLF + QStringLiteral("Database: ")
                 + DatabaseName(Side.m_connection));
        return false;
    }
    if (!IncludeBlobs)
        DropBlobColumns(Side, Query);
    DoLogNextLine(name + QStringLiteral(": ") + Side.m_dbFields.join(u' '));
    // Looks at the counter of the whole run, so an error reported inside DropBlobColumns also ends
    // the preparation.
    return m_errors == 0;
}

// Runs Lines on Query and calls Row for each row; the query is closed and
// its text cleared afterwards.
static void ForEachCatalogRow(TDBCQuery *Query, const QStringList &Lines, const std::function<void()> &Row)
{
    // An exception skips the clean-up at the end; GetDBFields does it in its own handler.
    QStringList *sql = Query->GetSQL();
    *sql = Lines;
    Query->Open();
    for (; !Query->GetEof(); Query->Next())
        Row();
    Query->Close();
    sql->clear();
}

bool TTableDataComparer::ListColumns(TCmpTableOptions &Side, TDBCQuery *Query, QString &Name)
{
    // Fills Side.m_dbFields from the system tables of the engine. Most branches first check that
    // the table exists and return false if it does not, so that an unknown table is told apart
    // from one without columns.
    const TDatabaseType type = Side.m_connection->DatabaseType();
    const QString quoted = SQLString(Name);
    QStringList &cols = Side.m_dbFields;
    // A column that the result does not have reads as empty text, which the existence checks below
    // take as not found.
    const auto field = [Query](const char *column) {
        TDBCField *f = Query->FieldByName(QLatin1String(column));
        return f ? f->AsString() : QString();
    };
    const auto columnsOf = [&](const QStringList &lines, const char *column, bool trim) {
        ForEachCatalogRow(Query, lines, [&] { cols << (trim ? field(column).trimmed() : field(column)); });
    };
    // "Select * from" the table (quoted: a name with blanks or a reserved
    // word must reach the engine as one name): every field's name.
    const auto selectAll = [&](bool keysToo) {
        QStringList *sql = Query->GetSQL();
        *sql = QStringList{QStringLiteral("Select * from ") + Side.QuoteIdent(Name)};
        Query->Open();
        for (int i = 0; i < Query->FieldCount(); ++i) {
            TDBCField *f = Query->Field(i);
            // Used with keysToo for Paradox and dBase: names are written in upper case, and all
            // columns but blobs become the key unless one was already given.
            cols << (keysToo ? f->FieldName().toUpper() : f->FieldName());
            if (keysToo && Side.m_fldsKey.isEmpty() && !IsBlobKind(f))
                Side.m_pkFields << f->FieldName().toUpper();
        }
        Query->Close();
        sql->clear();
    };
    switch (type) {
    case dbInterBase: {
        if (Name.isEmpty())
            return false;
        bool exists = false;
        ForEachCatalogRow(Query,
                          {QStringLiteral("Select rdb$relation_name"), QStringLiteral("from rdb$relations"),
                           QStringLiteral("where rdb$relation_name = ") + quoted},
                          [&] { exists = exists || field("RDB$RELATION_NAME").trimmed().toUpper() == Name.toUpper(); });
        if (!exists)
            return false;
        // The position in the table sets the order of the fields. Both sides are paired by
        // position, so this order matters. The names are trimmed because these catalog columns are
        // padded with blanks.
        QStringList lines{QStringLiteral("Select rf.rdb$field_position, rf.rdb$field_name"),
                          QStringLiteral("from rdb$relation_fields rf"),
                          QStringLiteral("join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"),
                          QStringLiteral("where rf.rdb$relation_name = ") + quoted};
        // A computed column cannot be assigned, so a statement that names it would be refused.
        if (IgnoreComputedFields)
            lines << QStringLiteral("and f.rdb$computed_blr is Null");
        lines << QStringLiteral("order by rf.rdb$field_position, rf.rdb$field_name");
        columnsOf(lines, "RDB$FIELD_NAME", true);
        return true;
    }
    case dbSybaseASA: {
        QString id;
        // The columns are filed under the table's number, so that is looked up first; an empty
        // number means there is no such table.
        ForEachCatalogRow(Query,
                          {QStringLiteral("Select table_name, table_id"), QStringLiteral("from SYS.SYSTABLE"),
                           QStringLiteral("where table_name = ") + quoted},
                          [&] {
                              if (!field("TABLE_NAME").isEmpty())
                                  id = field("TABLE_ID");
                          });
        if (id.isEmpty())
            return false;
        columnsOf({QStringLiteral("Select c.column_id, c.column_name"), QStringLiteral("from SYS.SYSCOLUMN c"),
                   QStringLiteral("where c.table_id = ") + id, QStringLiteral("order by c.column_id, c.column_name")},
                  "COLUMN_NAME", true);
        return true;
    }
    case dbMySQL: {
        bool exists = false;
        ForEachCatalogRow(Query, {QStringLiteral("SHOW TABLES")}, [&] {
            // The heading of the SHOW TABLES result contains the database name, so the column is
            // read by position.
            if (TDBCField *f = Query->Field(0))
                exists = exists || f->AsString().compare(Name, Qt::CaseInsensitive) == 0;
        });
        if (!exists)
            return false;
        selectAll(false);
        return true;
    }
    case dbMSSQL:
    case dbSybaseASE: {
        // The inner isnull makes an object whose ISMSShipped property is unknown count as a system
        // object and leaves it out. The Adaptive Server query has no such test.
        QStringList check;
        if (type == dbMSSQL)
            check = {QStringLiteral("Select o.id, o.name,"),
                     QStringLiteral("objectproperty(o.id, 'ExecIsQuotedIdentOn') QI,"),
                     QStringLiteral("objectproperty(o.id, 'ExecIsAnsiNullsOn') AN"), QStringLiteral("from sysobjects o"),
                     QStringLiteral("where o.xtype = 'U '"),
                     QStringLiteral("and isnull(objectproperty(o.id, 'ISMSShipped'), 1) <> 1"),
                     QStringLiteral("and o.name = ") + quoted};
        else
            check = {QStringLiteral("Select o.id, o.name"), QStringLiteral("from sysobjects o"),
                     QStringLiteral("where o.type = 'U '"), QStringLiteral("and o.name = ") + quoted};
        QString id;
        ForEachCatalogRow(Query, check, [&] {
            if (!field("NAME").isEmpty())
                id = field("ID");
        });
        if (id.isEmpty())
            return false;
        columnsOf({QStringLiteral("select c.name COLUMN_NAME"), QStringLiteral("from syscolumns c"),
                   QStringLiteral("where c.id = ") + id,
                   type == dbMSSQL ? QStringLiteral("order by c.colorder") : QStringLiteral("order by c.colid")},
                  "COLUMN_NAME", false);
        return true;
    }
    case dbOracle: {
        bool exists = false;
        // user_tables lists only tables of the connected user, so a table in another schema is
        // reported as not existing.
        ForEachCatalogRow(Query,
                          {QStringLiteral("Select t.table_name as name, t.tablespace_name"),
                           QStringLiteral("from user_tables t"), QStringLiteral("where t.table_name = ") + quoted},
                          [&] { exists = true; });
        if (!exists)
            return false;
        columnsOf({QStringLiteral("select c.column_name, c.data_type, c.data_length,"),
                   QStringLiteral("c.data_precision, c.data_scale, c.column_id,"),
                   QStringLiteral("c.character_set_name, c.char_col_decl_length,"),
                   QStringLiteral("c.char_length, c.Nullable"), QStringLiteral("from user_tab_columns c"),
                   QStringLiteral("where c.table_name = ") + quoted, QStringLiteral("order by c.column_id")},
                  "COLUMN_NAME", false);
        return true;
    }
    case dbPostgreSQL: {
        QString oid;
        // Only ordinary tables (relkind 'r') outside the system schemas are looked for.
        ForEachCatalogRow(
            Query,
            {QStringLiteral("SELECT c.oid, c.relname AS tablename, t.spcname AS tablespace"),
             QStringLiteral("  FROM pg_catalog.pg_class c"),
             QStringLiteral("  LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"),
             QStringLiteral("  LEFT JOIN pg_catalog.pg_tablespace t ON t.oid = c.reltablespace"),
             QStringLiteral("  WHERE c.relkind = 'r'"),
             QStringLiteral("  AND n.nspname not in ('information_schema', 'pg_catalog', 'pg_toast', 'pg_temp_1')"),
             QStringLiteral("  and c.relname not like 'pg_%'"), QStringLiteral("  and c.relname = ") + quoted},
            [&] {
                if (!field("TABLENAME").isEmpty())
                    oid = field("OID");
            });
        if (oid.isEmpty())
            return false;
        // System columns have numbers below 1, and a dropped column keeps its entry with
        // attisdropped set; both are left out.
        columnsOf({QStringLiteral("select a.attname as column_name, format_type(a.atttypid, a.atttypmod) as data_type,"),
                   QStringLiteral("a.attlen as data_length, a.atttypmod as data_precision, a.attnum as column_id,"),
                   QStringLiteral("pg_get_expr(d.adbin, d.adrelid) as data_default, a.attnotnull as not_null"),
                   QStringLiteral("from pg_catalog.pg_attribute a"),
                   QStringLiteral("left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum"),
                   QStringLiteral("where a.attrelid = ") + oid + QStringLiteral(" and a.attnum >= 1"),
                   QStringLiteral("and not a.attisdropped"), QStringLiteral("order by a.attnum")},
                  "COLUMN_NAME", false);
        return true;
    }
    case dbPervasiveSQL:
        // There is no check for the table here: whatever the procedure lists is taken, and the
        // result is true.
        columnsOf({QStringLiteral("call psp_columns (null, ") + quoted + QStringLiteral(", null)")}, "COLUMN_NAME",
                  false);
        return true;
    case dbParadox:
    case dbDBASE:
        selectAll(true);
        return true;
    case dbMSAccess:
    case dbCustomOLEDB: {
        // The columns schema rowset of the ADO connection; there is no
        // existence check: a table it does not list has no columns. Access
        // keeps its names' case but ignores it, so the upper-cased name
        // alone would miss nearly every table: the table is the one named
        // as given, else the upper-cased name, else the first whose name
        // differs from it only in case.
        TADOConnection *ado = ADOConnectionOf(Side.m_connection);
        // The exception is caught in GetDBFields and reported there.
        if (!ado)
            throw EqzError(QStringLiteral("ADOConnection not assigned."));
        TADODataSet rows;
        ado->OpenSchema(siColumns, rows);
        const auto tableOf = [&rows] { return rows.Value(QStringLiteral("TABLE_NAME")).toString(); };
        // The rows are read twice: first to collect the tables whose name fits apart from case,
        // then, after First, to take the columns of the one chosen.
        QStringList tables;
        for (; !rows.Eof(); rows.Next())
            if (tableOf().compare(Name, Qt::CaseInsensitive) == 0 && !tables.contains(tableOf()))
                tables << tableOf();
        // For a table given as "Orders" the order of choice is "Orders", then "ORDERS", then for
        // example "orders". If nothing fits, value(0) gives an empty name and no column is added.
        const QString table = tables.contains(Side.m_tableName) ? Side.m_tableName
                              : tables.contains(Name)           ? Name
                                                                : tables.value(0);
        for (rows.First(); !rows.Eof(); rows.Next())
            if (!table.isEmpty() && tableOf() == table)
                cols << rows.Value(QStringLiteral("COLUMN_NAME")).toString();
        return true;
    }
    default:
        // DB2 and the rest have no listing: the lists given by the user
        // apply.
        return true;
    }
}

void TTableDataComparer::DropBlobColumns(TCmpTableOptions &Side, TDBCQuery *Query)
{
    // The column types are known only from an open query, so the row query of this side is opened
    // and its blob columns are taken out of m_dbFields. Both texts are built because the handler
    // receives the two together.
    QStringList sqlM{m_master.SelectSQL()};
    QStringList sqlT{m_target.SelectSQL()};
    if (OnGetSelectSQL)
        OnGetSelectSQL(this, sqlM, sqlT);
    const QStringList &lines = &Side == &m_master ? sqlM : sqlT;
    QStringList *sql = Query->GetSQL();
    try {
        *sql = lines;
        Query->Open();
        for (int i = 0; i < Query->FieldCount(); ++i)
            if (IsBlobKind(Query->Field(i)))
                Side.m_dbFields.removeAll(Query->Field(i)->FieldName());
        Query->Close();
        sql->clear();
    } catch (const std::exception &e) {
        DoErrMsg(QString::fromUtf8(e.what()) + CRLF + lines.join(CRLF));
        Query->Close();
        sql->clear();
    }
}

void TTableDataComparer::Progress()
{
    Run &run = *m_run;
    if (OnProgressUpdateMaster)
        OnProgressUpdateMaster(this, run.masterRow, run.masterCount);
    if (OnProgressUpdateTarget)
        OnProgressUpdateTarget(this, run.targetRow, run.targetCount);
}

void TTableDataComparer::Compare()
{
    // Reads both sorted queries in step, always looking at one row of each. A row found only in
    // the master is inserted, one found only in the target is deleted, and rows with equal keys
    // are compared further.
    Run &run = *m_run;
    run.masterRow = run.targetRow = 0;
    run.masterCount = run.targetCount = 1;
    Progress();
    TDBCQuery *qm = run.master.get();
    TDBCQuery *qt = run.target.get();
    const auto count = [](TDBCQuery *q, const QStringList &lines) {
        // Remains 1 if the query returns no row.
        int n = 1;
        ForEachCatalogRow(q, lines, [&] {
            if (TDBCField *f = q->Field(0))
                n = f->AsInteger();
        });
        return n;
    };
    // Counting costs one more query per side, so it is done only if someone shows the progress.
    if (OnProgressUpdateMaster || OnProgressUpdateTarget) {
        QStringList cm{QStringLiteral("Select count(*) from ") + m_master.QuoteIdent(m_master.m_tableName)};
        QStringList ct{QStringLiteral("Select count(*) from ") + m_target.QuoteIdent(m_target.m_tableName)};
        if (OnGetCountSQL)
            OnGetCountSQL(this, cm, ct);
        run.masterCount = count(qm, cm);
        if (qt)
            run.targetCount = count(qt, ct);
    }

    QStringList sqlM{m_master.SelectSQL()};
    QStringList sqlT{m_target.SelectSQL()};
    if (OnGetSelectSQL) {
        // A handler that supplies its own queries takes over the duty of SelectSQL: same sort
        // order on both sides and matching columns. The texts are then not logged here.
        OnGetSelectSQL(this, sqlM, sqlT);
    } else {
        DoLogNextLine(QStringLiteral("Select-SQL for master table:\r\n") + sqlM.join(CRLF));
        DoLogNextLine(QStringLiteral("Select-SQL for target table:\r\n") + sqlT.join(CRLF));
    }
    *qm->GetSQL() = sqlM;
    qm->Open();
    if (!qm->GetEof())
        run.masterRow = 1;
    // Must be known before MakeConnectString runs, which writes the SET BLOBFILE line depending on
    // it.
    if (IncludeBlobs)
        for (int i = 0; i < qm->FieldCount(); ++i)
            run.masterHasBlobs = run.masterHasBlobs || IsBlobKind(qm->Field(i));
    // An absent target behaves like an empty table, so every master row falls to the insert loop
    // further down.
    const auto targetEof = [qt] { return !qt || qt->GetEof(); };
    if (qt) {
        *qt->GetSQL() = sqlT;
        qt->Open();
        if (!qt->GetEof())
            run.targetRow = 1;
    }
    // The header statements have to stand in the script before the first row statement.
    MakeConnectString();

    const auto nextMaster = [&] {
        qm->Next();
        ++run.masterRow;
    };
    const auto nextTarget = [&] {
        qt->Next();
        ++run.targetRow;
    };
    // With master keys 1, 2, 4 and target keys 2, 3, 4: 1 is inserted, 2 is compared, 3 is deleted
    // and 4 is compared. After an insert or a delete only the side that was used moves on, because
    // the other row may still find its partner.
    while (!qm->GetEof() && !targetEof()) {
        if (TerminateRunning)
            break;
        Progress();
        const int order = CompareRecord();
        if (order < 0) {
            RecordInsert();
            nextMaster();
        } else if (order > 0) {
            RecordDelete();
            nextTarget();
        } else {
            if (run.rowsDiffer)
                RecordUpdate();
            else
                ++m_equal;
            nextMaster();
            nextTarget();
        }
        // Lets the application handle its events between rows; TerminateRunning is tested again at
        // the next turn.
        dbcMsg::ProcessMessages();
    }
    // At most one side still has rows once the loop above has run to its end. What is left has no
    // partner, so no comparison is needed; after a termination both loops are skipped.
    for (; !qm->GetEof() && !TerminateRunning; nextMaster()) {
        Progress();
        RecordInsert();
    }
    for (; !targetEof() && !TerminateRunning; nextTarget()) {
        Progress();
        RecordDelete();
    }
    Progress();

    for (TDBCQuery *q : {qm, qt}) {
        if (!q)
            continue;
        q->Close();
        q->GetSQL()->clear();
    }
    // Statements that ran at once are kept, including those done before a termination. In script
    // mode this just ends the transaction of the reading.
    for (TDBCCustomConnection *c : {m_target.m_connection.data(), m_master.m_connection.data()})
        if (c && c->GetConnected() && c->InTransaction())
            c->Commit();
    DoLogNextLine(QStringLiteral("Equal: %1, Inserted: %2, Updated: %3, Deleted: %4, All: %5.")
                      .arg(m_equal)
                      .arg(m_inserted)
                      .arg(m_updated)
                      .arg(m_deleted)
                      .arg(m_equal + m_inserted + m_updated + m_deleted));
}

int TTableDataComparer::CompareRecord()
{
    Run &run = *m_run;
    // Returns the order of the two current rows by key: below 0 if the master row comes first,
    // above 0 if the target row does. On 0 the keys are equal and rowsDiffer tells whether the
    // remaining columns are too.
    run.rowsDiffer = false;
    if (m_updateImmediately)
        m_master.m_blobParams.clear();
    TDBCQuery *qm = run.master.get();
    TDBCQuery *qt = run.target.get();
    const auto takesPart = [this](TDBCField *f) { return CompareBlobs || !IsBlobKind(f); };
    const int keys = GetKeyFldsCount();
    // Without a common key the whole row acts as the key. A difference then gives an order and not
    // rowsDiffer, so such tables get inserts and deletes but no updates.
    if (keys == 0) {
        const int n = std::min(qm->FieldCount(), qt->FieldCount());
        for (int i = 0; i < n; ++i)
            if (takesPart(qm->Field(i)))
                if (const int r = CompareFields(qm->Field(i), qt->Field(i)))
                    return r;
        return 0;
    }
    for (int i = 0; i < keys; ++i) {
        TDBCField *fm = qm->FieldByName(m_master.m_fldsKey.at(i));
        TDBCField *ft = qt->FieldByName(m_target.m_fldsKey.at(i));
        if (!fm || !ft)
            throw std::runtime_error(QStringLiteral("Key field not found in the rows: %1")
                                         .arg(!fm ? m_master.m_fldsKey.at(i) : m_target.m_fldsKey.at(i))
                                         .toStdString());
        // The first key field that differs decides, just as the ORDER BY list sorts.
        if (const int r = CompareFields(fm, ft))
            return r;
    }
    // Columns are paired by position, and the search ends at the first difference; RecordUpdate
    // finds out which fields have changed. Key columns are compared again here and are equal.
    const int n = std::min(qm->FieldCount(), qt->FieldCount());
    for (int i = 0; i < n && !run.rowsDiffer; ++i)
        if (takesPart(qm->Field(i)))
            run.rowsDiffer = CompareFields(qm->Field(i), qt->Field(i)) != 0;
    return 0;
}

int TTableDataComparer::CompareFields(TDBCField *FieldM, TDBCField *FieldT)
{
    // The handler replaces the whole comparison, the treatment of nulls included. For key fields
    // its result must fit the sort order of the queries, or the merge pairs the wrong rows.
    if (OnCompareFields)
        return OnCompareFields(this, FieldM, FieldT);
    const TDatabaseType type = GetDatabaseType();
    const TCmpFieldKind kind = CmpFieldKind(FieldM->DataType());
    // The size decides first, which saves comparing the contents. Blobs of equal size with other
    // contents give 1, which here means different and not larger.
    const auto compareBlobs = [&] {
        const QByteArray m = FieldM->IsNull() ? QByteArray() : FieldM->AsBlob();
        const QByteArray t = FieldT->IsNull() ? QByteArray() : FieldT->AsBlob();
        if (m.size() != t.size())
            return m.size() > t.size() ? 1 : -1;
        return m == t ? 0 : 1;
    };
    // Handled before the null test because these engines take a null and an empty blob as the same
    // thing. The types must stay those of EmptyBlobIsNull: SaveBlob writes an empty blob as Null
    // for them, and such a row has to compare as equal in the next run.
    if (kind == fkBlob && (type == dbSybaseASA || type == dbMSSQL || type == dbSybaseASE || type == dbParadox))
        return compareBlobs();
    const bool nullM = FieldM->IsNull();
    const bool nullT = FieldT->IsNull();
    if (nullM && nullT)
        return 0;
    if (nullM || nullT) {
        // For PostgreSQL, a null in the master against 5 in the target gives 1, because the null
        // sorts last there. For SQL Server the same pair gives -1.
        const int nullSide = NullsFirst(type) ? -1 : 1;
        return nullM ? nullSide : -nullSide;
    }
    // Values of different data types are not compared but count as equal, so such a pair of
    // columns causes no update.
    if (FieldM->DataType() != FieldT->DataType())
        return 0;
    switch (kind) {
    case fkCharacter:
    case fkWideCharacter:
    case fkGuid: {
        QString m = FieldM->AsString();
        QString t = FieldT->AsString();
        if (TrimCharFields && kind != fkGuid) {
            m = m.trimmed();
            t = t.trimmed();
        }
        return Sign(QString::compare(m, t, Qt::CaseSensitive), 0);
    }
    case fkInteger:
    case fkAutoInc: return Sign(FieldM->AsLargeInt(), FieldT->AsLargeInt());
    case fkFloat: return Sign(FieldM->AsFloat(), FieldT->AsFloat());
    case fkCurrency:
    case fkBCD:
    // Compared as decimal text, because a double would lose digits beyond about the fifteenth and
    // could make different amounts equal.
    case fkFMTBCD: return CompareDecimalText(FieldM->AsString(), FieldT->AsString());
    case fkDate:
    case fkTime:
    case fkDateTime:
    case fkTimeStamp: {
        const QVariant m = FieldM->AsVariant();
        const QVariant t = FieldT->AsVariant();
        // The type of the master's value decides whether dates, times or both together are
        // compared.
        if (m.typeId() == QMetaType::QDate)
            return Sign(m.toDate(), t.toDate());
        if (m.typeId() == QMetaType::QTime)
            return Sign(m.toTime(), t.toTime());
        return Sign(m.toDateTime(), t.toDateTime());
    }
    case fkBoolean: return Sign(int(FieldM->AsVariant().toBool()), int(FieldT->AsVariant().toBool()));
    case fkBlob: return compareBlobs();
    case fkBytes: {
        // Byte by byte, as the engines order binary values.
        const QByteArray m = FieldM->AsBlob();
        const QByteArray t = FieldT->AsBlob();
        // Where char is signed, the byte 0x80 would count as -128 and sort before 0x01; the cast
        // to quint8 prevents that.
        return Sign(std::lexicographical_compare(m.begin(), m.end(), t.begin(), t.end(),
                                                 [](char a, char b) { return quint8(a) < quint8(b); })
                        ? -1
                        : (m == t ? 0 : 1),
                    0);
    }
    default: return 0;
    }
}

void TTableDataComparer::RecordInsert()
{
    // An operation that is not allowed is neither written nor counted, so the totals in the final
    // message leave it out.
    if (!AllowedOperations.contains(dcopInsert))
        return;
    ++m_inserted;
    if (m_target.m_fldsData.isEmpty())
        return;
    // The names come from the target and the values from the current master row, matched by
    // position, as in INSERT INTO T (ID, NAME) VALUES(1, 'A').
    const QString text = QStringLiteral("INSERT INTO ") + m_target.QuoteIdent(m_target.m_tableName) + QStringLiteral(" (")
                         + m_target.FldsSeq(m_target.m_fldsData) + QStringLiteral(")") + CRLF + QStringLiteral("VALUES(")
                         + m_master.FldsSeqValue(m_run->master.get()) + QStringLiteral(")");
    DoAddResultSQL(text, stInsert, m_target.m_tableName, dboTable, odbInsert);
}

void TTableDataComparer::RecordUpdate()
{
    if (!AllowedOperations.contains(dcopUpdate))
        return;
    TDBCQuery *qm = m_run->master.get();
    TDBCQuery *qt = m_run->target.get();
    QStringList pairs;
    const qsizetype n = std::min(m_master.m_fldsData.size(), m_target.m_fldsData.size());
    // Compares the pairs once more, now by name, to find all that differ; only those go into the
    // SET list. Blobs are passed over unless CompareBlobs is set, as in CompareRecord.
    for (qsizetype i = 0; i < n; ++i) {
        TDBCField *fm = qm->FieldByName(m_master.m_fldsData.at(i));
        TDBCField *ft = qt->FieldByName(m_target.m_fldsData.at(i));
        if (!fm || !ft || (IsBlobKind(fm) && !CompareBlobs))
            continue;
        if (CompareFields(fm, ft) != 0)
            pairs << CRLF + m_target.QuoteField(m_target.m_fldsData.at(i)) + u'=' + m_master.FldValue(fm);
    }
    // Can happen if the difference lies in a column that is not in the field lists, which a query
    // supplied by a handler may return. The row then counts neither as updated nor as equal.
    if (pairs.isEmpty())
        return;
    ++m_updated;
    const QString text = QStringLiteral("UPDATE ") + m_target.QuoteIdent(m_target.m_tableName) + QStringLiteral(" SET ")
                         + pairs.join(u',') + CRLF + QStringLiteral("WHERE ") + WhereSeq(qt, m_target.m_fldsKey);
    DoAddResultSQL(text, stUpdate, m_target.m_tableName, dboTable, odbUpdate);
}

void TTableDataComparer::RecordDelete()
{
    if (!AllowedOperations.contains(dcopDelete))
        return;
    ++m_deleted;
    // The conditions come from the target row, since the master has no row with this key.
    const QString text = QStringLiteral("DELETE FROM ") + m_target.QuoteIdent(m_target.m_tableName)
                         + QStringLiteral(" WHERE ") + WhereSeq(m_run->target.get(), m_target.m_fldsKey);
    DoAddResultSQL(text, stDelete, m_target.m_tableName, dboTable, odbDelete);
}

QString TTableDataComparer::WhereSeq(TDBCQuery *Query, const QStringList &Keys)
{
    // Builds the conditions that find the current row again, for example ID = 7 and CODE is Null.
    // Without keys all columns of the row are used.
    QList<TDBCField *> fields;
    if (Keys.isEmpty()) {
        for (int i = 0; i < Query->FieldCount(); ++i)
            fields << Query->Field(i);
    } else {
        for (const QString &k : Keys)
            if (TDBCField *f = Query->FieldByName(k))
                fields << f;
    }
    QStringList conditions;
    for (TDBCField *f : fields) {
        // Blobs have no literal to compare with and are left out of the conditions.
        if (IsBlobKind(f))
            continue;
        const QString name = m_target.QuoteField(f->FieldName());
        // In SQL a comparison with null by "=" is never true, so a null needs its own form.
        conditions << (f->IsNull() ? name + QStringLiteral(" is Null") : name + QStringLiteral(" = ") + m_target.FldValue(f));
    }
    return conditions.join(QStringLiteral(" and "));
}

void TTableDataComparer::MakeConnectString()
{
    // Writes the statements that prepare the session, depending on engine and options. They pass
    // through DoAddResultSQL like the others but are no row statements, so they are not run in
    // immediate mode.
    const TDatabaseType type = GetDatabaseType();
    const QString database = m_connectionOptions.DatabaseName;
    switch (type) {
    case dbInterBase: {
        if (ScriptOptions.DBCharSet) {
            const QString names = m_ibOptions.DBCharSetDef();
            if (!names.isEmpty())
                DoAddResultSQL(names, stCharSet, m_ibOptions.DBCharSet(), dboDatabase, odbSet);
        }
        if (ScriptOptions.SQLDialect && m_ibOptions.SQLDialect() == 3)
            DoAddResultSQL(m_ibOptions.SQLDialectDef(), stSet, QString(), dboDatabase, odbSet);
        if (ScriptOptions.Connect) {
            // The password stays out of the script: whoever runs it gives
            // their own.
            TConnectionOptions connect;
            // Works on a separate set of options, so clearing the password leaves
            // m_connectionOptions as it was.
            connect.Assign(&m_connectionOptions);
            connect.Password.clear();
            const QString text = m_ibOptions.ConnectDatabaseDef(connect);
            if (!text.isEmpty())
                DoAddResultSQL(text, stConnect, database, dboDatabase, odbUnknown);
        }
        break;
    }
    case dbMySQL:
        if (ScriptOptions.DBCharSet) {
            if (!m_mysqlOptions.CharSet.isEmpty())
                DoAddResultSQL(QStringLiteral("SET CHARACTER SET ") + m_mysqlOptions.CharSet, stCharSet,
                               m_mysqlOptions.CharSet, dboDatabase, odbSet);
            if (!m_mysqlOptions.Names.isEmpty())
                DoAddResultSQL(QStringLiteral("SET NAMES ") + m_mysqlOptions.Names, stSetNames, m_mysqlOptions.Names,
                               dboDatabase, odbSet);
        }
        if (ScriptOptions.Connect && !database.isEmpty())
            DoAddResultSQL(QStringLiteral("USE ") + MySQLQuoteIdent(database), stConnect, database, dboDatabase,
                           odbUnknown);
        break;
    case dbMSSQL:
        if (ScriptOptions.Connect && !database.isEmpty())
            DoAddResultSQL(QStringLiteral("USE ") + MSSQLQuoteIdent(database), stConnect, database, dboDatabase,
                           odbUnknown);
        break;
    default: break;
    }
    if (m_run->masterHasBlobs && !m_blobFileName.isEmpty()) {
        const QFileInfo blob(m_blobFileName);
        const QFileInfo script(m_scriptFileName);
        // If both files lie in the same folder, the bare name is enough, and the two can be moved
        // together; otherwise the full path is written.
        const QString name = blob.absolutePath() == script.absolutePath() ? blob.fileName() : blob.absoluteFilePath();
        DoAddResultSQL(QStringLiteral("SET BLOBFILE ") + SQLString(name), stSetBlobFile, name, dboUnknown, odbSet);
    }
}

void TTableDataComparer::DoAddResultSQL(const QString &Text, TStatType StatType, const QString &ObjName,
                                        TDbObject ObjType, TDbOperation Operation)
{
    // The handler may refuse the statement, which is then neither run nor written. The counters
    // were raised before this point and keep counting it.
    bool accept = true;
    if (OnAddResultSQL)
        OnAddResultSQL(this, accept, Text, StatType, ObjName, ObjType, Operation);
    if (!accept)
        return;
    // Only row statements are run at once; the header lines concern a script and its own session.
    const bool rows = StatType == stInsert || StatType == stUpdate || StatType == stDelete;
    if (rows && m_updateImmediately)
        ExecuteImmediately(Text, StatType);
    if (!ScriptOptions.GenerateScript)
        return;
    if (m_sqlExec)
        m_sqlExec->Add(Text, StatType, ObjName, ObjType, Operation);
    if (QFile *script = m_run->script.get()) {
        // The file is UTF-8, and the closing semicolon is added only here: the executor above
        // receives the bare statement.
        const QByteArray bytes = (Text + QStringLiteral(";") + CRLF).toUtf8();
        if (script->write(bytes) != bytes.size())
            DoErrMsg(QStringLiteral("Cannot write the script file ") + m_scriptFileName + QStringLiteral(": ")
                     + script->errorString());
    }
}

void TTableDataComparer::ExecuteImmediately(const QString &Text, TStatType StatType)
{
    // Runs one statement against the target, with the fields of the current row bound to its
    // parameters. An error is reported and counted here and not passed on, so the comparison
    // continues with the next row.
    TDBCQuery *q = m_run->exec.get();
    if (!q) {
        DoErrMsg(QStringLiteral("TTableDataComparer: Target connection not assigned..."));
        return;
    }
    QStringList *sql = q->GetSQL();
    // A delete describes a target row that has no partner in the master. Inserts and updates take
    // their values from the master row.
    TDBCQuery *row = StatType == stDelete ? m_run->target.get() : m_run->master.get();
    try {
        *sql = QStringList{Text};
        if (TDBCParams *params = q->GetParams()) {
            for (int i = 0; i < params->Count(); ++i) {
                TDBCParam *p = params->Items(i);
                // FldValue writes a parameter as a colon and the field's name, and that name leads
                // back to the field here.
                TDBCField *f = row ? row->FieldByName(p->Name) : nullptr;
                if (!f || f->IsNull())
                    p->Clear();
                else if (IsBlobKind(f) || CmpFieldKind(f->DataType()) == fkBytes)
                    p->SetAsBlob(f->AsBlob());
                else
                    p->SetValue(f->AsVariant());
            }
        }
        // Called once the text and the parameters are in place, just before the statement runs.
        if (BeforeOpen)
            BeforeOpen(q);
        q->ExecSQL();
        q->Close();
        sql->clear();
    } catch (const std::exception &e) {
        q->Close();
        sql->clear();
        DoErrMsg(QString::fromUtf8(e.what()));
    }
}

QString TTableDataComparer::SaveBlob(TCmpTableOptions &Side, TDBCField *Field)
{
    Run &run = *m_run;
    // After a failure the remaining blobs are written as Null without another message.
    if (Field->IsNull() || run.blobFailure)
        return kNull;
    // In immediate mode the value is bound by ExecuteImmediately, and only the name is noted.
    // CompareRecord clears these names before it looks at the next pair of rows.
    if (!ScriptOptions.GenerateScript) {
        const QString name = Field->FieldName();
        m_master.m_blobParams << name;
        return u':' + name;
    }
    if (m_blobFileName.isEmpty()) {
        DoErrMsg(QStringLiteral("BlobFileName is not specified. Cann't save BLOBs."));
        run.blobFailure = true;
        return kNull;
    }
    // The file is created when the first blob that is not null arrives, so a comparison that
    // writes none leaves an existing file untouched.
    if (!run.blobs) {
        run.blobs = std::make_unique<QFile>(m_blobFileName);
        if (!run.blobs->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            DoErrMsg(QStringLiteral("Cannot create the BLOB file ") + m_blobFileName + QStringLiteral(": ")
                     + run.blobs->errorString());
            run.blobs.reset();
            run.blobFailure = true;
            return kNull;
        }
    }
    const QByteArray bytes = Field->AsBlob();
    if (bytes.isEmpty() && EmptyBlobIsNull(GetDatabaseType()))
        return kNull;
    // The position before writing is where this blob begins; all blobs follow one another in the
    // file without separators.
    const qint64 offset = run.blobs->pos();
    if (run.blobs->write(bytes) != bytes.size()) {
        DoErrMsg(QStringLiteral("Cannot write the BLOB file ") + m_blobFileName + QStringLiteral(": ")
                 + run.blobs->errorString());
        // No more is written after a failed write, as the offsets of later blobs could not be
        // relied on.
        run.blobFailure = true;
        run.blobs.reset();
        return kNull;
    }
    Side.m_blobParams << Field->FieldName();
    // The reference names the offset and the length in hexadecimal: 300 bytes written after the
    // first 16 give ":h00000010_0000012C".
    return QStringLiteral(":h") + HexDigits(offset) + u'_' + HexDigits(bytes.size());
}
