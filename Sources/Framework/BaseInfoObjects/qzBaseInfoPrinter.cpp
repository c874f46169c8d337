#include "qzBaseInfoPrinter.h"

#include "qzFormAction.h"

#include "qzExceptions.h"

TfrxDBDataset *TqzBaseInfoTemplateCreator::GetDetailDataSet()
{
    TfrxDBDataset *dataSet = GetFrxDataSet(GetHandler()->GetActionName());
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到基本信息打印数据集！"));
    return dataSet;
}
