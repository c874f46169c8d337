#include "qzUtils.h"

#include "AnsiCodePage.h"
#include "FileVersionInfo.h"
#include "qzExceptions.h"
#include "qzTemplateVersion.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMetaProperty>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QFileDialog>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "qzPinyinLevel2.inc"

QString GlobClientAppPath;
QString GlobPublicIP;
bool IsWaiting = false;
Qt::CursorShape ASavedCursor = Qt::ArrowCursor;

namespace {

// ---- decimal rounding -------------------------------------------------------
//
// The system rounds like Delphi's Format("%.0f") and SimpleRoundTo: a half
// goes away from zero (C's printf rounds it to even). A value is taken as the
// shortest decimal text that reads back as the same double, which is what the
// user typed or the database held, so 2.675 is 2.675 and not the binary
// 2.67499999... This is the one place where the rule lives.

// round(|value| × 10^decimals) as decimal digits, halves away from zero.
std::string scaledDigits(double value, int decimals)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    // "d.ddde±x": the digits without the point, and where the point goes.
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int pointAt = std::stoi(text.substr(e + 1)) + 1;

    // Digits kept: everything left of position `keep`.
    const long keep = long(pointAt) + decimals;
    std::string kept;
    if (keep >= long(digits.size())) {
        kept = digits + std::string(size_t(keep - long(digits.size())), '0');
    } else if (keep > 0) {
        kept = digits.substr(0, size_t(keep));
    }
    if (keep >= 0 && keep < long(digits.size()) && digits[size_t(keep)] >= '5') {
        int i = int(kept.size()) - 1;
        for (; i >= 0 && kept[size_t(i)] == '9'; --i)
            kept[size_t(i)] = '0';
        if (i >= 0)
            ++kept[size_t(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    const auto nonZero = kept.find_first_not_of('0');
    return nonZero == std::string::npos ? std::string("0") : kept.substr(nonZero);
}

double roundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    const std::string text = (value < 0 ? "-" : "") + scaledDigits(value, decimals) + "e" + std::to_string(-decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// ---- pinyin -----------------------------------------------------------------

// Full-width characters that search codes hold as ASCII, in the order the
// system replaces them. The circumflex comes from "︿" and the greater-than
// sign from "〉"; "＾" and "＞" are not replaced.
constexpr std::pair<char16_t, char16_t> kFullWidthSymbols[] = {
    {u'～', u'~'}, {u'｀', u'`'}, {u'！', u'!'}, {u'＠', u'@'}, {u'＃', u'#'}, {u'＄', u'$'},
    {u'％', u'%'}, {u'︿', u'^'}, {u'＆', u'&'}, {u'＊', u'*'}, {u'（', u'('}, {u'）', u')'},
    {u'＿', u'_'}, {u'－', u'-'}, {u'＋', u'+'}, {u'＝', u'='}, {u'｜', u'|'}, {u'＼', u'\\'},
    {u'｛', u'{'}, {u'｝', u'}'}, {u'［', u'['}, {u'］', u']'}, {u'；', u';'}, {u'：', u':'},
    {u'＂', u'"'}, {u'＇', u'\''}, {u'＜', u'<'}, {u'〉', u'>'}, {u'，', u','}, {u'。', u'.'},
    {u'？', u'?'}, {u'／', u'/'},
};

char16_t toHalfWidth(char16_t c)
{
    if (c >= u'０' && c <= u'９')
        return c - u'０' + u'0';
    if (c >= u'Ａ' && c <= u'Ｚ')
        return c - u'Ａ' + u'A';
    if (c >= u'ａ' && c <= u'ｚ')
        return c - u'ａ' + u'a';
    for (const auto &[full, ascii] : kFullWidthSymbols) {
        if (c == full)
            return ascii;
    }
    return c;
}

// GB2312 level-1 characters are ordered by pinyin: the area-position code
// q = area × 100 + position tells the initial. Each entry is the last q of
// its letter.
constexpr std::pair<int, char> kLevel1Ends[] = {
    {1636, 'A'}, {1832, 'B'}, {2077, 'C'}, {2273, 'D'}, {2301, 'E'}, {2432, 'F'}, {2593, 'G'},
    {2786, 'H'}, {3105, 'J'}, {3211, 'K'}, {3471, 'L'}, {3634, 'M'}, {3721, 'N'}, {3729, 'O'},
    {3857, 'P'}, {4026, 'Q'}, {4085, 'R'}, {4389, 'S'}, {4557, 'T'}, {4683, 'W'}, {4924, 'X'},
    {5248, 'Y'}, {5589, 'Z'},
};

// ---- amounts in words -------------------------------------------------------

void replaceAll(QString &text, QStringView from, QStringView to)
{
    text.replace(from.toString(), to.toString());
}

// ---- ids --------------------------------------------------------------------

// 2147483647 is prime, so x -> (a·x + b) mod p with a ≠ 0 is a permutation of
// 0 .. 2147483646: walking a counter through it gives every value once before
// any repeats, in an order that depends on the per-process a and b.
class IntIdSequence
{
public:
    IntIdSequence()
    {
        QRandomGenerator *random = QRandomGenerator::system();
        m_a = 1 + random->bounded(quint64(kPrime - 1));
        m_b = random->bounded(quint64(kPrime));
        m_next = random->bounded(quint64(kPrime));
    }
    int next()
    {
        const quint64 n = m_next.fetch_add(1) % kPrime;
        return int((m_a * n + m_b) % kPrime);
    }

private:
    static constexpr quint64 kPrime = 2147483647;
    quint64 m_a = 1;
    quint64 m_b = 0;
    std::atomic<quint64> m_next{0};
};

// ---- public address ---------------------------------------------------------

QString decodePage(const QByteArray &body, const QByteArray &contentType)
{
    if (contentType.toLower().contains("utf-8"))
        return QString::fromUtf8(body);
    return AnsiCodePage::toUnicode(body);
}

QString versionText(const std::optional<FileVersionInfo::Version> &v, int base12, int base3, int base4)
{
    if (!v)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v->major, 0, base12)
        .arg(v->minor, 0, base12)
        .arg(v->release, 0, base3)
        .arg(v->build, 0, base4);
}

const QString kCannotOpen = QStringLiteral("不能打开文件：");

} // namespace

// ---- TqzUtils ---------------------------------------------------------------

int TqzUtils::CompareInt64(qint64 a, qint64 b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

TDateTime TqzUtils::EmptyDateTime()
{
    return EncodeDateTime(1900, 1, 1, 0, 0, 0);
}

QString TqzUtils::EmptyDateTimeStr()
{
    return QLocale().toString(QDate(1900, 1, 1), QLocale::ShortFormat);
}

QVariant TqzUtils::GetPropertyValue(const QObject *object, const QString &name)
{
    if (!object)
        return {};
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return {};
    return meta->property(index).read(object);
}

void TqzUtils::SetPropertyValue(QObject *object, const QString &name, const QVariant &value)
{
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index >= 0)
        meta->property(index).write(object, value);
}

QString TqzUtils::GetStrPropertyValue(const QObject *object, const QString &name)
{
    return GetPropertyValue(object, name).toString();
}

void TqzUtils::SetStrPropertyValue(QObject *object, const QString &name, const QString &value)
{
    SetPropertyValue(object, name, value);
}

bool TqzUtils::StringInList(const QString &text, const QStringList &list)
{
    auto asciiLower = [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; };
    for (const QString &item : list) {
        if (item.size() != text.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < text.size(); ++i)
            same = asciiLower(item[i]) == asciiLower(text[i]);
        if (same)
            return true;
    }
    return false;
}

QColor TqzUtils::BlendColors(const QColor &color1, const QColor &color2, int weight)
{
    const double w = qBound(0, weight, 255) / 255.0;
    auto mix = [w](int c1, int c2) { return int(std::lround(c1 * w + c2 * (1 - w))); };
    const QColor a = color1.toRgb();
    const QColor b = color2.toRgb();
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

qint64 TqzUtils::FileSize(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : -1;
}

QString TqzUtils::FileVersion(const QString &fileName)
{
    return versionText(FileVersionInfo::read(fileName), 16, 16, 10);
}

QString TqzUtils::ProductVersion(const QString &fileName)
{
    return versionText(FileVersionInfo::read(fileName), 16, 16, 16);
}

TDateTime TqzUtils::GetFileCreateTime(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return 0;
    QFile file(fileName);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw EqzError(kCannotOpen + fileName);
    // Not every file system records the birth time; the last change of the
    // contents is then the closest we know.
    const QDateTime born = info.birthTime();
    return DateTimeFromQDateTime(born.isValid() ? born : info.lastModified());
}

void TqzUtils::CopyFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EqzError(kCannotOpen + source);
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EqzError(QStringLiteral("不能创建文件：") + destination);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw EqzError(kCannotOpen + source);
        if (out.write(chunk) != chunk.size())
            throw EqzError(QStringLiteral("不能写入文件：") + destination);
    }
}

QString TqzUtils::GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    QStringList addresses;
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << address.toString();
    }
    return addresses.join(u',');
}

