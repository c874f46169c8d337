#pragma once
// Printing bar-code labels: the default layout of a label style is one
// empty data band over the report dataset "条码标签", nothing else.

#include "qzPrinter.h"

class TqzBarCodeTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    // "条码标签" whatever the name asked; none when absent.
    TfrxDBDataset *GetFrxDataSet(const QString &userName) override;
    // "找不到基本信息打印数据集！" when the labels' dataset is missing.
    TfrxDBDataset *GetDetailDataSet() override;
    void CreateReportTitle() override {}
    void CreatePageHeader() override {}
    void CreateDataHeader() override {}
    // A data band bound to the labels, without text objects.
    void CreateDataBands() override;
    void CreatePageFooter() override {}
    void CreateReportSummary() override {}
};
