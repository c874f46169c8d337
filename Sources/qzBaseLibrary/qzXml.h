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

// XmlText::XmlFromText, raising EqzError in the user's words: "XML文本格式
// 不正确（第L行第C列），不能读取！" (the parser's own reason is the cause, for
// the log), or the refusal of a text beyond the reader's limits.
QDomDocument XmlFromText(const QString &text);

// XmlText::XmlFromBytes, raising EqzError like XmlFromText, or "XML文本的
// 编码<name>不受支持，不能读取！".
QDomDocument XmlFromBytes(const QByteArray &bytes);

} // namespace qzXml
