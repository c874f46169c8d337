/*
 * Fills the combos by replacing their item lists, and turns a stored warranty state into its text.
 */
#include "qzRepairWarranty.h"

#include "cxEdit.h"

void FillWarrantTypes(TcxImageComboBoxProperties *properties)
{
    properties->Items = {{0, QStringLiteral("保内")}, {1, QStringLiteral("保外")}};
}

void FillPriorities(TcxImageComboBoxProperties *properties)
{
    properties->Items = {{0, QStringLiteral("一般")}, {1, QStringLiteral("缓慢")}, {2, QStringLiteral("紧急")}};
}

QString WarrantTypeText(const QVariant &warrantType)
{
    // Null also converts to 0, so without the isNull test a missing state would read "保内".
    return !warrantType.isNull() && warrantType.toInt() == 0 ? QStringLiteral("保内") : QStringLiteral("保外");
}
