/*
 * Lets a column ask for its editor row by row.
 */
#include "qzBillClassHelpers.h"

#include "cxGrid.h"

void TqzBillColumnHelper::BindEvents()
{
    if (Column && OnGetColumnEditor)
        Column->OnGetPropertiesForEdit = OnGetColumnEditor;
}