bool TqzUtils::IsPortUsed(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool used = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0;
    ::close(fd);
    return used;
}

QString TqzUtils::GetPublicIP(const QUrl &page, int timeoutMs)
{
    // A blocking fetch needs an event loop of the calling thread: the main
    // thread of an application or a QThread.
    if (!QCoreApplication::instance())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(page);
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        reply->abort();
        return {};
    }
    return ParsePublicIP(decodePage(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
}

QString TqzUtils::ParsePublicIP(const QString &pageText)
{
    const QString mark = QStringLiteral("查询结果");
    const QString spanEnd = QStringLiteral("</span>");
    const qsizetype first = pageText.indexOf(mark);
    if (first < 0)
        return {};
    QString kept = pageText.mid(first, 254);
    QString collector;
    for (qsizetype at = kept.indexOf(mark); at >= 0; at = kept.indexOf(mark)) {
        const qsizetype end = kept.indexOf(spanEnd, at);
        if (end < 0) {
            // The kept text was cut before the span closed: take the rest
            // (looking for the closing tag again would never end).
            collector += kept.mid(at) + QStringLiteral("\r\n");
            break;
        }
        collector += kept.mid(at, end - at) + QStringLiteral("\r\n");
        kept.remove(0, end + 1);
    }
    collector.remove(QStringLiteral("&nbsp;"), Qt::CaseInsensitive);
    const qsizetype colon = collector.indexOf(u'：');
    if (colon < 0)
        return {};
    const qsizetype dash = collector.indexOf(u'-', colon + 1);
    if (dash < 0)
        return {};
    return collector.mid(colon + 1, dash - colon - 1).trimmed();
}

namespace {

// The initial of one two-byte GBK code: level 1 by the ranges of each
// letter, level 2 from its table, '*' for anything else.
char pyInitial(int b1, int b2)
{
    const int q = b1 * 100 + b2 - 16160;
    if (q > 1600 && q < 5590) {
        for (const auto &[last, letter] : kLevel1Ends) {
            if (q <= last)
                return letter;
        }
    }
    const int i = b1 * 94 + b2 - 20464;
    if (i >= 1 && i <= 3008)
        return kLevel2Initials[i - 1];
    return '*';
}

// What one UTF-16 unit of a text becomes in its search code: the unit made
// half-width, then its GBK code read as above (a two-byte code gives its
// initial, an ASCII byte stands for itself upper-cased, another single byte
// for its own character, a character without a code for '?').
char16_t pyCodeOf(char16_t unit)
{
    const char16_t half = toHalfWidth(unit);
    const QByteArray bytes = AnsiCodePage::fromUnicode(QStringView(&half, 1));
    const auto b1 = static_cast<unsigned char>(bytes.isEmpty() ? 0 : bytes[0]);
    if (bytes.size() == 2 && AnsiCodePage::isLeadByte(b1))
        return char16_t(pyInitial(b1, static_cast<unsigned char>(bytes[1])));
    if (b1 < 0x80)
        return b1 >= 'a' && b1 <= 'z' ? char16_t(b1 - 32) : char16_t(b1);
    return AnsiCodePage::toUnicode(bytes).front().unicode();
}

// The code of every unit, made once, a byte each, so that a text costs one
// look-up per character in a table a quarter of the processor's near cache
// holds the Chinese part of. Codes are ASCII but for a few single-byte GBK
// characters (the euro sign), which the table sends to pyCodeOf; blanks are
// left out of a code, and a surrogate pair is one character without a code.
constexpr unsigned char kPyOther = 0x80; // not ASCII: ask pyCodeOf
constexpr unsigned char kPyBlank = 0x81; // left out
constexpr unsigned char kPySurrogate = 0x82;

const std::array<unsigned char, 0x10000> &pyCodeTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<unsigned char, 0x10000>>();
        for (unsigned u = 0; u < 0x10000; ++u) {
            const char16_t code = pyCodeOf(char16_t(u));
            (*t)[u] = code < 0x80 ? static_cast<unsigned char>(code) : kPyOther;
        }
        (*t)[u' '] = kPyBlank; // blanks inside go, half- or full-width
        (*t)[u'\u3000'] = kPyBlank;
        for (unsigned u = 0xD800; u < 0xE000; ++u)
            (*t)[u] = kPySurrogate;
        return t;
    }();
    return *table;
}

} // namespace

