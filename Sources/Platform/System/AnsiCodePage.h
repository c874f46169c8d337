#pragma once
// The ANSI code page of a Chinese Windows (936, GBK): the single place where
// 8-bit system text becomes QString and back. Text files declared "GB2312",
// remote String values and the byte-level string routines all go through it.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace AnsiCodePage {

// GBK bytes to text. A byte sequence that is not GBK decodes as '?', and the
// byte after a lead byte that had no valid trail is decoded on its own.
QString toUnicode(const char *data, qsizetype size);
inline QString toUnicode(const QByteArray &bytes) { return toUnicode(bytes.constData(), bytes.size()); }

// Text to GBK bytes. A character GBK cannot hold becomes '?', as the
// system's default character.
QByteArray fromUnicode(QStringView text);

// The same into a buffer the caller keeps for the next conversion: its room
// is reused once it is large enough, so converting large texts one after
// the other takes no new memory (a fresh result of 100 MB and more costs
// more in the pages the system hands out than the conversion itself).
// The buffer holds the result alone afterwards.
void toUnicode(const char *data, qsizetype size, QString &out);
void fromUnicode(QStringView text, QByteArray &out);

// Whether every character of the text has a GBK code.
bool canEncode(QStringView text);

// Whether the byte starts a two-byte GBK code.
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace AnsiCodePage
