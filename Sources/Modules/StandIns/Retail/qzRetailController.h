#pragma once
// qzRetail.so: the retail module's controller. It registers the till
// (qzRetailAction) on its form (TfmRetail).

#include "qzClientModuleController.h"

class TqzRetailController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzRetailController();
    TqzModuleType GetModuleType() override { return mtRetail; }
    void RegisterModuleActions() override;
};
