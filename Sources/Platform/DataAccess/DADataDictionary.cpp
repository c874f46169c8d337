/*
 * Keeps field descriptions in a flat list and fills it from XML. Both load methods parse their
 * source into a document and hand it to one static function, which checks the root, empties the
 * dictionary and passes each entry through Add, so loaded entries obey the same name rules as
 * those added by code.
 */
#include "DADataDictionary.h"

#include "DAError.h"
#include "DAXml_p.h"

void TDADataDictionary::Add(const TDADictionaryEntry &entry)
{
    if (entry.Name.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A data dictionary entry needs a name"));
    for (TDADictionaryEntry &e : m_entries) {
        if (e.Name.compare(entry.Name, Qt::CaseInsensitive) == 0) {
            // Overwriting in place keeps the entry's index.
            e = entry;
            return;
        }
    }
    m_entries << entry;
}

// The pointer leads into the list itself, so it holds only until the dictionary next changes.
const TDADictionaryEntry *TDADataDictionary::Find(const QString &name) const
{
    for (const TDADictionaryEntry &e : m_entries) {
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

static void load(TDADataDictionary &dictionary, const QDomDocument &doc)
{
    const QDomElement root = doc.documentElement();
    if (root.tagName() != u"DataDictionary")
        throw EDAException(QStringLiteral("Not a data dictionary: the root is <%1>").arg(root.tagName()));
    // Cleared only after the root check: a document of another kind leaves the present entries
    // alone.
    dictionary.Clear();
    for (const QDomElement &e : DAXml::Children(root, QStringLiteral("Entry"))) {
        TDADictionaryEntry entry;
        entry.Name = e.attribute(QStringLiteral("Name")).trimmed();
        entry.DataType = DAXml::Type(e);
        entry.Size = DAXml::Int(e, QStringLiteral("Size"), 0);
        entry.Scale = DAXml::Int(e, QStringLiteral("Scale"), 0);
        entry.DisplayLabel = e.attribute(QStringLiteral("DisplayLabel"));
        entry.Description = e.attribute(QStringLiteral("Description"));
        if (entry.DataType == TDADataType::Unknown)
            throw EDAException(QStringLiteral("Data dictionary entry '%1' has no type").arg(entry.Name));
        dictionary.Add(entry);
    }
}

void TDADataDictionary::LoadFromXml(const QString &xml)
{
    load(*this, DAXml::Parse(xml, QStringLiteral("data dictionary")));
}

void TDADataDictionary::LoadFromFile(const QString &fileName)
{
    load(*this, DAXml::ParseFile(fileName, QStringLiteral("data dictionary")));
}
