/*
 * Turns an XML library definition into tables for calls by name. Construction does all the work:
 * one pass over the elements collects services, enumerations and type names, then parameter types
 * are resolved, enumeration descriptions are built, and each service gets a table of its own and
 * inherited operations. The order matters, since the later stages take pointers into vectors that
 * the reading pass must have finished filling. Afterwards the object is only read, and Parse
 * shares one instance among callers with the same document.
 */
#include "TRODefinition.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QXmlStreamReader>

namespace {

// Declared as not returning, which lets flagOf end with this call instead of a value. Raised
// inside the constructor, it leaves no TRODefinition object behind.
[[noreturn]] void failDefinition(const QString &what)
{
    throw EROException(QStringLiteral("服务定义无效：%1").arg(what));
}

// The name tables of a definition are filled and searched through this key, so "GetTime" and
// "gettime" meet in one entry.
QString definitionKey(QStringView name)
{
    return name.toString().toLower();
}

// The wire types a definition names, by their names in lower case.
const QHash<QString, ROWireType> &scalarTypes()
{
    // Keys must be written in lower case, since lookups pass through definitionKey. addType
    // consults this table too, so a new entry also reserves its name: a document that defines a
    // structure called that is then refused.
    static const QHash<QString, ROWireType> types = {
        {QStringLiteral("string"), ROWireType::String},
        {QStringLiteral("utf8string"), ROWireType::Utf8String},
        {QStringLiteral("widestring"), ROWireType::WideString},
        {QStringLiteral("xml"), ROWireType::Xml},
        {QStringLiteral("integer"), ROWireType::Integer},
        {QStringLiteral("int64"), ROWireType::Int64},
        {QStringLiteral("double"), ROWireType::Double},
        {QStringLiteral("currency"), ROWireType::Currency},
        {QStringLiteral("datetime"), ROWireType::DateTime},
        {QStringLiteral("boolean"), ROWireType::Boolean},
        {QStringLiteral("variant"), ROWireType::Variant},
        {QStringLiteral("decimal"), ROWireType::Decimal},
        {QStringLiteral("binary"), ROWireType::Binary},
        {QStringLiteral("guid"), ROWireType::Guid},
    };
    return types;
}

// A missing attribute arrives as an empty string and counts as In. Unlike names, flags are matched
// in their exact case, so "out" is refused as unknown.
ROParamFlag flagOf(QStringView flag, const QString &where)
{
    if (flag.isEmpty() || flag == u"In")
        return ROParamFlag::In;
    if (flag == u"Out")
        return ROParamFlag::Out;
    if (flag == u"InOut")
        return ROParamFlag::InOut;
    if (flag == u"Result")
        return ROParamFlag::Result;
    failDefinition(QStringLiteral("%1 的参数方向 %2 未知").arg(where, flag));
}

} // namespace

// Looking at the front alone is enough because the constructor refuses a Result parameter in any
// other place. The pointer leads into params and is good only as long as the operation exists.
const RODefParam *RODefOperation::Result() const
{
    return !params.empty() && params.front().flag == ROParamFlag::Result ? &params.front() : nullptr;
}

