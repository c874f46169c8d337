#include "qzBarCodePrinter.h"

#include "qzExceptions.h"

#include "frxClass.h"
#include "frxDBSet.h"

TfrxDBDataset *TqzBarCodeTemplateCreator::GetFrxDataSet(const QString &userName)
{
    Q_UNUSED(userName)
    return TqzTemplateCreator::GetFrxDataSet(QStringLiteral("条码标签"));
}

TfrxDBDataset *TqzBarCodeTemplateCreator::GetDetailDataSet()
{
    TfrxDBDataset *dataSet = GetFrxDataSet(QString());
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到基本信息打印数据集！"));
    return dataSet;
}

void TqzBarCodeTemplateCreator::CreateDataBands()
{
    auto band = std::make_unique<TfrxMasterData>();
    band->Name = GetReport()->UniqueName(QStringLiteral("MasterData"));
    band->Height = 25.9;
    band->DataSetName = GetDetailDataSet()->UserName;
    MasterData = MainPage->Add(std::move(band));
}
