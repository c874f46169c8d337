/*
 * Decides whether a DB2 name can stand as it is and otherwise wraps it in double quotes, doubling
 * the quotes inside it: a"b becomes "a""b". An empty name comes back empty, not as a bare pair of
 * quotes.
 */
#include "dbcQuoteIdent.h"

namespace {

bool IsUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when Ident is not empty, its first character passes First and every
// later one passes Next.
template <typename F, typename N>
bool IsPlain(const QString &Ident, F First, N Next)
{
    if (Ident.isEmpty() || !First(Ident.at(0)))
        return false;
    for (qsizetype i = 1; i < Ident.size(); ++i)
        if (!Next(Ident.at(i)))
            return false;
    return true;
}

QString Enclose(const QString &Ident, QChar open, QChar close)
{
    if (Ident.isEmpty())
        return Ident;
    QString inner = Ident;
    // Doubling comes before wrapping, so the outer quotes are not doubled themselves.
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

bool IsPlainUpper(const QString &Ident)
{
    return IsPlain(Ident, IsUpper, [](QChar c) {
        return IsUpper(c) || IsDigit(c) || c == u'_' || c == u'$' || c == u'#';
    });
}

} // namespace

QString DB2QuoteIdent(const QString &Ident)
{
    return IsPlainUpper(Ident) ? Ident : Enclose(Ident, u'"', u'"');
}
