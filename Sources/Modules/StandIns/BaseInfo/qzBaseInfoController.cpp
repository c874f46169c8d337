/*
 * Describes the record lists as constant rows, binds each row to a form class through templates,
 * and registers the resulting actions together with the class tabs, the permit actions and the
 * record editors. TKindListAction picks the row and the form, while TListAction does the work the
 * kinds share. Registration and unregistration walk the same editor table, so what was added is
 * exactly what is taken away.
 */
#include "qzBaseInfoController.h"

#include "qzBaseInfoClassActions.h"
#include "qzBaseInfoEditForm.h"
#include "qzBaseInfoListForm.h"
#include "qzBaseInfoPermitActions.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "HYModuleExports.h"
#include "qzActionManager.h"

namespace {

// The query fields are one string separated by semicolons. The class id field is the column of the
// list's own records that points at their class; an editor later fills it for new records through
// the action's configuration.
struct ListAction
{
    qint64 id;
    const char *name;
    const char *logicalName;
    const char *classLogicalName;
    const char *classIdField;
    TqzBaseInfoType kind;
    const char *queryFields;
    const char *printTableName;
};

// The list printer of a kind: its print table on the server.
class TListPrinter : public TqzBaseInfoPrinter
{
public:
    TListPrinter(TqzBaseInfoAction *action, const char *printTableName)
        : TqzBaseInfoPrinter(action), m_printTableName(printTableName)
    {
    }
    void InitPrintProperties() override { PrintTableName = QString::fromLatin1(m_printTableName); }

private:
    // Only the pointer is kept, so the text must outlive the printer. The rows pass string
    // literals, which do.
    const char *m_printTableName;
};

// One list action per kind: its list and class tables, the class field,
// the kind, the fields the search looks in and the table it prints.
template <class Form>
class TListAction : public TqzBaseInfoAction
{
public:
    using TqzBaseInfoAction::TqzBaseInfoAction;

protected:
    static void registerList(const TqzActionClass &cls, const ListAction &list)
    {
        ActionRepository()->RegisterAction(list.id, QString::fromUtf8(list.name), cls, &Form::staticMetaObject,
                                           atBaseInfo);
    }
    // The action is passed beside the configuration because the search fields are set on the
    // action itself, not in the configuration.
    static void configure(TqzBaseInfoAction &action, TqzBaseInfoConfig &config, const ListAction &list)
    {
        config.LogicalName = QString::fromLatin1(list.logicalName);
        config.ClassLogicalName = QString::fromLatin1(list.classLogicalName);
        config.ClassIdFieldName = QString::fromLatin1(list.classIdField);
        config.BaseInfoType = list.kind;
        action.QueryFields = QString::fromLatin1(list.queryFields);
    }
    static TqzBaseInfoPrinterClass printerOf(const ListAction &list)
    {
        return BaseInfoPrinterClassOf<TListPrinter>(list.printTableName);
    }
};

const ListAction kGoods{qzBaseInfoIds::Goods, "商品信息", "Goods", "GoodsClass", "GOODSCLASS_ID", bitGoods,
                        "CODE_;NAME_;PY_;BARCODE;SPECIAL", "PRINT_GOODS"};
const ListAction kStoreHouse{qzBaseInfoIds::StoreHouse, "仓库信息", "StoreHouse", "StoreHouseClass",
                             "STOREHOUSECLASS_ID", bitStoreHouse, "CODE_;NAME_;PY_", "PRINT_STOREHOUSE"};
// Departments play the part of the employees' class table, so the class field here is
// DEPARTMENT_ID.
const ListAction kEmployees{qzBaseInfoIds::Employees, "职员信息", "Employees", "Department",
                            "DEPARTMENT_ID", bitEmployee, "CODE_;NAME_;PY_", "PRINT_EMPLOYEE"};
const ListAction kPartner{qzBaseInfoIds::Partner, "往来单位", "Partner", "PartnerClass", "PARTNERCLASS_ID",
                          bitPartner, "CODE_;NAME_;PY_;LINKMAN", "PRINT_PARTNER"};
const ListAction kVipCard{qzBaseInfoIds::VipCard, "会员卡", "VipCard", "VipCardClass", "VIPCARDCLASS_ID",
                          bitVIPCard, "CODE_;NAME_;PY_;TEL", "PRINT_VIPCARD"};

// The list action of one kind.
template <const ListAction &List, class Form>
class TKindListAction : public TListAction<Form>
{
public:
    using TListAction<Form>::TListAction;
    static void RegisterSelf(const TqzActionClass &cls) { TListAction<Form>::registerList(cls, List); }
    void DoInitConfig(TqzBaseInfoConfig &config) override
    {
        // The base goes first so that the row's values are the ones that remain.
        TqzBaseInfoAction::DoInitConfig(config);
        TListAction<Form>::configure(*this, config, List);
    }
    TqzBaseInfoPrinterClass GetPrinterClass() override { return TListAction<Form>::printerOf(List); }
};

using TGoodsListAction = TKindListAction<kGoods, TfmGoodsList>;
using TStoreHouseListAction = TKindListAction<kStoreHouse, TfmStoreHouseList>;
using TEmployeeListAction = TKindListAction<kEmployees, TfmEmployeeList>;
using TPartnerListAction = TKindListAction<kPartner, TfmPartnerList>;
using TVipCardListAction = TKindListAction<kVipCard, TfmVipCardList>;

// The editors of the kinds, registered while the module is loaded.
const std::pair<TqzBaseInfoType, const TqzBaseInfoEditorClass *> &editorOf(int index)
{
    // The table is built on the first call and then kept, so the references handed out stay valid.
    // Three kinds share TqzListEditor, which tells them apart by its BaseInfoType. The index is
    // not checked: it must be from 0 to kEditorCount - 1.
    static const std::pair<TqzBaseInfoType, const TqzBaseInfoEditorClass *> editors[] = {
        {bitGoods, &EditorClassOf<TqzListEditor>()},
        {bitStoreHouse, &EditorClassOf<TqzListEditor>()},
        {bitEmployee, &EditorClassOf<TqzListEditor>()},
        {bitPartner, &EditorClassOf<TqzPartnerEditor>()},
        {bitVIPCard, &EditorClassOf<TqzVipCardEditor>()},
    };
    return editors[index];
}
// Keep this equal to the number of rows in editorOf: a larger value reads past the array, a
// smaller one leaves the last kinds without an editor.
constexpr int kEditorCount = 5;

} // namespace

