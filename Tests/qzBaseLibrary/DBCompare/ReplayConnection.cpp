/*
 * Reads case text into ReplayAnswer blocks and serves them through the engine's connection, query
 * and field classes. ReplayCase::Parse fills the blocks and indexes them by SQL text;
 * ReplayQuery::Open passes its text and parameter values to ReplayConnection::Answer, which finds
 * the block through ReplayCase::Find. The query then steps through the block's rows, building one
 * ReplayField per column for the current row. The case owns the answers while queries and fields
 * only point into them, so the case must outlive each open query. The connection has to be opened
 * before a query is.
 */
#include "ReplayConnection.h"

#include "qzExceptions.h"

#include <QtCore/QFile>

namespace dbcTest {

namespace {

const QStringList kKeywords = {QStringLiteral("@query"), QStringLiteral("@params"), QStringLiteral("@rows"),
                               QStringLiteral("@error")};

// The keyword a line begins with, when it is one of the format's.
QString Keyword(const QString &Line)
{
    // The word ends at the first space, so "@error The object" gives "@error". A line indented by
    // a space gives an empty word and stays ordinary text, as does a word that is not in the list,
    // such as a variable "@x" in the SQL.
    const QString word = Line.section(u' ', 0, 0).trimmed();
    return kKeywords.contains(word) ? word : QString();
}

// Splits a params or rows line at its unescaped bars and undoes the escapes.
std::vector<QVariant> SplitValues(const QString &Line, const QString &Where)
{
    // The line "2|A \| B" gives the two values "2" and "A | B". An empty line gives one empty
    // value, so the result has at least one element, which Parse relies on for parameters.
    std::vector<QVariant> values;
    QString value;
    bool escaped = false;
    bool isNull = false;
    auto finish = [&] {
        values.push_back(isNull ? QVariant() : QVariant(value));
        value.clear();
        isNull = false;
    };
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line.at(i);
        if (escaped) {
            escaped = false;
            switch (c.unicode()) {
            case '|': value += u'|'; break;
            case '\\': value += u'\\'; break;
            case 'n': value += u'\n'; break;
            case 'r': value += u'\r'; break;
            case 't': value += u'\t'; break;
            case 'N':
                // Text before the mark shows in value, text after it in the next character, which
                // must be a bar or the end of the line: "a\N" and "\Nb" both raise.
                if (!value.isEmpty() || (i + 1 < Line.size() && Line.at(i + 1) != u'|'))
                    throw EqzError(Where + QStringLiteral(": \\N must stand alone as a value"));
                isNull = true;
                break;
            default: throw EqzError(Where + QStringLiteral(": unknown escape \\") + c);
            }
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u'|') {
            finish();
        } else {
            value += c;
        }
    }
    // Row lines reach this only at the end of the text, because elsewhere Parse joins such a line
    // with the next one.
    if (escaped)
        throw EqzError(Where + QStringLiteral(": a line ends in an unfinished escape"));
    finish();
    return values;
}

// True when Line ends in an odd number of backslashes: it goes on in the
// next line.
bool Continues(const QString &Line)
{
    // Backslashes pair up from the left: two at the end are one escaped backslash and the row is
    // complete, while with three the last one is left over and continues the line.
    qsizetype n = 0;
    for (qsizetype i = Line.size() - 1; i >= 0 && Line.at(i) == u'\\'; --i)
        ++n;
    return n % 2 == 1;
}

// For the text of a miss only: apart from the null mark no escapes are applied, so a value with a
// bar or line break needs ReplayCase::Escape before it goes into a case file.
QString ValueText(const QVariant &Value)
{
    return Value.isNull() ? QStringLiteral("\\N") : Value.toString();
}

// Values are compared as text, so a number 5 set by the code matches "5" read from a file, but a
// null does not match a value that is not null. Equal sizes plus each key of A found in B mean the
// same names. Both sides must use upper-cased names, as Parse and ReplayQuery::Values do.
bool SameParams(const QHash<QString, QVariant> &A, const QHash<QString, QVariant> &B)
{
    if (A.size() != B.size())
        return false;
    for (auto it = A.begin(); it != A.end(); ++it) {
        const auto other = B.find(it.key());
        if (other == B.end() || other->isNull() != it->isNull() || other->toString() != it->toString())
            return false;
    }
    return true;
}

// One column of the current row. It points to the value inside the recorded answer and converts it
// on each call.
class ReplayField : public TDBCField
{
public:
    ReplayField(QString Name, const QVariant *Value) : m_name(std::move(Name)), m_value(Value) {}
    QString FieldName() const override { return m_name; }
    bool IsNull() const override { return m_value->isNull(); }
    QString AsString() const override { return m_value->toString(); }
    int AsInteger() const override { return int(AsLargeInt()); }
    qint64 AsLargeInt() const override
    {
        // The text "true" in any case reads as 1. Text that is no whole number makes toLongLong
        // give 0, so "false", "2.5" and a null all read as 0.
        const QString s = m_value->toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        return s.toLongLong();
    }
    double AsFloat() const override { return m_value->toString().trimmed().toDouble(); }
    QVariant AsVariant() const override { return *m_value; }
    QByteArray AsBlob() const override { return m_value->toString().toUtf8(); }

private:
    QString m_name;
    const QVariant *m_value;
};

// A query whose cursor is an index into the recorded rows. Callers edit the SQL through the
// pointer from GetSQL without the query noticing, so the parameters are brought up to date
// whenever they are asked for or the query opens.
class ReplayQuery : public TDBCQuery
{
public:
    ReplayQuery(ReplayConnection *Owner, QObject *Parent) : TDBCQuery(Parent), m_replay(Owner)
    {
        Connection = Owner;
    }