QString TqzUtils::GetPYCode(const QString &text)
{
    QString code;
    GetPYCode(text, code);
    return code;
}

void TqzUtils::GetPYCode(const QString &text, QString &code)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype begin = 0, end = text.size();
    // Trim blanks and control characters at both ends.
    while (begin < end && p[begin] <= 0x20)
        ++begin;
    while (end > begin && p[end - 1] <= 0x20)
        --end;
    const auto &table = pyCodeTable();
    // The text may be the buffer itself.
    const QString source = &text == &code ? text : QString();
    if (!source.isNull())
        p = reinterpret_cast<const char16_t *>(source.utf16());
    code.resize(end - begin);
    char16_t *const first = reinterpret_cast<char16_t *>(code.data());
    char16_t *w = first;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = p[i];
        const unsigned char c = table[u];
        if (c < 0x80) [[likely]] {
            *w++ = c;
        } else if (c == kPyOther) {
            *w++ = pyCodeOf(u);
        } else if (c == kPySurrogate) {
            if (QChar::isHighSurrogate(u) && i + 1 < end && QChar::isLowSurrogate(p[i + 1]))
                ++i; // outside the BMP: GBK has no code
            *w++ = u'?';
        }
    }
    code.resize(w - first);
}

QString TqzUtils::PYindex(const QByteArray &character)
{
    if (character.size() == 1)
        return AnsiCodePage::toUnicode(character);
    if (character.size() < 2)
        return QStringLiteral("*");
    return QString(QLatin1Char(pyInitial(static_cast<unsigned char>(character[0]),
                                         static_cast<unsigned char>(character[1]))));
}

