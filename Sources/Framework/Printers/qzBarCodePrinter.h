#pragma once
// Printing bar-code labels of goods. Label styles belong to no action: all
// of the profile's label styles are the rows of PRINTBARCODESTYLES, each
// with its bar-code type and how many labels a goods gets (a fixed count,
// or the bill line's quantity, with "无", "+" or "*" and a count). The
// server makes one row per label from a bill's lines or from a goods list.
// This computer's default label style is kept apart from the bill's
// default (the child "BarCode" of the action's element), so that choosing
// one never clears the other.
//
// The default layout of a label style is one empty data band over the
// report dataset "条码标签".

#include "qzPrinter.h"

class TqzBarCodePrinter : public TqzPrinter
{
    Q_OBJECT
public:
    explicit TqzBarCodePrinter(TqzFormAction *handler);
    ~TqzBarCodePrinter() override;

    TfrxDBDataset *LabelDataSet = nullptr;
    TDADataTable *LabelTable = nullptr;
    // The settings of the current style.
    qint64 BarCodeTypeId = 0;
    QString PlusRule;
    int Qty = 1;
    int QtyKind = 0;

    virtual void ProcessFilter() {}
    virtual void InitPrintProperties() {}
    // The goods of labels printed without a bill, as the server's id list
    // ("~id~;~id~"); none in this class.
    virtual QString GetGoodsIdText() { return QString(); }
    // Takes the label settings of the style row the styles table is on.
    void TakeStyleSettings();

    void PrepareReport(qint64 styleId) override;
    void InitDataSets() override;
    void InitReportDataSets() override;
    void ProcessAlias() override;
    void PrepareReportData() override;
    TDADataTable *GetSortDataSet() override { return LabelTable; }
    TcxGridDBTableView *GetSortView() override { return nullptr; }
    void LoadStyles() override;
    void LoadPrintStyle(qint64 styleId) override;
    void AddStyle() override;
    bool BeforeDesign() override;
    bool SelectStyle() override;
    void BeforePrint() override;
    void AfterPrint() override;

protected:
    QString LocalStyleChild() const override { return QStringLiteral("BarCode"); }
};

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
