/*
 * Owns what bill printing needs (report, print tables, their report datasets, caption tables) and
 * hands out pointers to it by name. The print tables are left for callers to fill, and the report
 * datasets read those same tables. The caption tables are filled here by FilterAlias, over a
 * second adapter on a different service. Each adapter is made on first use and then kept.
 */
#include "qzSystemBillPrint.h"

#include "fuDesign.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "TROBinMessage.h"
#include "TRODynamicRequest.h"
#include "TRORemoteService.h"

namespace {

// fillAliases adds its values by position, so it must follow this column order.
const QList<TDAFieldDef> kAliasFields{
    {QStringLiteral("FieldName"), TDADataType::String, 63},
    {QStringLiteral("displayCaption"), TDADataType::String, 200},
    {QStringLiteral("isvisible"), TDADataType::Boolean},
};

} // namespace

TqzSystemBillPrint::TqzSystemBillPrint(ChannelProvider channel, ServiceProvider services)
    : m_channel(std::move(channel)), m_services(std::move(services))
{
    // Opened here, so GetPrintComponent hands out tables that have their columns even before the
    // first FilterAlias.
    for (TDADataTable *aliases : {&m_masterAliases, &m_detailAliases}) {
        aliases->SetFieldDefs(kAliasFields);
        aliases->Open();
    }
}

TqzSystemBillPrint::~TqzSystemBillPrint() = default;

TDARemoteDataAdapter *TqzSystemBillPrint::GetPrintDataAdapter()
{
    // A missing service is not remembered: the caller gets nullptr, and the next call asks again.
    if (!m_adapter) {
        const auto service = m_services(QStringLiteral("qzBillService"));
        if (!service)
            return nullptr;
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
    }
    return m_adapter.get();
}

void TqzSystemBillPrint::DesignReport()
{
    TfmDesign form(&m_report);
    form.exec();
}

// Loads the captions of one table name and keeps the rows that fit the action. With actionId 5,
// rows whose ACTION_ID is 5 or null are kept and a row with 7 is skipped.
void TqzSystemBillPrint::fillAliases(TDARemoteDataAdapter &adapter, const QString &tableName, qint64 actionId,
                                     TDADataTable &target)
{
    TDADataTable rows(QStringLiteral("REPORT_ALIASES"));
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetReportAliasesDataSet"));
    adapter.GetDataCall().ParamByName(u"ATableName").SetValue(tableName);
    adapter.Fill({&rows});
    // Touched only after Fill has returned, so a call that raises leaves the earlier captions in
    // place.
    target.Close();
    target.Open();
    const int action = rows.Fields().IndexOf(QStringLiteral("ACTION_ID"));
    const int field = rows.Fields().IndexOf(QStringLiteral("FIELDNAME"));
    const int caption = rows.Fields().IndexOf(QStringLiteral("CAPTION"));
    const int visible = rows.Fields().IndexOf(QStringLiteral("ISVISIBLE"));
    if (field < 0 || caption < 0)
        return;
    for (int i = 0; i < rows.RecordCount(); ++i) {
        const QList<QVariant> &row = rows.RowValues(i);
        // Without an ACTION_ID column the owner stays invalid, and every row is kept.
        const QVariant owner = action < 0 ? QVariant() : row.value(action);
        // The action's own captions and those every action shares.
        if (owner.isValid() && !owner.isNull() && owner.toLongLong() != actionId)
            continue;
        // A caption is visible unless ISVISIBLE converts to 0: a missing column stands for 1, and
        // a null value shows too.
        const QVariant shown = visible < 0 ? QVariant(1) : row.value(visible);
        target.AddLoadedRow({row.value(field).toString(), row.value(caption).toString(),
                             shown.isNull() || shown.toInt() != 0});
    }
    target.First();
}

void TqzSystemBillPrint::FilterAlias(qint64 actionId)
{
    if (!m_systemAdapter) {
        const auto service = m_services(QStringLiteral("qzSystemService"));
        if (!service)
            throw EqzError(QStringLiteral("没有连接到服务器！"));
        m_systemAdapter = std::make_unique<TDARemoteDataAdapter>(service);
    }
    fillAliases(*m_systemAdapter, QStringLiteral("BILL"), actionId, m_masterAliases);
    fillAliases(*m_systemAdapter, QStringLiteral("BILLDETAIL"), actionId, m_detailAliases);
}

TfrxDBDataset *TqzSystemBillPrint::GetReportDataSet(const QString &dataSetName)
{
    // The argument is lowered first, so the names compared below must be written in lower case.
    const QString name = dataSetName.toLower();
    if (name == u"frxmaster")
        return &m_master;
    if (name == u"frxdetail")
        return &m_lines;
    if (name == u"frxpartner")
        return &m_partnerSet;
    if (name == u"frxbillextra")
        return &m_extraSet;
    return nullptr;
}

TDADataTable *TqzSystemBillPrint::GetPrintDataSet(const QString &dataSetName)
{
    const QString name = dataSetName.toLower();
    if (name == u"cdsbill")
        return &m_bill;
    if (name == u"cdsbilldetail")
        return &m_detail;
    if (name == u"cdspartner")
        return &m_partner;
    if (name == u"cdsbillextra")
        return &m_extra;
    return nullptr;
}

TDADataTable *TqzSystemBillPrint::GetPrintComponent(const QString &componentName)
{
    const QString name = componentName.toLower();
    if (name == u"mdsbillmasteralias")
        return &m_masterAliases;
    if (name == u"mdsbilldetailalias")
        return &m_detailAliases;
    return nullptr;
}

std::unique_ptr<TqzBillPrintedInfo> TqzSystemBillPrint::GetBillPrintedInfo(qint64 billId)
{
    // The channel is asked for on each call. Having none raises here, whereas GetPrintDataAdapter
    // answers nullptr for a missing service.
    const std::shared_ptr<TROTransportChannel> channel = m_channel();
    if (!channel)
        throw EqzError(QStringLiteral("没有连接到服务器！"));
    auto info = std::make_unique<TqzBillPrintedInfo>();
    const auto remote = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel)->GetBillPrintedInfo(billId);
    info->FromROTypes(remote.get());
    return info;
}
