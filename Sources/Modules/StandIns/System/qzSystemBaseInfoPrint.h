#pragma once
// The objects with which the client prints base-information lists, as the
// system module hands them out: the report, the print table with its report
// dataset and data source, the adapters (and streamers) that fill the print
// table and the class tree on the base-information service, and the table
// of the print captions. They live as long as the module's main object.

#include "DADataSource.h"
#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "frxClass.h"
#include "frxDBSet.h"

class TqzSystemBaseInfoPrint
{
public:
    TqzSystemBaseInfoPrint();
    ~TqzSystemBaseInfoPrint();

    TfrxReport *Report() { return &m_report; }
    TDADataTable *PrintTable() { return &m_printTable; }
    TfrxDBDataset *ReportDataSet() { return &m_reportDataSet; }
    TDADataSource *PrintSource() { return &m_source; }
    // On the base-information service of the host's channel, bound on first
    // use.
    TDARemoteDataAdapter *PrintAdapter();
    TDADataStreamer *PrintStreamer() { return &m_printStreamer; }
    TDARemoteDataAdapter *TreeAdapter();
    TDADataStreamer *TreeStreamer() { return &m_treeStreamer; }
    TDADataTable *AliasTable() { return &m_aliases; }

private:
    TfrxReport m_report;
    TDADataTable m_printTable;
    TfrxDBDataset m_reportDataSet{QString(), &m_printTable};
    TDADataSource m_source{&m_printTable};
    TDARemoteDataAdapter m_printAdapter;
    TDADataStreamer m_printStreamer;
    TDARemoteDataAdapter m_treeAdapter;
    TDADataStreamer m_treeStreamer;
    TDADataTable m_aliases{QStringLiteral("REPORT_ALIASES")};
    bool m_bound = false;
};
