#pragma once
// Routines that every deliverable uses: pinyin initials, amounts in Chinese
// capital numerals, file and application versions, pseudo-random ids, 64-bit
// comparisons, published-property access, the database's encoded timestamp,
// network and clipboard routines. Utility groups are classes with static
// methods only; the unit's small containers have headers of their own and
// come with this one.

#include "qzAutoFree.h"
#include "qzDateTime.h"
#include "qzIDArray.h"
#include "qzObjectStringList.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtCore/QVariant>
#include <QtCore/qnamespace.h>

class QColor;
class QWidget;

// The client program's folder, ending in a path separator; set by the client
// at start, read by the module catalogue.
extern QString GlobClientAppPath;
// The server's public address, set by the server framework's lookup thread.
extern QString GlobPublicIP;
// True while the application progress bar runs, and the cursor it saved.
extern bool IsWaiting;
extern Qt::CursorShape ASavedCursor;
// Ten-thousandths of a second per day: the time unit of the database's
// encoded timestamp.
inline constexpr double msec_in_day = 864000000.0;

class TqzUtils
{
public:
    // 1, -1 or 0 by signed comparison; every ordered list of ids uses it.
    static int CompareInt64(qint64 a, qint64 b);

    // 1900-01-01 00:00, which stands for an empty date throughout the system,
    // and its text in the short date format of the system's locale.
    static TDateTime EmptyDateTime();
    static QString EmptyDateTimeStr();

    static int BoolToInt(bool value) { return value ? 1 : 0; }

    // Published (Q_PROPERTY) values by name. Reading a property the object
    // does not publish answers a null variant or an empty text; setting one
    // does nothing.
    static QVariant GetPropertyValue(const QObject *object, const QString &name);
    static void SetPropertyValue(QObject *object, const QString &name, const QVariant &value);
    static QString GetStrPropertyValue(const QObject *object, const QString &name);
    static void SetStrPropertyValue(QObject *object, const QString &name, const QString &value);

    // Whether the text equals one of the list's, ASCII letters compared
    // without regard to case.
    static bool StringInList(const QString &text, const QStringList &list);

    // Per channel round(c1 × w + c2 × (1 − w)) with w = weight / 255.
    static QColor BlendColors(const QColor &color1, const QColor &color2, int weight);

    // Size of the file in bytes; -1 when there is no such file.
    static qint64 FileSize(const QString &fileName);
    // The file's compiled-in version, "%x.%x.%x.%d" (first three parts in
    // hexadecimal: 5.10.2.11 is "5.a.2.11"); empty when it has none.
    static QString FileVersion(const QString &fileName);
    // The same version, every part in hexadecimal; empty when it has none.
    static QString ProductVersion(const QString &fileName);
    // The file's creation time (local); 0 when the file does not exist.
    // Raises "不能打开文件：<name>" when it exists but cannot be read.
    static TDateTime GetFileCreateTime(const QString &fileName);
    // Copies the whole source into a new destination, replacing one that
    // exists. Raises "不能打开文件：<name>" or "不能创建文件：<name>".
    static void CopyFile(const QString &source, const QString &destination);

    // All IPv4 addresses of the local host name, joined by ","; empty when
    // the name cannot be resolved.
    static QString GetLocalIP();
    // True when no TCP socket can be bound to the port on all local
    // addresses; false when the bind succeeds or no socket can be made.
    static bool IsPortUsed(quint16 port);

    // The public address of this host as a public web page reports it, in a
    // line beginning with "查询结果"; empty on any failure, also without a
    // network or an event loop. The page is fetched with Qt Network.
    static QString GetPublicIP(const QUrl &page = QUrl(QStringLiteral("http://www.ip138.com/ips138.asp")),
                               int timeoutMs = 10000);
    // Cuts the address from the text of such a page; empty when it has none.
    static QString ParsePublicIP(const QString &pageText);

    // Upper-case pinyin-initials search code of a text; ASCII letters,
    // digits and punctuation are kept, full-width ones made ASCII.
    static QString GetPYCode(const QString &text);
    // The same into a buffer the caller keeps: its room serves the next
    // text once it is large enough (AnsiCodePage's conversions do the same).
    static void GetPYCode(const QString &text, QString &code);
    // Pinyin initial of one character given as its GBK bytes: a single byte
    // unchanged, "[" for a radical without reading, "*" when unknown.
    static QString PYindex(const QByteArray &character);

