#pragma once
// Reading a compound document (the container of ".xls" files): its
// allocation tables, its directory and the streams in it, big or small.
// The file comes from outside: every sector number, size and count is
// checked, chains that loop or leave the file are refused, and nothing is
// read beyond the data.
//
//     const TXlsCompoundFile file(bytes);              // raises EcxXlsError
//     const QByteArray book = file.Stream({"Workbook", "Book"});

#include "cxXlsWorkbook.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class TXlsCompoundFile
{
public:
    // Raises EcxXlsError when the data is no compound document or its
    // tables are broken.
    explicit TXlsCompoundFile(const QByteArray &data);

    // Whether the data starts with the compound document's signature.
    static bool HasSignature(const QByteArray &data);

    // The names of the streams in the directory.
    QStringList StreamNames() const;
    // The first stream whose name is one of the names (without regard to
    // case, in the order given); raises EcxXlsError when there is none or
    // it cannot be read whole.
    QByteArray Stream(const QStringList &names) const;

private:
    struct Entry
    {
        QString name;
        quint8 type = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    QByteArray m_data;
    quint32 m_sectorSize = 512;
    quint32 m_miniSectorSize = 64;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;

    quint32 SectorCount() const;
    std::vector<quint32> Chain(quint32 start, const std::vector<quint32> &table, quint32 limit) const;
    QByteArray ReadChain(quint32 start, quint64 size) const;
    QByteArray ReadMiniChain(quint32 start, quint64 size) const;
};
