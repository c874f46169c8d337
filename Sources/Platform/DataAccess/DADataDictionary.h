#pragma once
// The data dictionary: named field descriptions (type, size, label) that
// the fields of schemas refer to by name, so that a column such as REMARK
// is described once for every service.
//
//     <DataDictionary>
//       <Entry Name="REMARK" Type="String" Size="4000" DisplayLabel="备注" Description="备注"/>
//       <Entry Name="decimal" Type="Decimal" Size="18" Scale="4"/>
//     </DataDictionary>

#include "DATypes.h"

#include <QtCore/QList>

struct TDADictionaryEntry
{
    QString Name;
    TDADataType DataType = TDADataType::Unknown;
    int Size = 0;
    int Scale = 0;
    QString DisplayLabel;
    QString Description;
};

class TDADataDictionary
{
public:
    // Replaces an entry of the same name (names without regard to case).
    void Add(const TDADictionaryEntry &entry);
    const TDADictionaryEntry *Find(const QString &name) const;
    int Count() const { return int(m_entries.size()); }
    const TDADictionaryEntry &Entry(int index) const { return m_entries[index]; }
    void Clear() { m_entries.clear(); }

    // Raise EDAException on a document that is not a dictionary.
    void LoadFromXml(const QString &xml);
    void LoadFromFile(const QString &fileName);

private:
    QList<TDADictionaryEntry> m_entries;
};
