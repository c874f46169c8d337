/*
 * Replaces the combo's whole item list, so a repeated call adds no duplicates.
 */
#include "qzRepairTypes.h"

#include "cxEdit.h"

void FillRepairTypes(TcxImageComboBoxProperties *properties)
{
    properties->Items = {{0, QStringLiteral("自修")}, {1, QStringLiteral("送修")}, {2, QStringLiteral("上门维修")},
                         {3, QStringLiteral("整机更换")}};
}