// The document is read in one pass. Parameter types are only names at
// first, since a service may name a structure that the document defines
// after it; they are resolved against the type names once everything has
// been read.
TRODefinition::TRODefinition(const QByteArray &document)
{
    // One entry for each parameter, in the order read. param stays null until the whole document
    // is in; where keeps "Service.Operation" for the error message.
    struct Pending
    {
        RODefParam *param;
        QString typeName;
        QString where;
    };
    std::vector<Pending> pending;
    QHash<QString, std::pair<ROWireType, QString>> typeNames; // lower case -> kind, spelling
    QHash<QString, std::vector<RODefOperation>> ownOperations;

    QXmlStreamReader xml(document);
    QStringList path; // the open elements
    // Each of these is set while its element is open and null otherwise, which is how a nested
    // element finds its owner. The operation lies in a vector that may move when the next one is
    // added, but its end tag has cleared the pointer by then.
    RODefService *service = nullptr;
    RODefOperation *operation = nullptr;
    RODefEnum *enumeration = nullptr;
    const auto attribute = [&](const char *name) {
        return xml.attributes().value(QLatin1StringView(name)).toString();
    };
    // An attribute that is present but empty counts as missing, so names stored through this are
    // not empty.
    const auto required = [&](const char *name) {
        QString value = attribute(name);
        if (value.isEmpty())
            failDefinition(QStringLiteral("<%1> 缺少属性 %2").arg(xml.name(), QLatin1StringView(name)));
        return value;
    };
    // Structures, arrays and enumerations share one set of names with the built-in types: after a
    // structure "Color", an enumeration "color" is refused. That keeps the later lookup of a
    // DataType unambiguous.
    const auto addType = [&](ROWireType kind, const QString &name) {
        if (scalarTypes().contains(definitionKey(name)) || typeNames.contains(definitionKey(name)))
            failDefinition(QStringLiteral("类型 %1 重复定义").arg(name));
        typeNames.insert(definitionKey(name), {kind, name});
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"Service")
                service = nullptr;
            else if (xml.name() == u"Operation")
                operation = nullptr;
            else if (xml.name() == u"Enum")
                enumeration = nullptr;
            // The path must shrink on every end tag, also for elements that are otherwise ignored,
            // because every start tag extends it; the parent tests below would otherwise look at
            // the wrong element.
            path.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QString parent = path.isEmpty() ? QString() : path.last();
        path << name.toString();
        if (path.size() == 1) {
            if (name != u"Library")
                failDefinition(QStringLiteral("根元素应为 <Library>"));
            fLibrary = required("Name");
        } else if (name == u"Service" && parent == u"Services") {
            auto s = std::make_unique<RODefService>();
            s->name = required("Name");
            s->ancestor = attribute("Ancestor");
            if (fServiceByName.contains(definitionKey(s->name)))
                failDefinition(QStringLiteral("服务 %1 重复定义").arg(s->name));
            service = s.get();
            // A raw pointer can be kept here because the service lives on the heap: when fServices
            // grows, the unique_ptr moves and the service stays.
            fServiceByName.insert(definitionKey(s->name), s.get());
            fServices.push_back(std::move(s));
        } else if (name == u"Interface" && service) {
            service->interfaceID = QUuid::fromString(attribute("UID"));
        } else if (name == u"Operation" && service && parent == u"Interface") {
            RODefOperation &op = service->operations.emplace_back();
            op.service = service->name;
            op.name = required("Name");
            operation = &op;
        } else if (name == u"Parameter" && operation) {
            const QString where = operation->service + u'.' + operation->name;
            RODefParam p;
            p.name = required("Name");
            p.flag = flagOf(attribute("Flag"), where);
            // This catches a second Result as well, since the first one already fills the list.
            if (p.flag == ROParamFlag::Result && !operation->params.empty())
                failDefinition(QStringLiteral("%1 的 Result 必须是第一个参数").arg(where));
            operation->params.push_back(std::move(p));
            // The operation's parameters stay where they are until the
            // service is read: the address is taken once the list is whole.
            pending.push_back({nullptr, required("DataType"), where});
        } else if (name == u"Struct" && parent == u"Structs") {
            addType(ROWireType::Struct, required("Name"));
        } else if (name == u"Array" && parent == u"Arrays") {
            addType(ROWireType::Array, required("Name"));
        } else if (name == u"Enum" && parent == u"Enums") {
            auto e = std::make_unique<RODefEnum>();
            e->name = required("Name");
            addType(ROWireType::Enumeration, e->name);
            enumeration = e.get();
            fEnumByName.insert(definitionKey(e->name), e.get());
            fEnums.push_back(std::move(e));
        } else if (name == u"EnumValue" && enumeration) {
            enumeration->members.push_back(required("Name").toLatin1());
        }
    }
    // atEnd() is also true after a parse error, so a truncated document leaves the loop normally
    // and is caught here, before incomplete data is resolved.
    if (xml.hasError())
        failDefinition(QStringLiteral("第 %1 行：%2").arg(xml.lineNumber()).arg(xml.errorString()));

    // Pair every pending type with its parameter, in document order.
    size_t next = 0;
    // These loops visit the parameters in the order they were read, so a running index is enough:
    // with operations of two and one parameters, entries 0 and 1 go to the first and entry 2 to
    // the second. This needs exactly one pending entry for each stored parameter, and the lists
    // must not grow from here on, or the addresses would dangle.
    for (const auto &s : fServices)
        for (RODefOperation &op : s->operations)
            for (RODefParam &p : op.params)
                pending[next++].param = &p;
    for (const Pending &p : pending) {
        // A built-in type needs no more than its wire type; typeName stays empty.
        if (const auto scalar = scalarTypes().find(definitionKey(p.typeName)); scalar != scalarTypes().end()) {
            p.param->type = *scalar;
            continue;
        }
        const auto named = typeNames.find(definitionKey(p.typeName));
        if (named == typeNames.end())
            failDefinition(QStringLiteral("%1 的参数 %2 的类型 %3 未知").arg(p.where, p.param->name, p.typeName));
        // The spelling of the type's own definition replaces the parameter's: DataType "orderinfo"
        // becomes "OrderInfo" if the structure was defined so.
        p.param->type = named->first;
        p.param->typeName = named->second;
        if (p.param->type == ROWireType::Enumeration)
            p.param->enumType = fEnumByName.value(definitionKey(p.param->typeName));
    }
    // The description is a view: info spans memberNames, whose pointers lead into members. So
    // members must be complete first, and memberNames before info is made.
    for (const auto &e : fEnums) {
        if (e->members.empty())
            failDefinition(QStringLiteral("枚举 %1 没有成员").arg(e->name));
        for (const QByteArray &m : e->members)
            e->memberNames.push_back(m.constData());
        e->nameText = e->name.toLatin1();
        e->info = ROEnumInfo{e->nameText.constData(), e->memberNames};
    }
    for (const auto &s : fServices) {
        // No service may descend from itself.
        QStringList chain{s->name};
        // Walks up from the service and collects its line, C, B, A for a C that descends from B
        // and B from A. Without the test against names already in the chain, ancestors that form a
        // loop would keep this walk going forever.
        for (const RODefService *a = s.get(); !a->ancestor.isEmpty();) {
            a = FindService(a->ancestor);
            if (!a)
                failDefinition(QStringLiteral("服务 %1 的上级服务未知").arg(chain.last()));
            if (chain.contains(a->name, Qt::CaseInsensitive))
                failDefinition(QStringLiteral("服务 %1 的上级服务构成循环").arg(s->name));
            chain << a->name;
        }
        // Goes from the most distant ancestor down to the service itself. insert replaces an
        // existing entry, so an operation declared again wins over the inherited one.
        for (auto name = chain.crbegin(); name != chain.crend(); ++name)
            for (const RODefOperation &op : FindService(*name)->operations)
                s->operationsByName.insert(definitionKey(op.name), &op);
    }
}

