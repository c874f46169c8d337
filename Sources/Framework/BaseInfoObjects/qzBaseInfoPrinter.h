#pragma once
// Printing base-information lists: the default layout of a list style (the
// list's report dataset, named like the action, as one table).

#include "Printers/qzPrinter.h"

class TqzBaseInfoTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    // The report dataset named like the action; "找不到基本信息打印数据集！"
    // when there is none.
    TfrxDBDataset *GetDetailDataSet() override;
};
