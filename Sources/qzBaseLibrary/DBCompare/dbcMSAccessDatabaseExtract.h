#pragma once
// The OLE DB catalogue reader offered for Microsoft Access databases: it
// extracts exactly as TOLEDBExtract (dialect dbCustomOLEDB) and only marks
// its source kind.

#include "dbcOLEDBDatabaseExtract.h"

class TMSAccessDBExtract : public TOLEDBExtract
{
    Q_OBJECT
public:
    explicit TMSAccessDBExtract(QObject *Owner = nullptr);
    const char *ClassName() const override { return "TMSAccessDBExtract"; }
};
