#pragma once
// What the system module hands the bill printer (IqzClientBillPrint): the
// bill report; the four print tables a bill's print data fill ("cdsBill",
// "cdsBilldetail", "cdsPartner", "cdsBillExtra"); their report datasets
// ("frxMaster" as "单据主体", "frxDetail" as "单据明细", "frxPartner",
// "frxBillExtra"); the captions of the header and line fields
// ("mdsBillMasterAlias", "mdsBillDetailAlias": FieldName, displayCaption,
// isvisible) from REPORT_ALIASES, narrowed to one bill action by
// FilterAlias; and a bill's printed count.

#include "qzClientIntf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include <functional>
#include <memory>

class TRORemoteService;
class TROTransportChannel;

class TqzSystemBillPrint : public IqzClientBillPrint
{
public:
    // The channel of the calls and the remote services by name, asked
    // when needed (nullptr while the host has none).
    using ChannelProvider = std::function<std::shared_ptr<TROTransportChannel>()>;
    using ServiceProvider = std::function<std::shared_ptr<TRORemoteService>(const QString &)>;
    TqzSystemBillPrint(ChannelProvider channel, ServiceProvider services);
    ~TqzSystemBillPrint() override;

    // On the bill service.
    TDARemoteDataAdapter *GetPrintDataAdapter() override;
    TDADataStreamer *GetPrintDataStreamer() override { return &m_streamer; }
    TfrxReport *GetBillReport() override { return &m_report; }
    // The designer on the bill report, modal.
    void DesignReport() override;
    // Reads the captions of bill headers ("BILL") and lines ("BILLDETAIL")
    // and keeps those of the action and those of no action.
    void FilterAlias(qint64 actionId) override;
    // "frxMaster", "frxDetail", "frxPartner", "frxBillExtra" (letter case
    // ignored); nullptr for another name.
    TfrxDBDataset *GetReportDataSet(const QString &dataSetName) override;
    // "cdsBill", "cdsBilldetail", "cdsPartner", "cdsBillExtra" (letter case
    // ignored); nullptr for another name.
    TDADataTable *GetPrintDataSet(const QString &dataSetName) override;
    TDADataTable *GetPrintComponent(const QString &componentName) override;
    // Count, last operator and last time of the bill's prints.
    std::unique_ptr<TqzBillPrintedInfo> GetBillPrintedInfo(qint64 billId) override;
    TfrxDBDataset *ReportDataSets(const QString &dataSetName) override { return GetReportDataSet(dataSetName); }
    TDADataTable *PrintDataSets(const QString &dataSetName) override { return GetPrintDataSet(dataSetName); }

private:
    void fillAliases(TDARemoteDataAdapter &adapter, const QString &tableName, qint64 actionId, TDADataTable &target);

    ChannelProvider m_channel;
    ServiceProvider m_services;
    TfrxReport m_report;
    // Logical names as GetBillPrintData answers the tables.
    TDADataTable m_bill{QStringLiteral("BILL_PRINT")};
    TDADataTable m_detail{QStringLiteral("BILLDETAIL_PRINT")};
    TDADataTable m_partner{QStringLiteral("PARTNER")};
    TDADataTable m_extra{QStringLiteral("BILLEXTRA_PRINT")};
    TfrxDBDataset m_master{QStringLiteral("单据主体"), &m_bill};
    TfrxDBDataset m_lines{QStringLiteral("单据明细"), &m_detail};
    TfrxDBDataset m_partnerSet{QStringLiteral("往来单位"), &m_partner};
    TfrxDBDataset m_extraSet{QStringLiteral("单据附加信息"), &m_extra};
    TDADataTable m_masterAliases;
    TDADataTable m_detailAliases;
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
    std::unique_ptr<TDARemoteDataAdapter> m_systemAdapter;
    TDADataStreamer m_streamer;
};
