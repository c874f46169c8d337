#pragma once
// The system's XML texts, written and read in one way by every deliverable:
// messages, the point-of-sale list, base-information lists and the files under
// Config/. The written form, the encodings and the escapes of element names
// are those of the platform's XML texts (XmlText.h); a text that cannot be
// read raises EqzError here, with the reason XmlText gives.

#include "XmlText.h"

namespace qzXml {

using XmlText::EncodingGB2312;
using XmlText::EncodingUTF8;
using XmlText::MaxDepth;

using XmlText::ChildElementNoCase;
using XmlText::DeclaredEncoding;
using XmlText::IsGbkEncoding;
using XmlText::XmlTextToBytes;
using XmlText::XmlToBytes;
using XmlText::XmlToText;

// XmlText::XmlFromText, raising EqzError: "XML parse error at line L,
// column C: <reason>".
QDomDocument XmlFromText(const QString &text);

// XmlText::XmlFromBytes, raising EqzError like XmlFromText, or
// "Unsupported XML encoding: <name>".
QDomDocument XmlFromBytes(const QByteArray &bytes);

} // namespace qzXml