double TqzUtils::qzRound(double value, int digit)
{
    return roundHalfAway(value, -digit);
}

double TqzUtils::VarToFloatDef(const QVariant &value, double defaultValue)
{
    if (!value.isValid() || value.isNull())
        return defaultValue;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        throw EqzError(QStringLiteral("不能把“%1”转换为数值").arg(value.toString()));
    return d;
}

int TqzUtils::VarToIntegerDef(const QVariant &value, int defaultValue)
{
    if (!value.isValid() || value.isNull())
        return defaultValue;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        throw EqzError(QStringLiteral("不能把“%1”转换为整数").arg(value.toString()));
    return n;
}

QString TqzUtils::MoneyToChinese(double amount)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    if (!std::isfinite(amount))
        throw EqzError(QStringLiteral("金额无效"));

    const std::string digits = scaledDigits(amount, 2);
    // An amount that rounds to no fen at all is zero, whatever its sign.
    if (digits == "0")
        return QStringLiteral("零元整");
    // The units name 15 places, up to 万亿 (10^12 yuan): a sixteenth digit
    // would be written without its unit, and 10^13 would read as a tenth of
    // itself.
    if (digits.size() > size_t(units.size()))
        throw EqzError(QStringLiteral("金额无效"));

    QString result;
    if (!(amount >= 0))
        result = QStringLiteral("负");
    const qsizetype n = qsizetype(digits.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype k = n - 1 - i;
        result += numerals[digits[size_t(i)] - '0'];
        if (k < units.size())
            result += units[k];
    }
    replaceAll(result, u"零仟", u"零");
    replaceAll(result, u"零佰", u"零");
    replaceAll(result, u"零拾", u"零");
    replaceAll(result, u"零角", u"零");
    replaceAll(result, u"零分", u"整");
    replaceAll(result, u"零零", u"零");
    replaceAll(result, u"零零", u"零");
    replaceAll(result, u"零亿", u"亿");
    replaceAll(result, u"零万", u"万");
    replaceAll(result, u"零元", u"元");
    replaceAll(result, u"亿万", u"亿零");
    replaceAll(result, u"零整", u"整");
    return result;
}

namespace {
// Day numbers of the database count from 17 November 1858.
const qint64 kFirebirdDayZero = QDate(1858, 11, 17).toJulianDay();
}

double TqzUtils::DateTimeToFBDouble(TDateTime value)
{
    const QDateTime dt = DateTimeToQDateTime(value);
    const qint64 day = dt.date().toJulianDay() - kFirebirdDayZero;
    const QTime t = dt.time();
    const qint64 time = ((t.hour() * 60LL + t.minute()) * 60 + t.second()) * 10000;
    return double(day) + double(time) / msec_in_day;
}

