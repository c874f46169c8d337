/*
 * Builds a schema of datasets, commands and relationships from XML or from code, and looks its
 * entries up by name. Both ways in end at the Add methods, which run the matching check, refuse a
 * name already held and only then store the entry. The checks also tidy what they are given: they
 * trim procedure names, bring key lists and field flags into agreement and replace dataset names
 * by the spelling the schema uses. Relationships are checked against the datasets already stored,
 * so the datasets have to be added first. Problems are raised as exceptions that name the entry
 * concerned.
 */
#include "DASchema.h"

#include "DADataDictionary.h"
#include "DAError.h"
#include "DASqlText_p.h"
#include "DAXml_p.h"

#include <QtCore/QSet>

namespace {

// Returns the first match, or null. The pointer leads into the list itself, so it holds only until
// that list is changed.
template<typename T>
const T *findByName(const QList<T> &list, const QString &name)
{
    for (const T &item : list) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

// Being noreturn, it lets callers such as statementType end on a failure without returning a
// value, and lets code after a failed test rely on that test.
[[noreturn]] void fail(const QString &what, const QString &name, const QString &problem)
{
    throw EDAException(QStringLiteral("%1 '%2': %3").arg(what, name, problem));
}

void checkName(const QString &what, const QString &owner, const QString &name)
{
    try {
        // Called only for the exception it throws on a bad name; the normalized form is dropped
        // and the name stays as written. The error is raised anew so that the message tells which
        // entry holds the name.
        DASqlText::NormalizeIdentifier(name);
    } catch (const EDAException &) {
        fail(what, owner, QStringLiteral("'%1' is not a valid name").arg(name));
    }
}

void checkParams(const QString &what, const QString &owner, const QList<TDAParamDef> &params)
{
    QSet<QString> seen;
    for (const TDAParamDef &p : params) {
        if (!DASqlText::IsPlainIdentifier(p.Name))
            fail(what, owner, QStringLiteral("'%1' is not a valid parameter name").arg(p.Name));
        // Compared in upper case because TDAParamList finds names without regard to case: "Id" and
        // "ID" would be one parameter there, and its Add would silently keep the first
        // declaration.
        if (seen.contains(p.Name.toUpper()))
            fail(what, owner, QStringLiteral("parameter %1 is declared twice").arg(p.Name));
        seen.insert(p.Name.toUpper());
    }
}

TDAStatementType statementType(const QDomElement &e, const QString &what, const QString &name)
{
    // Without the attribute the statement is SQL. An attribute that is present but blank matches
    // none of the types and is refused.
    const QString t = e.attribute(QStringLiteral("Type"), QStringLiteral("SQL")).trimmed();
    if (t.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0)
        return TDAStatementType::SQL;
    if (t.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0)
        return TDAStatementType::Table;
    if (t.compare(QLatin1String("StoredProcedure"), Qt::CaseInsensitive) == 0)
        return TDAStatementType::StoredProcedure;
    fail(what, name, QStringLiteral("unknown statement type '%1'").arg(t));
}

QList<TDAParamDef> readParams(const QDomElement &owner, const QString &what, const QString &name)
{
    QList<TDAParamDef> params;
    for (const QDomElement &e : DAXml::Children(owner.firstChildElement(QStringLiteral("Params")), QStringLiteral("Param"))) {
        TDAParamDef p;
        p.Name = e.attribute(QStringLiteral("Name")).trimmed();
        p.DataType = DAXml::Type(e);
        p.Size = DAXml::Int(e, QStringLiteral("Size"), 0);
        p.Scale = DAXml::Int(e, QStringLiteral("Scale"), 0);
        // A parameter without a direction is an input. Lower case here lets the comparisons below
        // use plain equality, so "InOut" and "INOUT" both match.
        const QString dir = e.attribute(QStringLiteral("Direction"), QStringLiteral("In")).trimmed().toLower();
        if (dir == u"in" || dir == u"input")
            p.Direction = TDAParamDirection::Input;
        else if (dir == u"out" || dir == u"output")
            p.Direction = TDAParamDirection::Output;
        else if (dir == u"inout" || dir == u"inputoutput")
            p.Direction = TDAParamDirection::InputOutput;
        else if (dir == u"result")
            p.Direction = TDAParamDirection::Result;
        else
            fail(what, name, QStringLiteral("unknown direction '%1' of parameter %2").arg(dir, p.Name));
        // The presence of the attribute counts, not its text: Default="" is handled as an empty
        // text, while a missing attribute leaves the default null.
        if (e.hasAttribute(QStringLiteral("Default"))) {
            const QString text = e.attribute(QStringLiteral("Default"));
            try {
                // Converting now reports an unsuitable default when the schema is read, under the
                // name of its dataset or command, instead of later when a TDAParam is built from
                // the definition. An undeclared type has nothing to convert to, so the text is
                // kept.
                p.DefaultValue = p.DataType == TDADataType::Unknown ? QVariant(text)
                                                                    : TDAValue::Coerce(text, p.DataType, p.Scale);
            } catch (const EDAException &error) {
                fail(what, name, error.Message());
            }
        }
        params << p;
    }
    return params;
}

QList<TDAFieldDef> readFields(const QDomElement &owner, const QString &name, const TDADataDictionary *dictionary)
{
    QList<TDAFieldDef> fields;
    for (const QDomElement &e : DAXml::Children(owner.firstChildElement(QStringLiteral("Fields")), QStringLiteral("Field"))) {
        TDAFieldDef f;
        f.Name = e.attribute(QStringLiteral("Name")).trimmed();
        if (e.hasAttribute(QStringLiteral("Dictionary"))) {
            const QString entryName = e.attribute(QStringLiteral("Dictionary")).trimmed();
            // Without a dictionary no entry can be found, so a field that refers to one fails the
            // load instead of ending up without a type.
            const TDADictionaryEntry *entry = dictionary ? dictionary->Find(entryName) : nullptr;
            if (!entry)
                fail(QStringLiteral("Dataset"), name,
                     QStringLiteral("field %1 names the unknown dictionary entry '%2'").arg(f.Name, entryName));
            f.DataType = entry->DataType;
            f.Size = entry->Size;
            f.Scale = entry->Scale;
            f.DisplayLabel = entry->DisplayLabel;
            f.Description = entry->Description;
        }
        // Read only when given, since DAXml::Type has no fallback argument and would replace the
        // type taken from the dictionary.
        if (e.hasAttribute(QStringLiteral("Type")))
            f.DataType = DAXml::Type(e);
        // The dictionary's values serve as fallbacks here: with an entry of size 20, a field
        // without Size keeps 20 and one with Size="50" gets 50. The same holds for scale, label
        // and description.
        f.Size = DAXml::Int(e, QStringLiteral("Size"), f.Size);
        f.Scale = DAXml::Int(e, QStringLiteral("Scale"), f.Scale);
        // These three flags come from the field element alone; a dictionary entry does not supply
        // them. A field is written back unless it says otherwise.
        f.Required = DAXml::Bool(e, QStringLiteral("Required"), false);
        f.InPrimaryKey = DAXml::Bool(e, QStringLiteral("Key"), false);
        f.LogChanges = DAXml::Bool(e, QStringLiteral("WriteBack"), true);
        f.DisplayLabel = e.attribute(QStringLiteral("DisplayLabel"), f.DisplayLabel);
        f.Description = e.attribute(QStringLiteral("Description"), f.Description);
        fields << f;
    }
    return fields;
}


// Takes the dataset by reference because it completes it as well as checking it: the procedure
// name is trimmed, and KeyFields and the fields' InPrimaryKey flags are made to agree.
void check(TDASchemaDataTable &d)
{
    const QString what = QStringLiteral("Dataset");
    if (d.Name.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A dataset of the schema has no name"));
    switch (d.StatementType) {
    case TDAStatementType::SQL:
        if (d.SQL.trimmed().isEmpty())
            fail(what, d.Name, QStringLiteral("no SQL statement"));
        break;
    case TDAStatementType::Table:
        if (d.TargetTable.trimmed().isEmpty())
            fail(what, d.Name, QStringLiteral("a table dataset needs its target table"));
        break;
    case TDAStatementType::StoredProcedure:
        if (!DASqlText::IsPlainIdentifier(d.Procedure.trimmed()))
            fail(what, d.Name, QStringLiteral("'%1' is not a valid procedure name").arg(d.Procedure));
        d.Procedure = d.Procedure.trimmed();
        break;
    }
    // For SQL and stored procedure datasets the target table is optional, but one that is given
    // must be a valid name.
    if (!d.TargetTable.isEmpty())
        checkName(what, d.Name, d.TargetTable);
    QSet<QString> seen;
    for (TDAFieldDef &f : d.Fields) {
        if (f.Name.isEmpty() || seen.contains(f.Name.toUpper()))
            fail(what, d.Name, QStringLiteral("empty or repeated field name '%1'").arg(f.Name));
        seen.insert(f.Name.toUpper());
        // Keys may be declared on the dataset or on the field, and this loop and the next merge
        // the two. With KeyFields holding ID and a field Code flagged as key, Code is appended
        // here, giving ID, Code; the next loop then flags the ID field. IsKeyField keeps a key
        // declared both ways from being listed twice.
        if (f.InPrimaryKey && !d.IsKeyField(f.Name))
            d.KeyFields << f.Name;
    }
    // Runs after the fields have added their keys, so those names are checked too. A key that
    // matches no declared field is accepted, which lets a dataset name its keys without listing
    // fields.
    for (const QString &k : d.KeyFields) {
        checkName(what, d.Name, k);
        for (TDAFieldDef &f : d.Fields) {
            if (f.Name.compare(k, Qt::CaseInsensitive) == 0)
                f.InPrimaryKey = true;
        }
    }
    checkParams(what, d.Name, d.Params);
}

void check(TDASchemaCommand &c)
{
    const QString what = QStringLiteral("Command");
    if (c.Name.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A command of the schema has no name"));
    // Refused before the other tests, which leaves SQL and stored procedures as the only kinds
    // they need to handle.
    if (c.StatementType == TDAStatementType::Table)
        fail(what, c.Name, QStringLiteral("a command is an SQL statement or a stored procedure"));
    if (c.StatementType == TDAStatementType::SQL && c.SQL.trimmed().isEmpty())
        fail(what, c.Name, QStringLiteral("no SQL statement"));
    if (c.StatementType == TDAStatementType::StoredProcedure) {
        if (!DASqlText::IsPlainIdentifier(c.Procedure.trimmed()))
            fail(what, c.Name, QStringLiteral("'%1' is not a valid procedure name").arg(c.Procedure));
        c.Procedure = c.Procedure.trimmed();
    }
    checkParams(what, c.Name, c.Params);
}

// Needs the schema because a relationship is valid only in terms of the datasets stored there.
void check(const TDASchema &schema, TDASchemaRelationship &r)
{
    const QString what = QStringLiteral("Relationship");
    if (r.Name.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A relationship of the schema has no name"));
    // The names the schema knows them by.
    for (QString *dataset : {&r.MasterDataset, &r.DetailDataset}) {
        // The loop walks over pointers so that it can write back: a relationship that says
        // "orders" for a dataset stored as "Orders" leaves here saying "Orders".
        const TDASchemaDataTable *d = schema.FindDataset(*dataset);
        if (!d)
            fail(what, r.Name, QStringLiteral("the schema has no dataset '%1'").arg(*dataset));
        *dataset = d->Name;
    }
    // Master and detail fields are paired by position, so two master fields with one detail field
    // are refused, and so is a relationship without fields.
    if (r.MasterFields.isEmpty() || r.MasterFields.size() != r.DetailFields.size())
        fail(what, r.Name, QStringLiteral("it needs as many detail fields as master fields, at least one"));
    // Only the form of the names is checked, not whether the datasets declare such fields, since a
    // dataset may have no field list.
    for (const QString &f : r.MasterFields + r.DetailFields)
        checkName(what, r.Name, f);
}

void load(TDASchema &schema, const QDomDocument &doc, const TDADataDictionary *dictionary)
{
    const QDomElement root = doc.documentElement();
    // Tested before Clear, so a document of another kind leaves the schema's present content
    // alone. From Clear on, the old content is gone and the entries go in one at a time.
    if (root.tagName() != u"Schema")
        throw EDAException(QStringLiteral("Not a schema: the root is <%1>").arg(root.tagName()));
    schema.Clear();
    schema.SetName(root.attribute(QStringLiteral("Name")));
    for (const QDomElement &e : DAXml::Children(root.firstChildElement(QStringLiteral("Datasets")), QStringLiteral("Dataset"))) {
        TDASchemaDataTable d;
        d.Name = e.attribute(QStringLiteral("Name")).trimmed();
        d.StatementType = statementType(e, QStringLiteral("Dataset"), d.Name);
        d.ConnectionName = e.attribute(QStringLiteral("Connection"));
        d.SQL = DAXml::ChildText(e, QStringLiteral("SQL")).trimmed();
        d.TargetTable = e.attribute(QStringLiteral("TargetTable")).trimmed();
        d.Procedure = e.attribute(QStringLiteral("Procedure")).trimmed();
        d.KeyFields = DASqlText::SplitNames(e.attribute(QStringLiteral("KeyFields")));
        d.Filter = DAXml::ChildText(e, QStringLiteral("Filter")).trimmed();
        d.GroupBy = DAXml::ChildText(e, QStringLiteral("GroupBy")).trimmed();
        d.OrderBy = DAXml::ChildText(e, QStringLiteral("OrderBy")).trimmed();
        d.Fields = readFields(e, d.Name, dictionary);
        d.Params = readParams(e, QStringLiteral("Dataset"), d.Name);
        // AddDataset does the checking, so a dataset read from XML meets the same rules as one
        // added from code. It is moved in and must not be used after this.
        schema.AddDataset(std::move(d));
    }
    for (const QDomElement &e : DAXml::Children(root.firstChildElement(QStringLiteral("Commands")), QStringLiteral("Command"))) {
        TDASchemaCommand c;
        c.Name = e.attribute(QStringLiteral("Name")).trimmed();
        c.StatementType = statementType(e, QStringLiteral("Command"), c.Name);
        c.ConnectionName = e.attribute(QStringLiteral("Connection"));
        c.SQL = DAXml::ChildText(e, QStringLiteral("SQL")).trimmed();
        c.Procedure = e.attribute(QStringLiteral("Procedure")).trimmed();
        // A command is closed to clients unless the schema opens it explicitly.
        c.ClientCallable = DAXml::Bool(e, QStringLiteral("ClientCallable"), false);
        c.Params = readParams(e, QStringLiteral("Command"), c.Name);
        schema.AddCommand(std::move(c));
    }
    // Read last, wherever the element stands in the document, because AddRelationship looks up
    // both datasets.
    for (const QDomElement &e :
         DAXml::Children(root.firstChildElement(QStringLiteral("Relationships")), QStringLiteral("Relationship"))) {
        TDASchemaRelationship r;
        r.Name = e.attribute(QStringLiteral("Name")).trimmed();
        r.MasterDataset = e.attribute(QStringLiteral("MasterDataset")).trimmed();
        r.MasterFields = DASqlText::SplitNames(e.attribute(QStringLiteral("MasterFields")));
        r.DetailDataset = e.attribute(QStringLiteral("DetailDataset")).trimmed();
        r.DetailFields = DASqlText::SplitNames(e.attribute(QStringLiteral("DetailFields")));
        schema.AddRelationship(std::move(r));
    }
}

} // namespace

const TDAFieldDef *TDASchemaDataTable::FindField(const QString &name) const
{
    return findByName(Fields, name);
}

bool TDASchemaDataTable::IsKeyField(const QString &name) const
{
    return KeyFields.contains(name, Qt::CaseInsensitive);
}

void TDASchema::LoadFromXml(const QString &xml, const TDADataDictionary *dictionary)
{
    // The document is parsed before load starts, so an exception from parsing leaves the schema as
    // it was. The dictionary may be null as long as no field refers to an entry.
    load(*this, DAXml::Parse(xml, QStringLiteral("schema")), dictionary);
}

void TDASchema::LoadFromFile(const QString &fileName, const TDADataDictionary *dictionary)
{
    load(*this, DAXml::ParseFile(fileName, QStringLiteral("schema")), dictionary);
}

void TDASchema::Clear()
{
    m_name.clear();
    m_datasets.clear();
    m_commands.clear();
    m_relationships.clear();
}

// Taken by value because check alters it before it is stored. Adding may move the stored datasets,
// so pointers from FindDataset must not be kept across this call.
void TDASchema::AddDataset(TDASchemaDataTable dataset)
{
    check(dataset);
    if (FindDataset(dataset.Name))
        fail(QStringLiteral("Dataset"), dataset.Name, QStringLiteral("the schema holds it twice"));
    m_datasets << std::move(dataset);
}

void TDASchema::AddCommand(TDASchemaCommand command)
{
    check(command);
    if (FindCommand(command.Name))
        fail(QStringLiteral("Command"), command.Name, QStringLiteral("the schema holds it twice"));
    m_commands << std::move(command);
}

void TDASchema::AddRelationship(TDASchemaRelationship relationship)
{
    check(*this, relationship);
    if (FindRelationship(relationship.Name))
        fail(QStringLiteral("Relationship"), relationship.Name, QStringLiteral("the schema holds it twice"));
    m_relationships << std::move(relationship);
}

const TDASchemaRelationship *TDASchema::FindRelationship(const QString &name) const
{
    return findByName(m_relationships, name.trimmed());
}

const TDASchemaDataTable *TDASchema::FindDataset(const QString &name) const
{
    // Blanks around the name asked for are ignored, as is letter case, so " orders " finds
    // "Orders".
    return findByName(m_datasets, name.trimmed());
}

// For callers that cannot go on without the dataset: where FindDataset answers null, this throws,
// and the exception carries the kind and the name so that a handler need not take the message
// apart.
const TDASchemaDataTable &TDASchema::DatasetByName(const QString &name) const
{
    if (const TDASchemaDataTable *d = FindDataset(name))
        return *d;
    throw EDANotInSchema(EDANotInSchema::Kind::Dataset, name,
                         QStringLiteral("Dataset '%1' not found in schema '%2'").arg(name, m_name));
}

QStringList TDASchema::DatasetNames() const
{
    QStringList names;
    for (const TDASchemaDataTable &d : m_datasets)
        names << d.Name;
    return names;
}

const TDASchemaCommand *TDASchema::FindCommand(const QString &name) const
{
    return findByName(m_commands, name.trimmed());
}

const TDASchemaCommand &TDASchema::CommandByName(const QString &name) const
{
    // The reference returned leads into the schema's own list and ends with the next Clear, load
    // or AddCommand.
    if (const TDASchemaCommand *c = FindCommand(name))
        return *c;
    throw EDANotInSchema(EDANotInSchema::Kind::Command, name,
                         QStringLiteral("Command '%1' not found in schema '%2'").arg(name, m_name));
}

QStringList TDASchema::CommandNames() const
{
    // Names come in the order the commands were added, which after a load is their order in the
    // document.
    QStringList names;
    for (const TDASchemaCommand &c : m_commands)
        names << c.Name;
    return names;
}
