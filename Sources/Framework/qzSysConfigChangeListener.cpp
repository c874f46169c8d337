#include "qzSysConfigChangeListener.h"

#include "qzClientClasses.h"
#include "qzFramework.h"

// The client that saved the settings has them already; the header names
// the sender as its GUID in braces, in whichever letter case it was written.
void TqzSysConfigChangeListener::Execute(TqzMessageObject *message)
{
    const QString own = Framework()->GetClientId().toString(QUuid::WithBraces);
    if (message->Header()->SourceId().compare(own, Qt::CaseInsensitive) != 0)
        ClientConfig()->LoadDBConfig();
}
