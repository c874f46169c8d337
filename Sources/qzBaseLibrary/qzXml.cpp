#include "qzXml.h"

#include "qzExceptions.h"

namespace qzXml {

QDomDocument XmlFromText(const QString &text)
{
    try {
        return XmlText::XmlFromText(text);
    } catch (const XmlText::EXmlError &e) {
        throw EqzError(QString::fromUtf8(e.what()));
    }
}

QDomDocument XmlFromBytes(const QByteArray &bytes)
{
    try {
        return XmlText::XmlFromBytes(bytes);
    } catch (const XmlText::EXmlError &e) {
        throw EqzError(QString::fromUtf8(e.what()));
    }
}

} // namespace qzXml
