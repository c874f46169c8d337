#pragma once
// The till's receipt through the report engine: the print data of a retail
// bill the retail service answers (GetRetailBillPrint) as three report
// datasets, "零售单" (the head: code, day, cashier, card, money), "零售明细"
// (the lines) and "零售收款" (what was due, received and given back),
// printed in the till's print style (the template's "小票样式", 58 mm
// roll paper), previewed, or printed to a file.

#include "Printers/qzPrinter.h"

#include "DADataTable.h"
#include "frxDBSet.h"

#include <memory>

class IqzRetailService;

class TqzRetailPrinter : public TqzPrinter
{
    Q_OBJECT
public:
    TqzRetailPrinter(TqzFormAction *handler, std::shared_ptr<IqzRetailService> service);
    ~TqzRetailPrinter() override;

    // The bill printed next.
    qint64 BillId = 0;

    TDADataTable &Head() { return m_head; }
    TDADataTable &Lines() { return m_lines; }
    TDADataTable &Payment() { return m_payment; }

    void PrepareReport(qint64 styleId) override;
    void InitDataSets() override;
    void InitReportDataSets() override;
    void ProcessAlias() override;
    void PrepareReportData() override;
    TDADataTable *GetSortDataSet() override { return nullptr; }

private:
    std::shared_ptr<IqzRetailService> m_service;
    std::unique_ptr<TfrxReport> m_report;
    TDADataTable m_head{QStringLiteral("RETAIL_PRINT")};
    TDADataTable m_lines{QStringLiteral("RETAILDETAIL_PRINT")};
    TDADataTable m_payment{QStringLiteral("RETAILPAYMENT_PRINT")};
    TfrxDBDataset m_headSet;
    TfrxDBDataset m_linesSet;
    TfrxDBDataset m_paymentSet;
};

// The layout of a new receipt style: the head's fields, the lines below.
class TqzRetailTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    TfrxDBDataset *GetHeaderDataSet() override;
    TfrxDBDataset *GetDetailDataSet() override;
};
