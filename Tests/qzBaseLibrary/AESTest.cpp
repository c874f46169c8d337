/*
 * Checks the text, stream and file forms of the AES routines against fixed layouts, a standard
 * test vector and the openssl command line. A good cipher text is an eight-byte plain length, low
 * byte first, followed by whole 16-byte blocks; the text form writes those bytes as upper-case
 * hex. The stream and file forms use the length to cut the zero fill off again, while
 * DecryptString hands the fill back as zero characters. The helpers give the raw stream output and
 * turn a thrown EqzError into text that can be compared.
 */
#include "AES.h"

#include "TestFolders.h"

#include "qzExceptions.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace {

// Sixteen characters fill a 128-bit key exactly, so this key is neither cut nor filled.
const QString kKey = QStringLiteral("qz-menu-key-2024");

// Gives the length header and the blocks as one array. Both buffers work directly on the local
// arrays, so out is complete once EncryptStream returns. A false result is recorded as a failure,
// but the bytes still come back.
QByteArray encryptBytes(const QByteArray &plain, const QString &key, TKeyBit keyBit = kb128)
{
    QByteArray in = plain, out;
    QBuffer source(&in), dest(&out);
    source.open(QIODevice::ReadOnly);
    dest.open(QIODevice::WriteOnly);
    EXPECT_TRUE(EncryptStream(&source, key, &dest, keyBit));
    return out;
}

// Only EqzError is turned into text; another exception passes through and fails the test. The
// fixed answer for a call that throws nothing matches none of the expected messages, so a missing
// error shows up as a mismatch.
std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EqzError &e) {
        return e.message().toStdString();
    }
    return "(no error)";
}

TEST(AES, TextLayout)
{
    const QString cipher = EncryptString(QStringLiteral("abc"), kKey);
    // Sixteen digits for the eight header bytes and thirty-two for the one block that holds "abc"
    // and its fill.
    EXPECT_EQ(cipher.size(), 48);
    EXPECT_TRUE(cipher.startsWith(QStringLiteral("0300000000000000")));
    EXPECT_EQ(cipher, cipher.toUpper());
    // DecryptString does not cut to the stored length: the three characters come back with the
    // thirteen zeros that filled their block.
    EXPECT_EQ(DecryptString(cipher, kKey), QStringLiteral("abc") + QString(13, QChar(0)));

    // Each pair is a text length and its count of hex digits. Seventeen bytes take two blocks, so
    // 8 + 32 = 40 bytes or 80 digits, while sixteen stay at one block and 48 digits.
    const std::pair<int, int> sizes[] = {{0, 16}, {1, 48}, {16, 48}, {17, 80}, {32, 80}};
    for (const auto &[n, digits] : sizes)
        EXPECT_EQ(EncryptString(QString(n, u'x'), kKey).size(), digits) << n;
    // Sixteen bytes are one block and get no fill.
    const QString sixteen = QStringLiteral("0123456789abcdef");
    EXPECT_EQ(DecryptString(EncryptString(sixteen, kKey), kKey), sixteen);
    // Chinese text is enciphered as its GBK bytes: 4 characters, 8 bytes.
    const QString chinese = QStringLiteral("菜单数据");
    EXPECT_TRUE(EncryptString(chinese, kKey).startsWith(QStringLiteral("0800000000000000")));
    // The eight GBK bytes are followed by eight zero bytes of fill, so only the first four
    // characters are compared.
    EXPECT_EQ(DecryptString(EncryptString(chinese, kKey), kKey).left(4), chinese);
    // An empty text gives the header alone and comes back empty.
    EXPECT_EQ(EncryptString(QString(), kKey), QStringLiteral("0000000000000000"));
    EXPECT_EQ(DecryptString(QStringLiteral("0000000000000000"), kKey), QString());
}

