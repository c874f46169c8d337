/*
 * Makes model objects, sets their names and fields, files them in the side and then links them to
 * what they use. Links are found by name through Find, which throws for an unknown name, so a
 * fixture has to build tables before their keys and indexes, and used objects before their users.
 * Bodies are stored as plain text and not searched for names, so dependencies have to be given as
 * Uses. The objects are made with new and left to the side once filed; Table and Grant delete
 * theirs when the side does not take it.
 */
#include "FixtureBuilder.h"

#include "TestText.h"

#include <stdexcept>

namespace {

using TestSupport::Text;

} // namespace

// The name is not copied, since a field gets it when it is added. Nullable is the reverse of the
// column's notNull, so a plain Col gives a nullable field.
void FixtureBuilder::Fill(TFldData *field, const Col &col)
{
    field->FieldType = col.type;
    field->Length = col.length;
    field->Precision = col.precision;
    field->Scale = col.scale;
    field->Nullable = !col.notNull;
    field->DefaultValue = col.def;
    field->Body = col.computed;
    field->Description = col.description;
    field->Domain = col.domain;
    field->Check = col.check;
    field->CharSet = col.charSet;
}

// The sizes and clauses go into the domain's type column, which is filled like a table field; the
// name of type is not used.
TDmnData *FixtureBuilder::Domain(const char *name, const Col &type)
{
    auto domain = new TDmnData(&m_side);
    domain->SetObjName(Text(name));
    Fill(domain->TypeColumn(), type);
    m_side.AddObj(domain, true);
    return domain;
}

// Tables first, then views, then procedures: an object is used by name.
TDbObj *FixtureBuilder::Find(const QString &name) const
{
    // Functions and domains are tried after these, so a table hides a procedure, function or
    // domain of the same name.
    if (TDbObj *o = m_side.GetTable(name))
        return o;
    if (TDbObj *o = m_side.GetView(name))
        return o;
    if (TDbObj *o = m_side.GetProcedure(name))
        return o;
    if (TDbObj *o = m_side.GetFunction(name))
        return o;
    if (TDbObj *o = m_side.GetDomain(name))
        return o;
    // Throwing makes a misspelt or not yet built name stop the fixture at once, where a null would
    // go on into LinkDepend.
    throw std::logic_error("fixture: no object " + name.toStdString());
}

// A use without columns makes one link to the whole object; a use with columns makes one link per
// column and none to the whole. Uses("T") gives one link, Uses("T", {"A", "B"}) gives two.
void FixtureBuilder::Link(TDbObj *obj, std::initializer_list<Uses> uses)
{
    for (const Uses &u : uses) {
        TDbObj *target = Find(u.object);
        if (u.fields.isEmpty())
            m_side.LinkDepend(obj, target);
        for (const QString &f : u.fields)
            m_side.LinkDepend(obj, target, f);
    }
}

TTblData *FixtureBuilder::Table(const char *name, const std::vector<Col> &columns)
{
    auto table = new TTblData(&m_side);
    table->SetObjName(Text(name));
    for (const Col &c : columns)
        Fill(table->AddField(c.name), c);
    // A refused table is deleted and the caller gets null. The domain links are made only after
    // this point, so none can point from a deleted table.
    if (!m_side.AddObj(table, false)) {
        delete table;
        return nullptr;
    }
    // Domains are looked up now, so they have to be in the side before the table that uses them.
    for (const Col &c : columns)
        if (!c.domain.isEmpty())
            m_side.LinkDepend(table, m_side.GetDomain(c.domain), c.name);
    return table;
}

// Also the base of ForeignKey, which passes ctFKey. Each column gives one link from the key to its
// table.
TCtrData *FixtureBuilder::Key(const char *name, const char *table, QStringList fields, TConstraintType type)
{
    auto key = new TCtrData(&m_side);
    key->SetObjName(Text(name));
    key->SetCtType(type);
    key->TblName = Text(table);
    key->Fields = fields;
    m_side.AddObj(key, true);
    for (const QString &f : fields)
        m_side.LinkDepend(key, Find(Text(table)), f);
    return key;
}

TCtrData *FixtureBuilder::ForeignKey(const char *name, const char *table, QStringList fields, const char *refTable,
                                     QStringList refFields)
{
    // Key has already filed the constraint and linked it to its own columns when the referenced
    // table and columns are set here.
    TCtrData *fk = Key(name, table, fields, ctFKey);
    fk->RefTblName = Text(refTable);
    fk->RefFlds = refFields;
    // A foreign key depends on the key that holds the referenced columns.
    for (int i = 0; i < m_side.Constraints().Count(); ++i) {
        auto c = static_cast<TCtrData *>(m_side.Constraints().Object(i));
        // The lists have to agree in order too: a key on A, B is not found for a reference to B,
        // A. Every match is linked, and with no match the foreign key stays without this link and
        // no error is raised, so the referenced key has to be built first.
        if ((c->CtType == ctPKey || c->CtType == ctUnique) && c->TblName == fk->RefTblName && c->Fields == refFields)
            m_side.LinkDepend(fk, c);
    }
    return fk;
}