TqzBaseInfoController::TqzBaseInfoController() : TqzClientModuleController(QStringLiteral("qzBaseInfo.Library"))
{
}

void TqzBaseInfoController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({&ActionClassOf<TGoodsListAction>(), &ActionClassOf<TStoreHouseListAction>(),
                     &ActionClassOf<TEmployeeListAction>(), &ActionClassOf<TPartnerListAction>(),
                     &ActionClassOf<TVipCardListAction>()});
    // The list is held in a variable because begin and end must come from the same list; calling
    // the function twice would give iterators of two different ones.
    const QList<const TqzActionClass *> classes = BaseInfoClassActions();
    RegisterActions({classes.begin(), classes.end()});
    const QList<const TqzActionClass *> permits = BaseInfoPermitActions();
    RegisterActions({permits.begin(), permits.end()});
    for (int i = 0; i < kEditorCount; ++i)
        BaseInfoEditorFactory()->RegisterEditor(editorOf(i).first, *editorOf(i).second);
}

void TqzBaseInfoController::UnregisterModuleActions()
{
    // Undoes the registration in reverse: the editors, added last, go first, and the base class
    // cleans up after them.
    for (int i = 0; i < kEditorCount; ++i)
        BaseInfoEditorFactory()->UnregisterEditor(editorOf(i).first, *editorOf(i).second);
    TqzClientModuleController::UnregisterModuleActions();
}

HY_MODULE_EXPORTS(TqzBaseInfoController)
