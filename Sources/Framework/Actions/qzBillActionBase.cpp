#include "qzBillActionBase.h"

#include "qzClientClasses.h"

void TqzBillActionBase::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                             bool &needBusinessOpened)
{
    TqzActionHandler::UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    needBusinessOpened = !TqzClientConfig::GetInstance()->BusinessOpened;
}