TRODefinition::~TRODefinition() = default;

std::shared_ptr<const TRODefinition> TRODefinition::Parse(const QByteArray &document)
{
    // A generated library answers its definition from constant data: the
    // same bytes at the same address, told apart without comparing them.
    struct Entry
    {
        QByteArray document;
        std::shared_ptr<const TRODefinition> definition;
    };
    static QMutex lock;
    static std::vector<Entry> parsed;
    // The lock is held during the parsing too, so two threads that ask for the same new document
    // do not both read it.
    QMutexLocker locker(&lock);
    for (const Entry &e : parsed)
        if ((e.document.constData() == document.constData() && e.document.size() == document.size())
            || e.document == document)
            return e.definition;
    // A document that fails raises here, before anything is stored, so a later call parses it
    // again and raises again. Nothing removes entries, so a definition stays alive after its
    // callers have dropped it.
    auto definition = std::make_shared<const TRODefinition>(document);
    parsed.push_back({document, definition});
    return definition;
}

const RODefService *TRODefinition::FindService(QStringView name) const
{
    // value() answers a null pointer for a name that is not in the table.
    return fServiceByName.value(definitionKey(name));
}

// Inherited operations are found without walking the ancestors, because the constructor merged
// them into operationsByName. The service field of the answer still names the service that
// declares it.
const RODefOperation *TRODefinition::FindOperation(QStringView service, QStringView operation) const
{
    const RODefService *s = FindService(service);
    return s ? s->operationsByName.value(definitionKey(operation)) : nullptr;
}

// The service is looked up on its own first, so that an unknown service and an unknown operation
// get different messages.
const RODefOperation &TRODefinition::Operation(QStringView service, QStringView operation) const
{
    const RODefService *s = FindService(service);
    if (!s)
        throw EROException(QStringLiteral("服务器上没有服务 %1").arg(service));
    const RODefOperation *op = FindOperation(s->name, operation);
    if (!op)
        throw EROException(QStringLiteral("服务 %1 没有操作 %2").arg(s->name, operation));
    return *op;
}

const RODefEnum *TRODefinition::FindEnum(QStringView name) const
{
    return fEnumByName.value(definitionKey(name));
}
