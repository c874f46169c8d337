#pragma once
// The form one HTTP remote-function call takes on the wire, for both ends:
// the named parameters of the request, the answer (a value, no value or an
// error text) and the zlib compression of either body. The whole form is in
// docs/remoting.md ("HTTP remote functions").

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <stdexcept>

// A call that cannot be made or read, or the error answer of a function.
// Status is the HTTP status that carries it (400 for a request the server
// cannot read, 404 for an unknown function, 500 for a function that failed).
class ERtcError : public std::runtime_error
{
public:
    explicit ERtcError(const QString &message, int status = 400);
    const QString &Message() const { return m_message; }
    int Status() const { return m_status; }

private:
    QString m_message;
    int m_status;
};

namespace RtcCallData {

// The most a body may hold once inflated.
inline constexpr qsizetype MaxBodySize = 16 * 1024 * 1024;
// Answers at least this long go compressed when the caller accepts it and
// compression makes them smaller.
inline constexpr qsizetype CompressionThreshold = 4096;

inline constexpr char TextType[] = "text/plain; charset=utf-8";
inline constexpr char BinaryType[] = "application/octet-stream";
inline constexpr char JsonType[] = "application/json";

// The zlib stream (RFC 1950) that HTTP calls "deflate".
QByteArray Deflate(QByteArrayView data);
// Raises ERtcError for a stream that is damaged, ends early, has bytes
// after its end or inflates to more than the limit.
QByteArray Inflate(QByteArrayView data, qsizetype limit = MaxBodySize);
// Whether an Accept-Encoding header value names "deflate" (without a
// q-value of 0).
bool AcceptsDeflate(QByteArrayView acceptEncoding);

// Named parameters as a JSON object: texts, numbers, booleans, null (an
// invalid or null variant) and lists of those. No parameters: an empty body.
QByteArray EncodeParams(const QVariantMap &params);
// Raises ERtcError when the body is not one JSON object.
QVariantMap DecodeParams(QByteArrayView body);

struct Answer
{
    int Status = 200;
    QByteArray ContentType; // empty for 204
    QByteArray Body;
};

// A value: QString → text, QByteArray → bytes, anything else as JSON; an
// invalid QVariant is no value (204).
Answer EncodeResult(const QVariant &result);
Answer EncodeError(const QString &message, int status);
// What the caller gets from an answer (already inflated): the value, an
// invalid QVariant for no value; an error answer raises ERtcError with its
// text and status.
QVariant DecodeAnswer(int status, QByteArrayView contentType, const QByteArray &body);

} // namespace RtcCallData
