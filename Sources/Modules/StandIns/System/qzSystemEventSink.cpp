/*
 * Forwards message texts to the framework's event sink, dropping them while there is none.
 */
#include "qzSystemEventSink.h"

#include "qzFramework.h"

void TqzSystemEventSink::NotifyMessage(const QString &AMessageXMLString)
{
    if (TqzFramework *framework = Framework(); framework && framework->EventSink())
        framework->EventSink()->NotifyMessage(AMessageXMLString);
}
