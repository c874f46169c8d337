#include "qzParams.h"

TDAParam &TqzParams::AddParam(const QString &name, const QVariant &value, TDAParamDirection)
{
    TDAParam *param = Find(name);
    if (!param) {
        TDAParamDef def;
        def.Name = name;
        param = &Add(def);
    } else if (param->Name() != name) {
        // The parameter keeps its place and what it was declared as; only
        // its name takes the letter case of the caller.
        TDAParamDef renamed = param->Def();
        renamed.Name = name;
        *param = TDAParam(renamed);
    }
    param->SetValue(value);
    return *param;
}
