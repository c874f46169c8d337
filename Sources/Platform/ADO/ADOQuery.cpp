/*
 * Runs a statement on a TADOConnection and, for Open, copies its rows into the base data set.
 * SetSQLText builds the parameter list with ParseParameters, the caller fills in the values, and
 * Run parses the same text again to get the "?" form and binds the values by position. The list
 * must therefore keep the order and number of the markers in the text. Open and ExecSQL differ
 * only in whether Run keeps the rows.
 */
#include "ADOQuery.h"

#include "ADOConnection.h"
#include "ADOError.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

bool AdoParamNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace

TADOQuery::TADOQuery(QObject *Owner) : TADODataSet(Owner) {}

TADOQuery::~TADOQuery() = default;

void TADOQuery::SetSQLText(const QString &Text)
{
    m_text = Text;
    // Values set earlier are lost with the old list, even when the text is the same; set the text
    // first, then the values.
    m_parameters.clear();
    if (!m_paramCheck)
        return;
    QStringList names;
    ParseParameters(Text, &names);
    for (const QString &n : names)
        m_parameters.push_back({n, QVariant()});
}

void TADOQuery::SetParamCheck(bool Value)
{
    m_paramCheck = Value;
    // Builds or empties the list for the new setting, which also drops values already given.
    SetSQLText(m_text);
}

QString TADOQuery::ParseParameters(const QString &Text, QStringList *Names)
{
    QString out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // MySQL's backslash escapes keep a quote inside the literal.
            qsizetype end = i + 1;
            while (end < n && Text.at(end) != c)
                end += Text.at(end) == u'\\' ? 2 : 1;
            const qsizetype stop = end >= n ? n : end + 1;
            out += Text.mid(i, stop - i);
            // The loop's ++i moves on to stop; the other branches step back by one for the same
            // reason.
            i = stop - 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && Text.at(i + 1) == u'-') {
            const qsizetype end = Text.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += Text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && Text.at(i + 1) == u'*') {
            const qsizetype end = Text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += Text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // Both colons are taken at once; otherwise the second in "x::int" would begin a parameter
        // named int.
        if (c == u':' && i + 1 < n && Text.at(i + 1) == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        }
        // A colon right after a name character is plain text, so 12:30 has no parameter.
        if (c == u':' && i + 1 < n && (AdoParamNameChar(Text.at(i + 1)) || Text.at(i + 1) == u'"')
            && !(i > 0 && AdoParamNameChar(Text.at(i - 1)))) {
            QString name;
            qsizetype j = i + 1;
            if (Text.at(j) == u'"') {
                const qsizetype end = Text.indexOf(u'"', j + 1);
                const qsizetype stop = end < 0 ? n : end;
                name = Text.mid(j + 1, stop - j - 1);
                j = end < 0 ? n : end + 1;
            } else {
                while (j < n && AdoParamNameChar(Text.at(j)))
                    ++j;
                name = Text.mid(i + 1, j - i - 1);
            }
            // A name used twice is listed twice, since each "?" takes its own value.
            if (Names)
                Names->append(name);
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

void TADOQuery::Open()
{
    Run(true);
}

int TADOQuery::ExecSQL()
{
    return Run(false);
}

int TADOQuery::Run(bool KeepRows)
{
    // Closing first means that a failed run leaves the set closed, not showing old rows.
    Close();
    if (!m_connection || !m_connection->Connected())
        throw EADOError(QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(m_connection->Database());
    // Must be set before the statement runs. The rows are read once, front to back, so the driver
    // need not cache them.
    q.setForwardOnly(true);
    // Exact numbers (DECIMAL, NUMERIC) as the server writes them.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (m_paramCheck && !m_parameters.empty()) {
        if (!q.prepare(ParseParameters(m_text, nullptr)))
            throw EADOError(q.lastError().text());
        for (const TADOParameter &p : m_parameters)
            q.addBindValue(p.Value);
        ok = q.exec();
    } else {
        // Without parameters the text goes to the driver unprepared and unchanged.
        ok = q.exec(m_text);
    }
    if (!ok)
        throw EADOError(q.lastError().text());
    const int affected = q.numRowsAffected();
    if (!KeepRows)
        return affected;
    // The statement has already run at this point; the error does not undo its effects.
    if (!q.isSelect())
        throw EADOError(QStringLiteral("The statement returns no rows to open."));
    const QSqlRecord r = q.record();
    QStringList fields;
    for (int i = 0; i < r.count(); ++i)
        fields << r.fieldName(i);
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    }
    SetRows(fields, std::move(rows));
    return affected;
}
