#pragma once
// The action repository: one descriptor per registered action, found by id,
// by name (letter case ignored) and by handler class. The process has one,
// reached through ActionRepository(); tests may make their own.

#include "qzActions.h"

#include <map>

class TqzActionManager : public IqzActionRepository
{
public:
    explicit TqzActionManager(QObject *owner = nullptr);
    ~TqzActionManager() override;

    TqzActionDescriptor *RegisterAction(qint64 id, const QString &name, const TqzActionClass &actionClass,
                                        const QMetaObject *formClass, TqzActionType actionType) override;
    // Drops the action registered under the name when the id is taken, then
    // registers the new one.
    TqzActionDescriptor *ReplaceAction(qint64 id, const QString &name, const TqzActionClass &actionClass,
                                       const QMetaObject *formClass, TqzActionType actionType);
    void UnRegisterAction(const QString &name) override;
    void UnRegisterAction(const TqzActionClass &actionClass) override;
    bool ActionExists(qint64 id) override;
    const TqzActionClass *GetActionClass(const QString &name) override;
    const TqzActionClass *GetActionClass(qint64 id) override;
    TqzActionDescriptor *GetActionProperties(const TqzActionClass &actionClass) override;
    TqzActionDescriptor *GetActionProperties(const QString &name) override;
    TqzActionDescriptor *GetActionProperties(qint64 id, bool unused = false) override;
    TqzActionDescriptor *GetActionPropertiesByBillTypeCode(const QString &billTypeCode) override;
    const TqzActionClass *GetBillActionClass(const QString &billTypeCode) override;
    TqzActionHandler *GetActionHandler(const QString &name) override;
    bool IsRunning(const QString &name) override;
    bool IsRunning(qint64 id) override;
    qint64 GetActionId(const QString &name) override;
    QString GetActionName(qint64 id) override;
    THYModule *GetCurrentModule() override { return m_currentModule; }
    void SetCurrentModule(THYModule *module) override { m_currentModule = module; }
    void ExportActionList(const QString &fileName) override;
    std::vector<TqzActionDescriptor *> GetFullActionList() override;

    // The factories made for the registrations, in registration order; those
    // of actions unregistered since refuse.
    const std::vector<std::unique_ptr<TqzActionFactory>> &Factories() const { return m_factories; }

    // 1, 0 or -1 as the first key is greater, equal or less.
    static int ActionIdCompare(qint64 a, qint64 b);
    static int ActionNameCompare(const QString &a, const QString &b);

private:
    struct NameLess
    {
        bool operator()(const QString &a, const QString &b) const { return ActionNameCompare(a, b) < 0; }
    };
    TqzActionDescriptor *add(qint64 id, const QString &name, const TqzActionClass &actionClass,
                             const QMetaObject *formClass, TqzActionType actionType);

    QObject *m_owner;
    std::map<qint64, std::unique_ptr<TqzActionDescriptor>> m_ids;
    std::map<QString, TqzActionDescriptor *, NameLess> m_names;
    std::map<const TqzActionClass *, TqzActionDescriptor *> m_classes;
    std::vector<std::unique_ptr<TqzActionFactory>> m_factories;
    THYModule *m_currentModule = nullptr;
};