TIdxData *FixtureBuilder::Index(const char *name, const char *table, QStringList fields, bool unique)
{
    auto index = new TIdxData(&m_side);
    index->SetObjName(Text(name));
    index->TblName = Text(table);
    // The columns are added as segments in the order given, and then linked one by one once the
    // index is filed.
    for (const QString &f : fields)
        index->AddFld(f);
    index->Unique = unique;
    m_side.AddObj(index, true);
    for (const QString &f : fields)
        m_side.LinkDepend(index, Find(Text(table)), f);
    return index;
}

TViwData *FixtureBuilder::View(const char *name, QStringList columns, const char *body, std::initializer_list<Uses> uses)
{
    auto view = new TViwData(&m_side);
    view->SetObjName(Text(name));
    for (const QString &c : columns)
        view->AddField(c);
    view->Body = Text(body);
    m_side.AddObj(view, true);
    Link(view, uses);
    return view;
}

TPrcData *FixtureBuilder::Procedure(const char *name, std::initializer_list<Col> inputs, std::initializer_list<Col> outputs,
                                    const char *body, std::initializer_list<Uses> uses)
{
    auto proc = new TPrcData(&m_side);
    proc->SetObjName(Text(name));
    for (const Col &c : inputs)
        Fill(proc->AddParam(c.name, ioIn), c);
    for (const Col &c : outputs)
        Fill(proc->AddParam(c.name, ioOut), c);
    proc->Body = Text(body);
    m_side.AddObj(proc, true);
    Link(proc, uses);
    return proc;
}

// Functions share the class of procedures and are told apart by IsFunction. The result is held as
// the single output parameter, added after the inputs.
TPrcData *FixtureBuilder::Function(const char *name, std::initializer_list<Col> inputs, Col result, const char *body,
                                   std::initializer_list<Uses> uses)
{
    auto f = new TPrcData(&m_side);
    f->SetObjName(Text(name));
    f->IsFunction = true;
    for (const Col &c : inputs)
        Fill(f->AddParam(c.name, ioIn), c);
    Fill(f->AddParam(result.name, ioOut), result);
    f->Body = Text(body);
    m_side.AddObj(f, true);
    Link(f, uses);
    return f;
}

TUdfData *FixtureBuilder::Udf(const char *name, const char *module, const char *entry, std::initializer_list<Col> args,
                              Col result)
{
    auto f = new TUdfData(&m_side);
    f->SetObjName(Text(name));
    f->ModuleName = Text(module);
    f->EntryPoint = Text(entry);
    // Arguments are added without a name, so the names in args are dropped. The result goes to a
    // field of its own and not among the parameters, unlike in Function.
    for (const Col &c : args)
        Fill(f->AddParam(), c);
    Fill(&f->ResultFld, result);
    m_side.AddObj(f, true);
    return f;
}

TTrgData *FixtureBuilder::Trigger(const char *name, const char *owner, int type, const char *body,
                                  std::initializer_list<Uses> uses)
{
    auto trigger = new TTrgData(&m_side);
    trigger->SetObjName(Text(name));
    trigger->SetOwnName(Text(owner));
    trigger->TrgType = type;
    trigger->Body = Text(body);
    m_side.AddObj(trigger, true);
    // The owner is not looked up through Find, so an unknown one does not throw: the trigger then
    // keeps just the owner's name and gets no link to it.
    if (trigger->OwnObj)
        m_side.LinkDepend(trigger, trigger->OwnObj);
    Link(trigger, uses);
    return trigger;
}

TGnrData *FixtureBuilder::Generator(const char *name)
{
    auto gen = new TGnrData(&m_side);
    gen->SetObjName(Text(name));
    m_side.AddObj(gen, true);
    return gen;
}

TGntData *FixtureBuilder::Grant(TGrantPrivilegeSet privileges, const char *object, int objectType, const char *grantee,
                                QStringList columns)
{
    auto grant = new TGntData(&m_side);
    grant->Privileges = privileges;
    grant->ObjectName = Text(object);
    grant->ObjectType = objectType;
    grant->Grantee = Text(grantee);
    grant->Columns = columns;
    // Callers get what AddGrant returns and not the object made above. On null the side has not
    // taken the grant, so it is deleted here.
    TGntData *filed = m_side.AddGrant(grant);
    if (!filed)
        delete grant;
    return filed;
}

TExcData *FixtureBuilder::Exception(const char *name, const char *message)
{
    auto e = new TExcData(&m_side);
    e->SetObjName(Text(name));
    e->Message = Text(message);
    m_side.AddObj(e, true);
    return e;
}

TRolData *FixtureBuilder::Role(const char *name, TUserType type)
{
    auto role = new TRolData(&m_side);
    role->SetObjName(Text(name));
    role->UserType = type;
    m_side.AddObj(role, true);
    return role;
}
