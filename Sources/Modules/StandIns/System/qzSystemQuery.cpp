#include "qzSystemQuery.h"

TqzSystemQuery::TqzSystemQuery(ServiceProvider queryService) : m_queryService(std::move(queryService)) {}

TqzSystemQuery::~TqzSystemQuery() = default;

// Bound on first use: the module is made before the host's channel has a
// server to reach.
void TqzSystemQuery::bind()
{
    if (m_bound)
        return;
    const std::shared_ptr<TRORemoteService> service = m_queryService();
    m_queryAdapter.SetRemoteService(service);
    m_treeAdapter.SetRemoteService(service);
    m_bound = service != nullptr;
}

TDARemoteDataAdapter *TqzSystemQuery::GetQueryDataAdapter()
{
    bind();
    return &m_queryAdapter;
}

TDARemoteDataAdapter *TqzSystemQuery::GetTreeDataAdapter()
{
    bind();
    return &m_treeAdapter;
}
