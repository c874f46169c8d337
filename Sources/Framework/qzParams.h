#pragma once
// The named parameter list with which an action is opened with arguments.

#include "DAParam.h"

class TqzParams : public TDAParamList
{
public:
    // The parameter named so (found without regard to case), or a new one
    // at the end, takes the name as given here and the value. The kind is
    // accepted and leaves the parameter's kind as it is.
    TDAParam &AddParam(const QString &name, const QVariant &value,
                       TDAParamDirection kind = TDAParamDirection::Input);
};
