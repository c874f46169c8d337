#pragma once
// The objects with which the client runs queries, as the system module
// hands them out (IqzClientQuery): the adapter (and streamer) that fills a
// query form's result table from the query service's ExecuteQuery and
// ExecuteQueryBySP, the one that reads the class and department trees
// (GetTreeDataSet), and the report queries print on. They live as long as
// the module's main object.

#include "qzClientIntf.h"

#include "DADataStreamer.h"
#include "DARemoteDataAdapter.h"
#include "frxClass.h"

#include <functional>
#include <memory>

class TRORemoteService;

class TqzSystemQuery : public IqzClientQuery
{
public:
    // The query service of the host's channel, asked when an adapter is
    // first handed out (nullptr while there is none).
    using ServiceProvider = std::function<std::shared_ptr<TRORemoteService>()>;
    explicit TqzSystemQuery(ServiceProvider queryService);
    ~TqzSystemQuery() override;

    TDARemoteDataAdapter *GetQueryDataAdapter() override;
    TDADataStreamer *GetQueryDataStreamer() override { return &m_queryStreamer; }
    TDARemoteDataAdapter *GetTreeDataAdapter() override;
    TDADataStreamer *GetTreeDataStreamer() override { return &m_treeStreamer; }
    TfrxReport *GetReport() override { return &m_report; }

private:
    void bind();

    ServiceProvider m_queryService;
    TDARemoteDataAdapter m_queryAdapter;
    TDADataStreamer m_queryStreamer;
    TDARemoteDataAdapter m_treeAdapter;
    TDADataStreamer m_treeStreamer;
    TfrxReport m_report;
    bool m_bound = false;
};
