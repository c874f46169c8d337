/*
 * Turns an ADO connection string into the settings a Qt SQL driver needs. ADOSqlSettings splits
 * the string into pairs, picks the driver by the start of the provider's name, and either fills
 * host, port and database (QPSQL, QMYSQL) or builds a whole ODBC string in the Database field
 * (QODBC). ODBC pairs are added through AddOdbc, which drops empty values and braces those that
 * need it. ADOMaskPassword works on the raw text by itself and does not use the parser.
 */
#include "ADOProvider.h"

#include <QtCore/QRegularExpression>

#include <initializer_list>

namespace {

bool ProviderIs(const QString &Provider, std::initializer_list<const char *> Prefixes)
{
    for (const char *p : Prefixes)
        if (Provider.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// A value as an ODBC connection string writes it: in braces when it holds
// a character that would end or open one.
QString OdbcValue(const QString &Value)
{
    // A value already in braces is taken as quoted; bracing it again would make the braces part of
    // the value.
    if (Value.startsWith(u'{') && Value.endsWith(u'}'))
        return Value;
    // Inside braces a closing brace is doubled, so a}b becomes {a}}b}.
    if (Value.contains(u';') || Value.contains(u'{') || Value.contains(u'}') || Value.contains(u'='))
        return u'{' + QString(Value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    return Value;
}

void AddOdbc(QString &Text, const QString &Key, const QString &Value)
{
    if (!Value.isEmpty())
        Text += Key + u'=' + OdbcValue(Value) + u';';
}

// The string without its last ";": MariaDB's driver, given the string
// with its length as Qt does, refuses one that ends in ";".
QString OdbcString(QString Text)
{
    while (Text.endsWith(u';'))
        Text.chop(1);
    return Text;
}

// Splits at the last ":" or ",": "db1,1433" gives host db1 and port 1433. When no number follows
// the separator, or nothing stands before it, the whole text is the host and S.Port keeps its
// value (-1 in fresh settings).
void SplitHostPort(const QString &Text, TADOSqlSettings &S)
{
    const qsizetype sep = Text.lastIndexOf(QRegularExpression(QStringLiteral("[:,]")));
    bool ok = false;
    const int port = sep > 0 ? Text.mid(sep + 1).toInt(&ok) : 0;
    if (ok) {
        S.Host = Text.left(sep).trimmed();
        S.Port = port;
    } else {
        S.Host = Text.trimmed();
    }
}

} // namespace

QList<QPair<QString, QString>> ADOConnectionStringParts(const QString &ConnectionString)
{
    QList<QPair<QString, QString>> parts;
    const QString &s = ConnectionString;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(u'=', i);
        const qsizetype semi = s.indexOf(u';', i);
        // No "=" before the next ";" means this part has no key, so it is skipped; with no ";"
        // left either, the scan ends.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = s.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < s.size() && s.at(j) == u' ')
            ++j;
        QString value;
        if (j < s.size() && (s.at(j) == u'"' || s.at(j) == u'\'')) {
            const QChar q = s.at(j);
            qsizetype k = j + 1;
            for (; k < s.size(); ++k) {
                if (s.at(k) == q) {
                    // A doubled quote inside a quoted value stands for one quote: "a""b;c" gives
                    // a"b;c, and the ";" does not end the value.
                    if (k + 1 < s.size() && s.at(k + 1) == q) {
                        value += q;
                        ++k;
                        continue;
                    }
                    break;
                }
                value += s.at(k);
            }
            // Text between the closing quote and the next ";" is dropped. With no closing quote, k
            // is at the end of the string and the value is all that was left.
            const qsizetype end = s.indexOf(u';', k);
            i = end < 0 ? s.size() : end + 1;
        } else {
            const qsizetype end = s.indexOf(u';', j);
            // A length of -1 takes the rest of the string. Unlike a quoted value, this one is
            // trimmed at both ends.
            value = s.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? s.size() : end + 1;
        }
        if (!key.isEmpty())
            parts.append({key, value});
    }
    return parts;
}

QString ADOConnectionStringValue(const QList<QPair<QString, QString>> &Parts, const QString &Key)
{
    for (const auto &p : Parts)
        if (p.first.compare(Key, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

TADOSqlSettings ADOSqlSettings(const QString &ConnectionString)
{
    const auto parts = ADOConnectionStringParts(ConnectionString);
    // The order of keys decides, not their order in the string: the first key with a value that is
    // not empty wins, so an empty "User ID" still lets "UID" answer.
    const auto value = [&parts](std::initializer_list<const char *> keys) {
        for (const char *k : keys) {
            const QString v = ADOConnectionStringValue(parts, QLatin1String(k));
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    const QString provider = value({"Provider"});
    TADOSqlSettings s;
    s.User = value({"User ID", "UID", "User"});
    s.Password = value({"Password", "PWD"});
    const QString source = value({"Data Source", "Server", "Host"});
    const QString catalog = value({"Location", "Initial Catalog", "Database", "DBN"});
    const QString portText = value({"Port"});

    // Providers are matched by prefix without regard to case, so "MySQL" also covers "MySQLProv".
    if (ProviderIs(provider, {"PostgreSQL", "PGNP"}) || ProviderIs(provider, {"MySQL", "MariaDB"})) {
        s.Driver = ProviderIs(provider, {"PostgreSQL", "PGNP"}) ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL");
        SplitHostPort(source, s);
        // Must follow SplitHostPort: a "Port" key overrides a port written in the host, as in
        // "db1:5433" with Port=5432, which gives 5432.
        if (!portText.isEmpty())
            s.Port = portText.toInt();
        s.Database = catalog;
        return s;
    }

    s.Driver = QStringLiteral("QODBC");
    QString odbc;
    // The pairs go through under their own keys and in their own order, user and password
    // included, as the ODBC driver or DSN expects them.
    if (provider.isEmpty() || ProviderIs(provider, {"MSDASQL"})) {
        for (const auto &p : parts) {
            if (p.first.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
                continue;
            if (p.first.compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) == 0) {
                // This value is itself a list of "key=value" pairs, so it is added as it stands;
                // AddOdbc would brace it into a single value. The ";" keeps it apart from the next
                // pair.
                odbc += p.second;
                if (!odbc.endsWith(u';'))
                    odbc += u';';
                continue;
            }
            AddOdbc(odbc, p.first, p.second);
        }
        s.Database = OdbcString(odbc);
        return s;
    }
    if (ProviderIs(provider, {"Microsoft.Jet.OLEDB", "Microsoft.ACE.OLEDB"})) {
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("MDBTools"));
        AddOdbc(odbc, QStringLiteral("DBQ"), source);
    } else if (ProviderIs(provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"})) {
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("FreeTDS"));
        AddOdbc(odbc, QStringLiteral("Server"), source);
        AddOdbc(odbc, QStringLiteral("Database"), catalog);
    } else if (ProviderIs(provider, {"Sybase.ASE"})) {
        TADOSqlSettings host;
        SplitHostPort(value({"Server Name", "Data Source"}), host);
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("FreeTDS"));
        AddOdbc(odbc, QStringLiteral("Server"), host.Host);
        // The port is still -1 when the source named none; the key is then left out.
        if (host.Port > 0)
            AddOdbc(odbc, QStringLiteral("Port"), QString::number(host.Port));
        AddOdbc(odbc, QStringLiteral("Database"), catalog);
        AddOdbc(odbc, QStringLiteral("TDS_Version"), QStringLiteral("5.0"));
    } else if (ProviderIs(provider, {"ASAProv", "SAOLEDB"})) {
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("SQL Anywhere"));
        // The server's name sits one level down, in the string held by "Extended Properties", so
        // that value is parsed again.
        const auto extended = ADOConnectionStringParts(value({"Extended Properties"}));
        AddOdbc(odbc, QStringLiteral("ServerName"), ADOConnectionStringValue(extended, QStringLiteral("ServerName")));
        AddOdbc(odbc, QStringLiteral("DatabaseName"), value({"DBN"}));
        AddOdbc(odbc, QStringLiteral("DatabaseFile"), value({"DBF"}));
    } else if (ProviderIs(provider, {"OraOLEDB", "MSDAORA"})) {
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("Oracle"));
        AddOdbc(odbc, QStringLiteral("DBQ"), source);
    } else if (ProviderIs(provider, {"IBMDADB2"})) {
        TADOSqlSettings host;
        // For this provider "Location" is the host, with an optional port, and "Data Source" names
        // the database.
        SplitHostPort(value({"Location"}), host);
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("IBM DB2 ODBC DRIVER"));
        AddOdbc(odbc, QStringLiteral("Database"), source);
        AddOdbc(odbc, QStringLiteral("Hostname"), host.Host);
        if (host.Port > 0)
            AddOdbc(odbc, QStringLiteral("Port"), QString::number(host.Port));
        AddOdbc(odbc, QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    } else if (ProviderIs(provider, {"Pervasive"})) {
        AddOdbc(odbc, QStringLiteral("Driver"), QStringLiteral("Pervasive ODBC Interface"));
        AddOdbc(odbc, QStringLiteral("ServerName"), value({"Location"}));
        AddOdbc(odbc, QStringLiteral("DBQ"), source);
    } else {
        // An unknown provider's name is used as the ODBC driver's name.
        AddOdbc(odbc, QStringLiteral("Driver"), provider);
        AddOdbc(odbc, QStringLiteral("Server"), source);
        AddOdbc(odbc, QStringLiteral("Database"), catalog);
    }
    AddOdbc(odbc, QStringLiteral("UID"), s.User);
    AddOdbc(odbc, QStringLiteral("PWD"), s.Password);
    s.Database = OdbcString(odbc);
    return s;
}

QString ADOMaskPassword(const QString &ConnectionString)
{
    // Groups 1 and 2 keep the separator, the key and its spacing. The quoted form is tried before
    // the plain one, so PWD="a;b" becomes PWD=******* with nothing left after the ";".
    static const QRegularExpression password(
        QStringLiteral(R"((^|;)(\s*(?:Password|Pwd|Pasword)\s*=\s*)("(?:[^"]|"")*"|'[^']*'|\{[^}]*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = ConnectionString;
    return text.replace(password, QStringLiteral("\\1\\2*******"));
}
