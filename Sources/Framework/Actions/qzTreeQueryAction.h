#pragma once
// A query with a tree beside its result: the classes of partners, goods or
// store houses, the departments, or the accounts. The tree is read from
// the server when the form asks (InitTree), with a root "所有类别" (id -1)
// above the top classes; choosing another node runs the query again for
// that node. A concrete action names its tree (GetDefaultTreeType) and
// reads the focused node in its form's BindParams.
//
// The form sets TreeDataSet, TreeList and TreeDataAdapter when it is
// bound; none is owned.

#include "Actions/qzQueryActions.h"

#include "qzTypes.h"

#include <memory>

class QTreeWidgetItem;
class TcxDBTreeList;

class TqzTreeQueryActionHandler : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    explicit TqzTreeQueryActionHandler(QObject *owner = nullptr);
    ~TqzTreeQueryActionHandler() override;

    TDADataTable *TreeDataSet = nullptr;
    TcxDBTreeList *TreeList = nullptr;
    TqzTreeType TreeType = ttGoods;
    TDARemoteDataAdapter *TreeDataAdapter = nullptr;

    virtual void SetTreeDataSet(TDADataTable *value);
    virtual void SetTreeType(TqzTreeType value);
    virtual void SetTreeDataAdapter(TDARemoteDataAdapter *value);
    // The parent account codes of the account tree, as the server's list
    // of quoted codes; none here.
    virtual QString AccountTreeParentCodeList() { return QString(); }
    virtual void DoInitTree();
    // Adds the root "所有类别" (-1) unless the tree has it.
    virtual void InitTreeDataSet();
    virtual TqzTreeType GetDefaultTreeType() const = 0;

    void OnInit() override;
    // Unlike the plain query, the time is told also when the query fails.
    void DoQueryData() override;

    void InitTree() { DoInitTree(); }
    // The form's tree focused another node: the query runs again, without
    // telling the main window that a query starts.
    void TreeNodeChanged(QTreeWidgetItem *previous, QTreeWidgetItem *current);

    // The adapter of the account tree (nullptr before it was read).
    TDARemoteDataAdapter *AccountAdapter() const { return m_accountAdapter.get(); }

private:
    std::unique_ptr<TDARemoteDataAdapter> m_accountAdapter;
};
