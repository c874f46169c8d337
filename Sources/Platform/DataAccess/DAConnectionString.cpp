/*
 * Splits a connection text of the form driver?Key=Value;Key=Value into a driver name and an
 * ordered list of pairs, and writes it back. The constructor parses by calling SetValue for each
 * pair, so parsed and later edits follow the same rule for repeated keys. Lookups go through
 * indexOf, which compares normalised keys, while the list keeps the spelling first given. ToString
 * quotes values where the parser would otherwise misread them.
 */
#include "DAConnectionString.h"

namespace {

// Comparison form of a key: "User ID" and "userid" both become "userid".
QString keyOf(const QString &key)
{
    QString k = key;
    k.remove(u' ');
    return k.toLower();
}

QString quoted(const QString &value)
{
    // Outer blanks need quotes too, because the parser trims an unquoted value. A value a;"b is
    // written as "a;""b".
    if (!value.contains(u';') && !value.contains(u'"') && value == value.trimmed())
        return value;
    QString v = value;
    return QLatin1Char('"') + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

TDAConnectionString::TDAConnectionString(const QString &text)
{
    QString rest = text.trimmed();
    const qsizetype q = rest.indexOf(u'?');
    const qsizetype eq = rest.indexOf(u'=');
    // A "?" counts as the driver separator only before the first "=", so in "Password=a?b" it
    // stays part of the value.
    if (q >= 0 && (eq < 0 || q < eq)) {
        m_driver = rest.left(q).trimmed();
        rest = rest.mid(q + 1);
    }
    // Key=Value pairs; a value in double quotes may hold ";" and doubled quotes.
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        const qsizetype keyEnd = rest.indexOf(u'=', i);
        const qsizetype semi = rest.indexOf(u';', i);
        // In "foo;Server=a" the semicolon at 3 comes before the "=" at 10, so parsing resumes at
        // 4.
        if (keyEnd < 0 || (semi >= 0 && semi < keyEnd)) {
            // A part without "=": skipped.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = rest.mid(i, keyEnd - i).trimmed();
        qsizetype j = keyEnd + 1;
        while (j < n && rest[j] == u' ')
            ++j;
        QString value;
        if (j < n && rest[j] == u'"') {
            ++j;
            // Without a closing quote the value runs to the end of the text.
            while (j < n) {
                if (rest[j] == u'"') {
                    if (j + 1 < n && rest[j + 1] == u'"') {
                        value += u'"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += rest[j++];
            }
            // Text between the closing quote and the next semicolon is dropped.
            const qsizetype next = rest.indexOf(u';', j);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = rest.indexOf(u';', j);
            value = rest.mid(j, (next < 0 ? n : next) - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        if (!key.isEmpty())
            SetValue(key, value);
    }
}

int TDAConnectionString::indexOf(const QString &key) const
{
    const QString k = keyOf(key);
    for (int i = 0; i < m_pairs.size(); ++i) {
        if (keyOf(m_pairs[i].first) == k)
            return i;
    }
    return -1;
}

QString TDAConnectionString::Value(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_pairs[i].second;
}

bool TDAConnectionString::Contains(const QString &key) const { return indexOf(key) >= 0; }

// A repeated key keeps its place and first spelling but takes the latest value.
void TDAConnectionString::SetValue(const QString &key, const QString &value)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_pairs[i].second = value;
    else
        m_pairs.append({key.trimmed(), value});
}

void TDAConnectionString::Remove(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_pairs.removeAt(i);
}

QStringList TDAConnectionString::Keys() const
{
    QStringList keys;
    for (const auto &p : m_pairs)
        keys << p.first;
    return keys;
}

QString TDAConnectionString::ToString() const
{
    QStringList parts;
    for (const auto &[key, value] : m_pairs)
        parts << key + QLatin1Char('=') + quoted(value);
    const QString pairs = parts.join(QLatin1Char(';'));
    return m_driver.isEmpty() ? pairs : m_driver + QLatin1Char('?') + pairs;
}

QString TDAConnectionString::Build(const QString &server, const QString &database, const QString &userId,
                                   const QString &password)
{
    TDAConnectionString s;
    s.SetDriverName(QStringLiteral("IBDAC"));
    if (!server.isEmpty())
        s.SetValue(QStringLiteral("Server"), server);
    s.SetValue(QStringLiteral("Database"), database);
    s.SetValue(QStringLiteral("UserID"), userId);
    s.SetValue(QStringLiteral("Password"), password);
    s.SetValue(QStringLiteral("Dialect"), QStringLiteral("3"));
    s.SetValue(QStringLiteral("Charset"), QStringLiteral("GB_2312"));
    return s.ToString();
}