TDateTime TqzUtils::FBDoubleToDateTime(double value)
{
    // floor, not truncation: a day before 1858-11-17 is negative and its
    // time still counts forward from midnight.
    qint64 day = qint64(std::floor(value));
    qint64 time = std::llround((value - double(day)) * msec_in_day);
    if (time >= qint64(msec_in_day)) {
        time -= qint64(msec_in_day);
        ++day;
    }
    const qint64 seconds = time / 10000;
    const QDate date = QDate::fromJulianDay(day + kFirebirdDayZero);
    return EncodeDateTime(date.year(), date.month(), date.day(), int(seconds / 3600), int(seconds / 60 % 60),
                          int(seconds % 60));
}

void TqzUtils::WriteToClipBoard(const QString &text)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || !QGuiApplication::clipboard())
        throw EqzError(QStringLiteral("Cannot open clipboard"));
    QGuiApplication::clipboard()->setText(text);
}

// ---- TqzSysUtils ------------------------------------------------------------

bool TqzSysUtils::SelectFolderDialog(QWidget *owner, const QString &caption, QString &folder)
{
    folder = QFileDialog::getExistingDirectory(owner, caption, folder, QFileDialog::ShowDirsOnly);
    return !folder.isEmpty();
}

void TqzSysUtils::DisableWinErrorReporting(const QString &)
{
}

QString TqzSysUtils::GetTemplateVersion()
{
    return QStringLiteral(QZ_TEMPLATE_VERSION);
}

QString TqzSysUtils::GetApplicationVersion()
{
    static const QString version = [] {
        const QString text = versionText(FileVersionInfo::ofRunningProgram(), 10, 10, 10);
        return text.isEmpty() ? QStringLiteral("0.0.0.0") : text;
    }();
    return version;
}

// ---- plain functions --------------------------------------------------------

int GetIntId()
{
    static IntIdSequence sequence;
    return sequence.next();
}

qint64 GetUniqueId()
{
    static QMutex mutex;
    static QSet<qint64> given;
    QRandomGenerator *random = QRandomGenerator::global();
    for (;;) {
        // Four 32-bit parts of a random GUID; two different ones make the id.
        const QByteArray hex = QUuid::createUuid().toByteArray(QUuid::Id128);
        std::array<qint32, 4> parts{};
        for (int p = 0; p < 4; ++p)
            parts[size_t(p)] = qint32(hex.mid(p * 8, 8).toUInt(nullptr, 16));
        const int i = int(random->bounded(20000) % 4);
        int j = i;
        while (j == i)
            j = int(random->bounded(20000) % 4);
        const quint64 high = quint32(std::abs(qint64(parts[size_t(i)])));
        const quint64 low = quint32(std::abs(qint64(parts[size_t(j)])));
        qint64 id = qint64((high << 32) | low);
        if (id == std::numeric_limits<qint64>::min())
            continue;
        if (id < 0)
            id = -id;
        QMutexLocker locker(&mutex);
        if (!given.contains(id)) {
            given.insert(id);
            return id;
        }
    }
}

QStringList CreateStringListFromString(const QString &text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype at) { return at < n && text[at].unicode() <= 0x20; };
    qsizetype at = 0;
    while (blank(at))
        ++at;
    while (at < n) {
        QString item;
        if (text[at] == u'"') {
            // A quoted item: "" inside stands for one quote.
            ++at;
            while (at < n) {
                if (text[at] == u'"') {
                    if (at + 1 < n && text[at + 1] == u'"') {
                        item += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                item += text[at++];
            }
        } else {
            const qsizetype start = at;
            while (at < n && text[at].unicode() > 0x20 && text[at] != delimiter)
                ++at;
            item = text.mid(start, at - start);
        }
        items << item;
        while (blank(at))
            ++at;
        if (at < n && text[at] == delimiter) {
            ++at;
            if (at == n)
                items << QString();
            while (blank(at))
                ++at;
        }
    }
    return items;
}

QString CreateStringFromStringList(const QStringList &items, QChar delimiter)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items[i];
        if (i > 0)
            text += delimiter;
        const bool quote = item.isEmpty() || std::any_of(item.cbegin(), item.cend(), [delimiter](QChar c) {
                               return c.unicode() <= 0x20 || c == u'"' || c == delimiter;
                           });
        text += quote ? u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"' : item;
    }
    return text;
}
