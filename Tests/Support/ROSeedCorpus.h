#pragma once
// Round-trip tests keep the messages they make as seeds for the message
// reader's fuzz target when QZ_RO_CORPUS_DIR names a folder.

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

inline void SaveSeedMessage(const QByteArray &bytes)
{
    const QString dir = qEnvironmentVariable("QZ_RO_CORPUS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}
