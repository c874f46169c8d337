#pragma once
// Views of the schema comparison model.

#include "dbcComp_Tbl.h"

class TViwData : public TDbObj
{
public:
    explicit TViwData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TViwData"; }
    TObjKindList KindList() const override { return okViews; }

    // The columns named in the CREATE statement, in order.
    TFldList Flds;

    // Appends a column owned by this view.
    TFldData *AddField(const QString &Name);
    // "(" CR LF first "," CR LF second ")" for named columns; empty without.
    QString GetFlds() const;

    QString Def() const override;
    QString DropDef() const override;
};
