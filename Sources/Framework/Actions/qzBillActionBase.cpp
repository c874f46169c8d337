/*
 * Finds the action's bill form and, after the inherited status check, flags the action as needing
 * the business opened while the configuration says it is not.
 */
#include "qzBillActionBase.h"

#include "qzBillIntf.h"

#include "qzClientClasses.h"

IqzBillForm *TqzBillActionBase::GetFormIntf()
{
    return qobject_cast<IqzBillForm *>(GetActionForm());
}

void TqzBillActionBase::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                             bool &needBusinessOpened)
{
    TqzActionHandler::UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    needBusinessOpened = !TqzClientConfig::GetInstance()->BusinessOpened;
}
