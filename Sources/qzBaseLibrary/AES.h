#pragma once
// The string cipher: a text, a stream or a file enciphered with a key text
// into self-describing cipher data, upper-case hexadecimal for the text form:
//
//   offset 0, 8 bytes   length of the plain data, 64-bit little-endian
//   offset 8            the plain data in AES blocks (ECB, no chaining); the
//                       last block filled up with zero bytes
//
// Texts and keys are the system's GBK bytes. The key is the key text's bytes
// cut to, or filled with zero bytes up to, the key size. Used for the menu
// data file, the remembered login password and stored procedure sources.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QIODevice;

enum TKeyBit { kb128, kb192, kb256 };

// Each byte as two upper-case hexadecimal digits.
QString StrToHex(const QByteArray &bytes);
// Each pair of digits as one byte; a trailing single digit is read alone.
// Raises "'0xZZ' is not a valid integer value" for a pair that is no number.
QByteArray HexToStr(const QString &text);

// The cipher data of the text's bytes, as hexadecimal text: a text of n bytes
// gives 16 + 32 × ceil(n / 16) digits.
QString EncryptString(const QString &text, const QString &key, TKeyBit keyBit = kb128);
// Deciphers such a text. The answer keeps the zero bytes that filled the last
// block (as characters U+0000); callers cut at the first of them. Raises
// "Invalid buffer size for decryption" when the text is not whole blocks.
QString DecryptString(const QString &text, const QString &key, TKeyBit keyBit = kb128);

// Writes the cipher data of the whole source (read from its start) to the
// destination at its position; true. Raises "Dest stream not created." for no
// destination and "Encrypt stream error." for any other failure.
bool EncryptStream(QIODevice *source, const QString &key, QIODevice *dest, TKeyBit keyBit = kb128);
// Reads cipher data from the source's start and writes the plain data to the
// destination at its position P, cuts a file or buffer destination at P +
// the stored length and puts its position back to P; true. Raises "Dest
// stream not created." or "Decrypt stream error.".
bool DecryptStream(QIODevice *source, const QString &key, QIODevice *dest, TKeyBit keyBit = kb128);

// The same for files; the destination is created anew. Raises "不能打开文件："
// or "不能创建文件：" with the file name, or the stream error.
void EncryptFile(const QString &sourceFile, const QString &destFile, const QString &key, TKeyBit keyBit = kb128);
void DecryptFile(const QString &sourceFile, const QString &destFile, const QString &key, TKeyBit keyBit = kb128);
