#include "qzXml.h"

#include "qzExceptions.h"

namespace qzXml {

namespace {

// The reader's refusals beyond its limits are the user's words already;
// a text that is not well-formed, or of an encoding not read, is told so,
// with the reader's reason as the cause.
[[noreturn]] void raise(const XmlText::EXmlError &e)
{
    switch (e.Why()) {
    case XmlText::EXmlError::Kind::Malformed:
        throw EqzError(QStringLiteral("XML文本格式不正确（第%1行第%2列），不能读取！").arg(e.Line()).arg(e.Column()), e);
    case XmlText::EXmlError::Kind::Encoding:
        throw EqzError(QStringLiteral("XML文本的编码%1不受支持，不能读取！").arg(e.Encoding()), e);
    case XmlText::EXmlError::Kind::Refused: break;
    }
    throw EqzError(QString::fromUtf8(e.what()));
}

} // namespace

QDomDocument XmlFromText(const QString &text)
{
    try {
        return XmlText::XmlFromText(text);
    } catch (const XmlText::EXmlError &e) {
        raise(e);
    }
}

QDomDocument XmlFromBytes(const QByteArray &bytes)
{
    try {
        return XmlText::XmlFromBytes(bytes);
    } catch (const XmlText::EXmlError &e) {
        raise(e);
    }
}

} // namespace qzXml
