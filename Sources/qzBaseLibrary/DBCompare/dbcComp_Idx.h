#pragma once
// Indexes of the schema comparison model.

#include "dbcDbObj.h"

#include <QtCore/QStringList>

class TIdxData : public TDbObj
{
public:
    explicit TIdxData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TIdxData"; }
    TObjKindList KindList() const override { return okIndexes; }

    QString TblName;
    QStringList Fields;
    bool Unique = false;
    bool Descending = false;
    bool Active = true;

    // The quoted column names joined by ", ".
    QString GetFlds() const;
    QString Def() const override;
    // Before the drop of a Firebird index the script reconnects.
    void DoBeforeDrop() override;
};