    // Rounds to the power of ten given by the digit (-2: two decimals); a
    // half goes away from zero. The value is taken as the shortest decimal
    // text that reads back as it, so 2.675 rounds to 2.68.
    static double qzRound(double value, int digit);
    // The default when the variant is null or invalid, else its number;
    // raises when the variant holds no number.
    static double VarToFloatDef(const QVariant &value, double defaultValue);
    static int VarToIntegerDef(const QVariant &value, int defaultValue);
    // The amount in Chinese capital numerals: 1234.56 is "壹仟贰佰叁拾肆元伍角陆分".
    // Amounts of 10^13 and more (after rounding to the fen), like those that
    // are no number, raise "金额无效".
    static QString MoneyToChinese(double amount);

    // The database's encoded timestamp as one number: the day number (days
    // since 1858-11-17) plus the time in ten-thousandths of a second divided
    // by msec_in_day; milliseconds are dropped. And back.
    static double DateTimeToFBDouble(TDateTime value);
    static TDateTime FBDoubleToDateTime(double value);

    // Puts the text on the clipboard; raises "Cannot open clipboard" when
    // there is none (no GUI application, or not its thread).
    static void WriteToClipBoard(const QString &text);

    static QString GetSendKey() { return {}; }
    static QString GetReceiveKey() { return {}; }
};

class TqzSysUtils
{
public:
    // The folder picker: true and the chosen folder, or false and an empty
    // folder when the user cancels.
    static bool SelectFolderDialog(QWidget *owner, const QString &caption, QString &folder);
    // Windows error reporting has no counterpart here: does nothing.
    static void DisableWinErrorReporting(const QString &exeName);
    // The running program's compiled-in version, "%d.%d.%d.%d"; "0.0.0.0"
    // when it has none. Computed once.
    static QString GetApplicationVersion();
    // The version of the profiles this build's template makes: the
    // programs' version followed by the template's revision in five digits
    // ("1.0.0.1.00412", cmake/QzTemplateVersion.cmake). Every change of the
    // template gives a greater one, so the profile of any earlier build is
    // older as text, "1.0.0.1" of the builds before the revision included.
    static QString GetTemplateVersion();

    // The object behind an interface pointer; nullptr when it is none of ours.
    template <class I>
    static QObject *GetInterfaceImplObject(I *intf)
    {
        return intf ? dynamic_cast<QObject *>(intf) : nullptr;
    }
    // The offset of the interface within its implementing object; -1 for nullptr.
    template <class I>
    static int GetPIMTOffset(I *intf)
    {
        if (!intf)
            return -1;
        const void *object = dynamic_cast<const void *>(intf);
        return int(reinterpret_cast<const char *>(intf) - static_cast<const char *>(object));
    }
    // The GUID an interface declares as its Qt interface id
    // (Q_DECLARE_INTERFACE(I, "{...}")); false when it declares none.
    template <class I>
    static bool GetInterfaceGUID(I *intf, QUuid &guid)
    {
        const char *iid = qobject_interface_iid<I *>();
        guid = iid ? QUuid::fromString(QLatin1StringView(iid)) : QUuid();
        return intf && !guid.isNull();
    }

    // Windows version tests: this is never Windows Vista or XP.
    static bool IsVista() { return false; }
    static bool IsWindowsXP() { return false; }
};

// Declared for the system's code; it has no operations.
class TqzRTTIUtils
{
};

// A random id from 0 to 2147483646; no value is given twice in one process.
int GetIntId();
// A 64-bit pseudo-unique id, never negative; no value is given twice in one
// process. Callers write it into names of temporary files.
qint64 GetUniqueId();
inline QString GetSendKey() { return {}; }
inline QString GetReceiveKey() { return {}; }
inline bool StringInList(const QString &text, const QStringList &list) { return TqzUtils::StringInList(text, list); }
// Splits a text into items: at the delimiter and, outside double quotes, also
// at blanks and control characters; double quotes group an item ("" inside
// them is one quote).
QStringList CreateStringListFromString(const QString &text, QChar delimiter);
// The items joined by the delimiter so that the split above gives them back:
// an item that is empty or holds a blank, a control character, a double
// quote or the delimiter goes in double quotes, its quotes doubled.
QString CreateStringFromStringList(const QStringList &items, QChar delimiter);
