#pragma once
// Printing query results: the default layout of a query style (the report
// dataset "表头" as the page header, the one named like the action as the
// table).

#include "qzPrinter.h"

class TqzQueryTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    // "表头"; "找不到表头数据集！" when there is none.
    TfrxDBDataset *GetHeaderDataSet() override;
    // Named like the action; "找不到查询数据集！" and the action's name when
    // there is none.
    TfrxDBDataset *GetDetailDataSet() override;
};
