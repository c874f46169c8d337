#pragma once
// The script corpus of a dialect's parser tests, for the parser
// benchmarks: every *.sql file of a folder as script lines, in name order,
// and its size as UTF-8 text.

#include "dbcCustomSQLExec.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <vector>

namespace dbcBench {

inline std::vector<QStringList> LoadScriptCorpus(const QString &Folder)
{
    std::vector<QStringList> all;
    const QDir dir(Folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all.push_back(ScriptLinesFromBytes(f.readAll()));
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
