/*
 * Feeds a report with goods by overriding the hooks of TqzPrinter. InitDataSets wires the style
 * table, the adapter and the report dataset together, so it has to run before PrepareReport, which
 * picks a style, registers the dataset and fills the goods. The report reads the goods table
 * through the report dataset, under captions instead of column names. MaskPrices and SortView let
 * a test switch on price masking and grid sorting.
 */
#pragma once
// A printer of the demo goods as a base-information list prints them: the
// styles of the system module's "cdsStyles", the goods from the
// base-information service's print data "PRINT_GOODS" under the report
// dataset named like the action, and the list's default layout.

#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "Printers/qzPrinter.h"
#include "qzClientIntf.h"
#include "qzFormAction.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "frxClass.h"
#include "frxDBSet.h"

class GoodsPrinter : public TqzPrinter
{
public:
    GoodsPrinter(TqzFormAction *handler, TfrxReport *report) : TqzPrinter(handler)
    {
        Report = report;
        // The callback captures this, so the report may call it only while this printer exists.
        Report->OnUserFunction = [this](const QString &name, const QVariantList &args, QVariant &result) {
            return ReportUserFunction(name, args, result);
        };
        TemplateCreatorClass = TemplateCreatorClassOf<TqzBaseInfoTemplateCreator>();
    }

    void InitDataSets() override
    {
        Styles = Framework()->GetSystemInterface()->GetSystemDataTable(QStringLiteral("cdsStyles"));
        m_adapter.SetRemoteService(Framework()->GetROService(QStringLiteral("qzBaseInfoService")));
        DataAdapter = &m_adapter;
        m_frxGoods.UserName = Handler->GetActionName();
        m_frxGoods.DataSet = &m_goods;
        // Each entry is column=caption: the report knows RETAILPRICE as 零售价, the same name
        // GetReportFieldName answers for it.
        m_frxGoods.FieldAliases = {QStringLiteral("CODE_=商品编号"), QStringLiteral("NAME_=商品名称"),
                                   QStringLiteral("UNIT=单位"), QStringLiteral("RETAILPRICE=零售价")};
    }
    void InitReportDataSets() override
    {
        // Cleared first, so that a second call still leaves one dataset in the report.
        Report->DataSets().Clear();
        Report->DataSets().Add(&m_frxGoods);
    }
    void PrepareReportData() override
    {
        m_adapter.GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoPrintData"));
        m_adapter.GetDataCall().ParamByName(u"ADataTableName").SetValue(QStringLiteral("PRINT_GOODS"));
        m_adapter.GetDataCall().ParamByName(u"AQueryType").SetValue(1);
        m_adapter.GetDataCall().ParamByName(u"AQueryCondition").SetValue(QString());
        m_adapter.GetDataCall().ParamByName(u"AQueryFields").SetValue(QString());
        m_adapter.Fill({&m_goods});
        // Puts the goods in code order, whatever order the service sends them in.
        m_goods.SetIndexFieldNames(QStringLiteral("CODE_"));
    }
    void PrepareReport(qint64 styleId) override
    {
        // -1 asks for the current style, and having none is an error; any other value is taken as
        // the id of the style to load.
        if (styleId == -1) {
            if (!LoadCurrentStyle())
                throw EqzError(QStringLiteral("没有指定打印格式！"));
        } else {
            LoadPrintStyle(styleId);
        }
        InitReportDataSets();
        ProcessAlias();
        PrepareReportData();
        ProcessCostPermit();
        ProcessReportMargin();
        ProcessAutoHeight();
        CreateReportScript();
        Report->TwoPass = DoublePass;
        PreparePreviewForm();
    }
    // The retail price counts as a cost here, to show the masking.
    void GetCostPermitFields(QStringList &fields) override
    {
        if (MaskPrices)
            fields << QStringLiteral("RETAILPRICE");
    }
    QString GetReportFieldName(const QString &fieldName) override
    {
        return fieldName == QStringLiteral("RETAILPRICE") ? QStringLiteral("零售价") : QString();
    }

    // The grid whose sorting the printout follows (none: no sorting).
    TcxGridDBTableView *GetSortView() override { return SortView; }
    // Null while SortView is unset, so both sorting hooks switch on and off together.
    TDADataTable *GetSortDataSet() override { return SortView ? &m_goods : nullptr; }

    bool MaskPrices = false;
    TcxGridDBTableView *SortView = nullptr;
    TDADataTable &Goods() { return m_goods; }

private:
    TDARemoteDataAdapter m_adapter;
    TDADataTable m_goods{QStringLiteral("PRINT_GOODS")};
    // Declared after m_goods, so it is destroyed before the table it points to.
    TfrxDBDataset m_frxGoods;
};
