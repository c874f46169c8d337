#pragma once
// qzQueries.so: the query module's controller. It registers no action yet;
// it is there so that the start-up finds every module it must load.

#include "qzClientModuleController.h"

class TqzQueriesController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzQueriesController();
    TqzModuleType GetModuleType() override { return mtQuery; }
};