    QStringList *GetSQL() override { return &m_lines; }
    // A closed query counts as being at its end, which lets the other methods test for a current
    // row with this call alone.
    bool GetEof() override { return !m_answer || m_row >= m_answer->Rows.size(); }
    void SetParamCheck(bool Value) override { m_paramCheck = Value; }
    bool GetParamCheck() const override { return m_paramCheck; }
    TDBCParams *GetParams() override
    {
        SyncParams();
        return &m_params;
    }
    bool GetQueryActive() const override { return m_answer != nullptr; }
    int FieldCount() override { return m_answer ? int(m_answer->Columns.size()) : 0; }
    TDBCField *Field(int Index) override
    {
        if (GetEof() || Index < 0 || Index >= FieldCount())
            return nullptr;
        return m_fields.at(size_t(Index)).get();
    }
    void First() override { Move(0); }
    // The test for empty rows is needed because size() is unsigned: 0 - 1 would wrap to a huge row
    // number.
    void Last() override { Move(m_answer && !m_answer->Rows.empty() ? m_answer->Rows.size() - 1 : 0); }
    void Next() override
    {
        if (!GetEof())
            Move(m_row + 1);
    }
    TDBCField *FieldByName(const QString &Name) override
    {
        if (!m_answer)
            return nullptr;
        // The first column with the name wins. An unknown name and a query at its end both give
        // null.
        for (int i = 0; i < m_answer->Columns.size(); ++i)
            if (m_answer->Columns.at(i).compare(Name, Qt::CaseInsensitive) == 0)
                return GetEof() ? nullptr : m_fields.at(size_t(i)).get();
        return nullptr;
    }
    void Open() override
    {
        // Closing first means that a miss or a recorded error, which raises in Answer, leaves the
        // query closed instead of showing the rows of its former statement.
        Close();
        m_answer = &m_replay->Answer(m_lines.join(u'\n'), Values());
        Move(0);
    }
    void Close() override
    {
        m_answer = nullptr;
        m_fields.clear();
        m_row = 0;
    }
    void ExecSQL() override
    {
        // Running a statement is the same lookup as opening it, so misses and recorded errors
        // raise here too; any rows are dropped.
        Open();
        Close();
    }
    TDBCParam *ParamByName(const QString &Name) override
    {
        SyncParams();
        TDBCParam *p = m_params.FindParam(Name);
        if (!p)
            throw EqzError(QStringLiteral("Parameter '%1' not found").arg(Name));
        return p;
    }

private:
    void SyncParams()
    {
        // With the check off the query has no parameters, so it matches only blocks without any.
        // Forgetting the synced text makes a later switch back on parse the SQL again.
        if (!m_paramCheck) {
            m_params.Clear();
            m_synced.clear();
            return;
        }
        if (m_synced == m_lines && m_params.Count() > 0)
            return;
        // Values already set survive a change of text that keeps the name.
        QHash<QString, QVariant> kept;
        for (int i = 0; i < m_params.Count(); ++i)
            kept.insert(m_params.Items(i)->Name.toUpper(), m_params.Items(i)->Value);
        ParamsParseSQL(&m_params, m_lines.join(u'\n'), true);
        // A name that was not there before gets a null: when the text goes from ":T" to ":T" and
        // ":N", T keeps its value and N starts as null.
        for (int i = 0; i < m_params.Count(); ++i)
            m_params.Items(i)->Value = kept.value(m_params.Items(i)->Name.toUpper());
        m_synced = m_lines;
    }
    QHash<QString, QVariant> Values()
    {
        SyncParams();
        QHash<QString, QVariant> values;
        for (int i = 0; i < m_params.Count(); ++i)
            values.insert(m_params.Items(i)->Name.toUpper(), m_params.Items(i)->Value);
        return values;
    }
    void Move(size_t Row)
    {
        m_row = Row;
        // This destroys the current fields, so a pointer from Field or FieldByName holds only
        // until the next move, Open or Close.
        m_fields.clear();
        if (GetEof())
            return;
        // Each row needs as many values as there are columns, or at() raises. Parse checks this;
        // code that fills an answer from ReplayCase::Add must see to it itself.
        const auto &row = m_answer->Rows.at(Row);
        for (int i = 0; i < m_answer->Columns.size(); ++i)
            m_fields.push_back(std::make_unique<ReplayField>(m_answer->Columns.at(i), &row.at(size_t(i))));
    }

