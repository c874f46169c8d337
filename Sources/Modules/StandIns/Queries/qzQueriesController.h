#pragma once
// qzQueries.so: the query module's controller. It registers the module's
// queries (qzQueryDefinitions: bill search, purchase, sale, stock,
// production and account reports) on the module's small query form
// (TfmQuery) under fixed ids; those with a class tree are tree queries.

#include "qzClientModuleController.h"

class TqzQueriesController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzQueriesController();
    TqzModuleType GetModuleType() override { return mtQuery; }
    void RegisterModuleActions() override;
};
