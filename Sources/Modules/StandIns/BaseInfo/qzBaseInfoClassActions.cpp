/*
 * Turns four compile-time rows into four class-tab actions. The template takes a row as its
 * argument and answers registration, kind, table name and parent look-up from it, so a further
 * class table needs a row, a small concrete class and an entry in the returned list. The actions
 * share the one form class and no mutable state.
 */
#include "qzBaseInfoClassActions.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionManager.h"
#include "qzFramework.h"

namespace {

// The name is read as UTF-8 for the caption, while the table name is read as Latin-1 and must stay
// plain ASCII.
struct ClassTable
{
    qint64 id;
    const char *name;
    const char *table;
    TqzBaseInfoType kind;
};

constexpr ClassTable kGoodsClass{qzBaseInfoIds::GoodsClass, "商品类别", "GOODSCLASS", bitGoodsClass};
constexpr ClassTable kStoreHouseClass{qzBaseInfoIds::StoreHouseClass, "仓库类别", "STOREHOUSECLASS",
                                      bitStoreHouseClass};
constexpr ClassTable kDepartment{qzBaseInfoIds::Department, "部门信息", "DEPARTMENT", bitDepartMent};
constexpr ClassTable kPartnerClass{qzBaseInfoIds::PartnerClass, "往来单位类别", "PARTNERCLASS", bitPartnerClass};

// One class action per table; its parent look-up lists the same table's
// classes from the system module's look-ups ("ds_" + table).
template <const ClassTable &Table>
class TClassAction : public TqzBaseInfoClassFormAction
{
public:
    using TqzBaseInfoClassFormAction::TqzBaseInfoClassFormAction;

    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(Table.id, QString::fromUtf8(Table.name), cls,
                                           &TfmBaseInfoClass::staticMetaObject, atBaseInfo);
    }
    TqzBaseInfoType BaseInfoType() override { return Table.kind; }
    TDADataSource *GetParentLookupSource() override
    {
        // Without a framework or a look-up interface there is no parent source and the result is
        // nullptr. For the goods row the name asked for is "ds_GOODSCLASS".
        IqzBaseInfoLookupEx *lookups = Framework() ? Framework()->GetLookupInterface() : nullptr;
        return lookups ? lookups->GetSourceByName(QStringLiteral("ds_") + QLatin1String(Table.table)) : nullptr;
    }
    void GetClassTableName(QString &name) override { name = QLatin1String(Table.table); }
};

// The concrete class exists because moc cannot handle Q_OBJECT in a class template.
class TGoodsClassAction : public TClassAction<kGoodsClass>
{
    Q_OBJECT
public:
    using TClassAction::TClassAction;
};

class TStoreHouseClassAction : public TClassAction<kStoreHouseClass>
{
    Q_OBJECT
public:
    using TClassAction::TClassAction;
};

class TDepartmentAction : public TClassAction<kDepartment>
{
    Q_OBJECT
public:
    using TClassAction::TClassAction;
};

class TPartnerClassAction : public TClassAction<kPartnerClass>
{
    Q_OBJECT
public:
    using TClassAction::TClassAction;
};

} // namespace

QList<const TqzActionClass *> BaseInfoClassActions()
{
    return {&ActionClassOf<TGoodsClassAction>(), &ActionClassOf<TStoreHouseClassAction>(),
            &ActionClassOf<TDepartmentAction>(), &ActionClassOf<TPartnerClassAction>()};
}

#include "qzBaseInfoClassActions.moc"
