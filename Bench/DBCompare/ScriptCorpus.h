#pragma once
// The script corpus of a parser's tests for the parser benchmarks: every
// "*.sql" file of a folder in name order, each as its lines, and the size
// of the text a parser reads (lines joined by CR LF, in UTF-8 bytes).

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <vector>

namespace dbcBench {

inline std::vector<QStringList> LoadScriptCorpus(const QString &Folder)
{
    std::vector<QStringList> all;
    const QDir dir(Folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all.push_back(QString::fromUtf8(f.readAll()).split(u'\n'));
    }
    return all;
}

inline qint64 ScriptCorpusBytes(const std::vector<QStringList> &Corpus)
{
    qint64 bytes = 0;
    for (const QStringList &s : Corpus)
        bytes += s.join(QStringLiteral("\r\n")).toUtf8().size();
    return bytes;
}

} // namespace dbcBench
