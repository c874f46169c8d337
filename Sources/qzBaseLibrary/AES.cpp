/*
 * Enciphers texts, streams and files with AES through OpenSSL's EVP interface and deciphers them
 * again. All the public cipher functions meet in encipher() and decipher(): the string functions
 * add code page and hexadecimal conversion around them, the stream functions read the whole source
 * into memory first, and the file functions open both files and pass them to the stream functions.
 * Errors travel as EqzError, and the stream functions replace the inner message with one general
 * message of their own. Nothing is kept between calls, so each call derives the key bytes and
 * cipher context anew.
 */
#include "AES.h"

#include "AnsiCodePage.h"
#include "qzExceptions.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kBlock = 16;
constexpr int kHeader = 8;

const QString kInvalidSize = QStringLiteral("Invalid buffer size for decryption");

// OpenSSL takes the key as a bare pointer and reads as many bytes as the cipher needs, so the
// array must have exactly that size. A 5-byte key text with kb128 gets 11 zero bytes; one of 20
// bytes loses its last 4. The cut counts bytes, not characters.
QByteArray makeKey(const QString &key, TKeyBit keyBit)
{
    const int size = keyBit == kb256 ? 32 : keyBit == kb192 ? 24 : 16;
    QByteArray bytes = AnsiCodePage::fromUnicode(key).left(size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

const EVP_CIPHER *cipherOf(TKeyBit keyBit)
{
    return keyBit == kb256 ? EVP_aes_256_ecb() : keyBit == kb192 ? EVP_aes_192_ecb() : EVP_aes_128_ecb();
}

// AES in ECB mode without padding over whole blocks.
QByteArray runCipher(const QByteArray &blocks, const QByteArray &key, TKeyBit keyBit, bool encrypt)
{
    // The context is freed on every way out, the throw below included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // EVP_CipherUpdate() may need room for one block beyond its input; the surplus is cut off once
    // the real lengths are known.
    QByteArray out(blocks.size() + kBlock, '\0');
    int written = 0, last = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(blocks.constData());
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    // The order counts: padding can be switched off only after the cipher is set, and before any
    // data pass. With padding left on, enciphering would add a block and deciphering would reject
    // the zero fill. The chain stops at the first failing call, so a null context is never used.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipherOf(keyBit), nullptr, k, nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_CipherUpdate(ctx.get(), dst, &written, in, int(blocks.size())) != 1
        || EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1)
        throw EqzError(encrypt ? QStringLiteral("Encrypt error") : kInvalidSize);
    out.truncate(written + last);
    return out;
}

// The cipher data of the plain bytes: the length header, then the blocks.
QByteArray encipher(const QByteArray &plain, const QString &key, TKeyBit keyBit)
{
    QByteArray data(kHeader, '\0');
    qToLittleEndian<qint64>(plain.size(), data.data());
    QByteArray blocks = plain;
    // The outer remainder keeps full blocks from growing: 20 bytes get 12 zeros, while 32 bytes
    // get (16 - 0) % 16 = 0.
    blocks.append((kBlock - plain.size() % kBlock) % kBlock, '\0');
    return data + runCipher(blocks, makeKey(key, keyBit), keyBit, true);
}

// The stored length is what the header claims, not yet compared with the blocks; DecryptStream()
// does that before it cuts, and DecryptString() uses the blocks alone.
struct Deciphered {
    qint64 storedLength = 0;
    QByteArray blocks; // every deciphered byte, the zero fill included
};

// Deciphers cipher data. The block part must be whole blocks; only data
// holding an empty plain text may have none.
Deciphered decipher(const QByteArray &data, const QString &key, TKeyBit keyBit)
{
    if (data.size() < kHeader)
        throw EqzError(kInvalidSize);
    Deciphered result;
    result.storedLength = qFromLittleEndian<qint64>(data.constData());
    const QByteArray blocks = data.mid(kHeader);
    // With the header taken off, 24 bytes of data leave one block and pass, while 28 bytes leave
    // 20 and are refused.
    if (blocks.size() % kBlock != 0 || (blocks.isEmpty() && result.storedLength != 0))
        throw EqzError(kInvalidSize);
    if (!blocks.isEmpty())
        result.blocks = runCipher(blocks, makeKey(key, keyBit), keyBit, false);
    return result;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QByteArray readAll(QIODevice *source)
{
    // A random-access source is rewound first; a sequential one cannot be and is read from where
    // it stands.
    if (!source || !source->isReadable() || (!source->isSequential() && !source->seek(0)))
        throw EqzError(QStringLiteral("Stream read error"));
    return source->readAll();
}

void writeAll(QIODevice *dest, const QByteArray &bytes)
{
    // A partial write counts as a failure, just as the -1 of a device error does.
    if (dest->write(bytes) != bytes.size())
        throw EqzError(QStringLiteral("Stream write error"));
}

// Cuts a file or in-memory destination at the given size.
void cut(QIODevice *dest, qint64 size)
{
    if (auto *file = qobject_cast<QFileDevice *>(dest)) {
        if (!file->resize(size))
            throw EqzError(QStringLiteral("Stream write error"));
    } else if (auto *buffer = qobject_cast<QBuffer *>(dest)) {
        buffer->buffer().truncate(size);
    }
}

} // namespace

QString StrToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToStr(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2 + 1);
    // mid() gives a shorter last piece for an odd count, so "4F5" becomes the bytes 4F and 05.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const QString pair = text.mid(i, 2);
        int value = 0;
        for (QChar c : pair) {
            const int d = hexDigit(c);
            if (d < 0)
                throw EqzError(QStringLiteral("'0x%1' is not a valid integer value").arg(pair));
            value = value * 16 + d;
        }
        bytes.append(char(value));
    }
    return bytes;
}

