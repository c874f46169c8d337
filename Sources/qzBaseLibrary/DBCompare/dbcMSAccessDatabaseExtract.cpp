/*
 * Runs the inherited OLE DB extraction unchanged under source kind 10.
 */
#include "dbcMSAccessDatabaseExtract.h"

TMSAccessDBExtract::TMSAccessDBExtract(QObject *Owner) : TOLEDBExtract(Owner)
{
    SourceKind = 10;
}
