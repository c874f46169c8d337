/*
 * Cuts an SQL text into symbols in one pass from left to right: blanks and comments are skipped,
 * and the first character of what remains picks the kind. Symbols keep their text as written;
 * SqlSymbolValue takes the quotes off when a caller wants the value. ReadSqlSymbols appends to the
 * caller's list, so a read that fails leaves the symbols found before the failure in it.
 */
#include "dbcSqlSymbols.h"

namespace {

bool IsSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

bool ReadSqlSymbols(const QString &Text, std::vector<TSqlSymbol> &Out)
{
    // The first match wins, so an operator must stand before its own prefixes: with "~~" ahead of
    // "~~*" the text "~~*" would come out as two symbols.
    static const char *const kOps[] = {"!~~*", "!~~", "~~*", "::", "<>", "!=", "<=", ">=", "||", "~~"};
    qsizetype i = 0;
    while (i < Text.size()) {
        const QChar c = Text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (Text.mid(i, 2) == QLatin1String("--")) {
            while (i < Text.size() && Text.at(i) != u'\n')
                ++i;
            continue;
        }
        if (Text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = Text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
            continue;
        }
        TSqlSymbol s;
        const qsizetype start = i;
        if (c == u'\'' || c == u'"' || c == u'`') {
            s.kind = c == u'\'' ? TSqlSymbol::String : TSqlSymbol::QuotedName;
            ++i;
            for (;;) {
                if (i >= Text.size())
                    return false;
                if (Text.at(i++) != c)
                    continue;
                // A doubled quote belongs to the text, so 'it''s' stays one symbol.
                if (i < Text.size() && Text.at(i) == c) {
                    ++i;
                    continue;
                }
                break;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < Text.size() && Text.at(i + 1).isDigit())) {
            s.kind = TSqlSymbol::Number;
            while (i < Text.size() && (Text.at(i).isDigit() || Text.at(i) == u'.'))
                ++i;
            // The exponent is taken only when a digit follows it: "1e5" is one number, while "1em"
            // gives the number 1 and the word em.
            if (i < Text.size() && (Text.at(i) == u'e' || Text.at(i) == u'E')) {
                qsizetype j = i + 1;
                if (j < Text.size() && (Text.at(j) == u'+' || Text.at(j) == u'-'))
                    ++j;
                if (j < Text.size() && Text.at(j).isDigit()) {
                    i = j;
                    while (i < Text.size() && Text.at(i).isDigit())
                        ++i;
                }
            }
        } else if (IsSqlWordChar(c)) {
            s.kind = TSqlSymbol::Word;
            while (i < Text.size() && IsSqlWordChar(Text.at(i)))
                ++i;
        } else {
            s.kind = TSqlSymbol::Op;
            qsizetype length = 1;
            for (const char *op : kOps)
                if (Text.mid(i, qsizetype(qstrlen(op))) == QLatin1String(op)) {
                    length = qsizetype(qstrlen(op));
                    break;
                }
            i += length;
        }
        s.text = Text.mid(start, i - start);
        Out.push_back(s);
    }
    return true;
}

QString SqlSymbolValue(const TSqlSymbol &Symbol)
{
    if (Symbol.kind != TSqlSymbol::String && Symbol.kind != TSqlSymbol::QuotedName)
        return Symbol.text;
    // Quoted symbols made by ReadSqlSymbols hold at least their two quotes, so the first character
    // exists.
    const QChar quote = Symbol.text.at(0);
    return Symbol.text.mid(1, Symbol.text.size() - 2).replace(QString(2, quote), QString(quote));
}