QString EncryptString(const QString &text, const QString &key, TKeyBit keyBit)
{
    return StrToHex(encipher(AnsiCodePage::fromUnicode(text), key, keyBit));
}

QString DecryptString(const QString &text, const QString &key, TKeyBit keyBit)
{
    // Cipher data are whole bytes: an odd count of digits is no cipher text,
    // even when its last digit read alone would make whole blocks.
    if (text.size() % 2 != 0)
        throw EqzError(kInvalidSize);
    return AnsiCodePage::toUnicode(decipher(HexToStr(text), key, keyBit).blocks);
}

bool EncryptStream(QIODevice *source, const QString &key, QIODevice *dest, TKeyBit keyBit)
{
    if (!dest)
        throw EqzError(QStringLiteral("Dest stream not created."));
    try {
        writeAll(dest, encipher(readAll(source), key, keyBit));
    } catch (const EqzError &) {
        throw EqzError(QStringLiteral("Encrypt stream error."));
    }
    return true;
}

bool DecryptStream(QIODevice *source, const QString &key, QIODevice *dest, TKeyBit keyBit)
{
    if (!dest)
        throw EqzError(QStringLiteral("Dest stream not created."));
    try {
        const Deciphered plain = decipher(readAll(source), key, keyBit);
        // A stored length beyond the deciphered bytes (or below zero) is a
        // damaged header: refuse it rather than pad the output with garbage.
        if (plain.storedLength < 0 || plain.storedLength > plain.blocks.size())
            throw EqzError(kInvalidSize);
        // Taken before the write, which moves the position; both the cut and the final seek count
        // from here.
        const qint64 start = dest->pos();
        writeAll(dest, plain.blocks.left(plain.storedLength));
        // Removes older content behind the new end: 20 bytes written at position 0 over 100 old
        // ones leave 20. Devices other than files and buffers keep their size.
        cut(dest, start + plain.storedLength);
        if (!dest->isSequential() && !dest->seek(start))
            throw EqzError(QStringLiteral("Stream write error"));
    } catch (const EqzError &) {
        throw EqzError(QStringLiteral("Decrypt stream error."));
    }
    return true;
}

namespace {
// The source is opened first, so a source that cannot be read leaves an existing destination
// untouched. Both files close when the function ends, also by an exception.
template <typename Run>
void cipherFile(const QString &sourceFile, const QString &destFile, Run run)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能打开文件：") + sourceFile);
    QFile dest(destFile);
    if (!dest.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EqzError(QStringLiteral("不能创建文件：") + destFile);
    run(&source, &dest);
}
} // namespace

void EncryptFile(const QString &sourceFile, const QString &destFile, const QString &key, TKeyBit keyBit)
{
    cipherFile(sourceFile, destFile, [&](QIODevice *s, QIODevice *d) { EncryptStream(s, key, d, keyBit); });
}

void DecryptFile(const QString &sourceFile, const QString &destFile, const QString &key, TKeyBit keyBit)
{
    cipherFile(sourceFile, destFile, [&](QIODevice *s, QIODevice *d) { DecryptStream(s, key, d, keyBit); });
}
