#pragma once
// A selector for client tests (header only; for programs that link
// qzFWCore) that answers the operations a test does not look at: kind
// stGoods, no ids, no data, single choice. A test's selector derives from
// it and gives Select, ChildSelect, GetResultId and the goods flag.

#include "Selectors/qzSelectorInterfaces.h"

namespace TestSupport {

class PlainSelector : public IqzBaseInfoSelector
{
public:
    TqzSelectType GetSelectType() override { return stGoods; }
    void GetResultIds(QList<qint64> &) override {}
    IqzBaseInfoSelectorData *GetSelectData() override { return nullptr; }
    void FreeObject() override {}
    bool GetMultiSelect() override { return false; }
    void SetMultiSelect(bool) override {}
};

} // namespace TestSupport