TEST(AES, KeyIsCutOrFilledToItsSize)
{
    const QString text = QStringLiteral("remembered password");
    EXPECT_EQ(EncryptString(text, kKey + QStringLiteral("and more")), EncryptString(text, kKey));
    // Five characters and eleven zeros make the sixteen bytes of the key, so a short key equals
    // the same key with its fill written out.
    EXPECT_EQ(EncryptString(text, QStringLiteral("short")), EncryptString(text, QStringLiteral("short") + QString(11, QChar(0))));
    EXPECT_NE(EncryptString(text, QStringLiteral("short")), EncryptString(text, QStringLiteral("shorT")));
    for (TKeyBit bits : {kb192, kb256}) {
        // The text has 39 characters, enough to fill 16, 24 or 32 key bytes without zeros, so the
        // results differ by key size and not by fill.
        const QString key = QStringLiteral("a key text longer than thirty-two bytes");
        EXPECT_NE(EncryptString(text, key, bits), EncryptString(text, key, kb128));
        EXPECT_TRUE(DecryptString(EncryptString(text, key, bits), key, bits).startsWith(text));
    }
    // A wrong key gives garbage, not an error.
    EXPECT_FALSE(DecryptString(EncryptString(text, kKey), QStringLiteral("other")).startsWith(text));
}

