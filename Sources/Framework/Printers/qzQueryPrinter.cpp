#include "qzQueryPrinter.h"

#include "qzFormAction.h"

#include "qzExceptions.h"

TfrxDBDataset *TqzQueryTemplateCreator::GetHeaderDataSet()
{
    TfrxDBDataset *dataSet = GetFrxDataSet(QStringLiteral("表头"));
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到表头数据集！"));
    return dataSet;
}

TfrxDBDataset *TqzQueryTemplateCreator::GetDetailDataSet()
{
    const QString name = GetHandler()->GetActionName();
    TfrxDBDataset *dataSet = GetFrxDataSet(name);
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到查询数据集！") + name);
    return dataSet;
}
