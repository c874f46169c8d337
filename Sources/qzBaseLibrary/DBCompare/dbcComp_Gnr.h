#pragma once
// Generators (sequences) of the schema comparison model.

#include "dbcDbObj.h"

class TGnrData : public TDbObj
{
public:
    explicit TGnrData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TGnrData"; }
    TObjKindList KindList() const override { return okGenerators; }

    QString Def() const override;
    QString DropDef() const override;
};