TEST(AES, MatchesTheStandard)
{
    // FIPS-197, appendix C.1.
    QString key;
    // The key bytes are 00 to 0f. The first one is zero, so the key must be taken by its length
    // and not as zero-ended text.
    for (int i = 0; i < 16; ++i)
        key += QChar(i);
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The first eight bytes are the length header, which is not part of the standard's result.
    EXPECT_EQ(encryptBytes(plain, key).mid(8).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(AES, MatchesOpenSslCommandLine)
{
    TestSupport::TempDir dir(QStringLiteral("aes"));
    ASSERT_TRUE(dir.isValid());
    // Forty bytes of text: three blocks, the last zero-filled as the cipher fills it.
    const QByteArray plain("The quick brown fox jumps over a lazy do");
    QByteArray padded = plain;
    padded.append(48 - plain.size(), '\0');
    QFile f(dir.filePath(QStringLiteral("plain.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(padded);
    f.close();

    QProcess openssl;
    // With -nopad openssl adds no padding block of its own, which would make 64 bytes out of 48.
    // In ECB mode each block is enciphered alone and without a start vector, so the output can be
    // compared byte for byte. -K takes the raw key as hex and derives nothing from it.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-nopad"),
                                              QStringLiteral("-K"), QString::fromLatin1(kKey.toLatin1().toHex()),
                                              QStringLiteral("-in"), f.fileName()});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    const QByteArray expected = openssl.readAllStandardOutput();
    ASSERT_EQ(expected.size(), 48);

    const QByteArray cipher = encryptBytes(plain, kKey);
    // The header holds the unfilled length: 40 is hex 28, with the low byte first.
    EXPECT_EQ(cipher.left(8), QByteArray::fromHex("2800000000000000"));
    EXPECT_EQ(cipher.mid(8), expected);
    EXPECT_EQ(EncryptString(QString::fromLatin1(plain), kKey), StrToHex(cipher));
}

TEST(AES, BadCipherTextsGiveTheirErrors)
{
    const QString good = EncryptString(QStringLiteral("abc"), kKey);
    // The good text has 48 digits. Forty digits are 20 bytes, 8 of header and 12 of a broken
    // block. The case with G0 keeps the right length, so only its bad digit can fail.
    const std::pair<QString, const char *> cases[] = {
        {good.left(47), "Invalid buffer size for decryption"},           // odd length
        {good.left(46) + QStringLiteral("G0"), "'0xG0' is not a valid integer value"},
        {good.left(40), "Invalid buffer size for decryption"},           // block part not whole blocks
        {QStringLiteral("0300000000000000"), "Invalid buffer size for decryption"}, // header alone, text announced
        {QStringLiteral("030000"), "Invalid buffer size for decryption"},           // no whole header
        {QString(), "Invalid buffer size for decryption"},
    };
    for (const auto &[text, message] : cases)
        EXPECT_EQ(messageOf([&] { DecryptString(text, kKey); }), message) << text.toStdString();
}

TEST(AES, StreamsCutToTheStoredLength)
{
    // The explicit size keeps the bytes after the zero in the array. The result must be cut by the
    // stored length, not at the first zero byte.
    const QByteArray plain("stored procedure source\0with a zero byte", 40);
    QByteArray cipher = encryptBytes(plain, kKey);
    ASSERT_EQ(cipher.size(), 8 + 48);

    // The destination already holds bytes: the plain data go at its
    // position, anything after is cut, and the position comes back.
    QByteArray out("prefix:and old bytes that must go");
    QBuffer source(&cipher), dest(&out);
    source.open(QIODevice::ReadOnly);
    dest.open(QIODevice::ReadWrite);
    dest.seek(7);
    EXPECT_TRUE(DecryptStream(&source, kKey, &dest));
    // Seven prefix bytes and 40 plain bytes make exactly 47; the eight zeros that fill the third
    // block must not remain.
    EXPECT_EQ(out, QByteArray("prefix:") + plain);
    EXPECT_EQ(dest.pos(), 7);

    // Errors of the stream forms.
    EXPECT_EQ(messageOf([&] { DecryptStream(&source, kKey, nullptr); }), "Dest stream not created.");
    EXPECT_EQ(messageOf([&] { EncryptStream(&source, kKey, nullptr); }), "Dest stream not created.");
    // Twenty bytes after the header are one whole block and four bytes of a second.
    QByteArray broken = cipher.left(8 + 20), sink;
    QBuffer brokenSource(&broken), sinkDest(&sink);
    brokenSource.open(QIODevice::ReadOnly);
    sinkDest.open(QIODevice::WriteOnly);
    EXPECT_EQ(messageOf([&] { DecryptStream(&brokenSource, kKey, &sinkDest); }), "Decrypt stream error.");
    // A length header larger than the blocks is refused, not padded out.
    QByteArray lying = cipher;
    // The low byte of the length goes from 40 to 100, while the three blocks hold only 48 bytes.
    lying[0] = char(100);
    QBuffer lyingSource(&lying);
    lyingSource.open(QIODevice::ReadOnly);
    EXPECT_EQ(messageOf([&] { DecryptStream(&lyingSource, kKey, &sinkDest); }), "Decrypt stream error.");
    EXPECT_EQ(messageOf([&] { EncryptStream(nullptr, kKey, &sinkDest); }), "Encrypt stream error.");
}

TEST(AES, Files)
{
    TestSupport::TempDir dir(QStringLiteral("aes"));
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("Menus.xml"));
    const QString cipherFile = dir.filePath(QStringLiteral("Menus.dat"));
    const QString backFile = dir.filePath(QStringLiteral("back.xml"));
    QByteArray plain;
    for (int i = 0; i < 1000; ++i)
        plain += "<Menu Id=\"" + QByteArray::number(i) + "\"/>\r\n";
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plain);
    f.close();
    // The output file already exists at twice the plain size, so the comparison fails unless
    // DecryptFile drops the old content.
    QFile stale(backFile);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(plain.size() * 2, 'z'));
    stale.close();

    EncryptFile(plainFile, cipherFile, kKey);
    DecryptFile(cipherFile, backFile, kKey);
    QFile back(backFile);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), plain);
    EXPECT_EQ(messageOf([&] { EncryptFile(dir.filePath(QStringLiteral("none")), cipherFile, kKey); }),
              (QStringLiteral("不能打开文件：") + dir.filePath(QStringLiteral("none"))).toStdString());
}

TEST(AES, HexText)
{
    EXPECT_EQ(StrToHex(QByteArray("\x00\xAB\x7f", 3)), QStringLiteral("00AB7F"));
    EXPECT_EQ(HexToStr(QStringLiteral("00ab7F")), QByteArray("\x00\xAB\x7f", 3));
    // Digits are paired from the left and a single last digit counts as a byte of its own: 41
    // gives "A" and B gives 0x0B.
    EXPECT_EQ(HexToStr(QStringLiteral("41B")), QByteArray("A\x0B"));
    EXPECT_THROW(HexToStr(QStringLiteral("4 ")), EqzError);
}

} // namespace
