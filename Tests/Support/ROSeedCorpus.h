#pragma once
// Round-trip tests keep the inputs they make as seeds for a reader's fuzz
// target when an environment variable names a folder: QZ_RO_CORPUS_DIR for
// the message reader (SaveSeedMessage), another for each other reader
// (SaveSeedFile).

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

// The bytes under their digest (and the suffix) in the folder the variable
// names; nothing when it is unset.
inline void SaveSeedFile(const char *variable, const QByteArray &bytes, const QString &suffix = QString())
{
    const QString dir = qEnvironmentVariable(variable);
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) + suffix);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline void SaveSeedMessage(const QByteArray &bytes)
{
    SaveSeedFile("QZ_RO_CORPUS_DIR", bytes);
}
