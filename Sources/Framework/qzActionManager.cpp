/*
 * Holds the registered actions in an id map that owns the descriptors, with name and class maps
 * and a factory list pointing at them. Registering refuses a taken id or name, while replacing
 * removes the holders first; both then go through add, which fills the containers together.
 * Lookups by name, id, class or bill type code find a descriptor, and the smaller getters read
 * from it. Unregistering destroys the descriptor, so a pointer obtained earlier is valid only
 * until then.
 */
#include "qzActionManager.h"

#include "AnsiCodePage.h"
#include "HYModule.h"
#include "qzExceptions.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcActions, "qz.client")

} // namespace

TqzActionManager::TqzActionManager(QObject *owner) : m_owner(owner) {}

TqzActionManager::~TqzActionManager() = default;

// Compares instead of subtracting, because the difference of two 64-bit ids can overflow and need
// not fit an int.
int TqzActionManager::ActionIdCompare(qint64 a, qint64 b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}

// QString::compare promises only the sign of its result, so it is reduced to 1, 0 or -1; "ABC" and
// "abc" give 0.
int TqzActionManager::ActionNameCompare(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// A second action under a registered id or name would make one of the two
// unreachable by that key and the other's permits or menu entry wrong, so
// both are refused; the log names the two classes for the module's author.
TqzActionDescriptor *TqzActionManager::RegisterAction(qint64 id, const QString &name,
                                                      const TqzActionClass &actionClass,
                                                      const QMetaObject *formClass, TqzActionType actionType)
{
    if (const auto found = m_ids.find(id); found != m_ids.end()) {
        // The four strings go in with a single arg call, so a marker such as "%4" inside an
        // action's name is not itself replaced.
        qCWarning(lcActions).noquote() << QStringLiteral("功能 %1 \"%2\"（%3）未注册：编号已由 \"%4\"（%5）注册")
                                              .arg(id)
                                              .arg(name, actionClass.ClassName, found->second->Name,
                                                   found->second->PluginName);
        return nullptr;
    }
    // Reached only when the id is free, so an action clashing on both keys is logged for its id
    // alone. Either refusal leaves the containers unchanged.
    if (const auto found = m_names.find(name); found != m_names.end()) {
        qCWarning(lcActions).noquote() << QStringLiteral("功能 %1 \"%2\"（%3）未注册：名称已由 %4（%5）注册")
                                              .arg(id)
                                              .arg(name, actionClass.ClassName)
                                              .arg(found->second->Id)
                                              .arg(found->second->PluginName);
        return nullptr;
    }
    return add(id, name, actionClass, formClass, actionType);
}

TqzActionDescriptor *TqzActionManager::ReplaceAction(qint64 id, const QString &name,
                                                     const TqzActionClass &actionClass,
                                                     const QMetaObject *formClass, TqzActionType actionType)
{
    if (m_ids.count(id))
        UnRegisterAction(name);
    // Under another name the id may still be taken: the earlier action then
    // goes too, so that no map keeps a descriptor the id map lost.
    if (const auto found = m_ids.find(id); found != m_ids.end())
        UnRegisterAction(QString(found->second->Name));
    // This catches a name held under another id while the new id was free. With 5 "A" and 7 "B"
    // registered, replacing 9 "B" skips the steps above and removes 7 here; replacing 5 "B" has
    // already removed both 7 and 5. The name is copied because unregistering destroys the
    // descriptor that holds it.
    if (const auto found = m_names.find(name); found != m_names.end())
        UnRegisterAction(QString(found->second->Name));
    return add(id, name, actionClass, formClass, actionType);
}

// Callers must have made sure that id and name are free. On a taken id the emplace below would not
// store the new descriptor, and the name map and factory would keep a pointer to a destroyed
// object.
TqzActionDescriptor *TqzActionManager::add(qint64 id, const QString &name, const TqzActionClass &actionClass,
                                           const QMetaObject *formClass, TqzActionType actionType)
{
    auto descriptor = std::make_unique<TqzActionDescriptor>();
    descriptor->Id = id;
    descriptor->Name = name;
    descriptor->PluginName = actionClass.ClassName;
    // Only the address is kept, and the class map is keyed by it. The class object must therefore
    // outlive its registration, and lookups need that same object, not an equal copy.
    descriptor->ActionClass = &actionClass;
    descriptor->FormClass = formClass;
    descriptor->ActionType = actionType;
    descriptor->SetModule(m_currentModule);
    // The callback runs after the id, name and module are set, so it can use them, but before the
    // descriptor is in the maps, so a lookup from inside it would not find this action.
    if (actionClass.RegisterPermitTypes)
        actionClass.RegisterPermitTypes(*descriptor);
    // Taken before the unique_ptr is moved into the id map; the move changes the owner, not the
    // descriptor's address.
    TqzActionDescriptor *result = descriptor.get();
    m_factories.push_back(std::make_unique<TqzActionFactory>(
        result, m_currentModule ? m_currentModule->Controller() : nullptr));
    m_ids.emplace(id, std::move(descriptor));
    m_names[name] = result;
    // A class registered twice under other ids keeps answering its first
    // registration.
    m_classes.emplace(&actionClass, result);
    return result;
}

// An unknown name is ignored. The id map owns the descriptor, so its entry is erased last, after
// the name map, class map and factories have dealt with the pointer.
void TqzActionManager::UnRegisterAction(const QString &name)
{
    const auto byName = m_names.find(name);
    if (byName == m_names.end())
        return;
    TqzActionDescriptor *descriptor = byName->second;
    m_names.erase(byName);
    // The class entry goes only if it points at this descriptor. When one class is registered as 5
    // and then 6, the entry belongs to 5, and removing 6 must leave it alone.
    if (const auto byClass = m_classes.find(descriptor->ActionClass);
        byClass != m_classes.end() && byClass->second == descriptor)
        m_classes.erase(byClass);
    // The factory object itself stays in the list; only its tie to the descriptor is dealt with,
    // while the descriptor still exists.
    for (const auto &factory : m_factories)
        if (factory->Descriptor() == descriptor)
            factory->Forget();
    m_ids.erase(descriptor->Id);
}

// Removes the one registration that the class map answers with; the same class registered under
// further ids keeps those.
void TqzActionManager::UnRegisterAction(const TqzActionClass &actionClass)
{
    if (TqzActionDescriptor *descriptor = GetActionProperties(actionClass))
        UnRegisterAction(QString(descriptor->Name));
}

bool TqzActionManager::ActionExists(qint64 id)
{
    return m_ids.count(id) != 0;
}

const TqzActionClass *TqzActionManager::GetActionClass(const QString &name)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(name);
    return descriptor ? descriptor->ActionClass : nullptr;
}