    ReplayConnection *m_replay;
    QStringList m_lines;
    // The lines m_params was last parsed from; SyncParams compares them with m_lines to skip
    // needless parsing.
    QStringList m_synced;
    TDBCParams m_params;
    bool m_paramCheck = true;
    const ReplayAnswer *m_answer = nullptr;
    // Equal to the number of rows once Next has gone past the last one.
    size_t m_row = 0;
    std::vector<std::unique_ptr<ReplayField>> m_fields;
};

} // namespace

std::shared_ptr<ReplayCase> ReplayCase::Load(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("Cannot read the case file ") + File);
    return Parse(QString::fromUtf8(f.readAll()), File);
}

std::shared_ptr<ReplayCase> ReplayCase::Parse(const QString &Text, const QString &Origin)
{
    auto result = std::make_shared<ReplayCase>();
    QStringList lines = Text.split(u'\n');
    // Carriage returns are cut so that a file with Windows line ends gives the same SQL text,
    // which is looked up exactly.
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    enum Section { None, Query, Params, Rows } section = None;
    ReplayAnswer *answer = nullptr;
    QStringList sql;
    bool header = false;
    auto where = [&](qsizetype Index) { return Origin + u':' + QString::number(Index + 1); };
    // The text is indexed only when its block of SQL ends, since the key must be complete. This
    // has to run before section or answer changes, and once more after the loop for a file that
    // ends inside the SQL.
    auto closeSql = [&] {
        if (section == Query && answer) {
            while (!sql.isEmpty() && sql.last().trimmed().isEmpty())
                sql.removeLast();
            answer->Sql = sql.join(u'\n');
            result->m_bySql.insert(answer->Sql, answer);
        }
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString keyword = Keyword(line);
        if (!keyword.isEmpty()) {
            closeSql();
            if (keyword == QLatin1String("@query")) {
                result->m_answers.push_back(std::make_unique<ReplayAnswer>());
                answer = result->m_answers.back().get();
                answer->Origin = where(i);
                sql.clear();
                section = Query;
                continue;
            }
            if (!answer)
                throw EqzError(where(i) + QStringLiteral(": ") + keyword + QStringLiteral(" before any @query"));
            if (keyword == QLatin1String("@error")) {
                answer->Error = line.mid(keyword.size()).trimmed();
                // An empty Error would mean success, so a bare "@error" gets a message of its own.
                if (answer->Error.isEmpty())
                    answer->Error = QStringLiteral("Statement failed");
                section = None;
            } else {
                section = keyword == QLatin1String("@params") ? Params : Rows;
                header = section == Rows;
            }
            continue;
        }
        // Tested before blanks and comments are skipped, so empty lines and lines starting with
        // "#" remain part of the SQL.
        if (section == Query) {
            sql << line;
            continue;
        }
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (section == None)
            throw EqzError(where(i) + QStringLiteral(": text outside a block: ") + line);
        if (section == Params) {
            // The first "=" divides name and value: "T=a=b" sets T to "a=b". A line without "=" or
            // with nothing before it raises.
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                throw EqzError(where(i) + QStringLiteral(": a parameter is written NAME=value"));
            answer->Params.insert(line.left(eq).trimmed().toUpper(), SplitValues(line.mid(eq + 1), where(i)).at(0));
            continue;
        }
        // Rows: a line that ends in a lone backslash goes on in the next.
        QString row = line;
        const qsizetype first = i;
        // The lone backslash is replaced by the escape for a line feed, which SplitValues then
        // decodes: "1|A\" followed by "B" becomes the values "1" and "A", line feed, "B". Lines
        // taken in here skip the tests for keywords, comments and blanks.
        while (Continues(row) && i + 1 < lines.size()) {
            row.chop(1);
            row += QStringLiteral("\\n") + lines.at(++i);
        }
        std::vector<QVariant> values = SplitValues(row, where(first));
        if (header) {
            for (const QVariant &v : values)
                answer->Columns << v.toString().trimmed();
            header = false;
            continue;
        }
        if (values.size() != size_t(answer->Columns.size()))
            throw EqzError(where(first) + QStringLiteral(": %1 values for %2 columns")
                                               .arg(values.size())
                                               .arg(answer->Columns.size()));
        answer->Rows.push_back(std::move(values));
    }
    closeSql();
    return result;
}

