#include "dbcCompObj.h"

namespace {

void NoLog(const QString &) {}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

bool TerminateRunning = false;

void (*AddToLog)(const QString &Text) = &NoLog;

void DebugLogText(const QString &) {}

void ParseDbPath(const QString &DbPath, QString &Server, QString &Database, TDBCProtocol &Protocol)
{
    Protocol = ptLocal;
    Server.clear();
    Database = DbPath;
    const QString t = DbPath.trimmed();
    const qsizetype colon = t.indexOf(u':');
    const auto splitAt = [&](qsizetype at, TDBCProtocol protocol) {
        Protocol = protocol;
        Server = t.left(at);
        Database = t.mid(at + 1);
    };
    if (t.count(u':') >= 2) {
        splitAt(colon, ptTCP);
    } else if (t.contains(QLatin1String("\\\\"))) {
        Protocol = ptNamedPipe;
        const QString rest = t.mid(2);
        const qsizetype slash = rest.indexOf(u'\\');
        if (slash >= 0) {
            Server = rest.left(slash);
            Database = rest.mid(slash + 1);
        } else {
            Database = rest;
        }
    } else if (t.contains(u'@')) {
        splitAt(t.indexOf(u'@'), ptSPX);
    } else if (colon > 0 && !(colon == 1 && IsAsciiLetter(t.at(0)))) {
        // "host:/srv/db.fdb" names a server on Linux as "host:C:\db.fdb"
        // does on Windows; only a colon after a drive letter is a file
        // path's own.
        splitAt(colon, ptTCP);
    }
}

QString obj_str(int Code)
{
    switch (Code) {
    case 0:
    case 101: return QStringLiteral("relation");
    case 1:
    case 103: return QStringLiteral("view");
    case 2:
    case 106: return QStringLiteral("trigger");
    case 3: return QStringLiteral("computed");
    case 4: return QStringLiteral("validation");
    case 5:
    case 105: return QStringLiteral("procedure");
    case 6: return QStringLiteral("expression_index");
    case 7: return QStringLiteral("exception");
    case 8: return QStringLiteral("user");
    case 9: return QStringLiteral("field");
    case 10: return QStringLiteral("index");
    case 11: return QStringLiteral("count");
    case 12: return QStringLiteral("user_group");
    case 13: return QStringLiteral("sql_role");
    case 14:
    case 107: return QStringLiteral("generator");
    case 15:
    case 109: return QStringLiteral("function");
    default: return QStringLiteral("???");
    }
}

QString ClearCrLf(const QString &S)
{
    QString result = S;
    const QString crLf = QStringLiteral("\r\n");
    const QString blankCrLf = QStringLiteral(" \r\n");
    const QString doubled = QStringLiteral("\r\n\r\n");
    while (result.contains(blankCrLf))
        result.replace(blankCrLf, crLf);
    while (result.contains(doubled))
        result.replace(doubled, crLf);
    return result;
}
