#pragma once
// The reader's tests keep the files they read as seeds for the reader's
// fuzz target when QZ_XLS_CORPUS_DIR names a folder.

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

inline void SaveXlsSeed(const QByteArray &bytes)
{
    const QString dir = qEnvironmentVariable("QZ_XLS_CORPUS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) + ".xls");
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}
