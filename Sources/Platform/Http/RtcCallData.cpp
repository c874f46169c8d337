/*
 * Converts remote-function parameters, results and errors to and from HTTP bodies, and compresses
 * or inflates those bodies. EncodeResult chooses a status and content type from the variant's
 * type, and DecodeAnswer uses the same two to rebuild the value or raise the error. DecodeAnswer
 * expects a body that has been through Inflate if it was compressed. The functions share no state,
 * and failures are raised as ERtcError with a status.
 */
#include "RtcCallData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <zlib.h>

ERtcError::ERtcError(const QString &message, int status)
    : std::runtime_error(message.toStdString()), m_message(message), m_status(status)
{
}

namespace RtcCallData {

QByteArray Deflate(QByteArrayView data)
{
    // compressBound gives the worst-case length, so compress2 cannot run out of room; it then sets
    // size to the length really written, to which the buffer is cut.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
                  uLong(data.size()), Z_BEST_SPEED)
        != Z_OK)
        throw ERtcError(QStringLiteral("压缩数据失败"), 500);
    out.resize(qsizetype(size));
    return out;
}

// The output buffer grows only as output appears, so a small stream that
// claims much cannot make it allocate more than the limit.
QByteArray Inflate(QByteArrayView data, qsizetype limit)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw ERtcError(QStringLiteral("无法解压数据"), 500);
    // One byte beyond the limit is allowed so that an oversized result can be told from one that
    // fits exactly. With 100 bytes of input and the default limit the buffer starts at 4096 and
    // doubles when full; with a limit of 10 it is 11 bytes.
    QByteArray out(qMin(limit + 1, qMax<qsizetype>(data.size() * 4, 4096)), Qt::Uninitialized);
    qsizetype produced = 0;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() > limit)
                break;
            out.resize(qMin(limit + 1, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - qsizetype(zs.avail_out);
        // Input used up with output room left means nothing more can come. If the output is full
        // as well, zlib may still hold data, so the loop goes round again with a larger buffer.
        if (rc != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0))
            break;
    }
    const uInt left = zs.avail_in;
    inflateEnd(&zs);
    // Tested before the stream's state, since stopping at the limit leaves the stream unfinished
    // and would otherwise be reported as damage.
    if (produced > limit)
        throw ERtcError(QStringLiteral("解压后的数据超过 %1 字节的上限").arg(limit), 413);
    if (rc != Z_STREAM_END || left != 0)
        throw ERtcError(QStringLiteral("压缩数据已损坏或不完整"));
    out.resize(produced);
    return out;
}

// The first "deflate" item decides: "gzip, deflate;q=0.5" gives true and "deflate;q=0" false. A
// q-value that is not a number reads as 0 and so refuses; a "*" item is not taken as deflate.
bool AcceptsDeflate(QByteArrayView acceptEncoding)
{
    for (QByteArrayView item : QByteArray(acceptEncoding.data(), acceptEncoding.size()).split(',')) {
        const QList<QByteArray> parts = QByteArray(item.data(), item.size()).split(';');
        if (parts.first().trimmed().toLower() != "deflate")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray p = parts[i].trimmed().toLower();
            if (p.startsWith("q=") && p.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

QByteArray EncodeParams(const QVariantMap &params)
{
    if (params.isEmpty())
        return {};
    return QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
}

// A blank body is the counterpart of the empty one EncodeParams writes for no parameters. A JSON
// array is refused even when well formed, because parameters need names.
QVariantMap DecodeParams(QByteArrayView body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(body.data(), body.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ERtcError(QStringLiteral("远程函数的参数无法读取：%1")
                            .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("不是一个 JSON 对象")));
    return document.object().toVariantMap();
}

// Texts and bytes are taken out before the JSON step, so they travel unquoted and unescaped. An
// empty QString is still a valid variant and gives 200 with an empty body, not 204.
Answer EncodeResult(const QVariant &result)
{
    if (!result.isValid())
        return Answer{204, {}, {}};
    switch (result.typeId()) {
    case QMetaType::QString:
        return Answer{200, TextType, result.toString().toUtf8()};
    case QMetaType::QByteArray:
        return Answer{200, BinaryType, result.toByteArray()};
    default:
        break;
    }
    // A JSON text holds one value of any kind; wrapping it in an array and
    // cutting the brackets off gives that value alone for scalars too.
    const QJsonValue value = QJsonValue::fromVariant(result);
    QByteArray json = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
        : value.isObject()            ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                      : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 42 the array is written as "[42]", and dropping the first and last character
    // leaves "42".
    if (!value.isArray() && !value.isObject())
        json = json.mid(1, json.size() - 2);
    return Answer{200, JsonType, json};
}

Answer EncodeError(const QString &message, int status)
{
    return Answer{status, TextType, message.toUtf8()};
}

QVariant DecodeAnswer(int status, QByteArrayView contentType, const QByteArray &body)
{
    // Parameters after the semicolon are cut off, so "text/plain; charset=utf-8" compares as
    // "text/plain".
    const QByteArray type = QByteArray(contentType.data(), contentType.size()).split(';').first().trimmed().toLower();
    // Checked before the content type: an error body is read as UTF-8 text whatever type it
    // claims.
    if (status >= 400)
        throw ERtcError(body.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QString::fromUtf8(body), status);
    if (status == 204)
        return {};
    if (type == "text/plain")
        return QString::fromUtf8(body);
    if (type == "application/json") {
        QJsonParseError error;
        // The brackets let a lone scalar parse as a document: "42" becomes "[42]". The size test
        // then refuses an empty body, which gives no element, and "1,2", which gives two.
        const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            throw ERtcError(QStringLiteral("远程函数的结果无法读取：%1").arg(error.errorString()));
        return document.array().first().toVariant();
    }
    // Any other content type, or none, hands the bytes over unchanged.
    return body;
}

} // namespace RtcCallData
