/*
 * Builds the grid form shared by the base-information lists and keeps its goods rows current. The
 * constructor looks up the definition for its kind, obtains a table, then creates the grid columns
 * from that definition. For the goods the form owns the table and fills it through the lookup
 * service, and a listener calls RefreshGoods again on a change notice. The other lists only borrow
 * a table from the lookup interface, so the destructor has to detach the view without freeing that
 * table.
 */
#include "qzBaseInfoListForm.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzClientMessageBroker.h"
#include "qzFramework.h"

#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "cxGrid.h"
#include "qzExceptions.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QVBoxLayout>

namespace {

struct ListColumn
{
    const char *field;
    const char *caption;
};

// What each list shows, in order.
struct ListDefinition
{
    const char *tableName; // the system module's lookup table; "" for the goods
    std::initializer_list<ListColumn> columns;
};

const ListDefinition &definitionOf(TfmBaseInfoList::TListKind kind)
{
    // Indexed directly by TListKind, so the entries must stand in the order of that enum:
    // lkEmployees is 2 and picks tbl_EMPLOYEES. A new kind needs its entry at the same position.
    static const ListDefinition definitions[] = {
        {"", {{"CODE_", "商品编号"}, {"NAME_", "商品名称"}, {"SPECIAL", "规格型号"}, {"UNIT", "单位"},
              {"BARCODE", "条码"}, {"PY_", "拼音码"}}},
        {"tbl_STOREHOUSE", {{"CODE_", "仓库编号"}, {"NAME_", "仓库名称"}, {"PY_", "拼音码"}}},
        {"tbl_EMPLOYEES", {{"CODE_", "职员编号"}, {"NAME_", "职员姓名"}, {"PY_", "拼音码"}}},
        {"tbl_PARTNER", {{"CODE_", "单位编号"}, {"NAME_", "单位名称"}, {"PY_", "拼音码"}, {"RECIEVE", "应收"},
                         {"PAY", "应付"}}},
    };
    return definitions[kind];
}

} // namespace

// Reads the goods again when a notice says they changed.
class TfmBaseInfoList::GoodsListener : public TqzClientEventListener
{
public:
    GoodsListener(TqzClientMessageBroker *broker, TfmBaseInfoList *form) : TqzClientEventListener(broker), m_form(form)
    {
        // Registration lasts as long as this object, so the form stops listening simply by
        // dropping it.
        broker->RegisterListener(this);
    }
    ~GoodsListener() override { Broker()->UnregisterListener(this); }

    TqzMessageTypeSet GetMessageTypes() override { return {mtBaseInfoChanged}; }
    void Execute(TqzMessageObject *message) override
    {
        const auto *notice = qobject_cast<TqzBaseInfoMessageObject *>(message);
        // Notices about other base information, or messages of another type, are ignored.
        if (notice && notice->LogicalName().compare(QStringLiteral("Goods"), Qt::CaseInsensitive) == 0)
            m_form->RefreshGoods();
    }

private:
    TfmBaseInfoList *m_form;
};

TfmBaseInfoList::TfmBaseInfoList(TListKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    const ListDefinition &definition = definitionOf(kind);
    if (kind == lkGoods) {
        m_goods = std::make_unique<TDADataTable>(QStringLiteral("GOODS"));
        m_table = m_goods.get();
        RefreshGoods();
        // Without such a broker the goods still show, but no notice refreshes them.
        if (auto *broker = dynamic_cast<TqzClientMessageBroker *>(Framework()->EventSink()))
            m_listener = std::make_unique<GoodsListener>(broker, this);
    } else {
        const QString tableName = QString::fromLatin1(definition.tableName);
        // The table stays the lookup interface's own; m_goods remains empty, which is how
        // RefreshGoods tells the two cases apart.
        m_table = Framework()->GetLookupInterface()->GetTableByName(tableName);
        if (!m_table)
            throw EqzError(QStringLiteral("基本信息列表没有载入：") + tableName);
    }

    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    m_view = m_grid->CreateView();
    m_view->setObjectName(QStringLiteral("cxGridView"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->SetDataTable(m_table);
    // A field the table lacks gets no column instead of an error.
    for (const ListColumn &column : definition.columns)
        if (m_table->Fields().IndexOf(QString::fromLatin1(column.field)) >= 0)
            m_view->CreateColumn(QString::fromLatin1(column.field), QString::fromUtf8(column.caption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TfmBaseInfoList::~TfmBaseInfoList()
{
    // The listener goes first, so no notice can start a refresh during teardown. The view then
    // lets go of the table, because m_goods is freed before QWidget deletes the child grid.
    m_listener.reset();
    if (m_view)
        m_view->SetDataTable(nullptr);
}

// Every goods row through the lookup service's list of that logical name.
void TfmBaseInfoList::RefreshGoods()
{
    if (!m_goods)
        return;
    TDARemoteDataAdapter adapter(Framework()->GetROLookupService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetLookupByLogicalName"));
    adapter.GetDataCall().ParamByName(u"ALogicalName").SetValue(QStringLiteral("GOODS"));
    adapter.Fill({m_goods.get()});
}

QWidget *TfmBaseInfoList::GetFormControl(const QString &name)
{
    return findChild<QWidget *>(name);
}

QObject *TfmBaseInfoList::GetFormComponent(const QString &name)
{
    return findChild<QObject *>(name);
}

QAction *TfmBaseInfoList::FindAction(const QString &name)
{
    return findChild<QAction *>(name);
}
