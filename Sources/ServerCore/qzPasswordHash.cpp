#include "qzPasswordHash.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include "qzExceptions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Stored counts beyond this are no password of ours; deriving them would
// only keep a worker thread busy.
constexpr qint64 kMaxIterations = 10'000'000;
constexpr qsizetype kMaxHashBytes = 64;
// What a new stored form takes.
constexpr int kIterations = 100'000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes; empty on failure.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations, qsizetype size)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray derived(size, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(derived.size()),
                          reinterpret_cast<unsigned char *>(derived.data()))
        != 1)
        return QByteArray();
    return derived;
}

bool isHex(const QString &text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

} // namespace

bool TqzPasswordHash::Matches(const QString &password, const QString &stored)
{
    // Nothing stored is no password to match, not the empty one: a row
    // that went (and its hash with it) never opens a login.
    if (stored.isEmpty())
        return false;

    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const qint64 iterations = parts.at(1).toLongLong(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations || !isHex(parts.at(2)) || !isHex(parts.at(3)))
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    if (expected.size() > kMaxHashBytes)
        return false;

    const QByteArray derived = derive(password, salt, int(iterations), expected.size());
    if (derived.isEmpty())
        return false;
    // In constant time, so that the answer's time tells nothing of the hash.
    return CRYPTO_memcmp(derived.constData(), expected.constData(), size_t(expected.size())) == 0;
}

QString TqzPasswordHash::StoredForm(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw EqzError(QStringLiteral("无法生成密码的随机盐值！"));
    const QByteArray hash = derive(password, salt, kIterations, kHashBytes);
    if (hash.isEmpty())
        throw EqzError(QStringLiteral("无法计算密码的散列值！"));
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool TqzPasswordHash::IsStoredForm(const QString &stored)
{
    return stored.startsWith(QLatin1String("pbkdf2$")) && stored.count(u'$') == 3;
}

bool TqzPasswordHash::SameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}
