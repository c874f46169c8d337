/*
 * Fills the tree beside a query result and runs the query again when another node is focused.
 * Loading closes the tree's data set, picks an adapter and server method by tree type, fills the
 * set and then makes sure that it has a root row. Account trees use an adapter owned here, while
 * the other types use the form's adapter or the framework's shared one. A node change first binds
 * the parameters and then queries, so that the request carries the new node.
 */
#include "qzTreeQueryAction.h"

#include "qzClientIntf.h"
#include "qzFramework.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxGrid.h"
#include "cxTreeList.h"

#include <QtCore/QScopeGuard>

namespace {

// The dataset each kind of tree comes in.
QString treeDataSetName(TqzTreeType type)
{
    // The types without a case of their own share one data set; ttGoods, for example, gives
    // "SYSCLASS".
    switch (type) {
    case ttDepartment: return QStringLiteral("DEPARTMENT");
    case ttAccount: return QStringLiteral("ACCOUNTWITHOUTLEAF");
    default: return QStringLiteral("SYSCLASS");
    }
}

} // namespace

TqzTreeQueryActionHandler::TqzTreeQueryActionHandler(QObject *owner) : TqzQueryActionHandler(owner) {}

TqzTreeQueryActionHandler::~TqzTreeQueryActionHandler() = default;

void TqzTreeQueryActionHandler::OnInit()
{
    // The base runs first, so that the method name set below is the one that stays. The tree type
    // is asked for here and not in the constructor, where the pure virtual GetDefaultTreeType
    // could not yet reach the concrete class.
    TqzQueryActionHandler::OnInit();
    TreeType = GetDefaultTreeType();
    MethodName = QStringLiteral("ExecuteQueryBySP");
}

void TqzTreeQueryActionHandler::SetTreeDataSet(TDADataTable *value)
{
    if (TreeDataSet != value)
        TreeDataSet = value;
}

void TqzTreeQueryActionHandler::SetTreeType(TqzTreeType value)
{
    if (TreeType != value)
        TreeType = value;
}

void TqzTreeQueryActionHandler::SetTreeDataAdapter(TDARemoteDataAdapter *value)
{
    if (TreeDataAdapter != value)
        TreeDataAdapter = value;
}

void TqzTreeQueryActionHandler::DoInitTree()
{
    if (!TreeDataSet)
        throw EqzError(QStringLiteral("查询窗体没有指定树的数据集！"));
    BeginUpdate();
    TreeDataSet->DisableControls();
    // From here on, every way out, including the errors raised below, enables the controls and
    // ends the update.
    auto cleanUp = qScopeGuard([this] {
        TreeDataSet->EnableControls();
        EndUpdate();
    });
    TreeDataSet->Close();
    // The name must follow TreeType on each load, because the type may have changed since the last
    // one.
    TreeDataSet->SetLogicalName(treeDataSetName(TreeType));
    TDARemoteDataAdapter *adapter = TreeDataAdapter;
    if (TreeType == ttAccount) {
        // Created at the first account load and reused later; its service and parameters are set
        // again each time. TreeDataAdapter itself is left as the form set it.
        if (!m_accountAdapter)
            m_accountAdapter = std::make_unique<TDARemoteDataAdapter>();
        m_accountAdapter->SetRemoteService(Framework()->GetROBaseInfoService());
        TRODynamicRequest &request = m_accountAdapter->GetDataCall();
        request.SetMethodName(QStringLiteral("GetChildAccountsByParentCodeList"));
        request.ParamByName(u"AParentCodeList").SetValue(AccountTreeParentCodeList());
        request.ParamByName(u"AHistoryId").SetValue(qint64(0));
        request.ParamByName(u"AShopId").SetValue(qint64(2));
        request.ParamByName(u"AExcludeLeaf").SetValue(true);
        adapter = m_accountAdapter.get();
        if (TreeList)
            TreeList->ParentField = QStringLiteral("Parent_Id");
    } else {
        // The form's own adapter goes first; the one from the framework's query interface is only
        // the fallback.
        if (!adapter) {
            IqzClientQuery *query = Framework()->GetQueryInterface();
            adapter = query ? query->GetTreeDataAdapter() : nullptr;
        }
        if (!adapter)
            throw EqzError(QStringLiteral("查询窗体没有指定树的数据适配器！"));
        TRODynamicRequest &request = adapter->GetDataCall();
        request.SetMethodName(QStringLiteral("GetTreeDataSet"));
        request.ParamByName(u"ATreeType").SetValue(int(TreeType));
    }
    adapter->Fill({TreeDataSet}, true);
    // Must come after the fill, since it searches the loaded rows for the root.
    InitTreeDataSet();
}

void TqzTreeQueryActionHandler::InitTreeDataSet()
{
    // A root that came with the data is kept, so no second one is added.
    if (TreeDataSet->Locate(QStringLiteral("ID_"), {-1}))
        return;
    TreeDataSet->First();
    TreeDataSet->Append();
    TreeDataSet->FieldByName(QStringLiteral("ID_")).SetValue(qint64(-1));
    // The parent column is named differently from tree to tree, so the one present is used. The
    // parent and code columns are optional, but "ID_" and "Name_" are written without a test and
    // must exist.
    if (TreeDataSet->FindField(QStringLiteral("ParentId")))
        TreeDataSet->FieldByName(QStringLiteral("ParentId")).SetValue(qint64(1));
    else if (TreeDataSet->FindField(QStringLiteral("Parent_Id")))
        TreeDataSet->FieldByName(QStringLiteral("Parent_Id")).SetValue(qint64(1));
    if (TreeDataSet->FindField(QStringLiteral("CODE_")))
        TreeDataSet->FieldByName(QStringLiteral("CODE_")).SetValue(QStringLiteral("0"));
    TreeDataSet->FieldByName(QStringLiteral("Name_")).SetValue(QStringLiteral("所有类别"));
    TreeDataSet->Post();
}

void TqzTreeQueryActionHandler::DoQueryData()
{
    const qint64 start = TickCount();
    TcxGridDBTableView *view = queryGridView();
    // Left before anything is locked or started, so there is nothing to undo.
    if (!view)
        return;
    TqzProgressBar *progress = SimpleProgressBarObject();
    progress->StartWithTitle(QStringLiteral("正在查询数据，请稍候..."));
    if (QueryDataTable)
        QueryDataTable->DisableControls();
    view->BeginUpdate();
    // Runs on success and on failure alike. The elapsed ticks are divided by 1000, so 2500 is
    // shown as 2.5.
    auto cleanUp = qScopeGuard([&] {
        if (QueryDataTable)
            QueryDataTable->EnableControls();
        view->EndUpdate();
        progress->Stop();
        Framework()->ShowQueryTime(double(TickCount() - start) / 1000.0);
    });
    if (QueryDataTable)
        QueryDataTable->Close();
    // The request is prepared after the old rows are closed and just before the fill that sends
    // it.
    prepareRequest();
    QueryDataAdapter->Fill({QueryDataTable}, true);
    DoAfterQueryData();
}

void TqzTreeQueryActionHandler::TreeNodeChanged(QTreeWidgetItem *previous, QTreeWidgetItem *current)
{
    Q_UNUSED(previous)
    Q_UNUSED(current)
    if (IsUpdating)
        return;
    DoBindParams();
    DoQueryData();
}