const TqzActionClass *TqzActionManager::GetActionClass(qint64 id)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(id);
    return descriptor ? descriptor->ActionClass : nullptr;
}

TqzActionDescriptor *TqzActionManager::GetActionProperties(const TqzActionClass &actionClass)
{
    const auto found = m_classes.find(&actionClass);
    return found == m_classes.end() ? nullptr : found->second;
}

TqzActionDescriptor *TqzActionManager::GetActionProperties(const QString &name)
{
    const auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

// The unnamed flag has no effect: an unknown id gives nullptr whichever value is passed.
TqzActionDescriptor *TqzActionManager::GetActionProperties(qint64 id, bool)
{
    const auto found = m_ids.find(id);
    return found == m_ids.end() ? nullptr : found->second.get();
}

// No map is kept for bill type codes, so this walks the actions and returns the first match in the
// id map's order, ignoring letter case.
TqzActionDescriptor *TqzActionManager::GetActionPropertiesByBillTypeCode(const QString &billTypeCode)
{
    for (const auto &[id, descriptor] : m_ids)
        if (descriptor->BillTypeCode.compare(billTypeCode, Qt::CaseInsensitive) == 0)
            return descriptor.get();
    return nullptr;
}

const TqzActionClass *TqzActionManager::GetBillActionClass(const QString &billTypeCode)
{
    const TqzActionDescriptor *descriptor = GetActionPropertiesByBillTypeCode(billTypeCode);
    return descriptor ? descriptor->ActionClass : nullptr;
}

TqzActionHandler *TqzActionManager::GetActionHandler(const QString &name)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(name);
    return descriptor ? descriptor->ActionHandler : nullptr;
}

bool TqzActionManager::IsRunning(const QString &name)
{
    // An unregistered name counts as not running, so callers need not check for registration
    // first.
    const TqzActionDescriptor *descriptor = GetActionProperties(name);
    return descriptor && descriptor->GetIsRunning();
}

bool TqzActionManager::IsRunning(qint64 id)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(id);
    return descriptor && descriptor->GetIsRunning();
}

// An unregistered name gives -1, which is unambiguous only while no action is registered under
// that id.
qint64 TqzActionManager::GetActionId(const QString &name)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(name);
    return descriptor ? descriptor->Id : -1;
}

QString TqzActionManager::GetActionName(qint64 id)
{
    const TqzActionDescriptor *descriptor = GetActionProperties(id);
    return descriptor ? descriptor->Name : QString();
}

// The list is read by tools of the system's own time: ANSI (GBK) text with
// CR LF line ends. An action without a name has no line, as a name-value
// list drops an empty value.
void TqzActionManager::ExportActionList(const QString &fileName)
{
    // The text is built completely before the file is opened, so one write can be checked against
    // its full length. Action 12 named "销售单" becomes "12=", six GBK bytes and CR LF, 11 bytes in
    // all.
    QByteArray bytes;
    for (const auto &[id, descriptor] : m_ids) {
        if (descriptor->Name.isEmpty())
            continue;
        bytes += QByteArray::number(id) + '=' + AnsiCodePage::fromUnicode(descriptor->Name) + "\r\n";
    }
    QFile file(fileName);
    // QFile buffers its writes, so the flush is what brings a late disk error to light here, where
    // it can still be raised, instead of at the unchecked close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush())
        throw EqzError(QStringLiteral("无法写入文件\"%1\"：%2").arg(fileName, file.errorString()));
}

// The list is a snapshot in the id map's order. Its pointers do not own the descriptors, so
// unregistering an action while going through the list invalidates that entry.
std::vector<TqzActionDescriptor *> TqzActionManager::GetFullActionList()
{
    std::vector<TqzActionDescriptor *> list;
    list.reserve(m_ids.size());
    for (const auto &[id, descriptor] : m_ids)
        list.push_back(descriptor.get());
    return list;
}