// The reference stays valid when more answers are added, because each one is allocated on its own.
// Rows and Params may be filled in afterwards, but Sql is already the key of the index and must
// not be changed.
ReplayAnswer &ReplayCase::Add(const QString &Sql, const QStringList &Columns)
{
    m_answers.push_back(std::make_unique<ReplayAnswer>());
    ReplayAnswer *a = m_answers.back().get();
    a->Sql = Sql;
    a->Columns = Columns;
    a->Origin = QStringLiteral("built in code");
    m_bySql.insert(Sql, a);
    return *a;
}

void ReplayCase::Append(const ReplayCase &Other)
{
    for (const auto &a : Other.m_answers) {
        // The index must point to the copy made here, not to Other's answer, so that Other may be
        // destroyed afterwards.
        m_answers.push_back(std::make_unique<ReplayAnswer>(*a));
        m_bySql.insert(m_answers.back()->Sql, m_answers.back().get());
    }
}

const ReplayAnswer *ReplayCase::Find(const QString &Sql, const QHash<QString, QVariant> &Params) const
{
    // The first block of the file wins: QMultiHash gives the latest first.
    const ReplayAnswer *found = nullptr;
    // There is no break on purpose: of two matching blocks the later is visited first and the
    // earlier overwrites it. The same order makes a case's own blocks win over those appended to
    // it.
    for (auto it = m_bySql.find(Sql); it != m_bySql.end() && it.key() == Sql; ++it)
        if (SameParams((*it)->Params, Params))
            found = *it;
    return found;
}

QString ReplayCase::Escape(const QVariant &Value)
{
    if (Value.isNull())
        return QStringLiteral("\\N");
    QString s = Value.toString();
    // The backslash comes first; done later it would double the ones the other replacements add,
    // and "a|b" would end as "a\\|b" instead of "a\|b".
    s.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'|', QStringLiteral("\\|"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\t', QStringLiteral("\\t"));
    return s;
}

ReplayConnection::ReplayConnection(std::shared_ptr<ReplayCase> Case, TDatabaseType Type, QObject *Owner)
    : TDBCCustomConnection(Owner), Case(std::move(Case))
{
    SetDatabaseType(Type);
    SetConnectionType(cnADO);
}

ReplayConnection::~ReplayConnection() = default;

TDatabaseSetType ReplayConnection::GetSupportedDatabases() const
{
    return {DatabaseType()};
}

void ReplayConnection::SetConnected(bool Value)
{
    SwitchConnected(
        Value,
        [this] {
            m_connected = true;
            ++m_connects;
        },
        [this] { m_connected = false; });
}

TDBCQuery *ReplayConnection::CreateQuery(QObject *Owner)
{
    // With a null Owner the query has no parent, and the caller has to delete it.
    return new ReplayQuery(this, Owner);
}

const ReplayAnswer &ReplayConnection::Answer(const QString &Sql, const QHash<QString, QVariant> &Params)
{
    // Logged before anything can raise, so Asked() also holds statements that failed or came while
    // the connection was closed.
    m_asked << Sql;
    if (!m_connected)
        throw EqzError(QStringLiteral("The replayed connection is not open: ") + Sql);
    // Without a case each statement is a miss.
    const ReplayAnswer *a = Case ? Case->Find(Sql, Params) : nullptr;
    if (!a) {
        QString text = Sql;
        if (!Params.isEmpty()) {
            QStringList names = Params.keys();
            // A hash has no fixed order; sorting the names keeps the text of a miss the same from
            // run to run.
            names.sort();
            QStringList pairs;
            for (const QString &n : names)
                pairs << n + u'=' + ValueText(Params.value(n));
            text += QStringLiteral("\n@params ") + pairs.join(QStringLiteral(", "));
        }
        m_misses << text;
        if (Lenient) {
            // Static because a reference to it is returned and the query keeps its address. This
            // path leaves before OnMiss, so in lenient mode a miss is only listed.
            static const ReplayAnswer none;
            return none;
        }
        if (OnMiss)
            OnMiss(text);
        throw EqzError(QStringLiteral("No recorded answer for the statement:\n") + text);
    }
    // A recorded failure is a found answer: it raises its own message and is not counted as a
    // miss.
    if (!a->Error.isEmpty())
        throw EqzError(a->Error);
    return *a;
}

} // namespace dbcTest
