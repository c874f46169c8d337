/*
 * Binds the print and tree adapters to one base-information service on first use.
 */
#include "qzSystemBaseInfoPrint.h"

#include "qzFramework.h"

TqzSystemBaseInfoPrint::TqzSystemBaseInfoPrint() = default;

TqzSystemBaseInfoPrint::~TqzSystemBaseInfoPrint() = default;

TDARemoteDataAdapter *TqzSystemBaseInfoPrint::PrintAdapter()
{
    if (!m_bound) {
        const auto service = Framework()->GetROBaseInfoService();
        m_printAdapter.SetRemoteService(service);
        m_treeAdapter.SetRemoteService(service);
        // While the service is null this stays false, and the next call tries again.
        m_bound = service != nullptr;
    }
    return &m_printAdapter;
}

TDARemoteDataAdapter *TqzSystemBaseInfoPrint::TreeAdapter()
{
    PrintAdapter();
    return &m_treeAdapter;
}
